// The adapter's board: lookup tables, FEN, making moves with the incremental key, attack tests
// and move lists.
#include "adapter/board.h"

#include <cstdio>
#include <cstring>

#include "adapter/key.h"
#include "adapter/settings.h"

namespace adapter {

namespace {

// Keeps a chess position in which the cells, per-colour piece lists, kind counts and hash key must
// agree at all times. A FEN is first read into the cells alone, and board_rebuild then derives the
// lists, counts and key from them. From there board_apply changes the cells through small helpers
// that update every view together. Attack tests and move lists walk the piece lists and depend on
// the king being in slot 0. Move lists start as pseudo-legal candidates; each is then tried on a
// copy of the board to see whether the mover's king is left attacked.
constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* PieceLetters = "pPnNbBrRqQkK";
constexpr uint8_t PieceCodes[12] = {BlackPawn,   WhitePawn,  BlackKnight, WhiteKnight,
                                    BlackBishop, WhiteBishop, BlackRook,  WhiteRook,
                                    BlackQueen,  WhiteQueen, BlackKing,   WhiteKing};
// Indexed by the three promotion bits of a move, so codes 0 and 5 to 7 yield 0, which means no
// promotion.
constexpr uint8_t PromotionFlags[8] = {0, KnightFlag, BishopFlag, RookFlag, QueenFlag, 0, 0, 0};
constexpr int MaxListed = 31;  // a colour's list holds 31 cells and its terminating 0
constexpr int MaxPiecesPerSide = 16;

// Steps are cell differences on rows 16 wide: 16 is one rank up and 1 is one file right, so 33 is
// two ranks up and one file right.
constexpr int KnightSteps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
constexpr int KingSteps[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
constexpr int BishopSteps[4] = {-17, -15, 15, 17};
constexpr int RookSteps[4] = {-16, -1, 1, 16};

// The first three tables translate between squares, cells and piece codes. The attack tables are
// indexed by target cell minus origin cell plus 128, so one lookup tells which kinds of piece
// could cover that distance and along which unit step.
struct Tables {
  uint8_t cell_of_square[64];
  uint8_t square_of_cell[CellCount];
  int8_t index_of_piece[256];
  uint8_t attack_mask[256];  // by difference + 128
  int8_t attack_step[256];
};

// Runs at compile time, so the tables are ready before any other code and need no start-up order.
constexpr Tables build_tables() {
  Tables t{};
  for (uint8_t& square : t.square_of_cell) square = NoSquare;
  for (int square = 0; square < 64; square++) {
    // The 8 x 8 board sits inside a margin of two rows above and below and four columns on each
    // side. a1 becomes 2 * 16 + 4 = 36 and h8 becomes 9 * 16 + 11 = 155, so a knight step of 33
    // from either stays within 0 to 191. No board cell is 0, which leaves 0 free to mean none.
    int cell = (square / 8 + 2) * 16 + (square % 8 + 4);
    t.cell_of_square[square] = static_cast<uint8_t>(cell);
    t.square_of_cell[cell] = static_cast<uint8_t>(square);
  }
  // Every code that is not one of the twelve pieces, Empty and Edge included, maps to -1; callers
  // use that as their test for a real piece.
  for (int8_t& index : t.index_of_piece) index = -1;
  for (int index = 0; index < 12; index++) t.index_of_piece[PieceCodes[index]] = static_cast<int8_t>(index);
  // Flags are added with OR because one difference can serve several kinds: 17 is a white pawn
  // capture, a king step and a bishop step at once. A step of 0 leaves the stored slider step
  // alone.
  auto mark = [&t](int delta, uint8_t flag, int step) {
    t.attack_mask[delta + 128] |= flag;
    if (step != 0) t.attack_step[delta + 128] = static_cast<int8_t>(step);
  };
  mark(-17, BlackPawnFlag, 0);
  mark(-15, BlackPawnFlag, 0);
  mark(15, WhitePawnFlag, 0);
  mark(17, WhitePawnFlag, 0);
  for (int step : KnightSteps) mark(step, KnightFlag, 0);
  for (int step : KingSteps) mark(step, KingFlag, 0);
  // Seven steps are the longest line on the board. The largest difference is 7 * 17 = 119, so the
  // index with 128 added stays between 9 and 247.
  for (int k = 1; k <= 7; k++) {
    for (int step : BishopSteps) mark(k * step, BishopFlag, step);
    for (int step : RookSteps) mark(k * step, RookFlag, step);
  }
  return t;
}

constexpr Tables tables = build_tables();

inline bool on_board(int cell) {
  return cell >= 0 && cell < CellCount && tables.square_of_cell[cell] != NoSquare;
}

// Precondition: a real piece on a board cell, since an index of -1 or NoSquare would be passed
// straight on to the key lookup.
inline uint64_t piece_key(uint8_t piece, int cell) {
  return key_for_piece(tables.index_of_piece[piece], tables.square_of_cell[cell]);
}

// Piece list upkeep: every placement and removal keeps slots, counts and the key in step.
void place_piece(AdapterBoard* board, int cell, uint8_t piece) {
  // The cell must be empty beforehand, because whatever stood there is overwritten without leaving
  // its list. The new piece goes to the end of its colour's list, so the first piece placed gets
  // slot 0, which king_cell reads.
  int colour = piece_colour(piece);
  int slot = board->piece_list_len[colour];
  if (slot >= MaxListed) return;
  board->piece_list[colour][slot] = static_cast<uint8_t>(cell);
  // Keeps the list 0-terminated; the length guard above leaves room for this extra entry in the
  // 32-byte row.
  board->piece_list[colour][slot + 1] = 0;
  board->piece_list_len[colour] = static_cast<uint8_t>(slot + 1);
  board->cell_slot[cell] = static_cast<uint8_t>(slot);
  board->cells[cell] = piece;
  board->kind_count[tables.index_of_piece[piece]]++;
  board->hash_key ^= piece_key(piece, cell);
}

// Closes the gap by moving the last list entry into the freed slot, so removal takes constant time
// but does not keep the order. Empty cells and cells without a slot are left alone.
void remove_piece(AdapterBoard* board, int cell) {
  uint8_t piece = board->cells[cell];
  int slot = board->cell_slot[cell];
  if (tables.index_of_piece[piece] < 0 || slot == 255) return;
  int colour = piece_colour(piece);
  int last = board->piece_list_len[colour] - 1;
  int moved = board->piece_list[colour][last];
  board->piece_list[colour][slot] = static_cast<uint8_t>(moved);
  board->cell_slot[moved] = static_cast<uint8_t>(slot);
  board->piece_list[colour][last] = 0;
  board->piece_list_len[colour] = static_cast<uint8_t>(last);
  // Must follow the slot update for the moved entry: when the removed piece is itself last, moved
  // equals cell, and this line has to have the final word.
  board->cell_slot[cell] = 255;
  board->cells[cell] = Empty;
  board->kind_count[tables.index_of_piece[piece]]--;
  board->hash_key ^= piece_key(piece, cell);
}

// Keeps the piece's list slot, so a king stays in slot 0 however often it moves. A piece standing
// on the target must be removed first, or its list entry would remain.
void shift_piece(AdapterBoard* board, int from, int to) {
  // Castling can leave the king where it is, for example from g1 to g1; without this return the
  // writes below would erase it.
  if (from == to) return;
  uint8_t piece = board->cells[from];
  int slot = board->cell_slot[from];
  board->piece_list[piece_colour(piece)][slot] = static_cast<uint8_t>(to);
  board->cell_slot[to] = static_cast<uint8_t>(slot);
  board->cell_slot[from] = 255;
  board->cells[to] = piece;
  board->cells[from] = Empty;
  board->hash_key ^= piece_key(piece, from) ^ piece_key(piece, to);
}

inline int back_rank(int colour) { return colour == White ? 0 : 7; }

// Moves beyond the 256 the buffer can hold are dropped, so the arrays are never overrun.
void add_move(MoveBuffer* list, int from, int to, int promotion) {
  if (list->count >= MaxMoves) return;
  list->moves[list->count] = move_make(from, to, promotion);
  list->values[list->count] = 0;
  list->count++;
}

// A pawn reaching either end rank yields four moves, one for each promotion code from knight to
// queen, and none without a code.
void add_pawn_move(MoveBuffer* list, int from, int to) {
  int rank = cell_rank(to);
  if (rank == 0 || rank == 7) {
    for (int promotion = 1; promotion <= 4; promotion++) add_move(list, from, to, promotion);
  } else {
    add_move(list, from, to, 0);
  }
}

void list_pawn_moves(MoveBuffer* list, const AdapterBoard* board, int from, int colour) {
  int forward = colour == White ? 16 : -16;
  int start_rank = colour == White ? 1 : 6;
  // Exclusive or with 3 turns one colour into the other, which is used throughout for the
  // opponent.
  int enemy = colour ^ 3;
  for (int side : {-1, 1}) {
    int to = from + forward + side;
    uint8_t target = board->cells[to];
    // Edge is excluded before its bits are tested against the enemy colour. The en-passant cell is
    // empty, so it needs its own comparison.
    if ((target != Edge && (target & enemy)) || (board->en_passant != 0 && to == board->en_passant)) {
      add_pawn_move(list, from, to);
    }
  }
  int to = from + forward;
  if (board->cells[to] == Empty) {
    add_pawn_move(list, from, to);
    // Nested in the single-step test because a double step needs both cells empty.
    if (cell_rank(from) == start_rank && board->cells[to + forward] == Empty) {
      add_move(list, from, to + forward, 0);
    }
  }
}

// Serves kings and knights. No range check is needed: the margin is wide enough for the longest
// step, and its Edge cells are refused as targets.
void list_step_moves(MoveBuffer* list, const AdapterBoard* board, int from, const int* steps,
                     int count, int colour) {
  for (int i = 0; i < count; i++) {
    int to = from + steps[i];
    uint8_t target = board->cells[to];
    if (target == Empty || (target != Edge && (target & (colour ^ 3)))) add_move(list, from, to, 0);
  }
}

// Walks each direction over empty cells, then takes an enemy piece if one stops it. The Edge
// margin ends every walk, so the inner loop needs no bound.
void list_slider_moves(MoveBuffer* list, const AdapterBoard* board, int from, const int* steps,
                       int count, int colour) {
  for (int i = 0; i < count; i++) {
    for (int to = from + steps[i];; to += steps[i]) {
      uint8_t target = board->cells[to];
      if (target == Empty) {
        add_move(list, from, to, 0);
        continue;
      }
      if (target != Edge && (target & (colour ^ 3))) add_move(list, from, to, 0);
      break;
    }
  }
}

// Castling on one side when the king and its rook stand on the back rank and the squares the king
// passes are free and safe and those the rook passes are free (each may hold the other piece).
void list_castling(MoveBuffer* list, const AdapterBoard* board, int colour, int side) {
  // Side 0 is king-side and 1 is queen-side. The stored right is only a cell, so the checks below
  // confirm that the king and an own rook really stand there. The king's present square is not
  // tested for attack here; list_candidate_moves does that before calling.
  int rook = board->castle_rook[colour][side];
  int king = king_cell(board, colour);
  int rank = back_rank(colour);
  if (rook == 0 || !on_board(king) || board->cells[king] != (KingFlag | colour)) return;
  if (cell_rank(king) != rank || cell_rank(rook) != rank || rook == king) return;
  if (board->cells[rook] != (RookFlag | colour)) return;
  int king_to = cell_at(side == 0 ? 6 : 2, rank);
  int rook_to = cell_at(side == 0 ? 5 : 3, rank);
  // A Chess960 king may already stand on its target. Without this test the loop, which starts one
  // cell further on, would step past king_to and never meet its exit.
  if (king != king_to) {
    int step = king_to > king ? 1 : -1;
    for (int cell = king + step;; cell += step) {
      if (board->cells[cell] != Empty && cell != rook) return;
      // The test includes king_to itself, since the loop leaves only after checking that cell.
      if (square_hit_by(board, cell, colour ^ 3)) return;
      if (cell == king_to) break;
    }
  }
  if (rook != rook_to) {
    int step = rook_to > rook ? 1 : -1;
    for (int cell = rook + step;; cell += step) {
      if (board->cells[cell] != Empty && cell != king) return;
      if (cell == rook_to) break;
    }
  }
  // Encoded as king takes own rook, which board_apply recognises by the mover's colour on the
  // target.
  add_move(list, king, rook, 0);
}

// Reads a non-negative count of at most five digits; more digits are read and clamped.
int read_count(const char* fen, int* pos) {
  long value = 0;
  while (fen[*pos] >= '0' && fen[*pos] <= '9') {
    // Growth stops once six digits are reached, so the value is at most 99999 * 10 + 9 = 999999
    // however long the digit run is. The return then limits it to what the 16-bit counters hold:
    // 70000 becomes 65535.
    if (value < 100000) value = value * 10 + (fen[*pos] - '0');
    (*pos)++;
  }
  return value > 65535 ? 65535 : static_cast<int>(value);
}

// The rook for a "K"/"Q"/"k"/"q" letter: the corner rook, else the first rook going from the file
// next to the corner towards the king; 0 for none.
int find_castle_rook(const AdapterBoard* board, int colour, int king, bool king_side) {
  // The caller has already made sure that the king stands on this rank. When the corner holds no
  // rook, the search finds the outermost one: with the king on e1 and rooks on f1 and g1, "K"
  // selects g1.
  int rank = back_rank(colour);
  int king_file = cell_file(king);
  uint8_t rook = RookFlag | colour;
  if (king_side) {
    if (king_file >= 7) return 0;
    if (board->cells[cell_at(7, rank)] == rook) return cell_at(7, rank);
    for (int file = 6; file > king_file; file--) {
      if (board->cells[cell_at(file, rank)] == rook) return cell_at(file, rank);
    }
  } else {
    if (king_file <= 0) return 0;
    if (board->cells[cell_at(0, rank)] == rook) return cell_at(0, rank);
    for (int file = 1; file < king_file; file++) {
      if (board->cells[cell_at(file, rank)] == rook) return cell_at(file, rank);
    }
  }
  return 0;
}

// The FEN's steps below read from `pos` on and leave it where they stopped; false for a fault
// there.

// The piece placement: eight ranks of pieces and gaps; each king's cell goes into `kings`.
bool read_placement(AdapterBoard* board, const char* fen, int& pos, int kings[3]) {
  int king_count[3] = {0, 0, 0};
  int piece_count[3] = {0, 0, 0};
  // A FEN lists rank 8 first, so the rank index counts down while the file counts up. Only the
  // cells are filled; lists and key wait for board_rebuild.
  for (int rank = 7; rank >= 0; rank--) {
    int file = 0;
    while (fen[pos] != '\0' && fen[pos] != '/' && fen[pos] != ' ') {
      char c = fen[pos];
      if (c >= '1' && c <= '8') {
        file += c - '0';
        // A gap may end exactly at the board's edge, as in "4p3" (4 + 1 + 3 = 8), but not pass it.
        if (file > 8) return false;
      } else {
        uint8_t piece = piece_from_letter(c);
        if (piece == 0 || file >= 8) return false;
        if (piece_is_pawn(piece) && (rank == 0 || rank == 7)) return false;
        int colour = piece_colour(piece);
        // Sixteen pieces a side keeps each list well below its limit of 31, so place_piece never
        // refuses one during the rebuild.
        if (++piece_count[colour] > MaxPiecesPerSide) return false;
        if (piece & KingFlag) {
          kings[colour] = cell_at(file, rank);
          king_count[colour]++;
        }
        board->cells[cell_at(file, rank)] = piece;
        file++;
      }
      pos++;
    }
    // A rank that is too short fails here, including one cut off by a blank or the end of the
    // text.
    if (file != 8) return false;
    if (rank > 0) {
      if (fen[pos] != '/') return false;
      pos++;
    }
  }
  // Only on true do both entries of kings hold usable cells; read_castling depends on that.
  return king_count[White] == 1 && king_count[Black] == 1;
}

// The blank and the side to move.
bool read_side(AdapterBoard* board, const char* fen, int& pos) {
  if (fen[pos] != ' ') return false;
  pos++;
  if (fen[pos] == 'w') {
    board->to_move = White;
  } else if (fen[pos] == 'b') {
    board->to_move = Black;
  } else {
    return false;
  }
  pos++;
  return true;
}

// The blank and the castling rights: "-", or KQkq letters and Chess960 file letters.
bool read_castling(AdapterBoard* board, const char* fen, int& pos, const int kings[3]) {
  if (fen[pos] != ' ') return false;
  pos++;
  if (fen[pos] == '-') {
    pos++;
    return true;
  }
  if (fen[pos] == ' ' || fen[pos] == '\0') return false;
  while (fen[pos] != ' ' && fen[pos] != '\0') {
    char c = fen[pos];
    // Lower case means Black. Anything else is taken as White for now, and characters that are not
    // valid letters are refused further down.
    int colour = (c >= 'a' && c <= 'z') ? Black : White;
    int king = kings[colour];
    int rank = back_rank(colour);
    char upper = static_cast<char>(colour == Black ? c - 'a' + 'A' : c);
    if (upper == 'K' || upper == 'Q') {
      // A right is silently ignored when the king is off its back rank, so such a FEN still loads.
      // The same holds when find_castle_rook returns 0.
      if (cell_rank(king) == rank) {
        int side = upper == 'K' ? 0 : 1;
        board->castle_rook[colour][side] =
            static_cast<uint8_t>(find_castle_rook(board, colour, king, side == 0));
      }
    } else if (upper >= 'A' && upper <= 'H') {
      int file = upper - 'A';
      if (cell_rank(king) == rank && file != cell_file(king)) {
        // A file letter names the rook directly, and its place relative to the king decides the
        // side: with the king on f1, "G" is king-side and "B" is queen-side.
        int side = file > cell_file(king) ? 0 : 1;
        board->castle_rook[colour][side] = static_cast<uint8_t>(cell_at(file, rank));
      }
    } else {
      return false;
    }
    pos++;
  }
  return true;
}

// The blank and the en-passant target.
bool read_en_passant(AdapterBoard* board, const char* fen, int& pos) {
  if (fen[pos] != ' ') return false;
  pos++;
  if (fen[pos] == '-') {
    pos++;
    return true;
  }
  int cell = cell_from_text(fen + pos);
  if (cell == 0) return false;
  // The target must lie behind a pawn of the side not to move that has just stepped twice.
  int mover = board->to_move;
  // With White to move and "e6", the target cell is 120 and a black pawn must stand on 104, which
  // is e5. With Black to move everything is mirrored, so the side to move must have been read
  // first.
  int pushed = cell + (mover == White ? -16 : 16);
  if (cell_rank(cell) != (mover == White ? 5 : 2) || board->cells[cell] != Empty ||
      board->cells[pushed] != ((mover ^ 3) == White ? WhitePawn : BlackPawn)) {
    return false;
  }
  board->en_passant = static_cast<uint8_t>(cell);
  pos += 2;
  return true;
}

// The two counts, each optional (the second only after the first).
void read_clocks(AdapterBoard* board, const char* fen, int& pos) {
  // The digit after the blank is checked before anything is consumed, so a text that ends here or
  // goes on differently keeps its zero counts and is still accepted.
  if (fen[pos] == ' ' && fen[pos + 1] >= '0' && fen[pos + 1] <= '9') {
    pos++;
    board->halfmove_clock = static_cast<uint16_t>(read_count(fen, &pos));
    if (fen[pos] == ' ' && fen[pos + 1] >= '0' && fen[pos + 1] <= '9') {
      pos++;
      int number = read_count(fen, &pos);
      // FEN numbers moves from 1 while the board counts completed ones, so 1 is stored as 0, and
      // so is a 0 in the text. board_write_fen adds the 1 back.
      board->fullmoves_done = static_cast<uint16_t>(number > 0 ? number - 1 : 0);
    }
  }
}

// Reads the FEN into `board`; false with the position where reading stopped.
bool read_fen(AdapterBoard* board, const char* fen, int* error_pos) {
  int pos = 0;
  board_wipe(board);
  int kings[3] = {0, 0, 0};
  // The order matters: castling needs the king cells from the placement, and en passant needs the
  // side to move. The && chain stops at the first fault, leaving pos there.
  bool read = read_placement(board, fen, pos, kings) && read_side(board, fen, pos) &&
              read_castling(board, fen, pos, kings) && read_en_passant(board, fen, pos);
  if (read) {
    read_clocks(board, fen, pos);
    // Must come before king_hit, which looks up kings and attackers in the piece lists.
    board_rebuild(board);
    // A position where the side to move could take the king cannot be played.
    read = !king_hit(board, board->to_move ^ 3);
  }
  if (!read) *error_pos = pos;
  return read;
}

}  // namespace

void board_tables_init() {}

// An out-of-range square gives 0, which is never a board cell.
int cell_from_square(int square) { return square >= 0 && square < 64 ? tables.cell_of_square[square] : 0; }

int square_from_cell(int cell) {
  return cell >= 0 && cell < CellCount ? tables.square_of_cell[cell] : NoSquare;
}

// Exact inverse of cell_file and cell_rank: e4 is file 4, rank 3, so the cell is 5 * 16 + 8 = 88;
// 88 & 15 gives 8 - 4 = 4 and 88 >> 4 gives 5 - 2 = 3. Nothing is range-checked.
int cell_at(int file, int rank) { return (rank + 2) * 16 + (file + 4); }
int cell_file(int cell) { return (cell & 15) - 4; }
int cell_rank(int cell) { return (cell >> 4) - 2; }

bool cell_to_text(int cell, char* buffer) {
  if (!on_board(cell)) return false;
  buffer[0] = static_cast<char>('a' + cell_file(cell));
  buffer[1] = static_cast<char>('1' + cell_rank(cell));
  buffer[2] = '\0';
  return true;
}

// The second character is read only if the first is a valid file letter, so an empty string is not
// read past its terminator.
int cell_from_text(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return 0;
  return cell_at(text[0] - 'a', text[1] - '1');
}

int piece_index(uint8_t piece) { return tables.index_of_piece[piece]; }


char piece_letter(uint8_t piece) {
  int index = tables.index_of_piece[piece];
  return index < 0 ? '-' : PieceLetters[index];
}

uint8_t piece_from_letter(char letter) {
  for (int index = 0; index < 12; index++) {
    if (PieceLetters[index] == letter) return PieceCodes[index];
  }
  return 0;
}

// Tells only whether a right exists, not which rook it belongs to; board_same therefore compares
// the rook cells as well.
int key_castling_rights(const AdapterBoard* board) {
  int rights = 0;
  if (board->castle_rook[White][0]) rights |= 1;
  if (board->castle_rook[White][1]) rights |= 2;
  if (board->castle_rook[Black][0]) rights |= 4;
  if (board->castle_rook[Black][1]) rights |= 8;
  return rights;
}

// The incremental updates in board_apply must arrive at this same value, so a new key component
// has to be added in both places.
uint64_t key_compute(const AdapterBoard* board) {
  uint64_t key = 0;
  for (int square = 0; square < 64; square++) {
    int index = piece_index(board->cells[cell_from_square(square)]);
    if (index >= 0) key ^= key_for_piece(index, square);
  }
  key ^= key_for_castling(key_castling_rights(board));
  if (board->en_passant != 0) key ^= key_for_en_passant(cell_file(board->en_passant));
  key ^= key_for_side(board->to_move);
  return key;
}

// Leaves the lists empty and the key at 0; once the cells are filled, board_rebuild must run
// before the board is used.
void board_wipe(AdapterBoard* board) {
  std::memset(board, 0, sizeof *board);
  std::memset(board->cells, Edge, sizeof board->cells);
  std::memset(board->cell_slot, 255, sizeof board->cell_slot);
  for (int square = 0; square < 64; square++) board->cells[tables.cell_of_square[square]] = Empty;
  board->to_move = White;
}

void board_set_initial(AdapterBoard* board) { board_from_fen(board, StartFen); }

bool board_from_fen(AdapterBoard* board, const char* fen) {
  int pos = 0;
  if (!board_parse_fen(board, fen, &pos)) adapter_fatal("board_from_fen(): bad FEN (pos=%d)\n", pos);
  return true;
}

bool board_parse_fen(AdapterBoard* board, const char* fen, int* error_pos) {
  int pos = 0;
  // Reading into a separate board is what leaves the caller's board untouched on failure. A null
  // text fails with position 0.
  AdapterBoard fresh;
  if (fen == nullptr || !read_fen(&fresh, fen, &pos)) {
    if (error_pos != nullptr) *error_pos = pos;
    return false;
  }
  *board = fresh;
  return true;
}

bool board_write_fen(const AdapterBoard* board, char* buffer, int size) {
  if (size < FenSize) return false;
  // The unbounded writes below need at most 81 bytes: 64 cells and 7 slashes, 3 for the side with
  // its blanks, 4 rights, a blank and 2 for the en-passant square. The size check above covers
  // them.
  char* out = buffer;
  for (int rank = 7; rank >= 0; rank--) {
    int run = 0;
    for (int file = 0; file < 8; file++) {
      uint8_t piece = board->cells[cell_at(file, rank)];
      if (piece == Empty) {
        run++;
        continue;
      }
      if (run > 0) *out++ = static_cast<char>('0' + run);
      run = 0;
      *out++ = piece_letter(piece);
    }
    if (run > 0) *out++ = static_cast<char>('0' + run);
    if (rank > 0) *out++ = '/';
  }
  *out++ = ' ';
  *out++ = board->to_move == White ? 'w' : 'b';
  *out++ = ' ';
  bool chess960 = option_flag("Chess960");
  bool any = false;
  const int colours[2] = {White, Black};
  for (int colour : colours) {
    for (int side = 0; side < 2; side++) {
      int rook = board->castle_rook[colour][side];
      if (rook == 0) continue;
      // With the Chess960 option on, rights are written as rook file letters, which stay
      // unambiguous when a side has several rooks. read_castling accepts both forms.
      char letter = chess960 ? static_cast<char>('A' + cell_file(rook)) : (side == 0 ? 'K' : 'Q');
      if (colour == Black) letter = static_cast<char>(letter - 'A' + 'a');
      *out++ = letter;
      any = true;
    }
  }
  if (!any) *out++ = '-';
  *out++ = ' ';
  // cell_to_text also writes a terminator; out advances by only two, so the counts overwrite it.
  if (board->en_passant != 0 && cell_to_text(board->en_passant, out)) {
    out += 2;
  } else {
    *out++ = '-';
  }
  std::snprintf(out, static_cast<size_t>(size - (out - buffer)), " %d %d", board->halfmove_clock,
                board->fullmoves_done + 1);
  return true;
}

// The cells, side to move, castling rooks and en-passant target must be set beforehand, as the key
// is computed from all of them.
void board_rebuild(AdapterBoard* board) {
  std::memset(board->cell_slot, 255, sizeof board->cell_slot);
  std::memset(board->piece_list, 0, sizeof board->piece_list);
  std::memset(board->piece_list_len, 0, sizeof board->piece_list_len);
  std::memset(board->kind_count, 0, sizeof board->kind_count);
  board->hash_key = 0;
  // Kings first, then the other pieces in square order.
  for (int pass = 0; pass < 2; pass++) {
    for (int square = 0; square < 64; square++) {
      int cell = tables.cell_of_square[square];
      uint8_t piece = board->cells[cell];
      if (tables.index_of_piece[piece] < 0) continue;
      // The first pass accepts only kings and the second only the rest, which puts each king in
      // slot 0.
      if (((piece & KingFlag) != 0) == (pass == 0)) place_piece(board, cell, piece);
    }
  }
  // Replaces the key gathered by place_piece, which covers the pieces only, with one that includes
  // rights, en passant and side.
  board->hash_key = key_compute(board);
}

// Unequal keys settle most cases at once; equal keys can still be a collision, so the cells and
// castling rooks are compared too. The move counters are not, so a repeated position counts as the
// same.
bool board_same(const AdapterBoard* a, const AdapterBoard* b) {
  if (a->hash_key != b->hash_key || a->to_move != b->to_move || a->en_passant != b->en_passant) {
    return false;
  }
  for (int square = 0; square < 64; square++) {
    int cell = tables.cell_of_square[square];
    if (a->cells[cell] != b->cells[cell]) return false;
  }
  return std::memcmp(a->castle_rook, b->castle_rook, sizeof a->castle_rook) == 0;
}

void board_dump_log(const AdapterBoard* board) {
  char fen[FenSize + 16];
  board_write_fen(board, fen, sizeof fen);
  adapter_log("VESKAR %s\n", fen);
  adapter_log("VESKAR\n");
  for (int rank = 7; rank >= 0; rank--) {
    char line[32];
    int length = 0;
    for (int file = 0; file < 8; file++) {
      line[length++] = piece_letter(board->cells[cell_at(file, rank)]);
      line[length++] = ' ';
    }
    line[length] = '\0';
    adapter_log("VESKAR %s\n", line);
  }
  adapter_log("VESKAR\n");
  adapter_log("VESKAR %s to play\n", board->to_move == White ? "white" : "black");
  adapter_log("VESKAR\n");
}

Move move_encode(int from_cell, int to_cell) { return move_make(from_cell, to_cell, 0); }

// e2 to e4 is squares 12 and 28, giving 12 * 64 + 28 = 796. Promoting to a queen from e7 to e8
// gives 4 * 4096 + 52 * 64 + 60 = 19772. An off-board cell is not reported: NoSquare is masked to
// 63.
Move move_make(int from_cell, int to_cell, int promotion_code) {
  return static_cast<Move>((square_from_cell(to_cell) & 63) | ((square_from_cell(from_cell) & 63) << 6) |
                           ((promotion_code & 7) << 12));
}

int move_origin(Move move) { return tables.cell_of_square[(move >> 6) & 63]; }
int move_target(Move move) { return tables.cell_of_square[move & 63]; }
uint8_t move_promotion(Move move) { return PromotionFlags[(move >> 12) & 7]; }
bool move_has_promotion(Move move) { return move_promotion(move) != 0; }

// An own piece on the target can only mean castling in this encoding. Like the other tests that
// take a board, it must be asked before the move is applied.
bool move_castles(Move move, const AdapterBoard* board) {
  return (board->cells[move_target(move)] & board->to_move) != 0 &&
         board->cells[move_target(move)] != Edge;
}

bool move_takes_en_passant(Move move, const AdapterBoard* board) {
  return board->en_passant != 0 && move_target(move) == board->en_passant &&
         piece_is_pawn(move_mover(move, board));
}

// Castling does not count as a capture, because the rook on the target has the mover's colour.
bool move_captures(Move move, const AdapterBoard* board) {
  uint8_t target = board->cells[move_target(move)];
  return move_takes_en_passant(move, board) || (target != Empty && (target & (board->to_move ^ 3)));
}

uint8_t move_mover(Move move, const AdapterBoard* board) { return board->cells[move_origin(move)]; }

namespace {

// The rights the move ends: all of the mover's after a king move, and any whose rook leaves its
// cell or is taken there.
void drop_castling_rights(AdapterBoard* board, uint8_t piece, int from, int to) {
  int mover = piece_colour(piece);
  int enemy = mover ^ 3;
  // Taken before any right is cleared, so the key can swap the old set for the new one. If nothing
  // changed, the two terms cancel.
  int old_rights = key_castling_rights(board);
  if (piece & KingFlag) {
    board->castle_rook[mover][0] = 0;
    board->castle_rook[mover][1] = 0;
  }
  // One move can end rights on both sides: a rook from h1 taking a rook on h8 clears White's and
  // Black's king-side right together.
  for (int side = 0; side < 2; side++) {
    if (board->castle_rook[mover][side] == from) board->castle_rook[mover][side] = 0;
    if (board->castle_rook[enemy][side] == to) board->castle_rook[enemy][side] = 0;
  }
  board->hash_key ^= key_for_castling(old_rights) ^ key_for_castling(key_castling_rights(board));
}

// Clears the old en-passant target and sets a new one after a double step that an enemy pawn
// beside the target could take; returns the old target.
int renew_en_passant(AdapterBoard* board, uint8_t piece, int from, int to) {
  int old_en_passant = board->en_passant;
  if (old_en_passant != 0) {
    board->hash_key ^= key_for_en_passant(cell_file(old_en_passant));
    board->en_passant = 0;
  }
  if (piece_is_pawn(piece) && (to - from == 32 || from - to == 32)) {
    uint8_t enemy_pawn = piece_colour(piece) == White ? BlackPawn : WhitePawn;
    // Beside an a-file or h-file pawn lies a margin cell holding Edge, so the test cannot wrap
    // round to another rank.
    if (board->cells[to - 1] == enemy_pawn || board->cells[to + 1] == enemy_pawn) {
      // The midpoint is the square passed over: e2 is 56 and e4 is 88, so the target is 72, e3.
      board->en_passant = static_cast<uint8_t>((from + to) / 2);
      board->hash_key ^= key_for_en_passant(cell_file(board->en_passant));
    }
  }
  return old_en_passant;
}

// Castling as the king moving onto its own rook: the king to the g or c file, the rook beside it.
void castle_king_and_rook(AdapterBoard* board, int from, int to) {
  uint8_t rook = board->cells[to];
  int rank = cell_rank(from);
  // Must be settled from the original cells. In Chess960 the two pieces may swap places, as with
  // king f1 and rook g1, so the rook is lifted first, then the king moves, and the rook is put
  // down last.
  bool king_side = to > from;
  remove_piece(board, to);
  shift_piece(board, from, cell_at(king_side ? 6 : 2, rank));
  place_piece(board, cell_at(king_side ? 5 : 3, rank), rook);
}

// The pawn on `from` becomes `promoted` on the empty cell `to`, keeping its slot in the list.
void promote_pawn(AdapterBoard* board, int from, int to, uint8_t promoted) {
  uint8_t piece = board->cells[from];
  int slot = board->cell_slot[from];
  // Swaps pawn for promoted piece in the key in one step. A captured piece must already be gone
  // from the target cell, as nothing here takes it out of its list.
  board->hash_key ^= piece_key(piece, from) ^ piece_key(promoted, to);
  board->kind_count[tables.index_of_piece[piece]]--;
  board->kind_count[tables.index_of_piece[promoted]]++;
  board->piece_list[piece_colour(piece)][slot] = static_cast<uint8_t>(to);
  board->cell_slot[to] = static_cast<uint8_t>(slot);
  board->cell_slot[from] = 255;
  board->cells[from] = Empty;
  board->cells[to] = promoted;
}

}  // namespace

void board_apply(AdapterBoard* board, Move move) {
  int from = move_origin(move);
  int to = move_target(move);
  uint8_t piece = board->cells[from];
  uint8_t target = board->cells[to];
  int mover = board->to_move;
  int enemy = mover ^ 3;
  // A move from an empty cell or of the wrong colour leaves the board entirely unchanged.
  if (tables.index_of_piece[piece] < 0 || piece_colour(piece) != mover) return;

  board->to_move = static_cast<uint8_t>(enemy);
  board->hash_key ^= key_for_side(mover) ^ key_for_side(enemy);
  drop_castling_rights(board, piece, from, to);
  // The old target is handed back because the board's field is already cleared or replaced, while
  // the en-passant capture below still has to recognise it.
  int old_en_passant = renew_en_passant(board, piece, from, to);

  bool pawn = piece_is_pawn(piece);
  board->halfmove_clock++;
  if (pawn) board->halfmove_clock = 0;
  if (mover == Black) board->fullmoves_done++;

  // Castling ends here, before the capture branch would remove the own rook as if it had been
  // taken.
  if (target != Edge && (target & mover)) {
    castle_king_and_rook(board, from, to);
    return;
  }

  if (pawn && old_en_passant != 0 && to == old_en_passant) {
    // The captured pawn stands one rank behind the target: a white pawn from e5 going to d6 (cell
    // 119) takes the pawn on d5 (cell 103).
    remove_piece(board, to + (mover == White ? -16 : 16));
    board->halfmove_clock = 0;
  } else if (target != Empty) {
    // Removal comes before the mover arrives, while the cell and its slot still describe the
    // captured piece.
    remove_piece(board, to);
    board->halfmove_clock = 0;
  }

  uint8_t promotion = move_promotion(move);
  // A promotion code on a move by any other piece is ignored.
  if (pawn && promotion != 0) {
    promote_pawn(board, from, to, static_cast<uint8_t>(promotion | mover));
  } else {
    shift_piece(board, from, to);
  }
}

// Neither the piece on the origin nor the target's occupant is looked at, so it also answers for
// squares that are empty or hold an own piece. From c1 (38) to f4 (89) the difference is 51 = 3 *
// 17: the bishop flag matches, the step is 17, and d2 (55) and e3 (72) must be empty.
bool piece_hits(const AdapterBoard* board, uint8_t piece, int from, int to) {
  int delta = to - from;
  if (delta < -128 || delta > 127) return false;
  if ((piece & tables.attack_mask[delta + 128]) == 0) return false;
  if (!piece_is_slider(piece)) return true;
  // Each slider line has its unit step; the squares strictly between must be empty.
  int step = tables.attack_step[delta + 128];
  // A step of 0 would keep the loop below on the same cell.
  if (step == 0) return false;
  for (int cell = from + step; cell != to; cell += step) {
    if (board->cells[cell] != Empty) return false;
  }
  return true;
}

// Asks each piece of the colour in turn whether it reaches the cell. Pins are ignored: a pinned
// piece still counts as an attacker.
bool square_hit_by(const AdapterBoard* board, int cell, int colour) {
  for (int i = 0; i < board->piece_list_len[colour]; i++) {
    int from = board->piece_list[colour][i];
    if (piece_hits(board, board->cells[from], from, cell)) return true;
  }
  return false;
}

bool king_hit(const AdapterBoard* board, int colour) {
  // With an empty list there is no king cell to test, so the answer is false.
  if (board->piece_list_len[colour] == 0) return false;
  return square_hit_by(board, king_cell(board, colour), colour ^ 3);
}

void list_candidate_moves(MoveBuffer* list, const AdapterBoard* board) {
  list->count = 0;
  int colour = board->to_move;
  for (int i = 0; i < board->piece_list_len[colour]; i++) {
    int from = board->piece_list[colour][i];
    uint8_t piece = board->cells[from];
    if (piece_is_pawn(piece)) {
      list_pawn_moves(list, board, from, colour);
    } else if (piece & KingFlag) {
      list_step_moves(list, board, from, KingSteps, 8, colour);
    } else if (piece & KnightFlag) {
      list_step_moves(list, board, from, KnightSteps, 8, colour);
    } else {
      // A queen carries both the bishop and the rook flag (32 + 64 = 96), so both lines run for
      // it.
      if (piece & BishopFlag) list_slider_moves(list, board, from, BishopSteps, 4, colour);
      if (piece & RookFlag) list_slider_moves(list, board, from, RookSteps, 4, colour);
    }
  }
  // Castling out of check is ruled out here; list_castling then tests only the cells the king
  // moves onto.
  if (!king_hit(board, colour)) {
    list_castling(list, board, colour, 0);
    list_castling(list, board, colour, 1);
  }
}

// Only moves that pass the king test are copied across, so the result keeps the candidates' order
// without gaps.
void list_legal_moves(MoveBuffer* list, const AdapterBoard* board) {
  MoveBuffer candidates;
  list_candidate_moves(&candidates, board);
  list->count = 0;
  for (int i = 0; i < candidates.count; i++) {
    if (move_leaves_king_safe(candidates.moves[i], board)) {
      list->moves[list->count] = candidates.moves[i];
      list->values[list->count] = 0;
      list->count++;
    }
  }
}

// Compares the whole encoding, so a pawn move to the last rank without a promotion code is not
// found, nor is castling written as the king's two-square step.
bool move_is_candidate(Move move, const AdapterBoard* board) {
  if (move == NoMove) return false;
  MoveBuffer candidates;
  list_candidate_moves(&candidates, board);
  for (int i = 0; i < candidates.count; i++) {
    if (candidates.moves[i] == move) return true;
  }
  return false;
}

// Expects a candidate move. The original board still names the mover, whereas the copy has already
// passed the turn. Playing the move out covers pins, en-passant captures that open a line, and
// castling rooks that shielded the king.
bool move_leaves_king_safe(Move move, const AdapterBoard* board) {
  AdapterBoard copy = *board;
  board_apply(&copy, move);
  return !king_hit(&copy, board->to_move);
}

bool move_allowed(Move move, const AdapterBoard* board) {
  // The candidate test comes first because move_leaves_king_safe does not check whether the piece
  // can move that way.
  return move_is_candidate(move, board) && move_leaves_king_safe(move, board);
}

// Stops at the first legal move instead of building the full list. False means checkmate or
// stalemate, which board_side_in_check tells apart.
bool board_can_move(const AdapterBoard* board) {
  MoveBuffer candidates;
  list_candidate_moves(&candidates, board);
  for (int i = 0; i < candidates.count; i++) {
    if (move_leaves_king_safe(candidates.moves[i], board)) return true;
  }
  return false;
}

// Each promotion choice counts as a separate move, so one pawn step to the last rank adds four.
int board_count_moves(const AdapterBoard* board) {
  MoveBuffer legal;
  list_legal_moves(&legal, board);
  return legal.count;
}

bool board_side_in_check(const AdapterBoard* board) { return king_hit(board, board->to_move); }

}  // namespace adapter

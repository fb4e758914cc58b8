// Making and unmaking moves: men move between cells and lists with incremental piece-square sums
// and keys; unmaking restores the saved sums and keys instead of recomputing them. The same
// fields from scratch (lists, sums, keys) and the legality check of a set-up position.
#include "engine/make_move.h"

#include <array>
#include <cstring>

#include "engine/attack.h"
#include "engine/key.h"
#include "engine/pst.h"
#include "engine/util.h"

namespace engine {

namespace {

// A move ANDs the rights with the entries of both its cells, so it can end rights of both colours:
// a rook going from h1 to h8 clears White's king side by its origin and Black's king side by its
// destination. Cells other than these six change nothing.
constexpr std::array<int, 256> standard_castle_keep_mask = [] {
  std::array<int, 256> table{};
  for (int& entry : table) entry = CastleAll;
  table[A1] = CastleAll & ~CastleWhiteQueen;
  table[E1] = CastleAll & ~CastleWhite;
  table[H1] = CastleAll & ~CastleWhiteKing;
  table[A8] = CastleAll & ~CastleBlackQueen;
  table[E8] = CastleAll & ~CastleBlack;
  table[H8] = CastleAll & ~CastleBlackKing;
  return table;
}();

}  // namespace

// One table for the whole process, read by pass_turn at each move and rewritten by
// castle_masks_for, so it must not be replaced while another thread is making moves.
std::array<int, 256> castle_keep_mask = standard_castle_keep_mask;

namespace {

// Position-key piece index: the book layout puts black men at even numbers.
inline uint64_t piece_key(int index12, int cell) { return key_for_piece(index12 ^ 1, index_of_square[cell]); }

// Takes entry `index` out of a zero-ended men list that keeps `size` entries afterwards, closing
// the gap in order.
inline void list_remove(Board* board, int* list, int index, int size) {
  // The caller passes the count already lowered, so the last step copies list[size], the old last
  // man, down by one. Taking entry 0 from three men gives size 2: entries 1 and 2 move to 0 and 1
  // with their list_index, and entry 2 becomes the terminator.
  for (int i = index; i < size; ++i) {
    list[i] = list[i + 1];
    board->list_index[list[i]] = i;
  }
  list[size] = 0;
}

// Puts `cell` at entry `index` of a zero-ended men list of `size` entries, moving the rest up.
inline void list_insert(Board* board, int* list, int index, int size, int cell) {
  for (int i = size; i > index; --i) {
    list[i] = list[i - 1];
    board->list_index[list[i]] = i;
  }
  list[index] = cell;
  list[size + 1] = 0;
}

// Takes a man out of the records that square_set fills. With `update` false only the cells, lists,
// counts and sets change, which suits unmake_move, as it copies the sums and keys back from the
// undo record.
inline void square_clear(Board* board, int cell, int piece, bool update) {
  const int colour = piece_colour(piece);
  const int index = board->list_index[cell];
  const int index12 = index12_of_piece[piece];
  board->list_index[cell] = -1;
  if (piece_is_pawn(piece)) {
    list_remove(board, board->pawn_list[colour], index, --board->pawn_count[colour]);
    board->pawn_files[colour][file_of(cell)] ^= pawn_set_bit(relative_rank_of(colour, cell));
    if (update) board->pawn_key ^= piece_key(index12, cell);
  } else {
    list_remove(board, board->piece_list[colour], index, --board->piece_count[colour]);
  }
  board->square[cell] = Empty;
  board->men64[index12] ^= bit64_of(cell);
  board->total_count--;
  // The lowered count is the number of the material entry to drop: with two knights it becomes 1,
  // entry 1 leaves the key and entry 0 stays, just as compute_material_key would count one knight.
  const int count = --board->kind_count[index12];
  if (update) {
    const int s64 = index_of_square[cell];
    board->pst_opening -= pst[index12][s64][PhaseOpening];
    board->pst_endgame -= pst[index12][s64][PhaseEndgame];
    board->key ^= piece_key(index12, cell);
    board->material_key ^= key_for_material(index12, count);
  }
}

// The caller chooses `index`, so unmaking can put a man back in the very place it had and the list
// order survives a make and unmake pair. The cell must be empty, since nothing here removes a man
// already on it.
inline void square_set(Board* board, int cell, int piece, int index, bool update) {
  const int colour = piece_colour(piece);
  const int index12 = index12_of_piece[piece];
  if (piece_is_pawn(piece)) {
    list_insert(board, board->pawn_list[colour], index, board->pawn_count[colour]++, cell);
    board->pawn_files[colour][file_of(cell)] ^= pawn_set_bit(relative_rank_of(colour, cell));
    if (update) board->pawn_key ^= piece_key(index12, cell);
  } else {
    list_insert(board, board->piece_list[colour], index, board->piece_count[colour]++, cell);
  }
  board->list_index[cell] = index;
  board->square[cell] = piece;
  board->men64[index12] ^= bit64_of(cell);
  board->total_count++;
  const int count = board->kind_count[index12]++;
  if (update) {
    const int s64 = index_of_square[cell];
    board->pst_opening += pst[index12][s64][PhaseOpening];
    board->pst_endgame += pst[index12][s64][PhaseEndgame];
    board->key ^= piece_key(index12, cell);
    board->material_key ^= key_for_material(index12, count);
  }
}

// Rewrites the man's list entry in place, so its list keeps its length and order and the material
// key needs no change. The target must be empty: a victim still there would stay in its own list,
// count and set, which is why make_move clears it first.
inline void square_move(Board* board, int from, int to, int piece, bool update) {
  const int colour = piece_colour(piece);
  const int index = board->list_index[from];
  board->list_index[from] = -1;
  board->list_index[to] = index;
  board->square[from] = Empty;
  board->square[to] = piece;
  const int index12 = index12_of_piece[piece];
  board->men64[index12] ^= bit64_of(from) ^ bit64_of(to);
  if (piece_is_pawn(piece)) {
    board->pawn_list[colour][index] = to;
    board->pawn_files[colour][file_of(from)] ^= pawn_set_bit(relative_rank_of(colour, from));
    board->pawn_files[colour][file_of(to)] ^= pawn_set_bit(relative_rank_of(colour, to));
    if (update) board->pawn_key ^= piece_key(index12, from) ^ piece_key(index12, to);
  } else {
    board->piece_list[colour][index] = to;
  }
  if (update) {
    const int f64 = index_of_square[from], t64 = index_of_square[to];
    board->pst_opening += pst[index12][t64][PhaseOpening] - pst[index12][f64][PhaseOpening];
    board->pst_endgame += pst[index12][t64][PhaseEndgame] - pst[index12][f64][PhaseEndgame];
    board->key ^= piece_key(index12, from) ^ piece_key(index12, to);
  }
}

// The rook's move for a castling king move to `king_to`.
inline void castle_rook_cells(int king_to, int* rook_from, int* rook_to) {
  switch (king_to) {
    case G1: *rook_from = H1; *rook_to = F1; break;
    case C1: *rook_from = A1; *rook_to = D1; break;
    case G8: *rook_from = H8; *rook_to = F8; break;
    default: *rook_from = A8; *rook_to = D8; break;
  }
}

// Moves the king and the rook of a castling at once: lifted first, both put down then, as in
// Chess960 either may land on the other's cell. Out of line: castling is rare.
[[gnu::noinline]] void castle_move(Board* board, const CastleCells& c, bool update) {
  // All four values are read before any cell is cleared. With the king on f1 and the rook on g1
  // the two swap places, so moving one man after the other would overwrite the second before it
  // was read.
  const int king = board->square[c.king_from], rook = board->square[c.rook_from];
  const int colour = piece_colour(king);
  const int king_index = board->list_index[c.king_from], rook_index = board->list_index[c.rook_from];
  board->square[c.king_from] = board->square[c.rook_from] = Empty;
  board->list_index[c.king_from] = board->list_index[c.rook_from] = -1;
  board->square[c.king_to] = king;
  board->square[c.rook_to] = rook;
  board->list_index[c.king_to] = king_index;
  board->list_index[c.rook_to] = rook_index;
  board->piece_list[colour][king_index] = c.king_to;
  board->piece_list[colour][rook_index] = c.rook_to;
  board->men64[index12_of_piece[king]] ^= bit64_of(c.king_from) ^ bit64_of(c.king_to);
  board->men64[index12_of_piece[rook]] ^= bit64_of(c.rook_from) ^ bit64_of(c.rook_to);
  if (!update) return;
  for (const auto& [piece, from, to] : {std::array<int, 3>{king, c.king_from, c.king_to},
                                        std::array<int, 3>{rook, c.rook_from, c.rook_to}}) {
    const int index12 = index12_of_piece[piece];
    const int f64 = index_of_square[from], t64 = index_of_square[to];
    board->pst_opening += pst[index12][t64][PhaseOpening] - pst[index12][f64][PhaseOpening];
    board->pst_endgame += pst[index12][t64][PhaseEndgame] - pst[index12][f64][PhaseEndgame];
    board->key ^= piece_key(index12, from) ^ piece_key(index12, to);
  }
}

}  // namespace

CastleCells castle_cells(Move m) {
  const int from = m.from(), to = m.to();
  if (!chess960_rules) {
    int rook_from, rook_to;
    castle_rook_cells(to, &rook_from, &rook_to);
    return {from, to, rook_from, rook_to};
  }
  const int rank = rank_of(from);
  // In Chess960 `to` is the rook's cell, so the side follows from where the rook stands, not from
  // how far the king goes. A king on b1 taking a rook on a1 goes to c1 and the rook to d1.
  const bool king_side = to > from;
  return {from, cell_of(king_side ? FileG : FileC, rank), to, cell_of(king_side ? FileF : FileD, rank)};
}

void castle_masks_for(const Board* board) {
  castle_keep_mask = standard_castle_keep_mask;
  if (!chess960_rules) return;
  // The usual cells lose their meaning first, as a king or rook of this game may start elsewhere
  // and some other man may stand on e1 or h1.
  for (int s : {A1, E1, H1, A8, E8, H8}) castle_keep_mask[s] = CastleAll;
  for (int colour = White; colour <= Black; ++colour) {
    const int rights = colour == White ? CastleWhite : CastleBlack;
    if ((board->castle_flags & rights) == 0) continue;
    // The king's cell ends the colour's whole pair of rights, a rook's cell only the one right
    // that is still held with that rook.
    castle_keep_mask[king_square(board, colour)] &= ~rights;
    for (int bit = 0; bit < 4; ++bit) {
      if ((rights & board->castle_flags & (1 << bit)) != 0) castle_keep_mask[board->castle_rook[bit]] &= ~(1 << bit);
    }
  }
}

namespace {

// What unmake_move restores instead of recomputing.
inline void save_undo(const Board* board, UndoInfo* undo) {
  // Stays false unless make_move takes an enemy man; unmake_move reads the other captured fields
  // only when it is true, so they may be left unset.
  undo->captured = false;
  undo->turn = board->turn;
  undo->castle_flags = board->castle_flags;
  undo->ep_square = board->ep_square;
  undo->halfmove_clock = board->halfmove_clock;
  undo->capture_square = board->capture_square;
  undo->pst_opening = board->pst_opening;
  undo->pst_endgame = board->pst_endgame;
  undo->key = board->key;
  undo->pawn_key = board->pawn_key;
  undo->material_key = board->material_key;
}

// The turn passes, the rights the move ends go, the old en-passant target goes and a pawn's
// double step beside an enemy pawn sets a new one; the half-move clock counts on or restarts.
inline void pass_turn(Board* board, int piece, int from, int to) {
  const int old_flags = board->castle_flags;
  const int new_flags = old_flags & castle_keep_mask[from] & castle_keep_mask[to];
  board->turn = opposite(board->turn);
  board->castle_flags = new_flags;
  // Each castling key is the XOR of its single rights' entries, so the key of the lost rights
  // alone, old_flags ^ new_flags, turns the old combination into the new one. When none is lost
  // the index is 0, whose key is 0.
  board->key ^= KeyRandom[KeyWhiteToMove] ^ castle_keys[old_flags ^ new_flags];

  if (board->ep_square != 0) {
    board->key ^= key_for_en_passant(file_of(board->ep_square));
    board->ep_square = 0;
  }

  if (piece_is_pawn(piece)) {
    const int delta = to - from;
    if (delta == 2 * North || delta == 2 * South) {
      const int enemy_pawn = pawn_of_colour[board->turn];
      if (board->square[to + West] == enemy_pawn || board->square[to + East] == enemy_pawn) {
        // The midpoint is the cell stepped over: e2 to e4 gives e3. Without an enemy pawn beside
        // the target cell, ep_square stays 0 and the key carries no en-passant entry.
        board->ep_square = (from + to) / 2;
        board->key ^= key_for_en_passant(file_of(to));
      }
    }
    board->halfmove_clock = 0;
  } else {
    board->halfmove_clock++;
  }
}

// The pawn leaves `from` and its promoted man joins the list behind the men that order before it.
inline void promote(Board* board, Move m, int piece, UndoInfo* undo) {
  const int from = m.from(), to = m.to();
  // Must be read before square_clear resets list_index[from] to -1; unmake_move uses it to give
  // the pawn its old place in the list.
  undo->pawn_index = board->list_index[from];
  square_clear(board, from, piece, true);
  const int promoted = move_promote_piece(m);
  const int colour = piece_colour(promoted);
  const int* list = board->piece_list[colour];
  // Walks back from the end past men with smaller piece codes and stops at an equal one, so a
  // second queen goes in behind the first.
  int index = board->piece_count[colour];
  while (index > 0 && board->square[list[index - 1]] < promoted) --index;
  square_set(board, to, promoted, index, true);
  board->capture_square = to;
}

}  // namespace

// Saves the old state, passes the turn, removes a victim, then moves the man. The key is pushed
// before pass_turn changes it, so the stack holds the position being left. The same `undo` must go
// to unmake_move, with moves unmade in reverse order.
void make_move(Board* board, Move m, UndoInfo* undo) {
  save_undo(board, undo);
  const int from = m.from();
  const int to = m.to();
  const int piece = board->square[from];
  board->key_stack[board->key_stack_size++] = board->key;
  pass_turn(board, piece, from, to);
  board->capture_square = 0;

  const int capture_cell = m.is_en_passant() ? en_passant_victim(to) : to;
  const int captured = board->square[capture_cell];
  if (captured != Empty) {
    // Chess960 castling, the one move onto an own man: the king takes its own rook.
    if (m.is_castle()) {
      castle_move(board, castle_cells(m), true);
      return;
    }
    undo->captured = true;
    undo->capture_cell = capture_cell;
    undo->captured_piece = captured;
    undo->captured_index = board->list_index[capture_cell];
    square_clear(board, capture_cell, captured, true);
    board->halfmove_clock = 0;
    board->capture_square = to;
  }

  if (m.is_promotion()) {
    promote(board, m, piece, undo);
    return;
  }
  square_move(board, from, to, piece, true);
  if (m.is_castle()) {
    int rook_from, rook_to;
    castle_rook_cells(to, &rook_from, &rook_to);
    square_move(board, rook_from, rook_to, board->square[rook_from], true);
  }
}

// Moves the men back without updates, then overwrites the sums and keys with the saved values.
// `undo` must come from the make_move of the same move.
void unmake_move(Board* board, Move m, const UndoInfo* undo) {
  const int from = m.from();
  const int to = m.to();
  if (m.is_castle()) {
    const CastleCells c = castle_cells(m);
    // Swapping each from and to turns the castling round for both rule sets; castle_cells reads
    // chess960_rules again, so that setting must not change between making and unmaking.
    castle_move(board, {c.king_to, c.king_from, c.rook_to, c.rook_from}, false);
  } else if (m.is_promotion()) {
    square_clear(board, to, board->square[to], false);
    square_set(board, from, pawn_of_colour[undo->turn], undo->pawn_index, false);
  } else {
    square_move(board, to, from, board->square[to], false);
  }
  // Comes after the mover has left: in an ordinary capture the victim's cell is `to`, and setting
  // it earlier would let the mover's departure empty it.
  if (undo->captured) square_set(board, undo->capture_cell, undo->captured_piece, undo->captured_index, false);

  board->turn = undo->turn;
  board->castle_flags = undo->castle_flags;
  board->ep_square = undo->ep_square;
  board->halfmove_clock = undo->halfmove_clock;
  board->capture_square = undo->capture_square;
  board->pst_opening = undo->pst_opening;
  board->pst_endgame = undo->pst_endgame;
  board->key = undo->key;
  board->pawn_key = undo->pawn_key;
  board->material_key = undo->material_key;
  board->key_stack_size--;
}

// Passes the turn without moving a man, so rights, lists, sums, pawn key and material key need no
// saving. Only some fields of `undo` are filled, and so it must be taken back with
// unmake_null_move, not unmake_move.
void make_null_move(Board* board, UndoInfo* undo) {
  undo->turn = board->turn;
  undo->ep_square = board->ep_square;
  undo->halfmove_clock = board->halfmove_clock;
  undo->capture_square = board->capture_square;
  undo->key = board->key;
  board->key_stack[board->key_stack_size++] = board->key;
  board->turn = opposite(board->turn);
  board->key ^= KeyRandom[KeyWhiteToMove];
  if (board->ep_square != 0) {
    board->key ^= key_for_en_passant(file_of(board->ep_square));
    board->ep_square = 0;
  }
  // A clock of 0 keeps a repetition test that looks back halfmove_clock plies from reaching
  // positions before the null move.
  board->halfmove_clock = 0;
  board->capture_square = 0;
}

void unmake_null_move(Board* board, const UndoInfo* undo) {
  board->turn = undo->turn;
  board->ep_square = undo->ep_square;
  board->halfmove_clock = undo->halfmove_clock;
  board->capture_square = undo->capture_square;
  board->key = undo->key;
  board->key_stack_size--;
}

// Must use the same entries that make_move keeps up step by step. An en-passant target counts
// whenever ep_square is set, while pass_turn sets it only beside an enemy pawn; a position set up
// by other means has to follow that rule to get the same key.
uint64_t compute_key(const Board* board) {
  uint64_t key = 0;
  for (int i = 0; i < 64; ++i) {
    const int cell = square_of_index[i];
    const int piece = board->square[cell];
    if (piece != Empty) key ^= piece_key(index12_of_piece[piece], cell);
  }
  key ^= key_for_castling(board->castle_flags);
  if (board->ep_square != 0) key ^= key_for_en_passant(file_of(board->ep_square));
  key ^= key_for_side(board->turn);
  return key;
}

uint64_t compute_pawn_key(const Board* board) {
  uint64_t key = 0;
  for (int i = 0; i < 64; ++i) {
    const int cell = square_of_index[i];
    const int piece = board->square[cell];
    if (piece != Empty && piece_is_pawn(piece)) key ^= piece_key(index12_of_piece[piece], cell);
  }
  return key;
}

uint64_t compute_material_key(const Board* board) {
  uint64_t key = 0;
  for (int i = 0; i < 12; ++i) {
    for (int n = 0; n < board->kind_count[i]; ++n) key ^= key_for_material(i, n);
  }
  return key;
}

// Counts from the cells alone, so it can run before the lists exist, and returns at the first
// failure. Codes are tested before they are used as table indexes.
const char* board_check(const Board* board) {
  int men[2] = {0, 0}, pawns[2] = {0, 0}, kings[2] = {0, 0};
  int kinds[12] = {};
  for (int i = 0; i < 64; ++i) {
    const int s = square_of_index[i];
    const int piece = board->square[s];
    if (piece == Empty) continue;
    if (!piece_valid(piece)) return "invalid piece code";
    const int colour = piece_colour(piece);
    ++men[colour];
    ++kinds[index12_of_piece[piece]];
    if (piece_is_pawn(piece)) {
      ++pawns[colour];
      if (is_promotion_square[s]) return "pawn on the first or last rank";
    } else if (piece & KingBit) {
      ++kings[colour];
    }
  }
  for (int colour = 0; colour < 2; ++colour) {
    if (kings[colour] != 1) return colour == White ? "not exactly one white king" : "not exactly one black king";
    if (pawns[colour] > 8) return colour == White ? "more than 8 white pawns" : "more than 8 black pawns";
    if (men[colour] > 16) return colour == White ? "more than 16 white men" : "more than 16 black men";
    // Men beyond the initial set must be promoted pawns; this also bounds the length of move lists.
    constexpr int initial[4] = {2, 2, 2, 1};  // knights, bishops, rooks, queens
    int promoted = 0;
    for (int kind = 0; kind < 4; ++kind) {
      // Index 2 + 2 * kind + colour skips the two pawn entries. A shortage does not offset a
      // surplus: three knights and one bishop still need one promotion. With six pawns at most two
      // surplus men pass; with seven, three queens are one too many.
      const int extra = kinds[2 + 2 * kind + colour] - initial[kind];
      if (extra > 0) promoted += extra;
    }
    if (promoted > 8 - pawns[colour]) {
      return colour == White ? "more white promoted men than missing pawns" : "more black promoted men than missing pawns";
    }
  }
  if (board->turn != White && board->turn != Black) return "no side to move";
  // The side not to move must not be in check: find its king and test it on a scratch board.
  int king = 0;
  for (int i = 0; i < 64; ++i) {
    const int s = square_of_index[i];
    if (board->square[s] == (WhiteKing + opposite(board->turn))) king = s;
  }
  // square_attacked_by needs the piece lists; walk the attackers directly here instead.
  const int attacker = board->turn;
  const int pawn = pawn_of_colour[attacker];
  const int step = pawn_step[attacker];
  // Steps back from the king against the attacker's pawn direction: with White to move and the
  // black king on e5, the cells tested are f4 and d4.
  if (board->square[king - step + East] == pawn || board->square[king - step + West] == pawn) {
    return "the side to move can capture the king";
  }
  for (int i = 0; i < 64; ++i) {
    const int f = square_of_index[i];
    const int piece = board->square[f];
    if (piece == Empty || piece_is_pawn(piece) || piece_colour(piece) != attacker) continue;
    if ((delta_pieces(king - f) & piece) == 0) continue;
    // Walks from the attacker toward the king; the first cell that is not empty ends the walk, and
    // only the king itself there means check.
    const int inc = delta_step(king - f);
    int t = f + inc;
    while (t != king && board->square[t] == Empty) t += inc;
    if (t == king) return "the side to move can capture the king";
  }
  return nullptr;
}

namespace {

constexpr const char* IllegalPosition = "board_init_list(): illegal position\n";

// The colour's men other than pawns into its list, king first, then queens, rooks, bishops and
// knights, each kind in board order; returns how many.
int list_men(Board* board, int colour) {
  const int flag = colour_flag(colour);
  int count = 0;
  for (int i = 0; i < 64; ++i) {
    const int s = square_of_index[i];
    const int piece = board->square[s];
    if (piece == Empty) continue;
    if (!piece_valid(piece)) engine_fatal("%s", IllegalPosition);
    if ((piece & flag) == 0 || piece_is_pawn(piece)) continue;
    if (count >= 16) engine_fatal("%s", IllegalPosition);
    board->piece_list[colour][count] = s;
    board->list_index[s] = count++;
    board->total_count++;
    board->kind_count[index12_of_piece[piece]]++;
  }
  if (board->kind_count[10 + colour] != 1) engine_fatal("%s", IllegalPosition);
  board->piece_list[colour][count] = 0;
  board->piece_count[colour] = count;

  // Stable insertion sort by falling slot order: king, queens, rooks, bishops, knights.
  int* list = board->piece_list[colour];
  for (int i = 1; i < count; ++i) {
    const int s = list[i];
    const int order = piece_slot_order[board->square[s]];
    int j = i;
    while (j > 0 && piece_slot_order[board->square[list[j - 1]]] < order) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = s;
  }
  // The sort moved cells without touching list_index, so the first loop's values are replaced
  // here.
  for (int i = 0; i < count; ++i) board->list_index[list[i]] = i;
  return count;
}

// The colour's pawns into its pawn list and file sets; returns how many.
int list_pawns(Board* board, int colour) {
  for (int file = 0; file < 16; ++file) board->pawn_files[colour][file] = 0;
  int pawns = 0;
  const int pawn = pawn_of_colour[colour];
  for (int i = 0; i < 64; ++i) {
    const int s = square_of_index[i];
    if (board->square[s] != pawn) continue;
    if (pawns >= 8 || is_promotion_square[s]) engine_fatal("%s", IllegalPosition);
    board->pawn_list[colour][pawns] = s;
    board->list_index[s] = pawns++;
    board->total_count++;
    board->kind_count[index12_of_piece[pawn]]++;
    board->pawn_files[colour][file_of(s)] |= pawn_set_bit(relative_rank_of(colour, s));
  }
  board->pawn_list[colour][pawns] = 0;
  board->pawn_count[colour] = pawns;
  return pawns;
}

// Earlier positions are unknown: zero keys let the repetition test look back halfmove_clock
// plies without leaving the stack. It never looks back further than 100 plies.
void start_key_stack(Board* board) {
  // The clock is clamped to 0..KeyHistoryLimit. A position set up with a clock of 30 gets 30 zero
  // keys and size 30, so the first move made pushes its key at entry 30.
  int history = board->halfmove_clock;
  if (history < 0) history = 0;
  if (history > KeyHistoryLimit) history = KeyHistoryLimit;
  for (int i = 0; i < history; ++i) board->key_stack[i] = 0;
  board->key_stack_size = history;
}

}  // namespace

// Every count, list and set is zeroed first, as list_men and list_pawns only add to them. The
// lists come before the attack test because square_attacked_by walks them, and the turn is checked
// just before it serves as the attacking colour.
void board_init_list(Board* board) {
  for (int s = 0; s < 256; ++s) board->list_index[s] = -1;
  // Entries past the terminators stay 0, so that equal positions are equal records.
  std::memset(board->piece_list, 0, sizeof board->piece_list);
  std::memset(board->pawn_list, 0, sizeof board->pawn_list);
  board->total_count = 0;
  for (int i = 0; i < 12; ++i) board->kind_count[i] = 0;
  for (int i = 0; i < 12; ++i) board->men64[i] = 0;
  for (int i = 0; i < 64; ++i) {
    const int piece = board->square[square_of_index[i]];
    if (piece_valid(piece)) board->men64[index12_of_piece[piece]] |= uint64_t(1) << i;
  }
  for (int colour = 0; colour < 2; ++colour) {
    const int men = list_men(board, colour);
    if (men + list_pawns(board, colour) > 16) engine_fatal("%s", IllegalPosition);
  }

  board->capture_square = 0;
  board->pst_opening = board_opening_sum(board);
  board->pst_endgame = board_endgame_sum(board);
  start_key_stack(board);
  board->key = compute_key(board);
  board->pawn_key = compute_pawn_key(board);
  board->material_key = compute_material_key(board);

  if (board->turn != White && board->turn != Black) engine_fatal("%s", IllegalPosition);
  if (square_attacked_by(board, king_square(board, opposite(board->turn)), board->turn)) {
    engine_fatal("%s", IllegalPosition);
  }
}

void board_trim_key_stack(Board* board) {
  constexpr int Threshold = KeyStackSize - 1024;  // leave room for the deepest search
  if (board->key_stack_size <= Threshold) return;
  const int keep = KeyHistoryLimit;
  const int drop = board->key_stack_size - keep;
  // Keeps the newest keys in their order. The source lies ahead of the destination, so copying
  // upwards reads each key before it can be overwritten.
  for (int i = 0; i < keep; ++i) board->key_stack[i] = board->key_stack[drop + i];
  board->key_stack_size = keep;
}

}  // namespace engine

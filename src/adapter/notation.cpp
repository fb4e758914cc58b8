// Move notation on the adapter's board: coordinate notation, SAN, and move lines.
#include "adapter/notation.h"

#include <cctype>
#include <cstring>

#include "adapter/settings.h"

namespace adapter {

namespace {

// Converts moves between text and the packed form, always against a board, because the text alone
// does not tell castling, captures or the origin square. Castling is held as the king moving to
// its own rook's cell, so the readers translate into that form and the coordinate writer
// translates back. The single-move readers check form and leave most legality to the caller, while
// the line functions test each move and play it on a copy of the board, so that the next one is
// read in the right position.
constexpr const char* PromotionLetters = " nbrq";  // by promotion code 1-4

int promotion_code(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'N': return 1;
    case 'B': return 2;
    case 'R': return 3;
    case 'Q': return 4;
    default: return -1;
  }
}

// A king moving more than one file along its rank names castling: the destination becomes the
// castling rook's cell on that side, or -1 when that right is gone.
int castle_target(const AdapterBoard* board, int from, int to) {
  int colour = board->to_move;
  // Just the king of the side to move can castle; other moves keep their destination.
  if (board->cells[from] != (KingFlag | colour)) return to;
  if (cell_rank(from) != cell_rank(to)) return to;
  int distance = cell_file(to) - cell_file(from);
  if (distance >= -1 && distance <= 1) return to;
  // e1g1 has distance 2 and takes the king-side rook cell, e1c1 has distance -2 and takes the
  // queen-side one. Text that already names the rook, as e1h1, ends at the same cell.
  int rook = board->castle_rook[colour][distance > 0 ? 0 : 1];
  return rook == 0 ? -1 : rook;
}

uint8_t piece_of_letter(char letter, int colour) {
  switch (letter) {
    case 'P': return colour == White ? WhitePawn : BlackPawn;
    case 'N': return static_cast<uint8_t>(KnightFlag | colour);
    case 'B': return static_cast<uint8_t>(BishopFlag | colour);
    case 'R': return static_cast<uint8_t>(RookFlag | colour);
    case 'Q': return static_cast<uint8_t>(QueenFlag | colour);
    case 'K': return static_cast<uint8_t>(KingFlag | colour);
    default: return 0;
  }
}

bool is_piece_letter(char c) { return c != '\0' && std::strchr("PNBRQK", c) != nullptr; }

char san_letter(uint8_t piece) {
  if (piece & KingFlag) return 'K';
  // The whole queen mask is compared, and before the rook and bishop tests, so that a queen
  // sharing a bit with them is not misnamed.
  if ((piece & QueenFlag) == QueenFlag) return 'Q';
  if (piece & RookFlag) return 'R';
  if (piece & BishopFlag) return 'B';
  // Pawns would end up here too, so the caller must handle them first.
  return 'N';
}

}  // namespace

Move move_read_coord(const char* text, const AdapterBoard* board) {
  if (text == nullptr || std::strlen(text) < 4) return NoMove;
  int from = cell_from_text(text);
  int to = cell_from_text(text + 2);
  if (from == 0 || to == 0) return NoMove;
  to = castle_target(board, from, to);
  if (to < 0) return NoMove;
  int promotion = 0;
  if (text[4] == '\0') {
    int last_rank = board->to_move == White ? 7 : 0;
    // With the option on, a bare "e7e8" by a White pawn is read as "e7e8q"; otherwise the
    // promotion code stays 0.
    if (piece_is_pawn(board->cells[from]) && cell_rank(to) == last_rank &&
        option_flag("PromoteWorkAround")) {
      promotion = 4;
    }
  } else {
    promotion = promotion_code(text[4]);
    if (promotion < 0) return NoMove;
  }
  return move_make(from, to, promotion);
}

bool move_to_can(Move move, const AdapterBoard* board, char* buffer, int size) {
  // Five characters, as in "e7e8q", plus the terminator.
  if (size < 6 || move == NoMove) return false;
  int from = move_origin(move);
  int to = move_target(move);
  // Turns the internal e1h1 into e1g1 and e1a1 into e1c1. In Chess960 mode, or with the king off
  // the e-file, the rook's cell is written as it stands.
  if (!option_flag("Chess960") && move_castles(move, board) && cell_file(from) == 4) {
    int rook_file = cell_file(to);
    if (rook_file == 7) to = cell_at(6, cell_rank(to));
    if (rook_file == 0) to = cell_at(2, cell_rank(to));
  }
  cell_to_text(from, buffer);
  cell_to_text(to, buffer + 2);
  // Bits 12 to 14 of a move hold the promotion code, 0 for none.
  int promotion = (move >> 12) & 7;
  if (promotion >= 1 && promotion <= 4) {
    buffer[4] = PromotionLetters[promotion];
    buffer[5] = '\0';
  }
  return true;
}

bool move_to_san(Move move, const AdapterBoard* board, char* buffer, int size) {
  // The longest texts, such as "Qa1xb2+" and "exd8=Q+", take seven characters plus the terminator.
  if (size < 8 || move == NoMove) return false;
  int from = move_origin(move);
  int to = move_target(move);
  uint8_t piece = board->cells[from];
  int length = 0;
  if (move_castles(move, board)) {
    // The destination is the rook's cell, so a higher cell than the king's means king-side.
    std::strcpy(buffer, to > from ? "O-O" : "O-O-O");
    length = static_cast<int>(std::strlen(buffer));
  } else {
    bool capture = move_captures(move, board);
    if (piece_is_pawn(piece)) {
      if (capture) buffer[length++] = static_cast<char>('a' + cell_file(from));
    } else {
      buffer[length++] = san_letter(piece);
      MoveBuffer legal;
      list_legal_moves(&legal, board);
      int rivals = 0, same_file = 0, same_rank = 0;
      for (int i = 0; i < legal.count; i++) {
        int other = move_origin(legal.moves[i]);
        // Rivals are other pieces of the same kind and colour that can legally reach the same
        // square. A pinned piece has no such move and so forces no extra letter.
        if (other == from || move_target(legal.moves[i]) != to || board->cells[other] != piece) continue;
        rivals++;
        if (cell_file(other) == cell_file(from)) same_file++;
        if (cell_rank(other) == cell_rank(from)) same_rank++;
      }
      if (rivals > 0) {
        // The file is preferred, then the rank, then both. Rooks on a1 and f1 going to d1 give
        // "Rad1"; rooks on a1 and a5 going to a3 share the file and give "R1a3".
        if (same_file == 0) {
          buffer[length++] = static_cast<char>('a' + cell_file(from));
        } else if (same_rank == 0) {
          buffer[length++] = static_cast<char>('1' + cell_rank(from));
        } else {
          buffer[length++] = static_cast<char>('a' + cell_file(from));
          buffer[length++] = static_cast<char>('1' + cell_rank(from));
        }
      }
    }
    if (capture) buffer[length++] = 'x';
    cell_to_text(to, buffer + length);
    length += 2;
    int promotion = (move >> 12) & 7;
    if (promotion >= 1 && promotion <= 4) {
      buffer[length++] = '=';
      buffer[length++] = static_cast<char>(std::toupper(PromotionLetters[promotion]));
    }
  }
  // Check and mate can be seen only after the move, so it is played on a copy.
  AdapterBoard after = *board;
  board_apply(&after, move);
  if (board_side_in_check(&after)) buffer[length++] = board_can_move(&after) ? '+' : '#';
  buffer[length] = '\0';
  return true;
}

Move move_read_san(const char* input, const AdapterBoard* board) {
  if (input == nullptr) return NoMove;
  char text[16];
  int length = static_cast<int>(std::strlen(input));
  // Text of 16 or more characters would not fit with its terminator and is refused.
  if (length >= static_cast<int>(sizeof text)) return NoMove;
  std::memcpy(text, input, static_cast<size_t>(length) + 1);
  if (length > 0 && (text[length - 1] == '+' || text[length - 1] == '#')) text[--length] = '\0';

  int colour = board->to_move;
  int king = king_cell(board, colour);
  if (std::strcmp(text, "O-O") == 0 || std::strcmp(text, "O-O-O") == 0) {
    // After the check mark is cut, length 3 means "O-O". The rook cell becomes the destination,
    // and 0 means the right is gone.
    int rook = board->castle_rook[colour][length == 3 ? 0 : 1];
    return rook == 0 ? NoMove : move_encode(king, rook);
  }

  int start = 0;
  char piece_letter_text = 0;
  if (is_piece_letter(text[0])) piece_letter_text = text[start++];
  int end = length;
  int promotion = 0;
  // From here the text is eaten from both ends. In "e8=Q" the Q gives code 4, then the equals sign
  // goes, leaving "e8"; a target square ends in a digit, so a final letter must be a promotion.
  if (end - start > 2 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) {
    promotion = promotion_code(text[end - 1]);
    if (promotion < 0) return NoMove;
    end--;
    if (end - start > 2 && text[end - 1] == '=') end--;
  }
  if (end - start < 2) return NoMove;
  int to = cell_from_text(text + end - 2);
  if (to == 0) return NoMove;
  end -= 2;
  if (end > start && is_piece_letter(text[end - 1])) end--;  // the captured piece, ignored
  if (end > start && (text[end - 1] == 'x' || text[end - 1] == '-')) end--;
  int origin_file = -1, origin_rank = -1;
  // What remains between piece letter and target is the origin hint: "Nbd2" leaves "b", "R1a3"
  // leaves "1". Anything left after that makes the text unreadable.
  if (start < end && text[start] >= 'a' && text[start] <= 'h') origin_file = text[start++] - 'a';
  if (start < end && text[start] >= '1' && text[start] <= '8') origin_rank = text[start++] - '1';
  if (start != end) return NoMove;

  // A full origin square needs no search. This is also how coordinate text such as "e2e4" or
  // "e1g1" gets through, castling included.
  if (origin_file >= 0 && origin_rank >= 0) {
    int from = cell_at(origin_file, origin_rank);
    to = castle_target(board, from, to);
    return to < 0 ? NoMove : move_make(from, to, promotion);
  }
  uint8_t own_pawn = colour == White ? WhitePawn : BlackPawn;
  if (piece_letter_text == 0 && origin_file < 0) {
    // A bare target is a pawn push, so the square must be empty.
    if (board->cells[to] != Empty) return NoMove;
    int back = colour == White ? -16 : 16;
    int from = to + back;
    // One rank is 16 cells. For White "e4" looks at e3 first, and if that is empty goes on to e2;
    // the double step is tried just for targets on the fourth rank, or the fifth for Black.
    if (board->cells[from] == Empty && cell_rank(to) == (colour == White ? 3 : 4)) from += back;
    if (board->cells[from] != own_pawn) return NoMove;
    return move_make(from, to, promotion);
  }
  uint8_t piece = piece_of_letter(piece_letter_text == 0 ? 'P' : piece_letter_text, colour);
  Move found = NoMove;
  for (int i = 0; i < board->piece_list_len[colour]; i++) {
    int from = board->piece_list[colour][i];
    // Pawns arriving here have an origin file, as in "exd5", and are matched by the squares they
    // attack.
    if (board->cells[from] != piece || !piece_hits(board, piece, from, to)) continue;
    if (origin_file >= 0 && cell_file(from) != origin_file) continue;
    if (origin_rank >= 0 && cell_rank(from) != origin_rank) continue;
    Move move = move_make(from, to, promotion);
    // SAN names a piece among those that may legally go there.
    if (!move_leaves_king_safe(move, board)) continue;
    // A second candidate means the text is ambiguous, and no guess is made.
    if (found != NoMove) return NoMove;
    found = move;
  }
  return found;
}

int line_read_coord(Move* line, const AdapterBoard* board, const char* text, int size) {
  if (size <= 0) return 0;
  AdapterBoard position = *board;
  int count = 0;
  const char* cursor = text == nullptr ? "" : text;
  // One slot is kept for the terminator, so size 10 holds at most nine moves.
  while (count < size - 1) {
    while (*cursor == ' ') cursor++;
    if (*cursor == '\0') break;
    char word[16];
    int length = 0;
    while (cursor[length] != ' ' && cursor[length] != '\0') length++;
    // A word of 16 or more characters cannot be a move and ends the line like any other bad word.
    bool fits = length < static_cast<int>(sizeof word);
    if (fits) {
      std::memcpy(word, cursor, static_cast<size_t>(length));
      word[length] = '\0';
    }
    Move move = fits ? move_read_coord(word, &position) : NoMove;
    if (move == NoMove || !move_allowed(move, &position)) break;
    line[count++] = move;
    board_apply(&position, move);
    cursor += length;
  }
  line[count] = NoMove;
  return count;
}

bool line_write_san(const Move* line, const AdapterBoard* board, char* buffer, int size) {
  if (size < 1024) return false;
  AdapterBoard position = *board;
  int length = 0;
  buffer[0] = '\0';
  for (int i = 0; line[i] != NoMove; i++) {
    if (!move_allowed(line[i], &position)) break;
    char san[MoveTextSize];
    if (!move_to_san(line[i], &position, san, sizeof san)) break;
    int need = static_cast<int>(std::strlen(san)) + (length > 0 ? 1 : 0);
    // Stops before a move that would not fit whole with its space and terminator. At length 1018
    // of 1024, "Nf3" needs 4 and fits, "exd5+" needs 6 and does not; the shortened text still
    // returns true.
    if (length + need >= size) break;
    if (length > 0) buffer[length++] = ' ';
    std::strcpy(buffer + length, san);
    length += static_cast<int>(std::strlen(san));
    board_apply(&position, line[i]);
  }
  return true;
}

}  // namespace adapter

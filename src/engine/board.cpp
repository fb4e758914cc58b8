// Square and piece tables, and the rebuilding of a board's derived fields from its cells.
#include "engine/board.h"

#include <cstring>

#include "engine/attack.h"
#include "engine/make_move.h"
#include "engine/pst.h"
#include "engine/util.h"

namespace engine {

// The buffer needs three bytes, for the file letter, the rank digit and the terminator, and is
// left untouched on failure. The cell itself is not checked and must be a real one: 68 has file 4
// and rank 4 and gives "a1".
bool square_name(int s, char* buf, int size) {
  if (buf == nullptr || size < 3) return false;
  buf[0] = static_cast<char>(file_letter(file_of(s)));
  buf[1] = static_cast<char>(rank_digit(rank_of(s)));
  buf[2] = '\0';
  return true;
}

// Returns 0 for bad text, which cannot be mistaken for a square because A1 is 68. Testing the
// characters in turn stops at the terminator of a short string before reading past it. "e4" gives
// file 8 and rank 7, so cell 7 * 16 + 8 = 120.
int square_parse(const char* text) {
  if (text[0] < 'a' || text[0] > 'h') return 0;
  if (text[1] < '1' || text[1] > '8') return 0;
  if (text[2] != '\0') return 0;
  return cell_of(file_parse(text[0]), rank_parse(text[1]));
}

// The piece must be one of the twelve codes: Empty and Edge map to index -1, outside the letters.
char piece_letter(int piece) { return piece_letters[index12_of_piece[piece]]; }

// Case decides the colour, as the letters alternate white and black: 'n' is at index 3, which is
// BlackKnight. A letter of no man gives 0, the same value as Empty.
int piece_parse(int ch) {
  if (ch == '\0') return 0;
  for (int i = 0; i < 12; ++i) {
    if (piece_letters[i] == ch) return piece_of_index12[i];
  }
  return 0;
}

bool chess960_rules = false;

// Sets up only the cells and the state that a position supplies. Lists, counts, sums and keys keep
// their old contents until board_init_list rebuilds them.
void board_reset_cells(Board* board) {
  for (int s = 0; s < 256; ++s) board->square[s] = Edge;
  for (int i = 0; i < 64; ++i) board->square[square_of_index[i]] = Empty;
  board->turn = Colour(-1);  // none until the position says
  board->castle_flags = 0;
  board->castle_rook[0] = H1;
  board->castle_rook[1] = A1;
  board->castle_rook[2] = H8;
  board->castle_rook[3] = A8;
  board->ep_square = 0;
  board->halfmove_clock = 0;
}

// Board holds no pointers, so a byte copy is a complete and independent position. It carries the
// whole key stack, 4096 * 8 bytes, however few entries are in use.
void board_duplicate(Board* dst, const Board* src) { std::memcpy(dst, src, sizeof(Board)); }

// Reads just the cells and the turn, so it can run before the lists exist. The order of the stages
// matters: the king search near the end relies on exactly one king a side, and the attack test on
// a valid turn.
const char* board_check(const Board* board) {
  int men[2] = {0, 0}, pawns[2] = {0, 0}, kings[2] = {0, 0};
  int kinds[12] = {};
  for (int i = 0; i < 64; ++i) {
    const int s = square_of_index[i];
    const int piece = board->square[s];
    if (piece == Empty) continue;
    // Must come before piece_colour, whose result indexes the counters and is 0 or 1 only for a
    // real man.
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
      // The index follows piece_of_index12: black rooks are 2 + 2 * 2 + 1 = 7. Only a surplus
      // counts, so a missing knight does not offset an extra queen. Three queens make 2 promoted
      // men, which leaves room for at most 6 pawns.
      const int extra = kinds[2 + 2 * kind + colour] - initial[kind];
      if (extra > 0) promoted += extra;
    }
    if (promoted > 8 - pawns[colour]) {
      return colour == White ? "more white promoted men than missing pawns" : "more black promoted men than missing pawns";
    }
  }
  // The turn is used below as an array index, and a board fresh from board_reset_cells still holds
  // -1.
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
  // A pawn attacks one step forward and one file aside, so the search goes backwards from the
  // king. With White to move and the king on e8, the cells are d7 and f7. The Edge border keeps
  // both inside the array.
  if (board->square[king - step + East] == pawn || board->square[king - step + West] == pawn) {
    return "the side to move can capture the king";
  }
  for (int i = 0; i < 64; ++i) {
    const int f = square_of_index[i];
    const int piece = board->square[f];
    if (piece == Empty || piece_is_pawn(piece) || piece_colour(piece) != attacker) continue;
    // The table holds kind bits but no colour bits, so the mask is non-zero only when this kind of
    // man could make the move on an empty board.
    if ((delta_pieces(king - f) & piece) == 0) continue;
    // A knight's step is its whole jump, so its first cell is already the king. A slider on a1
    // against a king on a4 has delta 48 and step 16, and walks a2 and a3 until it meets a man or
    // the king.
    const int inc = delta_step(king - f);
    int t = f + inc;
    while (t != king && board->square[t] == Empty) t += inc;
    if (t == king) return "the side to move can capture the king";
  }
  return nullptr;
}

// Works in dependent stages: lists and counts from the cells, then sums over the lists, then the
// keys, and last the attack test, which needs the finished lists.
void board_init_list(Board* board) {
  constexpr const char* Illegal = "board_init_list(): illegal position\n";
  for (int s = 0; s < 256; ++s) board->list_index[s] = -1;
  // Entries past the terminators stay 0, so that equal positions are equal records.
  std::memset(board->piece_list, 0, sizeof board->piece_list);
  std::memset(board->pawn_list, 0, sizeof board->pawn_list);
  board->total_count = 0;
  for (int i = 0; i < 12; ++i) board->kind_count[i] = 0;

  for (int colour = 0; colour < 2; ++colour) {
    const int flag = colour_flag(colour);
    int count = 0;
    for (int i = 0; i < 64; ++i) {
      const int s = square_of_index[i];
      const int piece = board->square[s];
      if (piece == Empty) continue;
      if (!piece_valid(piece)) engine_fatal("%s", Illegal);
      if ((piece & flag) == 0 || piece_is_pawn(piece)) continue;
      if (count >= 16) engine_fatal("%s", Illegal);
      board->piece_list[colour][count] = s;
      board->list_index[s] = count++;
      board->total_count++;
      board->kind_count[index12_of_piece[piece]]++;
    }
    // Checked before the sort, which then puts this single king in slot 0, where king_square reads
    // it.
    if (board->kind_count[10 + colour] != 1) engine_fatal("%s", Illegal);
    board->piece_list[colour][count] = 0;
    board->piece_count[colour] = count;

    // Stable insertion sort by falling slot order: king, queens, rooks, bishops, knights.
    int* list = board->piece_list[colour];
    for (int i = 1; i < count; ++i) {
      const int s = list[i];
      const int order = piece_slot_order[board->square[s]];
      int j = i;
      // The strict comparison never moves a man past one of its own kind, so equal kinds stay in
      // cell order. White's first rank R N B Q K B N R becomes K Q R R B B N N.
      while (j > 0 && piece_slot_order[board->square[list[j - 1]]] < order) {
        list[j] = list[j - 1];
        --j;
      }
      list[j] = s;
    }
    // The sort has moved entries, so the indices stored while collecting are stale. Afterwards
    // piece_list[colour][list_index[s]] is s again for each piece.
    for (int i = 0; i < count; ++i) board->list_index[list[i]] = i;

    for (int file = 0; file < 16; ++file) board->pawn_files[colour][file] = 0;
    int pawns = 0;
    const int pawn = pawn_of_colour[colour];
    for (int i = 0; i < 64; ++i) {
      const int s = square_of_index[i];
      if (board->square[s] != pawn) continue;
      if (pawns >= 8 || is_promotion_square[s]) engine_fatal("%s", Illegal);
      board->pawn_list[colour][pawns] = s;
      board->list_index[s] = pawns++;
      board->total_count++;
      board->kind_count[index12_of_piece[pawn]]++;
      // The bits are or-ed so that doubled pawns share one file entry. Ranks are relative: a white
      // pawn on e2 and a black one on e7 both set bit 1, value 2.
      board->pawn_files[colour][file_of(s)] |= pawn_set_bit(relative_rank_of(colour, s));
    }
    board->pawn_list[colour][pawns] = 0;
    board->pawn_count[colour] = pawns;
    if (count + pawns > 16) engine_fatal("%s", Illegal);
  }

  board->capture_square = 0;
  board->pst_opening = board_opening_sum(board);
  board->pst_endgame = board_endgame_sum(board);

  // Earlier positions are unknown: zero keys let the repetition test look back halfmove_clock
  // plies without leaving the stack. It never looks back further than 100 plies.
  int history = board->halfmove_clock;
  if (history < 0) history = 0;
  // A clock of 250 gives 100 zero keys and a clock of 37 gives 37. The clock field itself is not
  // changed.
  if (history > KeyHistoryLimit) history = KeyHistoryLimit;
  for (int i = 0; i < history; ++i) board->key_stack[i] = 0;
  board->key_stack_size = history;

  board->key = compute_key(board);
  board->pawn_key = compute_pawn_key(board);
  board->material_key = compute_material_key(board);

  if (board->turn != White && board->turn != Black) engine_fatal("%s", Illegal);
  if (square_attacked_by(board, king_square(board, opposite(board->turn)), board->turn)) engine_fatal("%s", Illegal);
}

namespace {

// Walks each list to its 0 terminator. Both colours are added with the same sign, so any
// opposition between them has to be in the pst entries already.
int sum_phase(const Board* board, int phase) {
  int sum = 0;
  for (int colour = 0; colour < 2; ++colour) {
    for (const int* p = board->piece_list[colour]; *p != 0; ++p) {
      sum += pst[index12_of_piece[board->square[*p]]][index_of_square[*p]][phase];
    }
    for (const int* p = board->pawn_list[colour]; *p != 0; ++p) {
      sum += pst[index12_of_piece[board->square[*p]]][index_of_square[*p]][phase];
    }
  }
  return sum;
}

}  // namespace

int board_opening_sum(const Board* board) { return sum_phase(board, PhaseOpening); }
int board_endgame_sum(const Board* board) { return sum_phase(board, PhaseEndgame); }

// Turns a mate distance counted from the root into one counted from the node at `height`, so that
// the entry holds wherever the node is reached again. At height 3, mate_in(7) = 29993 becomes
// 29996 = mate_in(4). Ordinary scores pass unchanged.
int score_to_table(int value, int height) {
  if (value < -ScoreEvalLimit) return value - height;
  if (value > ScoreEvalLimit) return value + height;
  return value;
}

// The inverse, for the height of the node now reading the entry: 29996 read at height 5 becomes
// 29991 = mate_in(9).
int score_from_table(int value, int height) {
  if (value < -ScoreEvalLimit) return value + height;
  if (value > ScoreEvalLimit) return value - height;
  return value;
}

// Positive when the side mates, negative when it is mated, in full moves: mate_in(3) gives (30001
// - 29997) / 2 = 2 and mated_in(2) gives -1. The result is 0 without a mate score, and also for
// mated_in(0).
int score_to_mate(int value) {
  if (value > ScoreEvalLimit) return (mate_in(-1) - value) / 2;  // mate in n moves is mate_in(2n - 1)
  if (value < -ScoreEvalLimit) return -((value - mated_in(0)) / 2);
  return 0;
}

}  // namespace engine

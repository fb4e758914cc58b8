// Square and piece names, the Chess960 switch, and the score scale's table and mate conversions.
#include "engine/board.h"

#include <cstring>

namespace engine {

bool square_name(int s, char* buf, int size) {
  if (buf == nullptr || size < 3) return false;
  buf[0] = static_cast<char>(file_letter(file_of(s)));
  buf[1] = static_cast<char>(rank_digit(rank_of(s)));
  buf[2] = '\0';
  return true;
}

// Returns 0 for bad text, which no real cell uses. Testing in order stops at the end of a short
// string.
int square_parse(const char* text) {
  if (text[0] < 'a' || text[0] > 'h') return 0;
  if (text[1] < '1' || text[1] > '8') return 0;
  if (text[2] != '\0') return 0;
  return cell_of(file_parse(text[0]), rank_parse(text[1]));
}

// `piece` must be one of the twelve codes; others have index -1.
char piece_letter(int piece) { return piece_letters[index12_of_piece[piece]]; }

int piece_parse(int ch) {
  if (ch == '\0') return 0;
  for (int i = 0; i < 12; ++i) {
    if (piece_letters[i] == ch) return piece_of_index12[i];
  }
  return 0;
}

bool chess960_rules = false;

// Lists, counts, sums and keys are left as they were, for the caller to fill.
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

void board_duplicate(Board* dst, const Board* src) { std::memcpy(dst, src, sizeof(Board)); }

// Turns a mate distance from the root into one from the node at `height`: 29993 (7 plies) at
// height 4 is stored as 29997 (3 plies). Read back at height 2 it becomes 29995.
int score_to_table(int value, int height) {
  if (value < -ScoreEvalLimit) return value - height;
  if (value > ScoreEvalLimit) return value + height;
  return value;
}

int score_from_table(int value, int height) {
  if (value < -ScoreEvalLimit) return value + height;
  if (value > ScoreEvalLimit) return value - height;
  return value;
}

// Moves to mate, negative when being mated: 29997 gives (30001 - 29997) / 2 = 2, and -29998 gives
// -1. A side already mated (-30000) gives 0, like an ordinary score.
int score_to_mate(int value) {
  if (value > ScoreEvalLimit) return (mate_in(-1) - value) / 2;  // mate in n moves is mate_in(2n - 1)
  if (value < -ScoreEvalLimit) return -((value - mated_in(0)) / 2);
  return 0;
}

}  // namespace engine

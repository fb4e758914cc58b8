// Delta-indexed attack tables and the attack tests: attacked squares, clear rays, pins and
// discovered checks, and the checkers of the side to move.
#include "engine/attack.h"

#include <cstdlib>

namespace engine {

int distance[DeltaCount];
int pieces_of_delta[DeltaCount];
int line_step_of_delta[DeltaCount];
int step_of_delta[DeltaCount];
int pieces_of_step[35];
int piece_kind_code[256];

void distances_setup() {
  for (int i = 0; i < DeltaCount; ++i) distance[i] = -1;
  for (int df = -7; df <= 7; ++df) {
    for (int dr = -7; dr <= 7; ++dr) {
      const int delta = dr * North + df * East;
      const int adf = std::abs(df), adr = std::abs(dr);
      distance[delta + DeltaOffset] = adf > adr ? adf : adr;
    }
  }
}

void attacks_setup() {
  for (int i = 0; i < DeltaCount; ++i) {
    pieces_of_delta[i] = 0;
    line_step_of_delta[i] = 0;
    step_of_delta[i] = 0;
  }
  for (int i = 0; i < 35; ++i) pieces_of_step[i] = 0;

  pieces_of_delta[NorthWest + DeltaOffset] |= WhitePawnBit;
  pieces_of_delta[NorthEast + DeltaOffset] |= WhitePawnBit;
  pieces_of_delta[SouthEast + DeltaOffset] |= BlackPawnBit;
  pieces_of_delta[SouthWest + DeltaOffset] |= BlackPawnBit;
  for (int step : KnightSteps) {
    pieces_of_delta[step + DeltaOffset] |= KnightBit;
    step_of_delta[step + DeltaOffset] = step;
  }
  for (int inc : KingSteps) {
    pieces_of_delta[inc + DeltaOffset] |= KingBit;
    const bool diagonal = inc == NorthEast || inc == NorthWest || inc == SouthEast || inc == SouthWest;
    pieces_of_step[inc - SouthWest] = diagonal ? BishopBit : RookBit;
    for (int n = 1; n <= 7; ++n) {
      const int delta = inc * n;
      pieces_of_delta[delta + DeltaOffset] |= diagonal ? BishopBit : RookBit;
      line_step_of_delta[delta + DeltaOffset] = inc;
      step_of_delta[delta + DeltaOffset] = inc;
    }
  }

  for (int p = 0; p < 256; ++p) piece_kind_code[p] = -1;
  for (int colour = 0; colour < 2; ++colour) {
    piece_kind_code[WhiteKnight + colour] = 0;
    piece_kind_code[WhiteBishop + colour] = 1;
    piece_kind_code[WhiteRook + colour] = 2;
    piece_kind_code[WhiteQueen + colour] = 3;
  }
}

bool square_attacked_by(const Board* board, int to, int colour) {
  const int pawn = pawn_of_colour[colour];
  const int step = pawn_step[colour];
  if (board->square[to - step + East] == pawn || board->square[to - step + West] == pawn) return true;
  for (const int* p = board->piece_list[colour]; *p != 0; ++p) {
    const int from = *p;
    const int piece = board->square[from];
    if ((delta_pieces(to - from) & piece) == 0) continue;
    const int inc = delta_step(to - from);
    int t = from + inc;
    while (t != to && board->square[t] == Empty) t += inc;
    if (t == to) return true;
  }
  return false;
}

bool ray_is_clear(const Board* board, int from, int to) {
  const int inc = delta_step(to - from);
  if (inc == to - from) return true;  // adjacent squares and knight steps
  for (int t = from + inc; t != to; t += inc) {
    if (board->square[t] != Empty) return false;
  }
  return true;
}

bool shields_king(const Board* board, int square, int colour) {
  const int king = king_square(board, colour);
  const int inc = delta_line_step(king - square);
  if (inc == 0) return false;
  int t = square + inc;
  while (board->square[t] == Empty) t += inc;
  if (t != king) return false;
  t = square - inc;
  while (board->square[t] == Empty) t -= inc;
  const int piece = board->square[t];
  return (piece & colour_flag(opposite(colour))) != 0 && (step_pieces(inc) & piece) != 0;
}

void find_checkers(const Board* board, CheckInfo* info) {
  const int colour = board->turn;
  const int enemy = opposite(colour);
  const int king = king_square(board, colour);
  int count = 0;
  const int pawn = pawn_of_colour[enemy];
  const int d = king - pawn_step[enemy];
  if (board->square[d + East] == pawn) {
    info->square[count] = d + East;
    info->inc[count++] = 0;
  }
  if (board->square[d + West] == pawn) {
    info->square[count] = d + West;
    info->inc[count++] = 0;
  }
  for (const int* p = board->piece_list[enemy] + 1; *p != 0; ++p) {
    const int from = *p;
    const int piece = board->square[from];
    if ((delta_pieces(king - from) & piece) == 0) continue;
    if (piece_is_slider(piece)) {
      const int inc = delta_line_step(king - from);
      int t = from + inc;
      while (board->square[t] == Empty) t += inc;
      if (t != king) continue;
      if (count < 2) {
        info->square[count] = from;
        info->inc[count++] = -inc;
      }
    } else if (count < 2) {
      info->square[count] = from;
      info->inc[count++] = 0;
    }
  }
  info->count = count;
  info->square[count] = 0;
  info->inc[count] = 0;
}

bool board_in_check(const Board* board) {
  return square_attacked_by(board, king_square(board, board->turn), opposite(board->turn));
}

bool board_is_sound(const Board* board) {
  return !square_attacked_by(board, king_square(board, opposite(board->turn)), board->turn);
}

}  // namespace engine

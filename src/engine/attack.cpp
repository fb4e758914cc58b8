// Delta-indexed attack tables and the attack tests: attacked squares, clear rays, pins and
// discovered checks, the checkers of the side to move, and king-zone reach.
#include "engine/attack.h"

#include <cstdlib>

namespace engine {

int distance[DeltaCount];
int pieces_of_delta[DeltaCount];
int line_step_of_delta[DeltaCount];
int step_of_delta[DeltaCount];
int pieces_of_step[35];
int piece_kind_code[256];
int zone_step_count[4][256];
int zone_steps[4][256][4];

namespace {

constexpr int KnightSteps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
constexpr int DiagonalIncs[4] = {-17, -15, 15, 17};
constexpr int OrthogonalIncs[4] = {-16, -1, 1, 16};
constexpr int AllIncs[8] = {-17, -16, -15, -1, 1, 15, 16, 17};

int square_distance(int a, int b) {
  const int df = std::abs(file_of(a) - file_of(b));
  const int dr = std::abs(rank_of(a) - rank_of(b));
  return df > dr ? df : dr;
}

void offer_zone_step(int kind, int delta, int step) {
  int& count = zone_step_count[kind][delta + DeltaOffset];
  int* steps = zone_steps[kind][delta + DeltaOffset];
  for (int i = 0; i < count; ++i) {
    if (steps[i] == step) return;
  }
  if (count < 2) steps[count++] = step;
}

void offer_slider_steps(int kind, const int* incs, int inc_count, int king, int from) {
  for (int i = 0; i < inc_count; ++i) {
    for (int t = from + incs[i]; square_valid(t); t += incs[i]) {
      if (square_distance(t, king) == 1) {
        offer_zone_step(kind, king - from, t - from);
        break;
      }
    }
  }
}

}  // namespace

void distances_setup() {
  for (int i = 0; i < DeltaCount; ++i) distance[i] = -1;
  for (int df = -7; df <= 7; ++df) {
    for (int dr = -7; dr <= 7; ++dr) {
      const int delta = dr * 16 + df;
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

  pieces_of_delta[15 + DeltaOffset] |= WhitePawnBit;
  pieces_of_delta[17 + DeltaOffset] |= WhitePawnBit;
  pieces_of_delta[-15 + DeltaOffset] |= BlackPawnBit;
  pieces_of_delta[-17 + DeltaOffset] |= BlackPawnBit;
  for (int step : KnightSteps) {
    pieces_of_delta[step + DeltaOffset] |= KnightBit;
    step_of_delta[step + DeltaOffset] = step;
  }
  for (int inc : AllIncs) {
    pieces_of_delta[inc + DeltaOffset] |= KingBit;
    const bool diagonal = inc == -17 || inc == -15 || inc == 15 || inc == 17;
    pieces_of_step[inc + 17] = diagonal ? BishopBit : RookBit;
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

  for (int kind = 0; kind < 4; ++kind) {
    for (int i = 0; i < 256; ++i) {
      zone_step_count[kind][i] = 0;
      for (int j = 0; j < 4; ++j) zone_steps[kind][i][j] = 0;
    }
  }
  for (int k = 0; k < 256; ++k) {
    if (!square_valid(k)) continue;
    for (int f = 0; f < 256; ++f) {
      if (!square_valid(f)) continue;
      for (int step : KnightSteps) {
        if (square_valid(f + step) && square_distance(f + step, k) == 1) offer_zone_step(0, k - f, step);
      }
      offer_slider_steps(1, DiagonalIncs, 4, k, f);
      offer_slider_steps(2, OrthogonalIncs, 4, k, f);
      offer_slider_steps(3, AllIncs, 8, k, f);
    }
  }
}

bool square_attacked_by(const Board* board, int to, int colour) {
  const int pawn = pawn_of_colour[colour];
  const int step = pawn_step[colour];
  if (board->square[to - step + 1] == pawn || board->square[to - step - 1] == pawn) return true;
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
  return (piece & colour_flag(colour ^ 1)) != 0 && (step_pieces(inc) & piece) != 0;
}

void find_checkers(const Board* board, CheckInfo* info) {
  const int colour = board->turn;
  const int enemy = colour ^ 1;
  const int king = king_square(board, colour);
  int count = 0;
  const int pawn = pawn_of_colour[enemy];
  const int d = king - pawn_step[enemy];
  if (board->square[d + 1] == pawn) {
    info->square[count] = d + 1;
    info->inc[count++] = 0;
  }
  if (board->square[d - 1] == pawn) {
    info->square[count] = d - 1;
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

bool reaches_king_zone(const Board* board, int piece, int from, int king) {
  const int kind = piece_kind_code[piece];
  const int delta = king - from;
  const int count = zone_step_count[kind][delta + DeltaOffset];
  const int* steps = zone_steps[kind][delta + DeltaOffset];
  if (piece_is_slider(piece)) {
    for (int i = 0; i < count; ++i) {
      const int d = steps[i];
      const int inc = delta_line_step(d);
      for (int t = from + inc;; t += inc) {
        if (t == from + d) {
          if (square_valid(t)) return true;
          break;
        }
        if (board->square[t] != Empty) break;
      }
    }
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (square_valid(from + steps[i])) return true;
  }
  return false;
}

bool board_in_check(const Board* board) {
  return square_attacked_by(board, king_square(board, board->turn), board->turn ^ 1);
}

bool board_is_sound(const Board* board) {
  return !square_attacked_by(board, king_square(board, board->turn ^ 1), board->turn);
}

}  // namespace engine

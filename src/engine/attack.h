#pragma once
// Attack tables indexed by square delta and the attack tests built on them: attacked squares,
// clear rays, pins and discovered checks, checkers of the side to move.
#include <cstdint>

#include "engine/board.h"

namespace engine {

// Delta tables, index delta + DeltaOffset, built at compile time.
using DeltaTable = std::array<int, DeltaCount>;

// The king distance of a delta between two real cells; -1 for deltas no two cells have.
inline constexpr DeltaTable distance = [] {
  auto table = filled<int, DeltaCount>(-1);
  for (int df = -7; df <= 7; ++df) {
    for (int dr = -7; dr <= 7; ++dr) {
      const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
      table[dr * North + df * East + DeltaOffset] = adf > adr ? adf : adr;
    }
  }
  return table;
}();

namespace attack_tables {

constexpr bool is_diagonal(int step) {
  return step == NorthEast || step == NorthWest || step == SouthEast || step == SouthWest;
}

// The men (piece bits) that can reach a cell at this delta from theirs on an empty board.
constexpr DeltaTable pieces_of_delta() {
  DeltaTable table{};
  table[NorthWest + DeltaOffset] |= WhitePawnBit;
  table[NorthEast + DeltaOffset] |= WhitePawnBit;
  table[SouthEast + DeltaOffset] |= BlackPawnBit;
  table[SouthWest + DeltaOffset] |= BlackPawnBit;
  for (int step : KnightSteps) table[step + DeltaOffset] |= KnightBit;
  for (int step : KingSteps) {
    table[step + DeltaOffset] |= KingBit;
    for (int n = 1; n <= 7; ++n) table[step * n + DeltaOffset] |= is_diagonal(step) ? BishopBit : RookBit;
  }
  return table;
}

// The line step of a delta along a rank, file or diagonal (0 for others); with knight steps too.
constexpr DeltaTable step_of_delta(bool with_knight_steps) {
  DeltaTable table{};
  if (with_knight_steps) {
    for (int step : KnightSteps) table[step + DeltaOffset] = step;
  }
  for (int step : KingSteps) {
    for (int n = 1; n <= 7; ++n) table[step * n + DeltaOffset] = step;
  }
  return table;
}

}  // namespace attack_tables

inline constexpr DeltaTable pieces_of_delta = attack_tables::pieces_of_delta();
inline constexpr DeltaTable line_step_of_delta = attack_tables::step_of_delta(false);
inline constexpr DeltaTable step_of_delta = attack_tables::step_of_delta(true);
// The sliders moving along a line step, index step - SouthWest.
inline constexpr std::array<int, 35> pieces_of_step = [] {
  std::array<int, 35> table{};
  for (int step : KingSteps) table[step - SouthWest] = attack_tables::is_diagonal(step) ? BishopBit : RookBit;
  return table;
}();
// Knight 0, bishop 1, rook 2, queen 3; -1 for other codes.
inline constexpr std::array<int, 256> piece_kind_code = by_kind(-1, 0, 1, 2, 3, -1, -1);

inline int delta_distance(int delta) { return distance[delta + DeltaOffset]; }
inline int delta_pieces(int delta) { return pieces_of_delta[delta + DeltaOffset]; }
inline int delta_line_step(int delta) { return line_step_of_delta[delta + DeltaOffset]; }
inline int delta_step(int delta) { return step_of_delta[delta + DeltaOffset]; }
inline int step_pieces(int inc) { return pieces_of_step[inc - SouthWest]; }

struct CheckInfo {
  int count;
  int square[3];
  int inc[3];
};

// The colour's men that attack the cell, as a 64-bit set (a1 = bit 0).
uint64_t attackers_of(const Board* board, int to, int colour);
bool square_attacked_by(const Board* board, int to, int colour);
bool ray_is_clear(const Board* board, int from, int to);
bool shields_king(const Board* board, int square, int colour);
void find_checkers(const Board* board, CheckInfo* info);
bool board_in_check(const Board* board);
bool board_is_sound(const Board* board);

}  // namespace engine

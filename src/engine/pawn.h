#pragma once
// Pawn structure: doubled, isolated, backward and candidate pawns, passed-pawn files, pawns on
// the starting rank and the lone-pawn summary, cached in 16384 entries keyed by the pawn key.
// Pawn sets are the 8-bit sets of Board::pawn_files: bit r - Rank1 for relative rank r (Rank1..Rank8).
#include <array>
#include <cstdint>

#include "engine/board.h"

#include "engine/cache.h"

namespace engine {

struct Board;

struct PawnInfo {
  uint32_t lock;
  int16_t opening;  // White's view, weighted by "Pawn Structure"
  int16_t endgame;
  uint8_t flags[2];           // bit 0: a pawn on the colour's starting rank
  uint8_t passed_files[2];    // bit file - FileA per file with a passed pawn
  uint8_t lone_pawn_file[2];  // cell_of(file, relative rank) of the front pawn when all pawns share
                              // one file and no enemy neighbour stands above them; 0 otherwise
};

constexpr uint8_t PawnOnStartRank = 1;

namespace pawn_tables {

using RankTable = std::array<uint8_t, 16>;
using SetTable = std::array<uint8_t, 256>;

constexpr uint8_t bit_of(int r) { return (r >= Rank1 && r <= Rank8) ? uint8_t(pawn_set_bit(r)) : 0; }

// For each relative rank r of the board, the set of the ranks q with in_set(q, r).
template <typename InSet>
constexpr RankTable ranks_where(InSet in_set) {
  RankTable table{};
  for (int r = Rank1; r <= Rank8; r++) {
    for (int q = Rank1; q <= Rank8; q++) {
      if (in_set(q, r)) table[r] |= bit_of(q);
    }
  }
  return table;
}

// For each pawn set, f(lowest rank, highest rank, count, set seen from the other side).
template <typename Pick>
constexpr SetTable of_sets(Pick pick) {
  SetTable table{};
  for (int b = 0; b < 256; b++) {
    int lowest = Rank8, highest = Rank1, count = 0, flipped = 0;
    for (int i = 0; i < 8; i++) {
      if ((b >> i) & 1) {
        if (Rank1 + i < lowest) lowest = Rank1 + i;
        if (Rank1 + i > highest) highest = Rank1 + i;
        count++;
        flipped |= 1 << (7 - i);
      }
    }
    table[b] = uint8_t(pick(lowest, highest, count, flipped));
  }
  return table;
}

}  // namespace pawn_tables

// Bit tables indexed by relative rank (0..15, meaningful Rank1..Rank8), built at compile time.
inline constexpr pawn_tables::RankTable rank_bit = pawn_tables::ranks_where([](int q, int r) { return q == r; });
inline constexpr pawn_tables::RankTable ranks_below = pawn_tables::ranks_where([](int q, int r) { return q < r; });
inline constexpr pawn_tables::RankTable ranks_up_to = pawn_tables::ranks_where([](int q, int r) { return q <= r; });
inline constexpr pawn_tables::RankTable ranks_above = pawn_tables::ranks_where([](int q, int r) { return q > r; });
inline constexpr pawn_tables::RankTable ranks_from = pawn_tables::ranks_where([](int q, int r) { return q >= r; });
inline constexpr pawn_tables::RankTable ranks_next1 = pawn_tables::ranks_where([](int q, int r) { return q == r + 1; });
inline constexpr pawn_tables::RankTable ranks_next2 =
    pawn_tables::ranks_where([](int q, int r) { return q > r && q <= r + 2; });
inline constexpr pawn_tables::RankTable ranks_next3 =
    pawn_tables::ranks_where([](int q, int r) { return q > r && q <= r + 3; });
// Indexed by an 8-bit pawn set.
inline constexpr pawn_tables::SetTable lowest_rank_of =  // Rank8 for the empty set
    pawn_tables::of_sets([](int lowest, int, int, int) { return lowest; });
inline constexpr pawn_tables::SetTable highest_rank_of =  // Rank1 for the empty set
    pawn_tables::of_sets([](int, int highest, int, int) { return highest; });
inline constexpr pawn_tables::SetTable rank_count_of = pawn_tables::of_sets([](int, int, int count, int) { return count; });
inline constexpr pawn_tables::SetTable ranks_flipped =  // the set seen from the other colour
    pawn_tables::of_sets([](int, int, int, int flipped) { return flipped; });
// Reads the "Pawn Structure" weight, fills the rank ramp and marks the table unallocated.
void pawn_setup();
// The cache of the calling thread (each search thread has its own): made and wiped, given back.
void pawn_table_create();
void pawn_table_release();
// Copies the entry of the board's pawn key into `info`, computing it first on a miss.
void pawn_probe(PawnInfo* info, const Board* board);
// Computes the entry for `board` without the table.
void pawn_compute(PawnInfo* info, const Board* board);

// A bonus growing from a on the third rank to b on the seventh (relative rank r).
int rank_ramp_value(int a, int b, int r);

}  // namespace engine

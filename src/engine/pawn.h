#pragma once
// Pawn structure: doubled, isolated, backward and candidate pawns, passed-pawn files, pawns on
// the starting rank and the lone-pawn summary, cached in 16384 entries keyed by the pawn key.
// Pawn sets are the 8-bit sets of Board::pawn_files: bit r - Rank1 for relative rank r (Rank1..Rank8).
#include <cstdint>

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

using PawnStats = CacheStats;

constexpr uint8_t PawnOnStartRank = 1;

// Bit tables indexed by relative rank (0..15, meaningful Rank1..Rank8), built by pawn_bits_init.
extern uint8_t rank_bit[16];
extern uint8_t ranks_below[16];
extern uint8_t ranks_up_to[16];
extern uint8_t ranks_above[16];
extern uint8_t ranks_from[16];
extern uint8_t ranks_next1[16];
extern uint8_t ranks_next2[16];
extern uint8_t ranks_next3[16];
// Indexed by an 8-bit pawn set.
extern uint8_t lowest_rank_of[256];   // Rank8 for the empty set
extern uint8_t highest_rank_of[256];  // Rank1 for the empty set
extern uint8_t rank_count_of[256];
extern uint8_t ranks_flipped[256];    // the set seen from the other colour

void pawn_bits_init();
// Reads the "Pawn Structure" weight, fills the rank ramp and marks the table unallocated.
void pawn_setup();
void pawn_table_create();
void pawn_table_wipe();
// Copies the entry of the board's pawn key into `info`, computing it first on a miss.
void pawn_probe(PawnInfo* info, const Board* board);
// Computes the entry for `board` without the table.
void pawn_compute(PawnInfo* info, const Board* board);
const PawnStats& pawn_stats();

// A bonus growing from a on the third rank to b on the seventh (relative rank r).
int rank_ramp_value(int a, int b, int r);

}  // namespace engine

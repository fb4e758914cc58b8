#pragma once
// Transposition table: clusters of four 16-byte entries holding a best move and separate lower and
// upper bounds with their depths; entries age by search generation.
#include <cstdint>

#include "engine/move.h"

namespace engine {

struct TableEntry {
  uint32_t lock;         // high half of the position key
  uint16_t move;         // best move's bits, 0 when none
  int8_t depth;          // greatest depth stored here; drives replacement
  uint8_t generation;    // 0..15, search in which it was last stored or found
  int8_t move_draft;     // depth at which `move` was stored; -128 when none
  uint8_t spare;
  int8_t lower_depth;    // -128 when there is no lower bound
  int8_t upper_depth;    // -128 when there is no upper bound
  int16_t lower_value;   // table form; -30000 when none
  int16_t upper_value;   // table form; +30000 when none
};
static_assert(sizeof(TableEntry) == 16);

// What a probe hands back; depths and values sign-extended.
struct TableProbe {
  Move move;
  int lower_depth;
  int upper_depth;
  int lower_value;
  int upper_value;
};

void tt_init();
// Sizes the table from the "Hash" option (megabytes) and clears it.
void tt_allocate();
void tt_release();
void tt_clear();
void tt_new_search();
bool tt_probe(uint64_t key, TableProbe& out);
// Starts loading the key's cluster into the cache, for a probe that follows soon.
void tt_prefetch(uint64_t key);
void tt_store(uint64_t key, Move move, int depth, int lower, int upper);
// Prints "info hashfull" in per mille of the entries written this generation.
void tt_report_fill();

// Introspection for tests and reports.
uint64_t tt_size();
int tt_generation();
uint64_t tt_used();

}  // namespace engine

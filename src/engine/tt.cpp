// Transposition table: the four entries of a cluster are scanned in order; a matching lock is
// updated in place, otherwise the entry of the oldest generation and shallowest depth is replaced.
#include "engine/tt.h"

#include <algorithm>
#include <cstdlib>

#include "engine/board.h"
#include "engine/option.h"
#include "engine/util.h"

namespace engine {

namespace {

constexpr int NoDepth = -128;
constexpr int NoLower = -ScoreInfinite;
constexpr int NoUpper = ScoreInfinite;
constexpr int ClusterSize = 4;
constexpr int MaxHashMegabytes = 1024;

struct TranspositionTable {
  TableEntry* entries;
  uint64_t size;
  uint64_t mask;
  int generation;
  int age[16];
  uint64_t used;
};

TranspositionTable table;

void set_ages() {
  for (int g = 0; g < 16; g++) table.age[g] = (table.generation - g + 16) % 16;
}

void entry_clear(TableEntry& e) {
  e.lock = 0;
  e.move = 0;
  e.depth = NoDepth;
  e.generation = 0;
  e.move_draft = NoDepth;
  e.spare = 0;
  e.lower_depth = NoDepth;
  e.upper_depth = NoDepth;
  e.lower_value = NoLower;
  e.upper_value = NoUpper;
}

int8_t clamp_depth(int depth) { return static_cast<int8_t>(std::clamp(depth, -127, 127)); }

}  // namespace

void tt_init() {
  table.entries = nullptr;
  table.size = 0;
  table.mask = 0;
  table.generation = 0;
  table.used = 0;
  set_ages();
}

void tt_allocate() {
  int target = option_get_number("Hash");
  if (target < 4) target = 16;
  // Values above the declared maximum are stored unchecked; clamp so the byte count cannot overflow.
  if (target > MaxHashMegabytes) target = MaxHashMegabytes;
  uint64_t bytes = static_cast<uint64_t>(target) << 20;
  uint64_t power = 1;
  while (power * 2 <= bytes) power *= 2;
  uint64_t n = power / sizeof(TableEntry);
  tt_release();
  table.entries = static_cast<TableEntry*>(my_malloc((n + 3) * sizeof(TableEntry)));
  table.size = n + 3;
  table.mask = n - 1;
  tt_clear();
}

void tt_release() {
  std::free(table.entries);
  table.entries = nullptr;
  table.size = 0;
  table.mask = 0;
}

void tt_clear() {
  for (uint64_t i = 0; i < table.size; i++) entry_clear(table.entries[i]);
  table.generation = 0;
  set_ages();
  table.used = 0;
}

void tt_new_search() {
  table.generation = (table.generation + 1) % 16;
  set_ages();
  table.used = 0;
}

bool tt_probe(uint64_t key, TableProbe& out) {
  if (table.entries == nullptr) return false;
  const uint32_t lock = static_cast<uint32_t>(key >> 32);
  TableEntry* e = table.entries + (static_cast<uint32_t>(key) & table.mask);
  for (int i = 0; i < ClusterSize; i++, e++) {
    if (e->lock != lock) continue;
    if (e->generation != table.generation) e->generation = static_cast<uint8_t>(table.generation);
    out.move = Move(e->move);
    out.lower_depth = e->lower_depth;
    out.upper_depth = e->upper_depth;
    out.lower_value = e->lower_value;
    out.upper_value = e->upper_value;
    return true;
  }
  return false;
}

void tt_store(uint64_t key, Move move, int depth, int lower, int upper) {
  if (table.entries == nullptr) return;
  const uint32_t lock = static_cast<uint32_t>(key >> 32);
  const int8_t d = clamp_depth(depth);
  TableEntry* e = table.entries + (static_cast<uint32_t>(key) & table.mask);
  TableEntry* victim = e;
  int best_score = -32767;
  for (int i = 0; i < ClusterSize; i++, e++) {
    if (e->lock == lock) {
      if (e->generation != table.generation) table.used++;
      e->generation = static_cast<uint8_t>(table.generation);
      if (d > e->depth) e->depth = d;
      if (move != NoMove && d >= e->move_draft) {
        e->move_draft = d;
        e->move = move.bits();
      }
      if (lower > NoLower && d >= e->lower_depth) {
        e->lower_depth = d;
        e->lower_value = static_cast<int16_t>(lower);
      }
      if (upper < NoUpper && d >= e->upper_depth) {
        e->upper_depth = d;
        e->upper_value = static_cast<int16_t>(upper);
      }
      return;
    }
    const int score = table.age[e->generation & 15] * 256 - e->depth;
    if (score > best_score) {
      best_score = score;
      victim = e;
    }
  }
  if (victim->generation != table.generation) table.used++;
  victim->lock = lock;
  victim->generation = static_cast<uint8_t>(table.generation);
  victim->depth = d;
  victim->move_draft = move != NoMove ? d : static_cast<int8_t>(NoDepth);
  victim->move = move.bits();
  victim->lower_depth = lower > NoLower ? d : static_cast<int8_t>(NoDepth);
  victim->upper_depth = upper < NoUpper ? d : static_cast<int8_t>(NoDepth);
  victim->lower_value = static_cast<int16_t>(lower);
  victim->upper_value = static_cast<int16_t>(upper);
}

void tt_report_fill() {
  const double fill = table.size == 0 ? 0.0 : static_cast<double>(table.used) / table.size * 1000.0;
  engine_print("info hashfull %.0f", fill);
}

uint64_t tt_size() { return table.size; }
int tt_generation() { return table.generation; }
uint64_t tt_used() { return table.used; }

}  // namespace engine

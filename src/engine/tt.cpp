// Transposition table: the four entries of a cluster are scanned in order; a matching lock is
// updated in place, otherwise the entry of the oldest generation and shallowest depth is replaced.
// The search threads share it without locks.
#include "engine/tt.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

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
constexpr uint64_t MinHashEntries = (1u << 20) / sizeof(TableEntry);  // the smallest table: 1 MB

// An entry as it is kept: two 64-bit words, each read and written whole. The lock is kept mixed
// with a hash of the second word, so that an entry read while another thread rewrites it fails the
// lock test instead of joining the halves of two different entries.
struct StoredEntry {
  uint64_t head;  // lock, move, depth, generation
  uint64_t tail;  // move draft, bound depths and values
};
static_assert(sizeof(StoredEntry) == sizeof(TableEntry));

struct TranspositionTable {
  StoredEntry* entries;
  uint64_t size;
  uint64_t mask;
  int generation;
  int age[16];
  uint64_t used;
};

TranspositionTable table;

uint64_t load_word(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed); }
void store_word(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

uint32_t tail_check(uint64_t tail) { return static_cast<uint32_t>((tail * 0x9E3779B97F4A7C15ULL) >> 32); }

TableEntry entry_load(StoredEntry& stored) {
  const uint64_t words[2] = {load_word(stored.head), load_word(stored.tail)};
  TableEntry e;
  std::memcpy(&e, words, sizeof e);
  e.lock ^= tail_check(words[1]);
  return e;
}

void entry_save(StoredEntry& stored, TableEntry e) {
  uint64_t words[2];
  std::memcpy(words, &e, sizeof e);
  e.lock ^= tail_check(words[1]);
  std::memcpy(&words[0], &e, sizeof words[0]);
  store_word(stored.tail, words[1]);
  store_word(stored.head, words[0]);
}

// A statistic only: a count lost to another thread's increment is of no matter.
void count_used() { store_word(table.used, load_word(table.used) + 1); }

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
  tt_release();
  // A size the machine cannot give is halved until one fits: play goes on with a smaller table.
  for (uint64_t n = power / sizeof(TableEntry); n >= MinHashEntries; n /= 2) {
    void* entries = std::malloc((n + 3) * sizeof(StoredEntry));
    if (entries == nullptr) continue;
    table.entries = static_cast<StoredEntry*>(entries);
    table.size = n + 3;
    table.mask = n - 1;
    if (n * sizeof(TableEntry) < power) {
      engine_print("info string hash of %d MB cannot be allocated, %llu MB used", target,
                   static_cast<unsigned long long>((n * sizeof(TableEntry)) >> 20));
    }
    tt_clear();
    return;
  }
  engine_print("info string hash of %d MB cannot be allocated, searching without a table", target);
  tt_clear();
}

void tt_release() {
  std::free(table.entries);
  table.entries = nullptr;
  table.size = 0;
  table.mask = 0;
}

void tt_clear() {
  TableEntry empty;
  entry_clear(empty);
  // Every entry gets the same two words: made once, then written.
  StoredEntry cleared;
  entry_save(cleared, empty);
  const uint64_t head = cleared.head, tail = cleared.tail;
  StoredEntry* const entries = table.entries;
  const uint64_t size = table.size;
  for (uint64_t i = 0; i < size; i++) {
    store_word(entries[i].tail, tail);
    store_word(entries[i].head, head);
  }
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
  StoredEntry* stored = table.entries + (static_cast<uint32_t>(key) & table.mask);
  for (int i = 0; i < ClusterSize; i++, stored++) {
    TableEntry e = entry_load(*stored);
    if (e.lock != lock) continue;
    if (e.generation != table.generation) {
      e.generation = static_cast<uint8_t>(table.generation);
      entry_save(*stored, e);
    }
    out.move = Move(e.move);
    out.lower_depth = e.lower_depth;
    out.upper_depth = e.upper_depth;
    out.lower_value = e.lower_value;
    out.upper_value = e.upper_value;
    return true;
  }
  return false;
}

void tt_prefetch(uint64_t key) {
  if (table.entries != nullptr) __builtin_prefetch(table.entries + (static_cast<uint32_t>(key) & table.mask));
}

void tt_store(uint64_t key, Move move, int depth, int lower, int upper) {
  if (table.entries == nullptr) return;
  const uint32_t lock = static_cast<uint32_t>(key >> 32);
  const int8_t d = clamp_depth(depth);
  StoredEntry* stored = table.entries + (static_cast<uint32_t>(key) & table.mask);
  StoredEntry* victim = stored;
  TableEntry victim_entry{};
  int best_score = -32767;
  for (int i = 0; i < ClusterSize; i++, stored++) {
    TableEntry e = entry_load(*stored);
    if (e.lock == lock) {
      if (e.generation != table.generation) count_used();
      e.generation = static_cast<uint8_t>(table.generation);
      if (d > e.depth) e.depth = d;
      if (move != NoMove && d >= e.move_draft) {
        e.move_draft = d;
        e.move = move.bits();
      }
      if (lower > NoLower && d >= e.lower_depth) {
        e.lower_depth = d;
        e.lower_value = static_cast<int16_t>(lower);
      }
      if (upper < NoUpper && d >= e.upper_depth) {
        e.upper_depth = d;
        e.upper_value = static_cast<int16_t>(upper);
      }
      entry_save(*stored, e);
      return;
    }
    const int score = table.age[e.generation & 15] * 256 - e.depth;
    if (score > best_score) {
      best_score = score;
      victim = stored;
      victim_entry = e;
    }
  }
  if (victim_entry.generation != table.generation) count_used();
  TableEntry e = victim_entry;
  e.lock = lock;
  e.generation = static_cast<uint8_t>(table.generation);
  e.depth = d;
  e.move_draft = move != NoMove ? d : static_cast<int8_t>(NoDepth);
  e.move = move.bits();
  e.lower_depth = lower > NoLower ? d : static_cast<int8_t>(NoDepth);
  e.upper_depth = upper < NoUpper ? d : static_cast<int8_t>(NoDepth);
  e.lower_value = static_cast<int16_t>(lower);
  e.upper_value = static_cast<int16_t>(upper);
  entry_save(*victim, e);
}

void tt_report_fill() {
  const double fill = table.size == 0 ? 0.0 : static_cast<double>(load_word(table.used)) / table.size * 1000.0;
  engine_print("info hashfull %.0f", fill);
}

uint64_t tt_size() { return table.size; }
int tt_generation() { return table.generation; }
uint64_t tt_used() { return load_word(table.used); }

}  // namespace engine

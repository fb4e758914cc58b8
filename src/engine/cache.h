#pragma once
// The small evaluation caches (material, pawns): entries found by the low 32 bits of a key and
// confirmed by the high 32, computed and stored over the old entry on a miss, with counters.
#include <cstdint>
#include <cstring>

#include "engine/util.h"

namespace engine {

struct Board;

struct CacheStats {
  uint64_t probes;
  uint64_t hits;
  uint64_t stores;
  uint64_t replacements;  // stores over a used entry
  uint64_t used;          // entries first used
};

// A cache of `Size` entries (a power of two) of a record with a `lock` field, 0 marking an entry
// unused. Until create() it holds nothing and every probe computes.
template <typename Info, uint32_t Size>
struct CacheTable {
  static_assert((Size & (Size - 1)) == 0);
  Info* entries = nullptr;
  CacheStats stats{};

  // The caches are per thread: a thread that ends gives its entries back.
  CacheTable() = default;
  CacheTable(const CacheTable&) = delete;
  CacheTable& operator=(const CacheTable&) = delete;
  ~CacheTable() { release(); }

  void release() {
    my_free(entries);
    entries = nullptr;
  }
  // Allocates the entries when there are none, then wipes them.
  void create() {
    if (entries == nullptr) entries = static_cast<Info*>(my_malloc(Size * sizeof(Info)));
    wipe();
  }
  // Zeroes the entries and the counters.
  void wipe() {
    if (entries != nullptr) std::memset(entries, 0, Size * sizeof(Info));
    stats = CacheStats{};
  }
  // Copies the entry of `key` into `info`, running `compute(info, board)` and storing it on a miss.
  void probe(uint64_t key, Info* info, const Board* board, void (*compute)(Info*, const Board*)) {
    if (entries == nullptr) {
      compute(info, board);
      return;
    }
    stats.probes++;
    const uint32_t lock = uint32_t(key >> 32);
    Info* entry = &entries[uint32_t(key) & (Size - 1)];
    if (entry->lock == lock) {
      stats.hits++;
      *info = *entry;
      return;
    }
    stats.stores++;
    if (entry->lock != 0) {
      stats.replacements++;
    } else {
      stats.used++;
    }
    compute(info, board);
    *entry = *info;
  }
};

// A sum held to the 16 bits of an entry's field.
inline int16_t saturate16(int v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return int16_t(v);
}

}  // namespace engine

#pragma once
// The small evaluation caches (material, pawns): entries found by the low 32 bits of a key and
// confirmed by the high 32, computed and stored over the old entry on a miss, with counters.
#include <cstdint>

namespace engine {

struct Board;

struct CacheStats {
  uint64_t probes;
  uint64_t hits;
  uint64_t stores;
  uint64_t replacements;  // stores over a used entry
  uint64_t used;          // entries first used
};

// Copies the entry of `key` into `info`, running `compute(info, board)` and storing it on a miss.
// `size` is a power of two; an entry's `lock` of 0 marks it unused.
template <typename Info>
inline void cache_probe(Info* entries, uint32_t size, CacheStats* stats, uint64_t key, Info* info,
                        const Board* board, void (*compute)(Info*, const Board*)) {
  stats->probes++;
  const uint32_t lock = uint32_t(key >> 32);
  Info* entry = &entries[uint32_t(key) & (size - 1)];
  if (entry->lock == lock) {
    stats->hits++;
    *info = *entry;
    return;
  }
  stats->stores++;
  if (entry->lock != 0) {
    stats->replacements++;
  } else {
    stats->used++;
  }
  compute(info, board);
  *entry = *info;
}

}  // namespace engine

#pragma once
// Slider attacks on 64-bit square sets (a1 = bit 0): the squares a bishop or a rook on a square
// reaches over a set of occupied squares, by one multiply and one table look-up.
#include <cstdint>

namespace engine {

namespace sliders {

// A square's entry: the occupied squares that can block it (its lines without the edge squares),
// a multiplier that maps each subset of them to an index without a harmful collision, the shift
// that keeps the index's bits and the first of its attack sets in the shared table.
struct Entry {
  uint64_t mask;
  uint64_t multiplier;
  const uint64_t* attacks;
  int shift;
};

extern const Entry* const bishop_entries;
extern const Entry* const rook_entries;

inline uint64_t reach(const Entry& e, uint64_t occupied) {
  return e.attacks[((occupied & e.mask) * e.multiplier) >> e.shift];
}

}  // namespace sliders

inline uint64_t bishop_reach(int s, uint64_t occupied) { return sliders::reach(sliders::bishop_entries[s], occupied); }
inline uint64_t rook_reach(int s, uint64_t occupied) { return sliders::reach(sliders::rook_entries[s], occupied); }

}  // namespace engine

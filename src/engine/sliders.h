#pragma once
// Attacks on 64-bit square sets (a1 = bit 0): the squares a bishop or a rook on a square reaches
// over a set of occupied squares, by one multiply and one table look-up; the leapers' by table.
#include <array>
#include <cstdint>

namespace engine {

namespace sliders {

// The squares one of the steps (file, rank) takes each square to.
template <int N>
constexpr std::array<uint64_t, 64> leaps(const int (&steps)[N][2]) {
  std::array<uint64_t, 64> table{};
  for (int s = 0; s < 64; s++) {
    for (const auto& step : steps) {
      const int f = s % 8 + step[0], r = s / 8 + step[1];
      if (f >= 0 && f < 8 && r >= 0 && r < 8) table[s] |= uint64_t(1) << (r * 8 + f);
    }
  }
  return table;
}

constexpr int KnightLeaps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingLeaps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
constexpr int PawnLeaps[2][2][2] = {{{-1, 1}, {1, 1}}, {{-1, -1}, {1, -1}}};

}  // namespace sliders

// The squares beyond a square along one of the eight line steps of the 16 x 16 board (North,
// SouthWest, ...), up to the edge: index step - SouthWest, then the square.
inline constexpr std::array<std::array<uint64_t, 64>, 35> line_beyond = [] {
  std::array<std::array<uint64_t, 64>, 35> table{};
  for (int df = -1; df <= 1; df++) {
    for (int dr = -1; dr <= 1; dr++) {
      if (df == 0 && dr == 0) continue;
      for (int s = 0; s < 64; s++) {
        for (int f = s % 8 + df, r = s / 8 + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
          table[dr * 16 + df + 17][s] |= uint64_t(1) << (r * 8 + f);
        }
      }
    }
  }
  return table;
}();

inline constexpr std::array<uint64_t, 64> knight_reach = sliders::leaps(sliders::KnightLeaps);
inline constexpr std::array<uint64_t, 64> king_reach = sliders::leaps(sliders::KingLeaps);
// The squares a pawn of the colour on a square attacks.
inline constexpr std::array<std::array<uint64_t, 64>, 2> pawn_reach = {sliders::leaps(sliders::PawnLeaps[0]),
                                                                      sliders::leaps(sliders::PawnLeaps[1])};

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

// Slider attacks from the tables against a walk along the lines, on every square and on
// occupancies from empty to crowded.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "engine/sliders.h"

namespace {

uint64_t walked(int s, uint64_t occupied, bool rook) {
  static const int df[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dr[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  uint64_t set = 0;
  for (int d = rook ? 0 : 1; d < 8; d += 2) {
    for (int f = s % 8 + df[d], r = s / 8 + dr[d]; f >= 0 && f < 8 && r >= 0 && r < 8; f += df[d], r += dr[d]) {
      set |= uint64_t(1) << (r * 8 + f);
      if ((occupied >> (r * 8 + f)) & 1) break;
    }
  }
  return set;
}

TEST(Sliders, TablesAgreeWithWalkingTheLines) {
  std::mt19937_64 random(20270103);
  for (int s = 0; s < 64; s++) {
    for (int n = 0; n < 600; n++) {
      // Sparse, medium and dense boards alike; whether s itself is occupied never matters.
      uint64_t occupied = n == 0 ? 0 : n == 1 ? ~uint64_t(0) : random();
      if (n % 3 == 1) occupied &= random();
      if (n % 3 == 2) occupied &= random() & random();
      ASSERT_EQ(engine::bishop_reach(s, occupied), walked(s, occupied, false)) << "bishop on " << s << " " << occupied;
      ASSERT_EQ(engine::rook_reach(s, occupied), walked(s, occupied, true)) << "rook on " << s << " " << occupied;
    }
  }
}

}  // namespace

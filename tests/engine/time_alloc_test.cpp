// Time allocation as a table: clock, increment, moves to go or a fixed time per move give the
// soft and the hard limit; short clocks still get a share, and no move may overrun the clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/time_alloc.h"

namespace {

using engine::allocate_time;
using engine::DefaultMoveOverhead;
using engine::TimeAllocation;
using engine::TimeRequest;

TEST(TimeAlloc, LimitsFollowTheClock) {
  struct Case {
    const char* name;
    TimeRequest request;
    double soft;
    double hard;
  } cases[] = {
      // Comfortable clocks: reserve 95 % less 1 s, target its share plus the increments to come.
      {"60+1", {60, 1, 0, -1, false}, 85.0 / 30, 14.0},  // hard 42.5 bounded to a quarter of 56
      {"21+1", {21, 1, 0, -1, false}, 47.95 / 30, 4.7375},
      {"10+0.1", {10, 0.1, 0, -1, false}, 0.38, 2.125},
      {"10+0.1 ponder", {10, 0.1, 0, -1, true}, 0.475, 2.125},
      {"3+0", {3, 0, 0, -1, false}, 1.85 / 30, 0.4625},
      {"300 for 40", {300, 0, 40, -1, false}, 284.0 / 30, 71.0},
      {"20 for 5", {20, 0, 5, -1, false}, 3.6, 4.5},
      {"20 for 1", {20, 0, 1, -1, false}, 18.0, 18.0},
      {"odd increment and moves", {10, -0.5, -3, -1, false}, 8.5 / 30, 2.125},
      {"moves beyond 30", {10, 0.1, 99, -1, false}, 0.38, 2.125},
      // Short clocks: half of what the answer's overhead (0.1 s) leaves, with the increments to come.
      {"2+0", {2, 0, 0, -1, false}, 0.95 / 30, 0.2375},
      {"1+0", {1, 0, 0, -1, false}, 0.45 / 30, 0.1125},
      {"1+0.01", {1, 0.01, 0, -1, false}, 0.74 / 30, 0.1125},
      {"0.5+1", {0.5, 1, 0, -1, false}, 0.2, 0.2},
      {"0.2+0.01", {0.2, 0.01, 0, -1, false}, 0.34 / 30, 0.0125},
      {"below the overhead", {0.09, 0, 0, -1, false}, 0.0, 0.0},
      {"flag down", {0, 0, 0, -1, false}, 0.0, 0.0},
      // A larger overhead is kept on every clock, a comfortable one too.
      {"10+0, overhead 5 s", {10, 0, 0, -1, false, 5.0}, 5.0 / 30, 1.25},
      {"1+0, no overhead", {1, 0, 0, -1, false, 0.0}, 0.5 / 30, 0.125},
      // A bare fixed time per move stops early by the overhead, held to a 40th of it and 5 ms.
      {"movetime 1", {-1, 0, 0, 1, false}, 5.0, 0.97},
      {"movetime 0.05", {-1, 0, 0, 0.05, false}, 0.25, 0.04375},
      {"movetime 0.01", {-1, 0, 0, 0.01, false}, 0.05, 0.00475},
      {"movetime 10", {-1, 0, 0, 10, false}, 50.0, 9.9},
      {"movetime 1, overhead 20 ms", {-1, 0, 0, 1, false, 0.02}, 5.0, 0.98},
      {"movetime 1, no overhead", {-1, 0, 0, 1, false, 0.0}, 5.0, 1.0},
      {"movetime 0", {-1, 0, 0, 0, false}, 0.0, 0.0},
      // With a clock beside it (a game move) the whole overhead, up to half of a short allowance.
      {"movetime wins over the clock", {60, 1, 0, 1, false}, 5.0, 0.9},
      {"movetime 0.15 with a clock", {60, 1, 0, 0.15, false}, 0.75, 0.075},
      {"movetime 1 with a clock, overhead 20 ms", {60, 1, 0, 1, false, 0.02}, 5.0, 0.98},
  };
  for (const Case& c : cases) {
    const TimeAllocation limits = allocate_time(c.request);
    EXPECT_TRUE(limits.time_limited) << c.name;
    EXPECT_NEAR(limits.soft_limit, c.soft, 1e-9) << c.name;
    EXPECT_NEAR(limits.hard_limit, c.hard, 1e-9) << c.name;
  }
  EXPECT_FALSE(allocate_time({-1, 5, 10, -1, true}).time_limited);
}

// Over every clock: the hard limit leaves the overhead on the clock, never falls below the
// target, and neither limit drops when there is more time (no cliff at the short-clock edge).
TEST(TimeAlloc, NoMoveOverrunsTheClockAndMoreTimeNeverGivesLess) {
  for (double increment : {0.0, 0.01, 0.1, 1.0, 5.0}) {
    for (int moves_to_go : {0, 1, 2, 5, 40}) {
      for (bool ponder : {false, true}) {
        TimeAllocation previous;
        // Every millisecond up to 5 s, where the short-clock rule meets the comfortable one.
        for (int ms = 0; ms <= 120000; ms += ms < 5000 ? 1 : 50) {
          const double time = ms / 1000.0;
          const TimeAllocation limits = allocate_time({time, increment, moves_to_go, -1, ponder});
          const auto where = [&] {
            return testing::Message() << time << " + " << increment << " for " << moves_to_go << " ponder " << ponder;
          };
          ASSERT_LE(limits.hard_limit, std::max(0.0, time - DefaultMoveOverhead) + 1e-12) << where();
          ASSERT_GE(limits.hard_limit, limits.soft_limit) << where();
          ASSERT_GE(limits.soft_limit, previous.soft_limit - 1e-12) << where();
          ASSERT_GE(limits.hard_limit, previous.hard_limit - 1e-12) << where();
          ASSERT_TRUE(time <= 2 * DefaultMoveOverhead || limits.soft_limit > 0.0) << where();
          previous = limits;
        }
      }
    }
  }
}

}  // namespace

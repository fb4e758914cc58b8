// Time allocation as a table: clock, increment, moves to go or a fixed time per move give the
// soft and the hard limit; short clocks still get a share, and no move may overrun the clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/time_alloc.h"

namespace {

using engine::allocate_modern_time;
using engine::allocate_time;
using engine::DefaultMoveOverhead;
using engine::moves_left_estimate;
using engine::planned_time_scale;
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

// The default search's plan: the clock less the overhead over the moves left (from the pieces on
// the board, 14 at the start, when the line gives no moves to go) plus three quarters of the
// increment; the hard limit five times that, within a share of the clock.
TEST(TimeAlloc, DefaultSearchPlansOverTheMovesLeft) {
  struct Case {
    const char* name;
    TimeRequest request;
    int pieces;
    double soft;
    double hard;
  } cases[] = {
      {"10+0.1, all pieces", {10, 0.1, 0, -1, false}, 14, 9.9 / 45 + 0.075, 5 * (9.9 / 45 + 0.075)},
      {"10+0.1, pawn ending", {10, 0.1, 0, -1, false}, 0, 9.9 / 24 + 0.075, 5 * (9.9 / 24 + 0.075)},
      {"10+0.1 ponder", {10, 0.1, 0, -1, true}, 14, 1.25 * (9.9 / 45 + 0.075), 6.25 * (9.9 / 45 + 0.075)},
      {"sudden death at 0.5 s", {0.5, 0, 0, -1, false}, 14, 0.4 / 45, 5 * 0.4 / 45},
      {"40 moves in 10 s", {10, 0, 40, -1, false}, 14, 9.9 / 40, 5 * 9.9 / 40},
      {"moves to go beyond the estimate", {10, 0, 99, -1, false}, 14, 9.9 / 45, 5 * 9.9 / 45},
      // Near the control the share of the clock bounds both: all but a fifth on its last move.
      {"last move before the control", {20, 0, 1, -1, false}, 14, 0.7 * 0.8 * 19.9, 0.8 * 19.9},
      {"two moves before the control", {20, 0, 2, -1, false}, 14, 19.9 / 2, 0.75 * 19.9},
      // An increment larger than the clock comes only after the move: the clock bounds it.
      {"increment above the clock", {0.5, 1, 0, -1, false}, 14, 0.7 * 0.4 * (0.25 + 1.0 / 45),
       0.4 * (0.25 + 1.0 / 45)},
      {"10+0, overhead 5 s", {10, 0, 0, -1, false, 5.0}, 14, 5.0 / 45, 25.0 / 45},
      {"below the overhead", {0.09, 1, 0, -1, false}, 14, 0.0, 0.0},
      {"flag down", {0, 0, 0, -1, false}, 14, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const TimeAllocation limits = allocate_modern_time(c.request, c.pieces);
    EXPECT_TRUE(limits.time_limited) << c.name;
    EXPECT_NEAR(limits.soft_limit, c.soft, 1e-9) << c.name;
    EXPECT_NEAR(limits.hard_limit, c.hard, 1e-9) << c.name;
  }
  // A fixed time per move, or no clock at all, is the classic rule's.
  for (const TimeRequest& request : {TimeRequest{-1, 0, 0, 1, false}, TimeRequest{60, 1, 0, 0.15, false},
                                     TimeRequest{-1, 5, 10, -1, true}}) {
    const TimeAllocation modern = allocate_modern_time(request, 14);
    const TimeAllocation classic = allocate_time(request);
    EXPECT_EQ(modern.time_limited, classic.time_limited);
    EXPECT_EQ(modern.soft_limit, classic.soft_limit);
    EXPECT_EQ(modern.hard_limit, classic.hard_limit);
  }
  EXPECT_EQ(moves_left_estimate(-3), moves_left_estimate(0));
  EXPECT_EQ(moves_left_estimate(99), moves_left_estimate(30));
}

// Games of 120 moves in which every search runs to its hard limit: the answer, even one that takes
// almost the whole overhead, is in before the flag, and with the millisecond an answer really
// takes (none when the overhead is set to none) the clock never runs out, whatever the control.
TEST(TimeAlloc, DefaultSearchNeverFlagsEvenAtItsHardLimit) {
  struct Control {
    const char* name;
    double base;
    double increment;
    int moves_per_control;  // 0: the whole game
    double overhead;
  } controls[] = {
      {"10+0.1", 10, 0.1, 0, DefaultMoveOverhead}, {"1+0.01", 1, 0.01, 0, DefaultMoveOverhead},
      {"3+0", 3, 0, 0, DefaultMoveOverhead},       {"1+0", 1, 0, 0, DefaultMoveOverhead},
      {"0.5+1", 0.5, 1, 0, DefaultMoveOverhead},   {"40/10", 10, 0, 40, DefaultMoveOverhead},
      {"5/2", 2, 0, 5, DefaultMoveOverhead},       {"60+0.6, overhead 1 s", 60, 0.6, 0, 1.0},
      {"1+0, no overhead", 1, 0, 0, 0.0},
  };
  for (const Control& control : controls) {
    const double answer_time = std::min(0.001, control.overhead);
    for (bool ponder : {false, true}) {
      double clock = control.base;
      for (int move = 0; move < 120; move++) {
        const auto where = [&] { return testing::Message() << control.name << (ponder ? " ponder" : "") << " move " << move; };
        const int pieces = std::max(14 - move / 6, 0);
        const int to_go = control.moves_per_control > 0 ? control.moves_per_control - move % control.moves_per_control : 0;
        const TimeAllocation limits =
            allocate_modern_time({clock, control.increment, to_go, -1, ponder, control.overhead}, pieces);
        ASSERT_GE(limits.hard_limit, limits.soft_limit) << where();
        ASSERT_TRUE(clock <= 2 * control.overhead || limits.soft_limit > 0.0) << where();
        ASSERT_LE(limits.hard_limit, std::max(clock - control.overhead, 0.0)) << where();
        clock -= limits.hard_limit + answer_time;
        ASSERT_GT(clock, 0.0) << where();
        clock += control.increment;
        if (to_go == 1) clock += control.base;
      }
    }
  }
}

// The plan stretches with changes of mind, falling values and nodes spread over several moves,
// shrinks for a steady best move that took most of the nodes, and stays within its bounds.
TEST(TimeAlloc, PlannedTimeFollowsTheSearch) {
  const double steady = planned_time_scale(0.0, 0, 0.95);
  const double neutral = planned_time_scale(0.5, 0, 0.6);
  EXPECT_LT(steady, 0.6);
  EXPECT_GT(neutral, steady);
  EXPECT_GT(planned_time_scale(1.5, 0, 0.6), 1.5 * neutral);
  EXPECT_GT(planned_time_scale(0.5, 60, 0.6), 1.25 * neutral);
  EXPECT_GT(planned_time_scale(0.5, 0, 0.2), 1.1 * neutral);
  EXPECT_LE(planned_time_scale(0.5, -500, 0.6), neutral);
  EXPECT_GE(planned_time_scale(0.5, -500, 0.6), 0.85 * neutral);
  double lowest = 1e9, highest = 0.0;
  for (double changes : {-1.0, 0.0, 0.5, 1.0, 2.0, 10.0}) {
    for (int drop : {-30000, -100, 0, 30, 100, 30000}) {
      for (double share : {-0.5, 0.0, 0.3, 0.9, 1.0, 2.0}) {
        const double scale = planned_time_scale(changes, drop, share);
        lowest = std::min(lowest, scale);
        highest = std::max(highest, scale);
        EXPECT_GE(planned_time_scale(changes + 0.5, drop + 20, share - 0.1), scale);
      }
    }
  }
  EXPECT_GT(lowest, 0.3);
  EXPECT_LT(highest, 4.0);
}

}  // namespace

#pragma once
// Time allocation: the clock of the side to move (time left, increment, moves to the next control,
// or a fixed time per move) becomes the search's two limits. A pure function, so the rules can be
// read and tested as a table.

namespace engine {

// Time the answer needs after the search stops (the "Move Overhead" option's default): a poll
// interval, the pipes to the peer, the peer's own delays. Every clock keeps it in hand.
constexpr double DefaultMoveOverhead = 0.1;
// A bare fixed time per move (no clock beside it) keeps back the overhead, but no more than this
// share of the allowance plus FixedTimeSlack: the allowance is the user's to spend, and the answer
// itself costs a millisecond or two.
constexpr double FixedTimeShare = 1.0 / 40;
constexpr double FixedTimeSlack = 0.005;

// Seconds throughout. A negative time or movetime means the "go" line did not give one.
struct TimeRequest {
  double time = -1.0;      // left on the clock of the side to move
  double increment = 0.0;  // gained after each move; negative counts as 0
  int moves_to_go = 0;     // moves to the next control; 0, negative or beyond 30 count as 30
  double movetime = -1.0;  // fixed time for this move; wins over the clock, which then marks a game move
  bool ponder = false;     // the "Ponder" option is on: pondering saves time, so a quarter more
  double overhead = DefaultMoveOverhead;  // "Move Overhead": what the answer needs after the search stops
};

// soft_limit: the target, checked between iterations and before the first root move;
// hard_limit: the most the move may take, checked at every poll.
struct TimeAllocation {
  bool time_limited = false;
  double soft_limit = 0.0;
  double hard_limit = 0.0;
};

TimeAllocation allocate_time(const TimeRequest& request);

}  // namespace engine

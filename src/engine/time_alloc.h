#pragma once
// Time allocation: the clock of the side to move (time left, increment, moves to the next control,
// or a fixed time per move) becomes the search's two limits. A pure function, so the rules can be
// read and tested as a table.

namespace engine {

// Seconds throughout. A negative time or movetime means the "go" line did not give one.
struct TimeRequest {
  double time = -1.0;      // left on the clock of the side to move
  double increment = 0.0;  // gained after each move; negative counts as 0
  int moves_to_go = 0;     // moves to the next control; 0, negative or beyond 30 count as 30
  double movetime = -1.0;  // fixed time for this move; wins over the clock
  bool ponder = false;     // the "Ponder" option is on: pondering saves time, so a quarter more
};

// soft_limit: the target, checked between iterations and before the first root move;
// hard_limit: the most the move may take, checked at every poll.
struct TimeAllocation {
  bool time_limited = false;
  double soft_limit = 0.0;
  double hard_limit = 0.0;
};

// Time the answer needs after the search stops: a poll interval, the pipes to the peer and a
// scheduling delay on a busy machine. Short clocks keep it in hand.
constexpr double MoveOverhead = 0.05;
// A fixed time per move keeps twice that: one late answer loses at once, as no reserve absorbs it.
constexpr double FixedTimeMargin = 2 * MoveOverhead;

TimeAllocation allocate_time(const TimeRequest& request);

}  // namespace engine

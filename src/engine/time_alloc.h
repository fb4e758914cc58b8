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

// The default search's clock. Without "movestogo" the moves still to play are estimated from the
// pieces on the board (kings and pawns not counted): more pieces, a longer game ahead.
int moves_left_estimate(int pieces);
// soft_limit: the planned time, the clock less the overhead spread over the moves to go plus most
// of the increment; hard_limit: a few times that, within a share of the clock that always leaves
// the overhead and time for the moves to the control. A fixed time per move is allocate_time's.
TimeAllocation allocate_modern_time(const TimeRequest& request, int pieces);

// How far the planned time stretches after an iteration: `changes` counts the best move's recent
// changes (each iteration halves the count, a change adds one), `drop` is how many centipawns the
// best value fell since the last iteration (negative: it rose), `best_share` the share of the
// iteration's nodes the best move took. A steady, cheap best move stops early.
double planned_time_scale(double changes, int drop, double best_share);

}  // namespace engine

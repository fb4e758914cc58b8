// Time allocation. The classic rules: above a few seconds the reserve is 95 % of the clock less
// one second; below that it is half of what is left after the answer's overhead (never more than
// the clock less the overhead), so that short clocks still get a real search and every move's
// cost shrinks with the time left. The default search's plan follows them.
#include "engine/time_alloc.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int MaxMovesToGo = 30;
constexpr double ShortClockShare = 0.5;
// One move may take at most this share of the reserve (more only when its target is larger, as
// on the last move before a control), so a long think still leaves time to reach the control.
constexpr double HardShare = 0.25;
constexpr double PonderBonus = 1.25;

// The default search's clock.
constexpr int MinMovesLeft = 24;         // pawn endings still have this many moves ahead
constexpr double MovesPerPiece = 1.5;    // each piece other than kings and pawns adds this many
constexpr double IncrementShare = 0.75;  // of each increment spent on the move it comes with
constexpr double HardRatio = 5.0;        // the most a move may take, in planned times
// The most of the clock (less the overhead) one move may take: a quarter, more when the control is
// near (all but a fifth on its last move), and the plan stays within 70 % of it.
constexpr double HardClockShare = 0.25;
constexpr double LastMoveShare = 0.8;
constexpr double PlannedOfHard = 0.7;
// Scales of the planned time, multiplied: a best move that has not changed for a while gives
// SteadyScale, each recent change adds ChangeScale; each centipawn lost since the last iteration
// adds ScorePerCp; the best move's share of the nodes takes NodeScalePerShare per whole.
constexpr double SteadyScale = 0.75;
constexpr double ChangeScale = 0.6;
constexpr double MaxChanges = 2.0;
constexpr double ScorePerCp = 1.0 / 200;
constexpr double MinScoreScale = 0.9;
constexpr double MaxScoreScale = 1.5;
constexpr double NodeScaleBase = 1.5;
constexpr double NodeScalePerShare = 0.8;
constexpr double MinNodeScale = 0.6;
constexpr double MaxNodeScale = 1.25;

}  // namespace

TimeAllocation allocate_time(const TimeRequest& request) {
  TimeAllocation limits;
  if (request.movetime >= 0.0) {
    // The answer must arrive within the allowance: stop early by the overhead. A game move (a
    // clock beside the fixed time) keeps it whole, up to half of a short allowance, as the
    // interface's flag may fall; a bare fixed time keeps it only up to a small share.
    const double overhead = std::max(request.overhead, 0.0);
    const double kept = request.time >= 0.0 ? std::min(overhead, 0.5 * request.movetime)
                                            : std::min(overhead, FixedTimeSlack + FixedTimeShare * request.movetime);
    limits.time_limited = true;
    limits.soft_limit = 5.0 * request.movetime;
    limits.hard_limit = std::max(request.movetime - kept, 0.0);
    return limits;
  }
  if (request.time < 0.0) return limits;
  const double increment = std::max(request.increment, 0.0);
  const int moves_to_go =
      request.moves_to_go <= 0 || request.moves_to_go > MaxMovesToGo ? MaxMovesToGo : request.moves_to_go;
  const double comfortable = request.time * 0.95 - 1.0;
  const double after_overhead = std::max(request.time - std::max(request.overhead, 0.0), 0.0);
  const double short_clock = after_overhead * ShortClockShare;
  const double reserve = std::min(std::max({comfortable, short_clock, 0.0}), after_overhead);
  const double total = reserve + increment * (moves_to_go - 1);
  const double alloc = total / moves_to_go * (request.ponder ? PonderBonus : 1.0);
  limits.time_limited = true;
  limits.soft_limit = std::min(alloc, reserve);
  const double hard = std::min(std::max(total * 0.5, limits.soft_limit), reserve);
  limits.hard_limit = std::min(hard, std::max(limits.soft_limit, reserve * HardShare));
  return limits;
}

int moves_left_estimate(int pieces) {
  return MinMovesLeft + static_cast<int>(MovesPerPiece * std::clamp(pieces, 0, 30));
}

TimeAllocation allocate_modern_time(const TimeRequest& request, int pieces) {
  if (request.movetime >= 0.0 || request.time < 0.0) return allocate_time(request);
  const double increment = std::max(request.increment, 0.0);
  const int horizon = moves_left_estimate(pieces);
  const int moves_to_go = request.moves_to_go > 0 ? std::min(request.moves_to_go, horizon) : horizon;
  // The increment of this move comes only after it: the clock as it stands bounds the move.
  const double usable = std::max(request.time - std::max(request.overhead, 0.0), 0.0);
  const double share = moves_to_go == 1 ? LastMoveShare : std::min(LastMoveShare, HardClockShare + 1.0 / moves_to_go);
  const double most = usable * share;
  const double planned = (usable / moves_to_go + IncrementShare * increment) * (request.ponder ? PonderBonus : 1.0);
  TimeAllocation limits;
  limits.time_limited = true;
  limits.soft_limit = std::min(planned, PlannedOfHard * most);
  limits.hard_limit = std::min(HardRatio * limits.soft_limit, most);
  return limits;
}

double planned_time_scale(double changes, int drop, double best_share) {
  const double steadiness = SteadyScale + ChangeScale * std::clamp(changes, 0.0, MaxChanges);
  const double score = std::clamp(1.0 + drop * ScorePerCp, MinScoreScale, MaxScoreScale);
  const double nodes =
      std::clamp(NodeScaleBase - NodeScalePerShare * std::clamp(best_share, 0.0, 1.0), MinNodeScale, MaxNodeScale);
  return steadiness * score * nodes;
}

}  // namespace engine

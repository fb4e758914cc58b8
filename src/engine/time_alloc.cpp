// Time allocation. Above a few seconds the reserve is 95 % of the clock less one second; below
// that it is half of what is left after the answer's overhead (never more than the clock less
// the overhead), so that short clocks still get a
// real search and every move's cost shrinks with the time left.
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

}  // namespace engine

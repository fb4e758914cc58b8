// The console's time control and both sides' clocks.
#include "frontend/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/board.h"

namespace frontend {

namespace {

// TimeLimit holds the seconds each side has left, indexed by side; the settings below say how it
// is refilled and charged.
ClockState clock_state;

// The adapter's own start values: a game of 5 minutes, as the engine is given until told else.
bool per_move = false;
// Zero means the base time covers the whole game, so no further period is ever added.
int control_moves = 0;
double control_seconds = 300;
double increment_seconds = 0;
double move_seconds = 5;

// "1 second", "0.5 seconds", "10 minutes", "2 minutes 30 seconds".
void FormatDuration(char* text, std::size_t size, double seconds) {
  const double minutes = std::floor(seconds / 60);
  const double rest = seconds - minutes * 60;
  if (minutes >= 1 && rest < 1e-9)
    std::snprintf(text, size, "%g minute%s", minutes, minutes == 1 ? "" : "s");
  else if (minutes >= 1)
    std::snprintf(text, size, "%g minute%s %g second%s", minutes, minutes == 1 ? "" : "s", rest,
                  rest == 1 ? "" : "s");
  else
    std::snprintf(text, size, "%g second%s", seconds, seconds == 1 ? "" : "s");
}

// A clock as it is read on a chess clock: "4:58", "1:02:03", "0:09.4" in the last ten seconds.
void FormatClock(char* text, std::size_t size, double seconds) {
  if (seconds < 10) {
    // Cutting down to tenths first keeps 9.97 at "0:09.9"; the format alone would round it up to
    // 10.0.
    std::snprintf(text, size, "0:%04.1f", std::floor(seconds * 10) / 10);
    return;
  }
  // The cast drops the fraction, so 298.9 seconds reads "4:58".
  const long whole = static_cast<long>(seconds);
  if (whole >= 3600)
    std::snprintf(text, size, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, size, "%ld:%02ld", whole / 60, whole % 60);
}

long Centiseconds(double seconds) { return std::lround(std::max(0.0, seconds) * 100); }

}  // namespace

// Hands out the state itself, so a caller's write changes the clocks directly but leaves the
// settings above as they were.
ClockState& clocks() { return clock_state; }

void SetGameClock(int moves, double base_seconds, double increment) {
  per_move = false;
  control_moves = moves;
  control_seconds = base_seconds;
  increment_seconds = increment;
  clock_state.TCMove = moves;
  clock_state.tc_minutes = static_cast<float>(base_seconds / 60);
  clock_state.tc_increment = static_cast<float>(increment);
  // Must follow the store to control_seconds, which it reads. Both clocks restart full, so time
  // already used is forgotten.
  RefillClocks();
}

// Leaves the game-clock settings and both clocks as they stand; they are not charged until
// SetGameClock clears per_move.
void SetMoveTime(double seconds) {
  per_move = true;
  move_seconds = seconds;
  clock_state.search_seconds = static_cast<float>(seconds);
}

bool FixedTimePerMove() { return per_move; }

void RefillClocks() {
  clock_state.TimeLimit[0] = clock_state.TimeLimit[1] = static_cast<float>(control_seconds);
}

// Takes the time spent off the side's clock and adds the increment; with a fixed time per move it
// does nothing.
void ChargeClock(int side, double seconds, int moves_made) {
  if (per_move) return;
  double clock = clock_state.TimeLimit[side] - seconds + increment_seconds;
  // A finished period adds the base time to what is left: at 40 moves in 300 seconds with
  // increment 2, a 40th move taking 4 seconds from 10 leaves 308.
  if (control_moves > 0 && moves_made > 0 && moves_made % control_moves == 0)
    clock += control_seconds;
  clock_state.TimeLimit[side] = static_cast<float>(std::max(0.0, clock));
}

// Reverses the sum in ChargeClock, so it needs the same side, seconds and moves_made, under
// unchanged settings.
void RefundClock(int side, double seconds, int moves_made) {
  if (per_move) return;
  double clock = clock_state.TimeLimit[side] + seconds - increment_seconds;
  if (control_moves > 0 && moves_made > 0 && moves_made % control_moves == 0)
    clock -= control_seconds;
  clock_state.TimeLimit[side] = static_cast<float>(std::max(0.0, clock));
}

void FormatClockLines(char* buffer, std::size_t size, int engine_side) {
  // The engine's own time comes first, then its opponent's, both in hundredths of a second.
  std::snprintf(buffer, size, "time %ld\notim %ld\n", Centiseconds(clock_state.TimeLimit[engine_side]),
                Centiseconds(clock_state.TimeLimit[engine_side ^ 1]));
}

void FormatTimeSetting(char* buffer, std::size_t size) {
  if (per_move) {
    std::snprintf(buffer, size, "st %g", move_seconds);
    return;
  }
  const long minutes = static_cast<long>(control_seconds / 60);
  const double seconds = control_seconds - static_cast<double>(minutes) * 60;
  // A whole number of minutes goes out without a seconds part: 300 gives "level 0 5 0", while 90
  // gives "level 0 1:30 0".
  if (seconds < 0.5)
    std::snprintf(buffer, size, "level %d %ld %g", control_moves, minutes, increment_seconds);
  else
    std::snprintf(buffer, size, "level %d %ld:%02.0f %g", control_moves, minutes, seconds,
                  increment_seconds);
}

void PrintTimeControl() {
  char text[64];
  if (per_move) {
    FormatDuration(text, sizeof text, move_seconds);
    std::printf("Time control: %s per move\n", text);
    return;
  }
  FormatDuration(text, sizeof text, control_seconds);
  if (control_moves > 0)
    std::printf("Time control: %d move%s in %s", control_moves, control_moves == 1 ? "" : "s", text);
  else
    std::printf("Time control: %s%s", text, increment_seconds > 0 ? "" : " for the game");
  if (increment_seconds > 0) {
    // Reuses the buffer, which works because the base time has already been printed.
    FormatDuration(text, sizeof text, increment_seconds);
    std::printf(" + %s increment", text);
  }
  char white[32];
  char black[32];
  FormatClock(white, sizeof white, clock_state.TimeLimit[WHITE]);
  FormatClock(black, sizeof black, clock_state.TimeLimit[BLACK]);
  std::printf("\nClocks: White %s, Black %s\n", white, black);
}

}  // namespace frontend

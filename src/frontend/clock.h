#pragma once
// The console's time control and both sides' clocks: what the user set with level, st, time and
// otim, kept from game to game, and the lines that give the adapter those clocks before a search.
#include <cstddef>

namespace frontend {

// Both clocks and the control as the adapter is given them; the clock functions below keep them.
struct ClockState {
  float TimeLimit[2] = {300, 300};  // seconds left, index 0 White, 1 Black
  int TCMove = 0;
  float tc_minutes = 0;
  float tc_increment = 0;     // seconds
  float search_seconds = 5;   // solving time per EPD position
};

ClockState& clocks();

// The ranges the console accepts for a time control.
constexpr int kMaxControlMoves = 1000;
constexpr double kMaxControlMinutes = 1440;
constexpr double kMaxIncrementSeconds = 3600;
constexpr double kMinMoveSeconds = 0.1;
constexpr double kMaxMoveSeconds = 86400;

// A game clock of `moves` moves (0: the whole game) in `base_seconds`, plus `increment` after
// each move; both clocks are filled.
void SetGameClock(int moves, double base_seconds, double increment);
// A fixed time per move: no game clock runs.
void SetMoveTime(double seconds);
bool FixedTimePerMove();

// Both clocks back to the control's time, as a new game starts.
void RefillClocks();
// The side that just moved used `seconds`: its clock runs down, gains the increment, and the
// control's time again when it has made the control's number of moves (`moves_made`).
void ChargeClock(int side, double seconds, int moves_made);
// A move taken back gives its side the time it took, without what it gained by ChargeClock.
void RefundClock(int side, double seconds, int moves_made);

// "time N\notim M\n" (centiseconds) with the clocks of `engine_side` and the other side, for the
// adapter right before it searches a game move (under a fixed time per move the clocks stand
// still and the move time is the limit).
void FormatClockLines(char* buffer, std::size_t size, int engine_side);
// The control as the adapter's command ("st 1", "level 40 5 0"): given again where the adapter
// forgets it (a new game, a solving run).
void FormatTimeSetting(char* buffer, std::size_t size);

// The control for "show time", as the engine is given it, and the clocks when a game clock runs.
void PrintTimeControl();

}  // namespace frontend

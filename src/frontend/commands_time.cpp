// The time control, the clocks and the search depth.
#include "frontend/commands_base.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/engine.h"
#include "frontend/flags.h"
#include "frontend/session.h"

namespace frontend {

namespace {

// The depth command checks against this bound only for a line typed at the console; under XBOARD
// the number goes on unchecked.
constexpr int MaxDepth = 127;

// A value read from the whole of `text`: false when anything but the number is there.
bool ReadWholeNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", which isfinite refuses, and an out-of-range number sets
  // ERANGE, which is why errno is cleared first. Trailing blanks are allowed, so "5 " reads as 5
  // while "5 x" fails.
  return end != text && errno != ERANGE && std::isfinite(value) && *SkipBlanks(end) == '\0';
}

}  // namespace

void CmdDepth() {
  if (flags & XBOARD) {
    // An interface's depth goes to the adapter alone: the session's depth_limit keeps its old
    // value on this path.
    std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "sd %d", IntValue(cmd_args));
    return;
  }
  int depth = 0;
  const char* p = cmd_args;
  // ReadInt moves p past the number, so anything but blanks after it, as in "12x", refuses the
  // whole command before the limit is touched.
  if (!ReadInt(p, depth) || *SkipBlanks(p) != '\0' || depth < 1 || depth > MaxDepth) {
    std::printf("Usage: depth N, the search depth in plies (1 to %d)%s%s\n", MaxDepth,
                cmd_args[0] != '\0' ? ": " : "", cmd_args);
    return;
  }
  session().depth_limit = depth;
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "sd %d", depth);
  std::printf("Searching %d pl%s deep\n", depth, depth == 1 ? "y" : "ies");
}

void CmdSt() {
  if (flags & XBOARD) {
    const char* p = cmd_args;
    float seconds = 0;
    // An unreadable time leaves search_seconds as it was, yet the line is still forwarded.
    if (ReadFloat(p, seconds)) clocks().search_seconds = seconds;
    Forward();
    return;
  }
  double seconds = 0;
  if (!ReadWholeNumber(cmd_args, seconds) || seconds < kMinMoveSeconds ||
      seconds > kMaxMoveSeconds) {
    std::printf("Usage: st SECONDS, the time per move (%g to %g seconds)%s%s\n", kMinMoveSeconds,
                kMaxMoveSeconds, cmd_args[0] != '\0' ? ": " : "", cmd_args);
    return;
  }
  // The setting sent to the adapter is formatted with only the buffer as argument, so the new time
  // has to be stored first.
  SetMoveTime(seconds);
  FormatTimeSetting(channel().command_for_adapter, BUF_SIZE - 2);
  PrintTimeControl();
}

namespace {

// "MINUTES" or "MINUTES:SECONDS", as the base time of a control in seconds.
bool ReadControlTime(const char* text, double& seconds) {
  char* end = nullptr;
  errno = 0;
  const double minutes = std::strtod(text, &end);
  if (end == text || errno == ERANGE || !std::isfinite(minutes) || minutes < 0) return false;
  // "2:30" gives 2 * 60 = 120, then 30 more, so 150 seconds; "2.5" gives the same 150.
  seconds = minutes * 60;
  if (*end == ':') {
    const char* rest = end + 1;
    const long extra = std::strtol(rest, &end, 10);
    // Seconds run from 0 to 59 and need whole minutes before them, so "2:75" and "2.5:30" are both
    // refused.
    if (end == rest || extra < 0 || extra > 59 || minutes != std::floor(minutes)) return false;
    seconds += static_cast<double>(extra);
  }
  // A blank may end the time because the caller passes text that still has the increment behind
  // it.
  return *end == '\0' || IsSpace(*end);
}

}  // namespace

void CmdLevel() {
  if (flags & XBOARD) {
    const char* p = cmd_args;
    // The fields are stored as they are read: when one can't be read, those before it keep their
    // new values and those after it their old ones.
    if (ReadInt(p, clocks().TCMove) && ReadFloat(p, clocks().tc_minutes)) ReadFloat(p, clocks().tc_increment);
    Forward();
    return;
  }
  const char* p = cmd_args;
  const char* const base_text = cmd_args2;
  // For "level 40 5 0" the base text is "5 0" and this points at "0"; it is empty when the
  // increment was left out, which brings the usage line.
  const char* const increment_text = SkipBlanks(SkipWord(base_text));
  int moves = 0;
  double base = 0;
  double increment = 0;
  if (*increment_text == '\0') {
    std::printf("Usage: level MOVES MINUTES INCREMENT, e.g. level 40 5 0 or level 0 2:30 1 "
                "(MOVES 0 for the whole game)\n");
    return;
  }
  // The checks run left to right and stop at the first failure. The one on *p refuses a move count
  // with something attached, such as "40x".
  const bool read = ReadInt(p, moves) && (*p == '\0' || IsSpace(*p)) &&
                    ReadControlTime(base_text, base) &&
                    ReadWholeNumber(increment_text, increment);
  // The base is in seconds by now, so the limit in minutes is multiplied by 60. A base of 0 gets
  // through ReadControlTime and is refused here.
  if (!read || moves < 0 || moves > kMaxControlMoves || base <= 0 ||
      base > kMaxControlMinutes * 60 || increment < 0 || increment > kMaxIncrementSeconds) {
    std::printf("Bad time control: %s (MOVES 0 to %d, 0 for the whole game; MINUTES more than 0, "
                "up to %g, or MINUTES:SECONDS; INCREMENT 0 to %g seconds)\n",
                cmd_args, kMaxControlMoves, kMaxControlMinutes, kMaxIncrementSeconds);
    return;
  }
  SetGameClock(moves, base, increment);
  // Full clocks set before the first move start running now, as a clock set up and started.
  if (game_record.last_ply < 0) StartMoveClock();
  FormatTimeSetting(channel().command_for_adapter, BUF_SIZE - 2);
  PrintTimeControl();
}

namespace {

// "time N" and "otim N": the program's and its opponent's clocks, in centiseconds.
void SetClock(int side) {
  if (flags & XBOARD) {  // an interface's clocks pass as sent (a fallen flag's may be negative)
    Forward();
    return;
  }
  double centiseconds = 0;
  if (!ReadWholeNumber(cmd_args, centiseconds) || centiseconds < 0 || centiseconds > 1e11) {
    // The precision is the length of the first word typed, so one message serves both commands and
    // names the one used.
    std::printf("Usage: %.*s N, the %s clock in hundredths of a second (0 or more)%s%s\n",
                static_cast<int>(SkipWord(cmd_line) - cmd_line), cmd_line,
                side == session().computer_side ? "program's" : "opponent's",
                cmd_args[0] != '\0' ? ": " : "", cmd_args);
    return;
  }
  // The clock is kept in seconds, so "time 12000" stores 120, while the forwarded line still
  // carries hundredths.
  clocks().TimeLimit[side] = static_cast<float>(centiseconds / 100);
  Forward();
}

}  // namespace

void CmdTime() { SetClock(session().computer_side); }
// Sides are 0 and 1, so the exclusive or gives the other one.
void CmdOtim() { SetClock(session().computer_side ^ 1); }

}  // namespace frontend

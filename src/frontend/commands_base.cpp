// The command interpreter's state and the helpers its handlers share: the typed line's words,
// reading numbers, sending to the adapter, and the game's moves and set-up positions.
#include "frontend/commands_base.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/display.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/pgn_writer.h"
#include "frontend/session.h"

namespace frontend {

namespace {
InterpreterState interpreter_state;
}  // namespace

InterpreterState& interpreter() { return interpreter_state; }
void StartMoveClock() { interpreter_state.last_move_time = Now(); }

// Views into inputstr: the line from its first, second and third word on.
const char* cmd_line = "";
const char* cmd_args = "";
const char* cmd_args2 = "";

// The number of moves `side` has made in the game record so far.
int MovesMadeBy(int side) {
  return (game_record.last_ply + 1 + (game_record.first_side == side ? 1 : 0)) / 2;
}

// The line that starts the program's search, with both clocks before it at the console, so that
// the engine is given the time the user set ("time N\notim M\ngo").
void SendWithClocks(const char* text) {
  if (flags & (XBOARD | ANALYZE)) {
    std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "%s", text);
    return;
  }
  char clocks[64];
  FormatClockLines(clocks, sizeof clocks, board.side);
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "%s%s", clocks, text);
}

// What the adapter forgets at "new" and the user set at the console: the time per move and the
// depth, given again after it ("\nst 1\nsd 5"; a level it keeps).
void FormatSettingsAfterNew(char* text, std::size_t size) {
  text[0] = '\0';
  if (flags & XBOARD) return;  // an interface sends its controls after "new" itself
  char setting[64] = "";
  if (FixedTimePerMove()) {
    setting[0] = '\n';
    FormatTimeSetting(setting + 1, sizeof setting - 1);
  }
  if (session().depth_limit > 0)
    std::snprintf(text, size, "%s\nsd %d", setting, session().depth_limit);
  else
    std::snprintf(text, size, "%s", setting);
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* SkipBlanks(const char* p) {
  while (*p != '\0' && IsSpace(*p)) ++p;
  return p;
}

const char* SkipWord(const char* p) {
  while (*p != '\0' && !IsSpace(*p)) ++p;
  return p;
}

// Integer value of the text's leading number, 0 when there is none; clamped to int.
int IntValue(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Reads the leading integer of `*text` into `value`, moving past it; false when there is none.
bool ReadInt(const char*& text, int& value) {
  char* end = nullptr;
  long read = std::strtol(text, &end, 10);
  if (end == text) return false;
  value = read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : static_cast<int>(read);
  text = end;
  return true;
}

bool ReadFloat(const char*& text, float& value) {
  char* end = nullptr;
  float read = std::strtof(text, &end);
  if (end == text) return false;
  value = read;
  text = end;
  return true;
}

void Send(const char* text) { std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "%s", text); }
void Forward() { Send(cmd_line); }

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ShowBoardUnlessXboard() {
  if (!(flags & XBOARD)) PrintBoard();
}

void TakeBackLastMove() {
  MoveEntry entry{game_record.plies[game_record.last_ply].move, 0};
  const bool was_over = GameIsOver();
  TakeBackMove(board.side, &entry);
  if (was_over && !GameIsOver()) ReopenGameLog();
}

// At the console a finished game takes no more moves: the user is told how to go on. An interface
// keeps the protocol's rules (it ends and starts games itself).
bool RefusedAsGameOver() {
  if (!GameIsOver() || (flags & XBOARD)) return false;
  std::printf("The game is over (%s). Type \"new\" to start a new game.\n", game_record.result);
  std::fflush(stdout);
  return true;
}
// At the console the prompt follows the adapter's whole reply, which may be empty.
void SendForReply(const char* text) {
  if (flags & XBOARD) {
    Send(text);
    return;
  }
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "%s\n%s", text, AskForPromptAfterReply());
}

// A game that starts from a set-up position keeps that position in the PGN it is saved as;
// without it the saved moves could not be replayed. The half-move clock is the set-up text's.
void RememberSetUpPosition(int halfmove_clock) {
  char epd[160];
  FormatEpd(epd, sizeof epd);
  const std::size_t length = std::strcspn(epd, "\n");
  ClearPgnTags();
  pgn_tags.other_tags = "[SetUp \"1\"]\n[FEN \"" + std::string(epd, length) + " " +
                        std::to_string(halfmove_clock) + " " +
                        std::to_string(game_record.first_move_number) + "\"]\n";
}

// After a position is set up, the user's next move is answered as in a new game, unless the
// program has been told to stop moving (an interface's "setboard" keeps the protocol's meaning:
// the interface says "go" itself).
void AfterSetUp() {
  if (!(flags & XBOARD)) RefillClocks();  // a game from a set-up position starts on full clocks
  interpreter_state.replay_mode = 0;
  channel().refresh_prompt = 1;
  ForgetAwaitedMove();
  channel().auto_go = (flags & MANUAL) ? 0 : 1;
}

// The adapter is given the position the board shows, after `variant` (a variant line when the
// game's rules change), so that a move plays on from there.
void SendShownPosition(const char* variant) {
  char line[160];
  FormatEpd(line, sizeof line);
  const std::size_t length = std::strcspn(line, "\r\n");
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "%ssetboard %.*s 0 %d", variant,
                static_cast<int>(length), line, MoveNumberOfPly(game_record.last_ply + 1));
}

void RecordMoveSan(const char* san) {
  GamePly& ply = game_record.plies[game_record.last_ply];
  std::snprintf(ply.san, sizeof ply.san, "%s", san);
  double now = Now();
  double& last = interpreter_state.last_move_time;
  ply.seconds = last > 0 ? static_cast<float>(now - last) : 0.0f;
  last = now;
  // The clocks run at the console only: an interface keeps its own and sends them.
  const int mover = board.side ^ 1;
  if (!(flags & (XBOARD | ANALYZE))) ChargeClock(mover, ply.seconds, MovesMadeBy(mover));
}

void ResetUserSettings() {
  session().depth_limit = 0;
  session().lines_shown = 1;
  SetGameClock(0, 300, 0);
  clocks().search_seconds = 5;
}

bool WordMatch(const char* text, const char* word) {
  for (;; ++text, ++word) {
    bool text_end = *text == '\0' || IsSpace(*text);
    bool word_end = *word == '\0' || IsSpace(*word);
    if (text_end || word_end) return text_end && word_end;
    if (*text != *word) return false;
  }
}

}  // namespace frontend

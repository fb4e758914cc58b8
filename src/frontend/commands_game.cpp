// Commands that start, play and end a game: sides, new games, results, analysis.
#include "frontend/commands_base.h"

#include <cstdio>
#include <string>

#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/engine.h"
#include "frontend/flags.h"
#include "frontend/pgn_writer.h"
#include "frontend/session.h"
#include "frontend/settings.h"

namespace frontend {

void CmdQuestion() { Send("?"); }

// "." at the console: the analysis's depth, time, nodes and the move being searched.
void CmdStatus() {
  if (flags & ANALYZE) {
    SendForReply(".");
  } else {
    std::printf("No analysis running: \".\" shows the status of one (see \"help analyze\").\n");
    std::fflush(stdout);
  }
}
void CmdHint() { SendForReply("hint"); }

void CmdAnalyze() {
  if (!(flags & ANALYZE)) saved_flags = flags;
  SetFlag(ANALYZE);
  Send("hard\npost\nanalyze");
}

namespace {

// The adapter hears "quit" too: it stops the engine, whose thread would otherwise sit in a read
// while the process ends.
void Quit() {
  DeliverRepliesBeforeQuit();
  SendTextToEngine("quit");
  SetFlag(QUIT);
}

}  // namespace

void CmdExit() {
  if (flags & ANALYZE) {
    flags = saved_flags & ~static_cast<uint32_t>(ANALYZE);
    Trace("Clear 0x%x\n", static_cast<unsigned>(ANALYZE));
    // The analysis turned thinking output and pondering on: at the console they go back to
    // what they were (an interface sets them itself).
    const bool console = !(flags & XBOARD);
    std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "exit%s%s",
                  console && !(flags & POST) ? "\nnopost" : "",
                  console && !(flags & HARD) ? "\neasy" : "");
    // The adapter leaves analysis playing neither side: at the console the next move is
    // answered again, as after a set-up position.
    if (!(flags & (XBOARD | MANUAL))) channel().auto_go = 1;
  } else if (!(flags & XBOARD)) {
    Quit();
  }  // an interface ends an analysis with "exit" and the program with "quit"
}

void CmdQuit() { Quit(); }

namespace {

// The program stops moving: no search is awaited, and no "go" follows the next move.
void StopMoving() {
  SetFlag(MANUAL);
  ForgetAwaitedMove();
  channel().auto_go = 0;
}

}  // namespace

void CmdForce() {
  StopMoving();
  Forward();
}

void CmdManual() {
  StopMoving();
  Send("force");
}

void CmdGo() {
  if (RefusedAsGameOver()) return;
  SetFlag(THINKING);
  ClearFlag(MANUAL);
  ClearFlag(BOARD_WRONG);
  session().computer_side = board.side;
  channel().expect_reply = 1;
  channel().refresh_prompt = 1;
  interpreter().replay_mode = 0;
  SendWithClocks(cmd_line);
}

namespace {

// "white" and "black" at the console: the program takes that side, thinking at once when it is
// to move. An interface's "white" and "black" keep their protocol meaning in the adapter.
void PlaySide(int side) {
  if (flags & XBOARD) {
    Forward();
  } else if (board.side == side) {
    CmdGo();
    SendWithClocks("go");
  } else {
    ClearFlag(MANUAL);
    ForgetAwaitedMove();
    channel().auto_go = 0;
    session().computer_side = side;
    Send("playother");
  }
}

}  // namespace

void CmdWhite() { PlaySide(WHITE); }
void CmdBlack() { PlaySide(BLACK); }

void CmdNew() {
  interpreter().position_refused = false;
  StartNewGame();
  ResetGameState();
  // The record of a replayed game belongs to the old position.
  interpreter().replay_mode = 0;
  if (!(flags & ANALYZE)) ClearFlag(MANUAL);
  ClearFlag(THINKING);
  ForgetAwaitedMove();
  channel().auto_go = 0;
  session().computer_rating = session().opponent_rating = 0;
  interpreter().last_move_time = Now();
  if (!(flags & XBOARD)) RefillClocks();
  // The opponent named stays named: the new game gets its own log and game file.
  if (session().opponent_name[0] != '\0' && GameFilesWanted()) OpenNextLogFile();
  char settings[96];
  FormatSettingsAfterNew(settings, sizeof settings);
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "new%s", settings);
}

void CmdRating() {
  session().computer_rating = IntValue(cmd_args);
  session().opponent_rating = IntValue(cmd_args2);
}

void CmdName() {
  if (cmd_args[0] == '\0' && !(flags & XBOARD)) {
    std::printf("Usage: name NAME, your name for the game files and the players list\n");
    return;
  }
  std::snprintf(session().opponent_name, sizeof session().opponent_name, "%s", cmd_args);
  if (GameFilesWanted()) OpenNextLogFile();
  Forward();
}

namespace {

// Whether the first word of `text` is a result a game can end with.
bool IsGameResult(const char* text) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2"})
    if (WordMatch(text, result)) return true;
  return false;
}

}  // namespace

// An interface's result keeps the protocol's meaning (its "*" ends no game). At the console a
// result ends a game that is going on, once; its reason is kept as one comment.
void CmdResult() {
  if (flags & XBOARD) {
    if (IsGameResult(cmd_args)) {
      EndGame(cmd_args);
      FinishGameLog(cmd_args);
    }
    Forward();
    return;
  }
  if (!IsGameResult(cmd_args)) {
    if (cmd_args[0] == '\0')
      std::printf("result: a result is needed: 1-0, 0-1 or 1/2-1/2, with an optional {comment}\n");
    else
      std::printf("Unknown result: %.*s (results: 1-0, 0-1 or 1/2-1/2, with an optional {comment})\n",
                  static_cast<int>(SkipWord(cmd_args) - cmd_args), cmd_args);
    return;
  }
  if (GameIsOver()) {
    std::printf("The game is already over (%s); its result stands. \"undo\" takes a move back "
                "to reopen it, \"new\" starts a new game.\n",
                game_record.result);
    return;
  }
  // The reason as far as the record holds it, and its closing brace.
  const int word = static_cast<int>(SkipWord(cmd_args) - cmd_args);
  const std::string reason = ResultReason(cmd_args);
  char result[sizeof game_record.result];
  if (reason.empty())
    std::snprintf(result, sizeof result, "%.*s", word, cmd_args);
  else
    std::snprintf(result, sizeof result, "%.*s {%.*s}", word, cmd_args,
                  static_cast<int>(sizeof result) - word - 4, reason.c_str());
  EndGame(result);
  FinishGameLog(result);
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "result %s", result);
  // A search going on ends with the game: no move comes, and the prompt names the side to move.
  ForgetAwaitedMove();
  channel().refresh_prompt = 1;
}

}  // namespace frontend

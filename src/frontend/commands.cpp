// The console's command interpreter: the command table, and how a typed line reaches its handler
// or is read as a move. The handlers live in commands_*.cpp by concern.
#include "frontend/commands.h"

#include <cstdio>
#include <cstring>

#include "frontend/commands_base.h"
#include "frontend/engine.h"
#include "frontend/flags.h"
#include "frontend/pgn_writer.h"

namespace frontend {

namespace {

void CmdNothing() {}
void CmdForward() { Forward(); }

void NotAvailable() {
  std::printf("'%.*s' is not available in this program.\n",
              static_cast<int>(SkipWord(cmd_line) - cmd_line), cmd_line);
}

struct Command {
  const char* name;
  void (*handler)();
};

constexpr Command command_table[] = {
    {"?", CmdQuestion},       {"accepted", CmdForward}, {"activate", NotAvailable},
    {"analyze", CmdAnalyze},  {"annotate", CmdAnnotate}, {"bk", CmdBk},            {"black", CmdBlack},
    {"book", CmdBook},        {"classic", CmdClassic},  {"cores", CmdCores},      {"depth", CmdDepth},
    {"easy", CmdEasy},     {"elo", CmdElo},
    {"edit", CmdEdit},        {"epdload", CmdEpdload},  {"epdsave", CmdEpdsave},
    {"exit", CmdExit},        {"force", CmdForce},      {"go", CmdGo},
    {"graphic", CmdGraphic},  {"hard", CmdHard},     {"hash", CmdHash},
    {"help", CmdHelp},        {"hint", CmdHint},        {"ics", CmdForward},
    {"last", CmdLast},        {"level", CmdLevel},      {"lines", CmdLines},
    {"list", CmdList},
    {"load", CmdEpdload},     {"manual", CmdManual},    {"memory", CmdMemory},
    {"name", CmdName},        {"new", CmdNew},          {"next", CmdNext},
    {"n", CmdNext},           {"nographic", CmdNographic}, {"nopost", CmdNopost},
    {"null", CmdNull},        {"otim", CmdOtim},     {"pgnload", CmdPgnload},
    {"pgnreplay", CmdPgnreplay}, {"pgnsave", CmdPgnsave}, {"ping", CmdPing},
    {"post", CmdPost},        {"previous", CmdPrevious}, {"p", CmdPrevious},
    {"first", CmdFirst},      {"protover", CmdForward}, {"quit", CmdQuit},
    {"random", CmdForward},   {"rating", CmdRating},    {"rejected", CmdNothing},
    {"remove", CmdRemove},    {"result", CmdResult},    {"save", CmdEpdsave},
    {"setboard", CmdSetboard}, {"show", CmdShow},       {"solve", CmdSolve},
    {"solveepd", CmdSolve},   {"st", CmdSt},            {"switch", CmdSwitch},
    {"test", NotAvailable},     {"time", CmdTime},        {"undo", CmdUndo},
    {"usage", CmdUsage},      {"usermove", CmdUsermove}, {"variant", CmdVariant},
    {"version", CmdVersion},  {"white", CmdWhite},    {"xboard", CmdXboard},
};
static_assert(sizeof command_table / sizeof command_table[0] == 71);

}  // namespace

void parse_input() {
  Trace("parse_input() called, inputstr = *%s*\n", channel().inputstr);
  channel().command_for_adapter[0] = '\0';
  channel().expect_reply = 0;
  channel().user_move_entered = 0;
  channel().refresh_prompt = 0;

  const char* p = SkipBlanks(channel().inputstr);
  cmd_line = p;
  p = SkipBlanks(SkipWord(p));
  cmd_args = p;
  p = SkipBlanks(SkipWord(p));
  cmd_args2 = p;
  std::size_t length = std::strlen(channel().inputstr);
  while (length > 0 && IsSpace(channel().inputstr[length - 1])) --length;
  channel().inputstr[length] = '\0';

  if (cmd_line[0] == '\0') return;  // an empty line is neither a command nor a move
  if (interpreter().position_refused && (flags & XBOARD)) {
    // Nothing plays on, takes back or thinks about the game the interface no longer shows.
    for (const char* word : {"go", "playother", "analyze", "undo", "remove", "hint", "?"})
      if (WordMatch(cmd_line, word)) return;
  }
  for (const Command& command : command_table) {
    if (WordMatch(cmd_line, command.name)) {
      command.handler();
      return;
    }
  }
  // An interface also sends protocol commands the console has no use for; the adapter knows them.
  if (flags & XBOARD) {
    for (const char* word : {"sd", ".", "computer", "draw", "playother", "pause", "resume", "option"}) {
      if (WordMatch(cmd_line, word)) {
        Forward();
        return;
      }
    }
  }
  if (WordMatch(cmd_line, ".")) {
    CmdStatus();
    return;
  }
  // "1. e4" is the move e4; a move number before several moves is a pasted list.
  const char* after_number = (flags & XBOARD) ? nullptr : AfterMoveNumber(cmd_line);
  UserMove(after_number != nullptr && *after_number != '\0' && WordCount(after_number) == 1
               ? after_number
               : cmd_line,
           false);
}

namespace {

// The adapter's move was made on the board: it goes into the record, which a replay no longer
// follows.
void EngineMoved(const char* san) {
  RecordMoveSan(san);
  interpreter().replay_mode = 0;
}

}  // namespace

void InstallCommandInterpreter() { SetInterpreterHooks({parse_input, EngineMoved}); }

}  // namespace frontend

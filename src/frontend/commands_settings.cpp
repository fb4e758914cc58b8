// Engine and protocol settings: pondering, thinking output, hash, threads, lines, strength.
#include "frontend/commands_base.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "frontend/engine.h"
#include "frontend/flags.h"
#include "frontend/session.h"

namespace frontend {

// Pondering off and on; the flag tells what an analysis, which ponders, must give back.
void CmdEasy() {
  ClearFlag(HARD);
  Forward();
}
void CmdHard() {
  SetFlag(HARD);
  Forward();
}

void CmdPost() {
  SetFlag(POST);
  // At the console nothing answers "post" at once: the prompt comes back as after any command.
  if (flags & XBOARD) channel().expect_reply = 1;
  Forward();
}

void CmdNopost() {
  ClearFlag(POST);
  Forward();
}

namespace {

// "<command> on" or "off": sets or clears `mask` and sends `on_text` or `off_text`; else nothing.
// "on" or "off" passes the matching adapter command on; the adapter keeps the switch.
void SwitchCommand(const char* on_text, const char* off_text) {
  if (WordMatch(cmd_args, "off"))
    Send(off_text);
  else if (WordMatch(cmd_args, "on"))
    Send(on_text);
}

}  // namespace

void CmdHash() { SwitchCommand("hashon", "hashoff"); }
void CmdNull() { SwitchCommand("nullon", "nulloff"); }

void CmdXboard() {
  if (WordMatch(cmd_args, "off"))
    ClearFlag(XBOARD);
  else
    SetFlag(XBOARD);
  Send("xboard");
}

// The adapter answers with the size in use; the prompt follows that answer.
void CmdMemory() {
  if (cmd_args[0] == '\0') {
    if (flags & XBOARD) channel().expect_reply = 1;
    SendForReply("memory");
    return;
  }
  const auto refuse = [] {
    if (!(flags & XBOARD))
      std::printf("Usage: memory N, the hash table size in megabytes (a whole number; the "
                  "engine holds it to 4 to 1024); \"memory\" alone shows the size in use: %s\n",
                  cmd_args);
  };
  for (const char* p = cmd_args; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      refuse();
      return;
    }
  }
  errno = 0;
  long megabytes = std::strtol(cmd_args, nullptr, 10);
  if (errno == ERANGE || megabytes > INT_MAX) {
    refuse();
    return;
  }
  char text[32];
  // The size in use is shown at the console; an interface that sets it expects no answer.
  std::snprintf(text, sizeof text, "memory %d%s", static_cast<int>(megabytes),
                flags & XBOARD ? "" : "\nmemory");
  SendForReply(text);
}

// The adapter answers: its "pong" follows everything it was sent before the ping. At the console
// the prompt waits for that answer.
void CmdPing() {
  if (flags & XBOARD) {
    Forward();
  } else if (cmd_args[0] == '\0') {
    std::printf("Usage: ping N: the program answers \"pong N\" once it has done everything "
                "typed before\n");
  } else {
    SendForReply(cmd_line);
  }
}

namespace {

// Engine settings: each sends the adapter its command and, at the console, says what it set.
constexpr int MaxCores = 64;
constexpr int MaxLines = 64;
constexpr int MinElo = 1000;
constexpr int MaxElo = 2400;

__attribute__((format(printf, 1, 2))) void Tell(const char* format, ...) {
  if (flags & XBOARD) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// The argument as a whole number within [low, high] (saturated to them); false when it is not one.
bool ReadSetting(int low, int high, int& value) {
  const char* p = cmd_args;
  if (!ReadInt(p, value) || *SkipBlanks(p) != '\0') return false;
  value = value < low ? low : value > high ? high : value;
  return true;
}

}  // namespace

void CmdCores() {
  int cores = 0;
  if (!ReadSetting(1, MaxCores, cores)) {
    Tell("Usage: cores N, the number of search threads (1 to %d)\n", MaxCores);
    return;
  }
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "cores %d", cores);
  Tell("Searching on %d thread%s\n", cores, cores == 1 ? "" : "s");
}

void CmdLines() {
  int lines = 0;
  if (!ReadSetting(1, MaxLines, lines)) {
    Tell("Usage: lines N, the number of best moves shown (1 to %d)\n", MaxLines);
    return;
  }
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "option Lines=%d", lines);
  session().lines_shown = lines;
  if (lines == 1)
    Tell("Showing the best line only\n");
  else
    Tell("Showing the %d best lines\n", lines);
}

void CmdClassic() {
  if (WordMatch(cmd_args, "on")) {
    Send("option Classic Search=1");
    Tell("Searching with the classic search\n");
  } else if (WordMatch(cmd_args, "off")) {
    Send("option Classic Search=0");
    Tell("Searching with the default search\n");
  } else {
    Tell("Usage: classic on, or classic off\n");
  }
}

void CmdElo() {
  if (WordMatch(cmd_args, "off")) {
    Send("option Limit_Strength=0");
    Tell("Playing at full strength\n");
    return;
  }
  int elo = 0;
  if (!ReadSetting(MinElo, MaxElo, elo)) {
    Tell("Usage: elo N (%d to %d), or elo off\n", MinElo, MaxElo);
    return;
  }
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "option Elo=%d\noption Limit_Strength=1", elo);
  Tell("Playing at about %d Elo\n", elo);
}

}  // namespace frontend

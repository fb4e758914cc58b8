// Commands that set a position up: setboard, a variant's start position, switching the side to
// move, edit.
#include "frontend/commands_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/board.h"
#include "frontend/display.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/flags.h"

namespace frontend {

void CmdSetboard() {
  const FrontBoard before = board;
  const char* why = ReadFen(cmd_args) != 0 ? epd_read().epd_error : PositionProblem();
  if (why != nullptr) {
    // Neither board changes: the adapter never hears of a position the front end refuses.
    board = before;
    ReportIllegalPosition(why);
    // An interface shows the refused position: the adapter stops and moves for neither side.
    if (flags & XBOARD) {
      interpreter().position_refused = true;
      Send("force");
    }
    return;
  }
  interpreter().position_refused = false;
  ResetGameState(epd_read().epd_fullmove);
  RememberSetUpPosition(epd_read().epd_halfmove);
  AfterSetUp();
  if (flags & XBOARD) channel().auto_go = 0;
  // A Chess960 position read here makes the adapter's game Chess960 too.
  const char* variant =
      board.chess960 && !before.chess960 && !(flags & XBOARD) ? "variant fischerandom\n" : "";
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "%ssetboard %s", variant, cmd_args);
}

namespace {

bool IsChess960Name(const char* name) {
  return WordMatch(name, "fischerandom") || WordMatch(name, "chess960") ||
         WordMatch(name, "960");
}

}  // namespace

// "variant fischerandom [N]" starts a Chess960 game from start position N (0-959) or a random
// one; "variant normal" a standard game. An interface sends the variant after "new" and then
// sets the position itself: there only the rules change.
void CmdVariant() {
  const bool chess960 = IsChess960Name(cmd_args);
  if (flags & XBOARD) {
    board.chess960 = chess960;
    Forward();
    return;
  }
  if (!chess960 && !WordMatch(cmd_args, "normal")) {
    std::printf("Unknown variant: %.*s (variants: normal, fischerandom [0-959])\n",
                static_cast<int>(SkipWord(cmd_args) - cmd_args), cmd_args);
    return;
  }
  int number = 518;
  if (chess960) {
    const char* p = cmd_args2;
    if (*p == '\0') {
      number = std::rand() % 960;
    } else if (!ReadInt(p, number) || *SkipBlanks(p) != '\0' || number < 0 || number > 959) {
      std::printf("The start position's number must be 0 to 959: %s\n", cmd_args2);
      return;
    }
  }
  CmdNew();
  char settings[96];
  FormatSettingsAfterNew(settings, sizeof settings);
  if (!chess960) {
    std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "new\nvariant normal%s", settings);
    PrintBoard();
    return;
  }
  SetChess960Position(number);
  RememberSetUpPosition();
  AfterSetUp();
  char epd[160];
  FormatEpd(epd, sizeof epd);
  const std::size_t length = std::strcspn(epd, "\n");
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "new\nvariant fischerandom%s\nsetboard %.*s 0 1",
                settings, static_cast<int>(length), epd);
  std::printf("Chess960 start position %d\n", number);
  PrintBoard();
}

// Switches the side to move, as a position set up anew: the moves so far cannot follow it.
void CmdSwitch() {
  const FrontBoard before = board;
  board.side = static_cast<int16_t>(board.side ^ 1);
  board.ep_square = -1;
  if (const char* why = PositionProblem(); why != nullptr) {
    board = before;
    std::printf("Cannot switch sides: %s.\n", why);
    return;
  }
  const int number = MoveNumberOfPly(game_record.last_ply + 1) + (board.side == WHITE ? 1 : 0);
  ResetGameState(number);
  RememberSetUpPosition();
  AfterSetUp();
  SendShownPosition("");
  channel().refresh_prompt = 1;
  PrintBoard();
}

void CmdEdit() {
  interpreter().position_refused = false;
  if (flags & XBOARD) {
    std::printf("tellusererror command 'edit' not implemented\n");
    std::fflush(stdout);
  }
}

}  // namespace frontend

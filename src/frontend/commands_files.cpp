// EPD and PGN files: loading, saving, replaying a loaded game, annotating and solving.
#include "frontend/commands_base.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/annotate.h"
#include "frontend/board.h"
#include "frontend/display.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/pgn_reader.h"
#include "frontend/pgn_writer.h"
#include "frontend/session.h"

namespace frontend {

namespace {

// Makes the next move of the game record again, keeping its SAN and comment. False when the
// record holds no move there.
bool ReplayNextMove() {
  GamePly& ply = game_record.plies[game_record.last_ply + 1];
  if (MoveFrom(ply.move) == MoveTo(ply.move)) return false;
  char san[sizeof ply.san];
  std::memcpy(san, ply.san, sizeof san);
  MoveEntry entry{ply.move & ~(7 << 15), 0};
  PlayMove(board.side, &entry);
  std::memcpy(ply.san, san, sizeof san);
  return true;
}

void PrintLastMoveNumberAndSan() {
  if (game_record.last_ply < 0) return;  // back at the start: no move to name
  std::printf("%d. ", MoveNumberOfPly(game_record.last_ply));
  std::puts(game_record.plies[game_record.last_ply].san);
}

}  // namespace

void CmdEpdload() {
  if (!LoadEpdPosition(cmd_args)) return;
  RememberSetUpPosition(epd_read().epd_halfmove);
  AfterSetUp();
  // The adapter gets the position shown, also for "FILE N" and "next".
  std::size_t length = std::strcspn(epd_read().epd_line, "\r\n");
  std::snprintf(channel().command_for_adapter, BUF_SIZE - 2, "setboard %.*s", static_cast<int>(length),
                epd_read().epd_line);
}

void CmdEpdsave() {
  if (cmd_args[0] == '\0')
    std::printf("%.*s: a file name is needed\n", static_cast<int>(SkipWord(cmd_line) - cmd_line),
                cmd_line);
  else
    WriteEpd(cmd_args);
}

namespace {

// Loads a PGN game and sends the adapter its final position. Returns the variant line the
// adapter was sent with it (often empty), or nullptr when no game was loaded.
const char* LoadPgnAndSend(int replay) {
  const bool was_chess960 = board.chess960;
  if (!LoadPgnGame(cmd_args, replay)) return nullptr;  // the adapter keeps its game too
  const char* variant = board.chess960 ? "variant fischerandom\n"
                        : was_chess960 ? "variant normal\n"
                                       : "";
  SendShownPosition(variant);
  AfterSetUp();
  return variant;
}

// After a replay step: the prompt and the adapter follow the position shown.
void ShowReplayedPosition(const char* variant = "") {
  channel().refresh_prompt = 1;
  channel().auto_go = (flags & MANUAL) ? 0 : 1;
  ForgetAwaitedMove();
  SendShownPosition(variant);
  PrintBoard();
}

void GoToFirstPosition(const char* variant = "") {
  while (game_record.last_ply >= 0) TakeBackLastMove();
  ClearFlag(BOARD_WRONG);
  ShowReplayedPosition(variant);
}

}  // namespace

void CmdPgnload() {
  LoadPgnAndSend(0);
  interpreter().replay_mode = 0;
}

void CmdPgnreplay() {
  const char* variant = LoadPgnAndSend(1);
  if (variant == nullptr) return;
  interpreter().replay_mode = 1;
  interpreter().replay_last = game_record.last_ply;
  GoToFirstPosition(variant);
}

void CmdFirst() {
  if (interpreter().replay_mode) GoToFirstPosition();
}

void CmdNext() {
  if (!interpreter().replay_mode || game_record.last_ply >= interpreter().replay_last) return;
  if (!ReplayNextMove()) return;
  PrintLastMoveNumberAndSan();
  ShowReplayedPosition();
}

void CmdPrevious() {
  if (!interpreter().replay_mode || game_record.last_ply < 0) return;
  TakeBackLastMove();
  PrintLastMoveNumberAndSan();
  ShowReplayedPosition();
}

void CmdLast() {
  if (!interpreter().replay_mode) return;
  while (game_record.last_ply < interpreter().replay_last && ReplayNextMove()) {
  }
  PrintLastMoveNumberAndSan();
  ShowReplayedPosition();
}

void CmdPgnsave() {
  // A finished game is saved with its result and the reason it ended.
  if (cmd_args[0] != '\0') WritePgn(cmd_args, game_record.result);
}

// "annotate [FILE] [graph FILE.svg] ...": reviews the game so far, or the file's first game,
// which it loads as pgnload does.
void CmdAnnotate() {
  if (flags & XBOARD) return;
  std::string file, graph;
  ReviewLimits limits;
  if (!ReadAnnotateArguments(cmd_args, &file, &graph, &limits)) return;
  if (!file.empty()) {
    const char* const typed = cmd_args;
    cmd_args = file.c_str();
    const bool loaded = LoadPgnAndSend(0) != nullptr;
    cmd_args = typed;
    if (!loaded) return;
    interpreter().replay_mode = 0;
  }
  // The review leaves the adapter on the game with all its moves, playing neither side: the next
  // move is answered again, as after a set-up position.
  char settings[96];
  FormatSettingsAfterNew(settings, sizeof settings);
  std::string kept = settings;
  if (session().opponent_name[0] != '\0') kept += std::string("\nname ") + session().opponent_name;
  if (ReviewConsoleGame(graph, limits, kept)) {
    channel().command_for_adapter[0] = '\0';
    if (!(flags & MANUAL)) channel().auto_go = 1;
  }
}

void CmdSolve() {
  if (cmd_args[0] == '\0') {
    std::printf("%.*s: an EPD file name is needed\n",
                static_cast<int>(SkipWord(cmd_line) - cmd_line), cmd_line);
    return;
  }
  interpreter().replay_mode = 0;  // the solved positions replace the replayed game
  SolveEpdFile(cmd_args, SolvePosition);
}

}  // namespace frontend

// Moves typed by the user or sent by an interface, and taking them back.
#include "frontend/commands_base.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"
#include "frontend/pgn_writer.h"
#include "frontend/settings.h"

namespace frontend {

namespace {

// Whether an unreadable word was meant as a move: castling, or only the letters, digits and signs
// of move notation with a digit (e9, g1-h3) or in a short capture (ed, NxB). Anything else is an
// unknown command.
bool LooksLikeMove(const char* text) {
  for (const char* castling : {"O-O", "o-o", "0-0"})
    if (std::strncmp(text, castling, 3) == 0) return true;
  std::size_t length = 0;
  bool digit = false;
  for (; text[length] != '\0'; ++length) {
    if (std::strchr("abcdefgh0123456789PNBRQKnrqkx+#=!?.- ", text[length]) == nullptr) return false;
    digit = digit || (text[length] >= '0' && text[length] <= '9');
  }
  return length >= 2 && (digit || length <= 3);
}

}  // namespace

int WordCount(const char* text) {
  int count = 0;
  for (const char* p = SkipBlanks(text); *p != '\0'; p = SkipBlanks(SkipWord(p))) ++count;
  return count;
}

namespace {

bool SideToMoveCanMove() {
  ListLegalMoves(1);
  return ply_list[2] != ply_list[1];
}

}  // namespace

// The move after a move number typed before it ("1. e4", "12...Nf6"), nullptr when the line does
// not begin with one.
const char* AfterMoveNumber(const char* text) {
  const char* p = text;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (p == text || *p != '.') return nullptr;
  while (*p == '.') ++p;
  return SkipBlanks(p);
}

namespace {

// The reply to a line that is no move the front end can make: the interface's own wording in
// xboard mode, the same words at the console.
void RefuseMove(const char* text, bool prefixed, const char* reason) {
  if (!prefixed && reason == nullptr && !LooksLikeMove(text))
    std::printf("Error (unknown command): %s\n", text);
  else if (reason != nullptr)
    std::printf("Illegal move (%s): %s\n", reason, text);
  else
    std::printf("Illegal move: %s\n", text);
  std::fflush(stdout);
}

// True, after the refusal is said, when no move can be made now: the game is over, the position
// was refused, it is the program's turn, or there is no position to play on.
bool MoveRefusedNow(const char* text, bool prefixed) {
  if (RefusedAsGameOver()) return true;
  if (interpreter().position_refused && (flags & XBOARD)) {
    RefuseMove(text, prefixed, nullptr);
    return true;
  }
  if (AwaitingMove()) {
    // The side to move is the program's: the move would be made for it.
    RefuseMove(text, true, "wait for my move");
    return true;
  }
  if (!PositionIsPlayable()) {
    RefuseMove(text, true, "no position to play on");
    return true;
  }
  return false;
}

// The legal move `text` names, or nullptr after saying why it names none.
MoveEntry* ReadTypedMove(const char* text, bool prefixed) {
  MoveEntry* entry = ReadMove(text);
  if (entry != nullptr) return entry;
  if (!move_refusal_shown && !prefixed && !(flags & XBOARD) && WordCount(text) > 2)
    std::printf("That looks like a list of moves: type one move at a time, or save the game "
                "in a file and load it with \"pgnload FILE\".\n");
  else if (!move_refusal_shown)
    RefuseMove(text, prefixed, nullptr);
  std::fflush(stdout);
  return nullptr;
}

// The move made, numbered: at the console as the game records it (an interface knows the move
// it sent), and in a game's log file as it was typed.
void EchoMove(int number, const char* text) {
  if (!(flags & XBOARD)) {
    std::printf("%d%s %s\n", number, board.side == WHITE ? "..." : ".",
                game_record.plies[game_record.last_ply].san);
    std::fflush(stdout);
  }
  if (log_stream != stdout) std::fprintf(log_stream, "%d. %s", number, text);
  if (log_stream != stdout) {
    std::fprintf(log_stream, "\n");
    std::fflush(log_stream);
  }
}

}  // namespace

// A move typed by the user, or sent by an interface after "usermove" (`prefixed`). The adapter
// gets the move made in coordinate notation, which it always reads as the front end did.
void UserMove(const char* text, bool prefixed) {
  if (MoveRefusedNow(text, prefixed)) return;
  MoveEntry* entry = ReadTypedMove(text, prefixed);
  if (entry == nullptr) return;
  channel().user_move_entered = 1;
  char move_line[32];
  std::snprintf(move_line, sizeof move_line, "%s%s", prefixed ? "usermove " : "",
                MoveToCoordinates(entry->move, true));
  interpreter().replay_mode = 0;
  // An analysis brings no move: at the console the prompt, for the side now to move, follows.
  const bool analysing = (flags & ANALYZE) && !(flags & XBOARD);
  channel().expect_reply = analysing ? 0 : 1;
  if (analysing) channel().refresh_prompt = 1;
  MoveToSan(entry->move, 1);
  const int number = MoveNumberOfPly(game_record.last_ply + 1);
  PlayMove(board.side, entry);
  RecordMoveSan(san_text);
  // The program answers the move at once unless it was told not to move: its clocks go first.
  if (flags & MANUAL)
    Send(move_line);
  else
    SendWithClocks(move_line);
  EchoMove(number, text);
  ShowBoardUnlessXboard();
  // A move that mates or stalemates leaves nothing to think about: the result line follows.
  if (!analysing && !(flags & MANUAL) && !SideToMoveCanMove()) {
    channel().auto_go = 0;
    return;
  }
  SetFlag(THINKING);
}

void CmdUndo() {
  channel().refresh_prompt = 1;
  ForgetAwaitedMove();
  channel().auto_go = (flags & MANUAL) ? 0 : 1;
  if (game_record.last_ply >= 0) {
    float seconds = game_record.plies[game_record.last_ply].seconds;
    const int mover = board.side ^ 1;
    const int moves_made = MovesMadeBy(mover);
    TakeBackLastMove();
    if (!(flags & XBOARD)) RefundClock(mover, seconds, moves_made);
  }
  ShowBoardUnlessXboard();
  Send("force\nundo");
}

void CmdRemove() {
  ForgetAwaitedMove();
  if (game_record.last_ply >= 0) {
    ClearFlag(BOARD_WRONG);
    TakeBackLastMove();
    if (game_record.last_ply >= 0) {
      TakeBackLastMove();
      ShowBoardUnlessXboard();
    }
    if (GameFilesWanted()) WritePgn("game.log", "", PgnFile::kOwnAppend);
  }
  channel().refresh_prompt = 1;  // the prompt names the position reached
  Forward();
}

void CmdUsermove() {
  if (cmd_args[0] == '\0' && !(flags & XBOARD)) {
    std::printf("Usage: usermove MOVE\n");
    return;
  }
  UserMove(cmd_args, true);
}

}  // namespace frontend

#pragma once
// Writing games in PGN, and the numbered log and game files of games against a named opponent.
#include <cstdio>
#include <string>

#include "frontend/board.h"
#include "frontend/board_view.h"

namespace frontend {

// The game log's file names (the log itself, log_stream, is where the boards shown go).
extern char log_file_name[24];
extern char game_file_name[24];

// How a game file is opened: a file the user named is appended to as it is, a link followed; the
// program's own files (names it chose) are never written through a link, and are appended to, made
// new (nothing may be at the name) or replaced (emptied first).
enum class PgnFile { kUserFile, kOwnAppend, kOwnNew, kOwnReplace };

// Writes the current game at the end of the file at `path`, with `result` after the moves.
void WritePgn(const char* path, const char* result, PgnFile kind = PgnFile::kUserFile);
// Writes the current game to an open stream, as WritePgn writes it to a file.
void WritePgnTo(std::FILE* file, const char* result);
// The reason that follows a result's first word ("1-0 {Black resigns}" gives "Black resigns"),
// braces or not, without a brace that would end its comment early; empty when there is none.
std::string ResultReason(const char* result);
// The `name` command's file part, and each new game's against a named opponent: opens the first
// free "log.%03d" as log_stream, unless the log open has taken nothing yet.
void OpenNextLogFile();
// The file part of every game end (a declared result, mate, a draw, a resignation): when a log
// file is open, writes the result to it, closes it, writes the game to game_file_name and counts
// it in the players list. A game reopened and ended again replaces what its first end wrote, so
// it is counted once. False when no log is open.
bool FinishGameLog(const char* result);
// A take-back past the end of a game whose end was recorded: its log file is open again, to
// take the moves that follow and the result of its new end.
void ReopenGameLog();

}  // namespace frontend

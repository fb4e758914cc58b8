#pragma once
// The board as it is shown: classic letters or graphic symbols on coloured squares, on the
// screen and in the game log.
#include <cstdio>

namespace frontend {

// The game log: standard output, or the file opened for a game against a named opponent.
extern std::FILE* log_stream;

// Writes the board to the screen and to the log file when one is open; in xboard mode a board
// not `asked_for` ("show board") goes to the log file only.
void PrintBoard(bool asked_for = false);

}  // namespace frontend

#pragma once
// Showing the board (classic letters or graphic symbols on coloured squares), a ply's move list
// with exchange values, and the game so far.

#include <cstddef>

namespace frontend {

// Writes the board to the screen and to the log file when one is open; in xboard mode a board
// not `asked_for` ("show board") goes to the log file only.
void PrintBoard(bool asked_for = false);
// Writes the SAN and exchange value of each move of ply's list to standard output.
void PrintMoveList(int ply);
// Writes the game record as numbered pairs of moves to standard output.
void PrintGameListing();

// At the console the adapter's thinking line "depth score centiseconds nodes line" (score in
// centipawns for `score_side`, 0 White, 1 Black) reads as labelled fields, the score in pawns from
// White's side. False, and `out` untouched, when the line is no thinking line.
bool FormatThinkingLine(const char* line, int score_side, char* out, std::size_t size);
// The same for the analysis status "stat01: centiseconds nodes depth left total [move]".
bool FormatStatusLine(const char* line, char* out, std::size_t size);

}  // namespace frontend

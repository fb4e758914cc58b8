#pragma once
// What the console shows beside the board (board_view.h): a ply's move list with exchange values,
// the game so far, and the adapter's thinking and analysis lines as labelled fields.

#include <cstddef>

#include "frontend/board_view.h"

namespace frontend {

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

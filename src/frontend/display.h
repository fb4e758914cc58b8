#pragma once
// Showing the board (classic letters or graphic symbols on coloured squares), a ply's move list
// with exchange values, and the game so far.

namespace frontend {

// Writes the board to the screen and to the log file when one is open; in xboard mode a board
// not `asked_for` ("show board") goes to the log file only.
void PrintBoard(bool asked_for = false);
// Writes the SAN and exchange value of each move of ply's list to standard output.
void PrintMoveList(int ply);
// Writes the game record as numbered pairs of moves to standard output.
void PrintGameListing();

}  // namespace frontend

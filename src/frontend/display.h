#pragma once
// Showing the board (classic letters or graphic symbols on coloured squares), a ply's move list
// with exchange values, and the game so far.

namespace frontend {

// Writes the board to log_stream.
void PrintBoard();
// Writes the SAN and exchange value of each move of ply's list to standard output.
void PrintMoveList(int ply);
// Writes the game record as numbered pairs of moves to standard output.
void PrintGameListing();

}  // namespace frontend

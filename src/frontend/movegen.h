#pragma once
// Move lists by ply and the generators: all pseudo-legal moves, captures, quiet moves, check
// evasions; the filter that removes illegal moves; the exchange value shown beside listed moves.

#include "frontend/board.h"

namespace frontend {

constexpr int PieceWorth[7] = {0, 100, 350, 350, 550, 1100, 2000};

// Generators append at ply_list[ply + 1]; for a fresh list set ply_list[ply + 1] = ply_list[ply].
void ListAllMoves(int ply);
void ListCaptures(int ply);
void ListQuietMoves(int ply);
void ListCheckEvasions(int ply);
void RemoveIllegalMoves(int ply);
// Empties ply's list, then fills it with the legal moves of the side to move.
void ListLegalMoves(int ply);
int ExchangeValue(int move);

}  // namespace frontend

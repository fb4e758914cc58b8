#pragma once
// Move lists by ply and the generators: all pseudo-legal moves, captures, quiet moves, check
// evasions; the filter that removes illegal moves; the exchange value shown beside listed moves.

namespace frontend {

struct MoveEntry {
  int move;
  int score;
};

constexpr int MOVE_ENTRIES = 2000;
constexpr int MAX_PLY_LISTS = 80;

// One array shared by all plies; ply's list runs from ply_list[ply] to ply_list[ply + 1].
extern MoveEntry move_entries[MOVE_ENTRIES];
extern MoveEntry* ply_list[MAX_PLY_LISTS];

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

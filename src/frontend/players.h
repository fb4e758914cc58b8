#pragma once
// The record of games against named opponents, kept in "players.dat" in the current directory.

namespace frontend {

struct PlayerRecord {
  char name[50];
  int wins;  // counted as if the computer had played White
  int losses;
  int draws;
};

// Counts one game with `result` ("1-0...", "0-1...", anything else a draw) for `name`.
void UpdatePlayers(const char* name, const char* result);
// Prints the list sorted by `key` ("score", "name", "reverse"; anything else: file order).
void ListPlayers(const char* key);

}  // namespace frontend

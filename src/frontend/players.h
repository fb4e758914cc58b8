#pragma once
// The record of games against named opponents, kept in "players.dat" in the current directory.

namespace frontend {

struct PlayerRecord {
  char name[50];
  int wins;  // the computer's, whichever side it played
  int losses;
  int draws;
};

// Counts one game with `result` ("1-0...", "0-1...", anything else a draw) for `name`, as a win
// or a loss of the computer, which played `computer_side` (0 White, 1 Black). With `withdraw`
// that game is taken off the counts again (a finished game reopened and ended once more).
void UpdatePlayers(const char* name, const char* result, int computer_side, bool withdraw = false);
// Prints the list under a header, each player's own wins, losses, draws and score against the
// program, sorted by `key` ("score": best first, "reverse": worst first, "name"; anything else:
// file order). After every ten players it asks for a key and waits through `wait_for_key`.
void ListPlayers(const char* key, int (*wait_for_key)());

}  // namespace frontend

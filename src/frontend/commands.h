#pragma once
// The console's command interpreter: one typed line is either a command of the command table or a
// move; commands change the front end's state and leave what the adapter must hear in
// command_for_adapter.
#include <cstdint>

namespace frontend {

// The interpreter's own state beside the session's settings: the replay of a loaded game, a
// refused position, the time of the last move.
struct InterpreterState {
  int16_t replay_mode = 0;
  int replay_last = -1;
  // Under an interface, a position was refused: moves are refused until "new", "edit" or a good
  // "setboard".
  bool position_refused = false;
  double last_move_time = 0;  // when the last move was made, for the seconds each move took
};

InterpreterState& interpreter();
// The side to move's clock runs from now: the game has started (the first prompt) or its clocks
// were set afresh.
void StartMoveClock();

// True when the first word of `text` equals the first word of `word` (case-sensitive).
bool WordMatch(const char* text, const char* word);

// Interprets inputstr; results go to command_for_adapter and the per-command flags.
void parse_input();

// Hands the channel loop the interpreter's calls (the typed line, the adapter's move); once, before
// the loop runs.
void InstallCommandInterpreter();

// The version line and the command-line usage, for "version", "usage" and the command line.
void PrintVersion();
void PrintUsage();

// The time control and search depth the user sets back to their start values.
void ResetUserSettings();

}  // namespace frontend

namespace frontend {
// Stores `san` and the time the move took in the game record's last ply.
void RecordMoveSan(const char* san);
}  // namespace frontend

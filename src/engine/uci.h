#pragma once
// The engine's UCI command loop: the commands it accepts and the state it keeps between them.

#include "engine/board.h"

namespace engine {

constexpr int UciLineSize = 65536;

// Loop state; the search driver reads and writes these while a "go" runs.
struct UciState {
  bool search_running;
  bool bestmove_held;
  bool go_infinite;
};
UciState* uci_state();

// The engine's current position, set by "position".
Board* uci_board();

[[noreturn]] void uci_main_loop();
// Reads one line and handles it; also called from the search's input poll.
void uci_handle_line();
// Handles one command line already read (without its newline).
void uci_execute(const char* line);

void apply_position(const char* line);
void apply_setoption(const char* line);

}  // namespace engine

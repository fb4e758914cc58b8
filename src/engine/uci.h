#pragma once
// The engine's UCI command loop: the commands it accepts, the current position they act on, and
// the "perft" command that counts move paths from it.

#include "engine/board.h"

namespace engine {

constexpr int UciLineSize = 65536;

// Sets the start position and handles lines until "quit" or the end of input.
[[noreturn]] void uci_main_loop();
// Reads one line and handles it; the search's input poll calls it too (the loop installs it).
void uci_handle_line();
// Tabs, carriage returns and other blanks become spaces; leading and trailing ones go.
void uci_normalise_line(char* line);
// Handles one command line already read and normalised (without its newline): its first word
// names the command, and a word no command has is ignored.
void uci_execute(const char* line);

// "position ...": a bad FEN or illegal position keeps the previous position; an illegal move
// ends the move list there. Both print an "info string" line.
void apply_position(const char* line);
void apply_setoption(const char* line);
// "perft N": one line per legal root move with its count, an empty line, the total.
void apply_perft(const char* line);

}  // namespace engine

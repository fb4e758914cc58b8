#pragma once
// The adapter's main loop and its xboard command interpreter: front-end command lines in, replies
// and engine work out.
#include "adapter/states.h"

namespace adapter {

// Every field of the front end's settings (states.h) to its start value.
void xb_settings_reset();

// Main loop: serves every waiting front-end line before any engine line and blocks in select
// otherwise. The engine channel must already be open (parse_option). Never returns.
[[noreturn]] void adapter_step(int frontend_in, int frontend_out);

// Reads and executes one command line from the front end.
void xboard_step();

// Executes one command line (modified in place by the matcher).
void xboard_execute(char* line);

constexpr int MaxPatternArgs = 8;

// Command matcher: literals (case significant), spaces (one or more) and "*" (the shortest run
// that begins and ends with a non-space after which the rest matches). On a match each "*" run is
// cut out of `line` in place and stored in `args`, in order, and true is returned.
bool match_pattern(char* line, const char* pattern, char* args[MaxPatternArgs]);

}  // namespace adapter

#pragma once
// The adapter's main loop and its xboard command interpreter: front-end command lines in, replies
// and engine work out.

namespace adapter {

// Main loop: serves every waiting front-end line before any engine line and blocks in select
// otherwise. The engine channel must already be open (parse_option). Never returns.
[[noreturn]] void adapter_step(int frontend_in, int frontend_out);

// Reads and executes one command line from the front end.
void xboard_step();

// Command matcher: literals, spaces (one or more) and "*" (a run beginning and ending with a
// non-space). Each "*" match is cut out of `line` in place and stored in `args`, in order; at most
// `max_args` slots are filled. Returns true when the whole line matches.
bool match_pattern(char* line, const char* pattern, char** args, int max_args);

}  // namespace adapter

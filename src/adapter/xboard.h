#pragma once
// The adapter's main loop and its xboard command interpreter: front-end command lines in, replies
// and engine work out.

namespace adapter {

// The settings the front end gives (clocks, levels, modes).
constexpr int MaxDepth = 127;  // the deepest "sd" the adapter passes on

// The fields' start values are given here; xb_settings_reset assigns a fresh record.
struct XbSettings {
  bool analysis_mode = false;
  bool opponent_is_computer = false;
  char* opponent_name = nullptr;  // "<empty>" when none
  bool hold = true;               // the engine must not start before "go", a move, "playother", ...
  bool pondering_on = true;       // "hard" / "easy"
  bool post_on = false;
  int protover = 1;
  bool result_seen = false;
  int moves_per_control = 0;  // 0 = the whole game
  double control_seconds = 300;
  double increment_seconds = 0;
  bool movetime_on = false;
  double movetime_seconds = 5;
  bool depth_on = false;
  int depth_value = MaxDepth;
  double own_clock = 300;       // seconds
  double opponent_clock = 300;  // seconds
};

XbSettings* xb_settings();
// Every field to its start value.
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

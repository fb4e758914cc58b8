#pragma once
// The adapter's play state: whether the engine waits, thinks about its own move, ponders on the
// opponent's time or analyses; the "position" and "go" lines that follow from it, book moves,
// the engine's moves with the resign rule, result lines, and thinking and kibitz output.
#include "adapter/board.h"
#include "adapter/channel.h"
#include "adapter/game.h"

namespace adapter {

// The settings the front end gives (clocks, levels, modes).
constexpr int MaxDepth = 127;  // the deepest "sd" the adapter passes on

// The fields' start values are given here; xb_settings_reset (xboard.h) assigns a fresh record.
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

enum Phase : int { WAIT, THINK, PONDER, ANALYSE };

struct State {
  Phase phase;
  bool engine_plays[3];  // indexed by colour (Black 1, White 2)
  Move expected_move;    // in PONDER, the opponent move the engine ponders on
  int resign_nb;         // consecutive engine moves with a resign score
  bool resigned;         // the engine has resigned this game: it says so once
  Stopwatch search_watch;
  Move hint_move;        // the reply the engine expects to its last move, a hint out of book
  uint64_t hint_key;     // the position that reply is for

};

// The adapter's one play state and one game record.
State* play_state();
Game* adapter_game();

// Start of the main loop: a new game from the standard position, WAIT, the engine playing Black.
void states_reset();

// Reads and handles one engine line.
void engine_line_step();

bool engine_should_work();
bool may_ponder();
bool ponder_move_usable(Move move);

// Re-plans after a command that changed the situation.
void replan();
// State change after a move (the user's or the engine's) was added to the game.
void advance_after_move(Move move);
// Sends the engine what the current state asks for (nothing in WAIT).
void launch_search();
void halt_search();
void restart_search_info();
// The engine's move: announce it, apply the resign rule, play it.
void comp_move(Move move);
// Plays a legal move on the game; an illegal one is fatal.
void move_step(Move move);
// The result line when the game has ended.
void send_result_line();
// The best line as thinking output (unless `post` is false) and as the kibitz the settings ask for.
void emit_thinking(bool post = true);
// Thinking output of a line after the first when the engine shows several ("multipv" 2 and up).
void emit_other_line();
// The one thinking line of an analysed position with no legal move: mated, or a draw.
void post_finished_position();

// The "go" line's clock part for the searched position (exposed for tests). Every millisecond
// value is kept within 0 .. 2^31-1.
void go_line_clocks(const AdapterBoard* searched, char* buffer, int size);

}  // namespace adapter

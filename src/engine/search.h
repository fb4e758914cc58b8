#pragma once
// The search driver: the UCI loop hands it "go", "ponderhit" and "stop"; it runs iterative
// deepening on a copy of the position and prints the "info" and "bestmove" lines.
//
// How the command loop uses it:
//   uci_main_loop start:  search_set_input_handler(uci_handle_line); search_reset();
//   "go "        if (!search_busy()) { prepare the engine if not ready; search_go(line, position); }
//                (search_go returns when the answer is printed or held; input that arrives
//                meanwhile is read by the search's poll, which calls the handler below)
//   "isready"    prepare only when !search_busy() and not ready; always print "readyok"
//   "ponderhit"  search_ponderhit();
//   "position ", "setoption ", "ucinewgame", "bench": do nothing while search_busy()
//   "stop"       search_stop();
//   "hashon" / "hashoff": search_use_table(true / false) of the tree search;
//   "bench"      if (!search_busy()) { prepare the engine if not ready; search_bench(line); }
#include <cstdint>

#include "engine/board.h"
#include "engine/movegen.h"

namespace engine {

// What the search's input poll calls for each line that waits while it searches: the command
// loop installs its line handler before it reads the first line.
using InputLineHandler = void (*)();
void search_set_input_handler(InputLineHandler handler);

// Loop start: no search running, no answer held; clears the limits, the control record, the best
// line and the progress counters (each "go" clears the records again).
void search_reset();

// Handles a line starting with "go ": reads its limits, searches `position` and prints the answer
// unless the line asked for pondering or infinite analysis (the answer is then held).
void search_go(const char* line, const Board& position);

// A "go" is being searched (true only while inside search_go).
bool search_is_running();
// A finished ponder or infinite search is waiting for "stop" or "ponderhit".
bool search_answer_held();
// Either of the two: "go", "position", "setoption" and "ucinewgame" are then ignored.
bool search_busy();

void search_ponderhit();
void search_stop();

// The search that runs, or ran last, is the classic one ("Classic Search" or a limited strength):
// cheap enough for the evaluation to read at every node to choose its weights.
bool search_classic();

// A limited strength's level at a rating ("UCI_Elo"): the search it plays (the classic one up to
// the classic scale's top, or always with `classic_only`), the nodes it may search, and how far
// (centipawns) it may misjudge close moves. A rating beyond the scale is held to its ends.
struct StrengthLevel {
  bool classic;
  uint64_t node_budget;
  int noise;     // each candidate line is seen up to this much better than it is
  int max_loss;  // a line further below the best than this is never chosen
};
StrengthLevel strength_level(int elo, bool classic_only);
// The ratings the scale covers: the "UCI_Elo" option's range.
int strength_elo_min();
int strength_elo_max();

// "bench [depth]": a fixed set of positions searched to a fixed depth with a fresh table for
// each; prints one line per position, then the total node count and the speed.
void search_bench(const char* line);

}  // namespace engine

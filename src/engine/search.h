#pragma once
// The search driver: the UCI loop hands it "go", "ponderhit" and "stop"; it runs iterative
// deepening on a copy of the position and prints the "info" and "bestmove" lines.
//
// How the command loop uses it:
//   uci_main_loop start:  search_reset();
//   "go "        if (!search_busy()) { prepare the engine if not ready; search_go(line, position); }
//                (search_go returns when the answer is printed or held; input that arrives
//                meanwhile is read by the search's poll, which calls uci_handle_line)
//   "isready"    prepare only when !search_busy() and not ready; always print "readyok"
//   "ponderhit"  search_ponderhit();
//   "position ", "setoption ", "ucinewgame", "bench": do nothing while search_busy()
//   "stop"       search_stop();
//   "hashon" / "hashoff": search_use_table(true / false);
//   "bench"      if (!search_busy()) { prepare the engine if not ready; search_bench(line); }
#include <cstdint>

#include "engine/board.h"
#include "engine/movegen.h"

namespace engine {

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

// "hashon"/"hashoff": whether the search probes and stores the transposition table.
void search_use_table(bool on);
bool search_uses_table();

// "bench [depth]": a fixed set of positions searched to a fixed depth with a fresh table for
// each; prints one line per position, then the total node count and the speed.
void search_bench(const char* line);

// The driver's records that the full search reads and updates (engine thread only).
struct RootState {
  MoveList moves;   // root moves, reordered by every iteration
  int depth;        // iteration being searched
  Move move;        // root move being searched
  int move_index;   // its 0-based place in `moves`
  int move_count;
  int last_value;   // best value at the end of the previous iteration
  bool bad_now;     // this iteration's best value dropped by 50 or more
  bool bad_before;  // bad_now as it stood at the end of the previous iteration
  bool changed;     // a later root move beat the first in this iteration
  bool easy;        // one move clearly best after iteration 1
  bool done;        // end at the next opportunity
  int lines = 1;    // best root moves searched with exact scores (MultiPV); 1: only the best
};

constexpr int BoundUpper = 1;
constexpr int BoundLower = 2;
constexpr int BoundExact = 3;

struct BestLine {
  Move move;
  int value;
  int bound;
  int depth;
  Move pv[PvCapacity];
};

// The best root moves of the iteration being searched, best first, when RootState::lines > 1.
constexpr int MaxLines = 64;
struct RootLine {
  int value;
  Move pv[PvCapacity];  // starts with the root move
};
struct RootLines {
  int count;
  RootLine line[MaxLines];
};

RootState* search_root_state();
BestLine* search_best_line();
RootLines* search_root_lines();
// Counts one node; the root (height 0) does not poll and does not raise the selective depth.
// The poll may abandon the search: control then leaves every node at once.
void search_count_node(int height);
void report_best();
void report_current_move();
// Nodes visited by the current or last search.
uint64_t search_nodes();

}  // namespace engine

#pragma once
// The tree search: root search over the ordered root list, principal-variation alpha-beta with
// table cut-offs, null move with verification, internal iterative deepening, extensions, history
// and futility pruning, and the quiescence search.
#include "engine/board.h"
#include "engine/movegen.h"

namespace engine {

struct RootLines;

constexpr int ScoreNone = -32767;
constexpr int PlyLimit = 256;

enum NodeKind : int { AllNode = -1, PvNode = 0, CutNode = 1 };
enum RootMode : int { RootShort, RootNormal };

// The driver's records that a tree search reads and updates (each search thread has its own).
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

// What the driver hands a tree search as it prepares it: the records of the search thread and
// what to call as the search goes. The tree search never calls the driver otherwise.
struct SearchLink {
  RootState* root;
  BestLine* best;
  RootLines* lines;
  // Counts one node; the root (height 0) does not poll and does not raise the selective depth.
  // The poll may abandon the search: control then leaves every node at once.
  void (*count_node)(int height);
  void (*report_best)();          // the best line has changed
  void (*report_current_move)();  // a root move is about to be searched
};

// "hashon"/"hashoff": whether the search probes and stores the transposition table.
void search_use_table(bool on);
bool search_uses_table();

// Reads the search options and keeps the link, then orders the root list by square order, table
// move and captures.
void search_prepare(MoveList* list, Board* board, const SearchLink& link);
int root_search(MoveList* list, Board* board, int depth, RootMode mode);
int node_search(Board* board, int alpha, int beta, int depth, int height, Move* pv, int kind);
int quiesce(Board* board, int alpha, int beta, int depth, int height, Move* pv);
int next_depth(int depth, Move m, Board* board, bool single_reply, bool in_pv);
// Keeps the `wanted` best root moves of the iteration, best first; a move that only ties the
// last of a full set stays out.
void lines_insert(RootLines* lines, int wanted, Move m, int value, const Move* child_pv);
// At the root: a move that beat alpha in its zero-window search is searched again; the driver's
// time rules learn that the iteration changed its mind.
void root_note_raise(const SearchLink& link, RootLines* lines, int value, int best);
// At the root: the value of list move `i` goes into the list, the lines and, when it is the best
// so far, the best line, which is reported.
void root_record(const SearchLink& link, MoveList* list, int i, int depth, int value, int alpha, int beta, int best,
                 RootLines* lines, int wanted, const Move* child_pv);
// Writes the moves of a principal variation into the transposition table, deepest first.
void pv_to_table(const Move* pv, Board* board);
// A lone king in a corner, not in check, with every way out attacked.
bool cornered_king_stalemate(const Board* board);

}  // namespace engine

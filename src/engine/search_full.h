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

// Reads the search options, then orders the root list by square order, table move and captures.
void search_prepare(MoveList* list, Board* board);
int root_search(MoveList* list, Board* board, int depth, RootMode mode);
int node_search(Board* board, int alpha, int beta, int depth, int height, Move* pv, int kind);
int quiesce(Board* board, int alpha, int beta, int depth, int height, Move* pv);
int next_depth(int depth, Move m, Board* board, bool single_reply, bool in_pv);
// Keeps the `wanted` best root moves of the iteration, best first; a move that only ties the
// last of a full set stays out.
void lines_insert(RootLines* lines, int wanted, Move m, int value, const Move* child_pv);
// At the root: a move that beat alpha in its zero-window search is searched again; the driver's
// time rules learn that the iteration changed its mind.
void root_note_raise(RootLines* lines, int value, int best);
// At the root: the value of list move `i` goes into the list, the lines and, when it is the best
// so far, the best line, which is reported.
void root_record(MoveList* list, int i, int depth, int value, int alpha, int beta, int best, RootLines* lines,
                 int wanted, const Move* child_pv);
// Writes the moves of a principal variation into the transposition table, deepest first.
void pv_to_table(const Move* pv, Board* board);
// A lone king in a corner, not in check, with every way out attacked.
bool cornered_king_stalemate(const Board* board);

}  // namespace engine

#pragma once
// The default search: principal-variation alpha-beta with the table in the full and quiescence
// searches, late-move reductions, a null move that grows with depth, shallow-depth pruning, and
// histories that learn from failures and last from move to move; aspiration windows at the root.
// It shares the board, move generation, evaluation, table and exchange evaluation with the
// classic search, and the driver's root records, best line and node count.
#include "engine/board.h"
#include "engine/movegen.h"
#include "engine/search_full.h"

namespace engine {

// False when the calling thread's statistics could not be made: the classic search then plays.
bool modern_available();
// Keeps the link, reads the switches, clears the killers and orders the root list.
void modern_prepare(MoveList* list, Board* board, const SearchLink& link);
// One iteration at `depth`, in an aspiration window around `previous` (ScoreNone: open window).
// Returns the best value; the root list ends best first.
int modern_iteration(MoveList* list, Board* board, int depth, int previous);

}  // namespace engine

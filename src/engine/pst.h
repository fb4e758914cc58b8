#pragma once
// Piece-square tables: opening and endgame bonuses per man and square, White's point of view.
#include <cstdint>

#include "engine/board.h"

namespace engine {

constexpr int PhaseOpening = 0;
constexpr int PhaseEndgame = 1;

// pst[piece 12-index][square 64-index][phase]
extern int16_t pst[12][64][2];

// Builds the table from "Piece Activity", "King Safety" and "Pawn Structure".
void pst_build();

// The table's sums over the men of a board, both colours (White's point of view).
int board_opening_sum(const Board* board);
int board_endgame_sum(const Board* board);

}  // namespace engine

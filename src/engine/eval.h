#pragma once
// Static evaluation: the score of a position in centipawns for the side to move, within
// +-ScoreEvalLimit. Opening and endgame sums (White minus Black) blended by the material phase,
// then scaled down for drawish endings.
//
// What the engine's start-up and one-time preparation must call for the evaluation:
//   start-up, with the book state:      engine_book_reset()         (engine/book.h)
//   engine_prepare, in this order:
//     if (option_get_flag("OwnBook")) book_open(option_get("BookFile"));   (engine/book.h)
//     tt_allocate ...
//     pawn_setup(); pawn_table_create();                            (engine/pawn.h)
//     material_setup(); material_table_create();                    (engine/material.h)
//     pst_build();
//     evaluation_setup();                                           (engine/eval.h)

namespace engine {

struct Board;

// Reads the weights "Piece Activity", "King Safety" and "Passed Pawns". Called once by the
// engine's preparation.
void evaluation_setup();

// The static score of `board` for the side to move.
int evaluate(const Board* board);

// The shelter penalty of colour's king if it stood on `square`: missing pawns in front of it on
// its file and the two beside, and enemy pawns storming those files.
int shelter(const Board* board, int colour, int square);

}  // namespace engine

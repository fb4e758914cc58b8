#pragma once
// The tuned evaluation of the default search: every term a middlegame/endgame pair blended by the
// game phase, its weights fitted to game results (tools/tune) and compiled in from eval_weights.cpp.
// The score is linear in the weights, so one walk of a position either sums the weighted terms
// (the engine) or records how often each term occurs (the tuner's trace).
#include <array>
#include <cstdint>

#include "engine/eval_terms.h"

namespace engine {

struct Board;

// What one position contributes to the linear score: each term's count for White less Black's,
// the phase (24 all pieces .. 0 none) and the draw-scale sixteenths by the side ahead.
struct EvalTrace {
  int16_t coeff[term::Count];
  int phase;
  int mul[2];
};

// Reads the weight options; called by the engine's preparation after evaluation_setup().
void tuned_evaluation_setup();

// The static score of `board` for the side to move, within +-ScoreEvalLimit.
int evaluate_tuned(const Board* board);

// Fills `trace` for `board` (the tuner's and the tests' view of the same walk).
void evaluate_trace(const Board* board, EvalTrace* trace);

// The piece values of the tuned material, on the scale the evaluation scores in, by piece code:
// what the default search's exchange evaluator counts.
const std::array<int, 256>& tuned_piece_values();

}  // namespace engine

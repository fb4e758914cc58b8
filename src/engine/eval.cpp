#include "engine/eval.h"

#include "engine/board.h"

namespace engine {

void evaluation_setup() {}

int evaluate(const Board* board) {
  const int* n = board->kind_count;
  int phase = 24 - (n[2] + n[3] + n[4] + n[5]) - 2 * (n[6] + n[7]) - 4 * (n[8] + n[9]);
  if (phase < 0) phase = 0;
  phase = (phase * 256 + 12) / 24;
  int material = 0;
  for (int i = 0; i < 10; i += 2) {
    int value = piece_value[piece_of_index12[i]];
    material += value * (n[i] - n[i + 1]);
  }
  int opening = material + board->pst_opening;
  int endgame = material + board->pst_endgame;
  int score = (opening * (256 - phase) + endgame * phase) / 256;
  if (score > ScoreEvalLimit) score = ScoreEvalLimit;
  if (score < -ScoreEvalLimit) score = -ScoreEvalLimit;
  return board->turn == White ? score : -score;
}

}  // namespace engine

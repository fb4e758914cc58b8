#pragma once
// Attack tables indexed by square delta and the attack tests built on them: attacked squares,
// clear rays, pins and discovered checks, checkers of the side to move.
#include <cstdint>

#include "engine/board.h"

namespace engine {

// Delta tables, index delta + DeltaOffset.
extern int distance[DeltaCount];
extern int pieces_of_delta[DeltaCount];
extern int line_step_of_delta[DeltaCount];
extern int step_of_delta[DeltaCount];
extern int pieces_of_step[35];  // index step - SouthWest
extern int piece_kind_code[256];

inline int delta_distance(int delta) { return distance[delta + DeltaOffset]; }
inline int delta_pieces(int delta) { return pieces_of_delta[delta + DeltaOffset]; }
inline int delta_line_step(int delta) { return line_step_of_delta[delta + DeltaOffset]; }
inline int delta_step(int delta) { return step_of_delta[delta + DeltaOffset]; }
inline int step_pieces(int inc) { return pieces_of_step[inc - SouthWest]; }

struct CheckInfo {
  int count;
  int square[3];
  int inc[3];
};

void distances_setup();
void attacks_setup();

bool square_attacked_by(const Board* board, int to, int colour);
bool ray_is_clear(const Board* board, int from, int to);
bool shields_king(const Board* board, int square, int colour);
void find_checkers(const Board* board, CheckInfo* info);
bool board_in_check(const Board* board);
bool board_is_sound(const Board* board);

}  // namespace engine

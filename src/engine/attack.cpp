// Delta-indexed attack tables and the attack tests: attacked squares, clear rays, pins and
// discovered checks, and the checkers of the side to move.
#include "engine/attack.h"

#include "engine/sliders.h"

namespace engine {

// The pawn table is read backwards: the cells a pawn of the other colour would strike from `to`
// are those from which a pawn of `colour` strikes `to`.
uint64_t attackers_of(const Board* board, int to, int colour) {
  const int s = index64_of(to);
  uint64_t set = (pawn_reach[opposite(colour)][s] & men64_of(board, 0, colour)) |
                 (knight_reach[s] & men64_of(board, 1, colour)) | (king_reach[s] & men64_of(board, 5, colour));
  const uint64_t queens = men64_of(board, 4, colour);
  const uint64_t diagonal = men64_of(board, 2, colour) | queens, straight = men64_of(board, 3, colour) | queens;
  // Without sliders the set is complete, so the occupancy need not be gathered.
  if ((diagonal | straight) == 0) return set;
  const uint64_t occupied = occupied64(board);
  if (diagonal != 0) set |= bishop_reach(s, occupied) & diagonal;
  if (straight != 0) set |= rook_reach(s, occupied) & straight;
  return set;
}

bool square_attacked_by(const Board* board, int to, int colour) { return attackers_of(board, to, colour) != 0; }

// The two cells must share a line or lie a knight step apart; for other deltas the step is 0 and
// the walk would never leave `from`. The end cells are not tested: a1 to a4 is delta 48, step 16,
// and looks at a2 and a3.
bool ray_is_clear(const Board* board, int from, int to) {
  const int inc = delta_step(to - from);
  if (inc == to - from) return true;  // adjacent squares and knight steps
  for (int t = from + inc; t != to; t += inc) {
    if (board->square[t] != Empty) return false;
  }
  return true;
}

// Walks from `square` both ways along its line with the king of `colour`. The man on `square` is
// never read, so the answer serves pins and discovered checks alike.
bool shields_king(const Board* board, int square, int colour) {
  const int king = king_square(board, colour);
  const int inc = delta_line_step(king - square);
  if (inc == 0) return false;
  // Edge cells are not Empty, so the border ends both walks.
  int t = square + inc;
  while (board->square[t] == Empty) t += inc;
  if (t != king) return false;
  t = square - inc;
  while (board->square[t] == Empty) t -= inc;
  const int piece = board->square[t];
  // An Edge cell has no colour bit and fails the first test.
  return (piece & colour_flag(opposite(colour))) != 0 && (step_pieces(inc) & piece) != 0;
}

void find_checkers(const Board* board, CheckInfo* info) {
  const int colour = board->turn;
  const int enemy = opposite(colour);
  const int king = king_square(board, colour);
  int count = 0;
  if (attackers_of(board, king, enemy) == 0) {  // the usual case, found without walking any line
    info->count = 0;
    info->square[0] = 0;
    info->inc[0] = 0;
    return;
  }
  const int pawn = pawn_of_colour[enemy];
  // Enemy pawns give check from the rank they come from: for a white king on e1 (72), d is e2 (88)
  // and the cells tested are f2 and d2.
  const int d = king - pawn_step[enemy];
  if (board->square[d + East] == pawn) {
    info->square[count] = d + East;
    info->inc[count++] = 0;
  }
  if (board->square[d + West] == pawn) {
    info->square[count] = d + West;
    info->inc[count++] = 0;
  }
  // Entry 0 is the king, which cannot give check; a 0 ends the list.
  for (const int* p = board->piece_list[enemy] + 1; *p != 0; ++p) {
    const int from = *p;
    const int piece = board->square[from];
    if ((delta_pieces(king - from) & piece) == 0) continue;
    if (piece_is_slider(piece)) {
      const int inc = delta_line_step(king - from);
      int t = from + inc;
      while (board->square[t] == Empty) t += inc;
      if (t != king) continue;
      // Two checkers at most are kept, leaving the third slot for the closing 0.
      if (count < 2) {
        info->square[count] = from;
        // Turned round to lead from the king to the checker; 0 marks a checker that cannot be
        // blocked.
        info->inc[count++] = -inc;
      }
    } else if (count < 2) {
      info->square[count] = from;
      info->inc[count++] = 0;
    }
  }
  info->count = count;
  info->square[count] = 0;
  info->inc[count] = 0;
}

bool board_in_check(const Board* board) {
  return square_attacked_by(board, king_square(board, board->turn), opposite(board->turn));
}

// Tests the king of the side not to move, which must not be left capturable by the move just made.
bool board_is_sound(const Board* board) {
  return !square_attacked_by(board, king_square(board, opposite(board->turn)), board->turn);
}

}  // namespace engine

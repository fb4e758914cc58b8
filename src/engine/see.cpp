// Static exchange evaluation on the unchanged board: attacker lists per colour, sorted so that the
// least valuable man captures next, with men uncovered behind each capturer added as they appear.
#include "engine/see.h"

#include <algorithm>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/sliders.h"

namespace engine {

namespace {

constexpr int SeeListCapacity = 32;

struct SeeList {
  int count;
  int square[SeeListCapacity];
};

// Keeps the list sorted by falling piece code; a newcomer goes after every entry of equal or
// greater code, so among men of one kind the last added captures first.
void see_insert(SeeList& list, const Board* board, int sq) {
  if (list.count >= SeeListCapacity) return;
  const int code = board->square[sq];
  int pos = list.count;
  while (pos > 0 && board->square[list.square[pos - 1]] < code) {
    list.square[pos] = list.square[pos - 1];
    pos--;
  }
  list.square[pos] = sq;
  list.count++;
}

// The colour's men that reach t, except the one on `skip` (the mover; -1 none), in the order of the walk
// of the piece list and then the pawns east and west of the cell: among men of one kind that
// order decides which captures first. The pieces are found from the square sets.
void see_add_attackers(SeeList* lists, const Board* board, int colour, int t, int skip) {
  SeeList& list = lists[colour];
  const int s = index64_of(t);
  uint64_t set = (knight_reach[s] & men64_of(board, 1, colour)) | (king_reach[s] & men64_of(board, 5, colour));
  const uint64_t queens = men64_of(board, 4, colour);
  const uint64_t diagonal = men64_of(board, 2, colour) | queens, straight = men64_of(board, 3, colour) | queens;
  if ((diagonal | straight) != 0) {
    const uint64_t occupied = occupied64(board);
    if (diagonal != 0) set |= bishop_reach(s, occupied) & diagonal;
    if (straight != 0) set |= rook_reach(s, occupied) & straight;
  }
  if (skip >= 0) set &= ~bit64_of(skip);
  if (set != 0) {
    int cells[32];
    int count = 0;
    for (; set != 0; set &= set - 1) {
      const int cell = square_of_index[__builtin_ctzll(set)];
      int pos = count++;
      while (pos > 0 && board->list_index[cells[pos - 1]] > board->list_index[cell]) {
        cells[pos] = cells[pos - 1];
        pos--;
      }
      cells[pos] = cell;
    }
    for (int i = 0; i < count; i++) see_insert(list, board, cells[i]);
  }
  const int i = pawn_step[colour];
  const int pawn = pawn_of_colour[colour];
  if (board->square[t - i + East] == pawn && t - i + East != skip) see_insert(list, board, t - i + East);
  if (board->square[t - i + West] == pawn && t - i + West != skip) see_insert(list, board, t - i + West);
}

// After the man on f has captured on t, the slider behind it on the same line joins its side.
void see_add_xray(SeeList* lists, const Board* board, int f, int t) {
  const int i = delta_line_step(t - f);
  if (i == 0) return;
  int s = f - i;
  while (board->square[s] == Empty) s -= i;
  const int code = board->square[s];
  if ((step_pieces(i) & code) != 0) see_insert(lists[piece_colour(code)], board, s);
}

int see_exchange(SeeList* lists, const Board* board, int colour, int t, int value_on_t) {
  SeeList& list = lists[colour];
  if (list.count == 0) return 0;
  const int f = list.square[--list.count];
  see_add_xray(lists, board, f, t);
  if (value_on_t == KingValue) return KingValue;
  int v = piece_value[board->square[f]];
  if (v == PawnValue && is_promotion_square[t]) {
    v = QueenValue;
    value_on_t += QueenValue - PawnValue;
  }
  return std::max(0, value_on_t - see_exchange(lists, board, opposite(colour), t, v));
}

}  // namespace

int see_value(Move m, const Board* board) {
  if (m.is_castle() && chess960_rules) return 0;  // no exchange: the king's cells are safe
  SeeList lists[2];
  lists[0].count = 0;
  lists[1].count = 0;
  const int f = m.from();
  const int t = m.to();
  const int me = piece_colour(board->square[f]);
  const int opp = opposite(me);
  int moving_value;
  int result;
  if (m.is_promotion()) {
    moving_value = piece_value[move_promote_piece(m)];
    see_add_xray(lists, board, f, t);
    result = piece_value[board->square[t]] + moving_value - PawnValue;
  } else {
    moving_value = piece_value[board->square[f]];
    see_add_xray(lists, board, f, t);
    result = piece_value[board->square[t]];
    if (m.is_en_passant()) {
      result += PawnValue;
      see_add_xray(lists, board, en_passant_victim(t), t);
    }
  }
  see_add_attackers(lists, board, opp, t, -1);
  if (lists[opp].count == 0) return result;
  see_add_attackers(lists, board, me, t, f);
  return result - see_exchange(lists, board, opp, t, moving_value);
}

}  // namespace engine

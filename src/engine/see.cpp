// Static exchange evaluation on the unchanged board: attacker lists per colour, sorted so that the
// least valuable man captures next, with men uncovered behind each capturer added as they appear.
#include "engine/see.h"

#include <algorithm>

#include "engine/attack.h"
#include "engine/board.h"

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

void see_remove(SeeList& list, int sq) {
  for (int i = 0; i < list.count; i++) {
    if (list.square[i] != sq) continue;
    for (int j = i + 1; j < list.count; j++) list.square[j - 1] = list.square[j];
    list.count--;
    return;
  }
}

void see_add_attackers(SeeList* lists, const Board* board, int colour, int t) {
  SeeList& list = lists[colour];
  for (const int* p = board->piece_list[colour]; *p != 0; p++) {
    const int f = *p;
    if ((delta_pieces(t - f) & board->square[f]) != 0 && ray_is_clear(board, f, t)) {
      see_insert(list, board, f);
    }
  }
  const int i = pawn_step[colour];
  const int pawn = pawn_of_colour[colour];
  if (board->square[t - i + East] == pawn) see_insert(list, board, t - i + East);
  if (board->square[t - i + West] == pawn) see_insert(list, board, t - i + West);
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
  see_add_attackers(lists, board, opp, t);
  if (lists[opp].count == 0) return result;
  see_add_attackers(lists, board, me, t);
  see_remove(lists[me], f);
  return result - see_exchange(lists, board, opp, t, moving_value);
}

}  // namespace engine

#pragma once
// The moves of a node, scored once and handed out best first: a selection that swaps the best
// remaining move to the front, ties going to the earliest remaining. The search's node counts
// depend on that order. A scan with no branch to mispredict beats sorting here: the lists are
// short and most nodes take only their first moves.
#include <utility>

#include "engine/move.h"
#include "engine/movegen.h"

namespace engine {

struct Picker {
  MoveList list;
  int score[MoveListCapacity];
  int next;  // moves handed out
};

// Starts handing out the list's moves, whose scores are set.
inline void picker_start(Picker& p) { p.next = 0; }

// The next move and its score, or NoMove when none is left.
inline Move picker_next(Picker& p, int* score) {
  const int size = p.list.size;
  if (p.next >= size) return NoMove;
  int best = p.next;
  for (int i = p.next + 1; i < size; i++) {
    if (p.score[i] > p.score[best]) best = i;
  }
  std::swap(p.list.move[best], p.list.move[p.next]);
  std::swap(p.score[best], p.score[p.next]);
  *score = p.score[p.next];
  return p.list.move[p.next++];
}

}  // namespace engine

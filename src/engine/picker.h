#pragma once
// The moves of a node, scored once and handed out best first. The order is that of a selection
// that swaps the best remaining move to the front, ties going to the earliest remaining: the
// search's node counts depend on it. The first moves are found by a scan for the best. A node
// that goes on past them mostly takes many more, so the scores left are then sorted once, and
// each next move is the first that has the next score: a scan that stops there.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/move.h"
#include "engine/movegen.h"

namespace engine {

struct Picker {
  MoveList list;
  int score[MoveListCapacity + 3];  // three more for the last four-score look of the search below
  int next;  // moves handed out
  int base;  // moves handed out when the scores left were sorted; -1 while scanning
  int sorted[MoveListCapacity];  // once sorted: the scores left, best first
};

// Moves handed out by scanning before the scores left are sorted, and the fewest worth a sort.
constexpr int PickerScanMoves = 2;
constexpr int PickerSortMin = 8;

// Starts handing out the list's moves, whose scores are set.
inline void picker_start(Picker& p) {
  p.next = 0;
  p.base = -1;
}

// Once per node at most, so kept out of the callers' code.
[[gnu::noinline]] inline void picker_sort(Picker& p) {
  p.base = p.next;
  std::fill(p.score + p.list.size, p.score + p.list.size + 3, 0);
  std::copy(p.score + p.next, p.score + p.list.size, p.sorted);
  std::sort(p.sorted, p.sorted + (p.list.size - p.next), std::greater<int>());
}

// The first place from `from` on that holds `top`, which one does, four scores at a look.
inline int picker_find(const int* score, int from, int top) {
  using Four = int __attribute__((vector_size(16)));
  static_assert(std::endian::native == std::endian::little, "the first score of four is the low one");
  const Four wanted = {top, top, top, top};
  for (int i = from;; i += 4) {
    Four four;
    std::memcpy(&four, score + i, sizeof four);
    const Four same = four == wanted;
    uint64_t low, high;
    std::memcpy(&low, &same, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&same) + 8, sizeof high);
    if (low != 0) return i + (__builtin_ctzll(low) >> 5);
    if (high != 0) return i + 2 + (__builtin_ctzll(high) >> 5);
  }
}

// The next move and its score, or NoMove when none is left.
[[gnu::always_inline]] inline Move picker_next(Picker& p, int* score) {
  const int size = p.list.size;
  if (p.next >= size) return NoMove;
  int best = p.next;
  if (p.base < 0 && (p.next < PickerScanMoves || size - p.next < PickerSortMin)) {
    for (int i = p.next + 1; i < size; i++) {
      if (p.score[i] > p.score[best]) best = i;
    }
  } else {
    if (p.base < 0) picker_sort(p);
    best = picker_find(p.score, p.next, p.sorted[p.next - p.base]);
  }
  std::swap(p.list.move[best], p.list.move[p.next]);
  std::swap(p.score[best], p.score[p.next]);
  *score = p.score[p.next];
  return p.list.move[p.next++];
}

}  // namespace engine

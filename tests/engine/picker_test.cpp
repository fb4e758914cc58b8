// The move picker hands out the moves in exactly the order of a selection that swaps the best
// remaining move to the front, ties to the earliest remaining: the search's node counts rest on it.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "engine/picker.h"

namespace {

using namespace engine;

// The order the picker must keep, written the plain way.
std::vector<std::pair<int, int>> selected(std::vector<std::pair<int, int>> moves) {
  for (size_t next = 0; next < moves.size(); next++) {
    size_t best = next;
    for (size_t i = next + 1; i < moves.size(); i++) {
      if (moves[i].second > moves[best].second) best = i;
    }
    std::swap(moves[best], moves[next]);
  }
  return moves;
}

TEST(Picker, KeepsTheSelectionOrderTiesIncluded) {
  // Lengths from none to the longest lists, and score ranges from all equal to all different; many
  // equal scores make the swaps decide the order.
  struct Case {
    int size;
    int spread;
  };
  const Case cases[] = {{0, 1},  {1, 1},   {2, 2},    {3, 1},  {7, 3},    {8, 2},     {9, 1},      {10, 4},
                        {20, 3}, {35, 2},  {35, 40},  {60, 5}, {100, 1},  {218, 7},   {218, 1000}, {40, 1 << 30}};
  std::mt19937 random(20270103);
  for (const Case& c : cases) {
    for (int round = 0; round < 20; round++) {
      Picker p;
      std::vector<std::pair<int, int>> moves;
      p.list.size = c.size;
      for (int i = 0; i < c.size; i++) {
        const int score = int(random() % unsigned(c.spread)) - c.spread / 2;
        p.list.move[i] = Move(uint16_t(i + 1));
        p.score[i] = score;
        moves.emplace_back(i + 1, score);
      }
      picker_start(p);
      std::vector<std::pair<int, int>> handed;
      int score = 0;
      for (Move m = picker_next(p, &score); m != NoMove; m = picker_next(p, &score)) handed.emplace_back(m.bits(), score);
      ASSERT_EQ(handed, selected(moves)) << "size " << c.size << " spread " << c.spread << " round " << round;
      ASSERT_EQ(picker_next(p, &score), NoMove);
    }
  }
}

}  // namespace

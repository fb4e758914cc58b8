// Transposition table: sizes, bounds kept apart, replacement by age and depth, generations.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "engine/option.h"
#include "engine/tt.h"

namespace {

using namespace engine;

// Keys of one cluster: equal low halves (the index), different high halves (the lock).
uint64_t ClusterKey(uint32_t lock) { return (uint64_t(lock) << 32) | 0x1234u; }

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    option_assign("Hash", "4");
    tt_allocate();
    tt_new_search();
  }
  void TearDown() override { option_assign("Hash", "16"); }
};

TEST_F(TableTest, SizeIsAPowerOfTwoOfEntriesPlusThree) {
  const struct {
    const char* hash;
    uint64_t entries;
  } cases[] = {{"4", (1u << 18) + 3}, {"5", (1u << 18) + 3}, {"16", (1u << 20) + 3}, {"3", (1u << 18) + 3}, {"-7", (1u << 18) + 3}};
  for (const auto& c : cases) {
    option_assign("Hash", c.hash);
    tt_allocate();
    EXPECT_EQ(tt_size(), c.entries) << c.hash;
  }
}

TEST_F(TableTest, BoundsAreKeptApart) {
  const uint64_t key = ClusterKey(7);
  tt_store(key, Move(0x0123), 5, 40, 30000);
  tt_store(key, NoMove, 5, -30000, 90);
  TableProbe p;
  ASSERT_TRUE(tt_probe(key, p));
  EXPECT_EQ(p.move, Move(0x0123));
  EXPECT_EQ(p.lower_depth, 5);
  EXPECT_EQ(p.lower_value, 40);
  EXPECT_EQ(p.upper_depth, 5);
  EXPECT_EQ(p.upper_value, 90);
  // A shallower store keeps the deeper bounds and move.
  tt_store(key, Move(0x0456), 3, 10, 20);
  ASSERT_TRUE(tt_probe(key, p));
  EXPECT_EQ(p.move, Move(0x0123));
  EXPECT_EQ(p.lower_value, 40);
  EXPECT_EQ(p.upper_value, 90);
  // The table write-back of a line adds a move only where there is none.
  const uint64_t other = ClusterKey(8);
  tt_store(other, NoMove, 4, 10, 30000);
  tt_store(other, Move(0x0789), -127, -30000, 30000);
  ASSERT_TRUE(tt_probe(other, p));
  EXPECT_EQ(p.move, Move(0x0789));
  EXPECT_EQ(p.lower_depth, 4);
  EXPECT_EQ(p.upper_depth, -128);
}

TEST_F(TableTest, ShallowStoreRefreshesTheGeneration) {
  const uint64_t key = ClusterKey(9);
  tt_store(key, NoMove, 8, 10, 30000);
  tt_new_search();
  EXPECT_EQ(tt_used(), 0u);
  tt_store(key, NoMove, 2, 5, 30000);
  EXPECT_EQ(tt_used(), 1u);
  tt_store(key, NoMove, 2, 5, 30000);
  EXPECT_EQ(tt_used(), 1u);
}

TEST_F(TableTest, FullClusterReplacesTheShallowestOfTheCurrentSearch) {
  const int depths[4] = {6, 2, 9, 4};
  for (uint32_t i = 0; i < 4; i++) tt_store(ClusterKey(100 + i), Move(0x0111), depths[i], 1, 30000);
  tt_store(ClusterKey(200), Move(0x0222), 7, 1, 30000);
  TableProbe p;
  EXPECT_FALSE(tt_probe(ClusterKey(101), p));
  for (uint32_t i : {100u, 102u, 103u, 200u}) EXPECT_TRUE(tt_probe(ClusterKey(i), p)) << i;
}

TEST_F(TableTest, OldestGenerationIsReplacedFirstAcrossTheWrap) {
  // Bring the generation to 15, store a deep entry, then wrap to 0 and fill the rest shallow.
  while (tt_generation() != 15) tt_new_search();
  tt_store(ClusterKey(1), Move(0x0111), 60, 1, 30000);
  tt_new_search();
  EXPECT_EQ(tt_generation(), 0);
  for (uint32_t i = 2; i <= 4; i++) tt_store(ClusterKey(i), Move(0x0111), 1, 1, 30000);
  tt_store(ClusterKey(5), Move(0x0222), 1, 1, 30000);
  TableProbe p;
  EXPECT_FALSE(tt_probe(ClusterKey(1), p));
  EXPECT_TRUE(tt_probe(ClusterKey(5), p));
}

TEST_F(TableTest, ClearForgetsEverything) {
  tt_store(ClusterKey(3), Move(0x0111), 5, 1, 2);
  tt_clear();
  TableProbe p;
  EXPECT_FALSE(tt_probe(ClusterKey(3), p));
  EXPECT_EQ(tt_generation(), 0);
  EXPECT_EQ(tt_used(), 0u);
}

}  // namespace

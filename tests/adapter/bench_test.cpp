// Opt-in speed figures of the adapter's board and book maker (no timed assertions):
//   TARVIK_ADAPTER_BENCH=1 [TARVIK_BENCH_PGN=games.pgn] adapter_tests --gtest_filter='AdapterBench*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter/board.h"
#include "adapter/book_make.h"
#include "base_support.h"

namespace {

using namespace adapter;
using Clock = std::chrono::steady_clock;

// Each move is played on a copy of the board, so nothing has to be taken back. `depth` must be at
// least 1, since a smaller value never meets the stopping test.
uint64_t count_leaves(const AdapterBoard& board, int depth) {
  MoveBuffer list;
  list_legal_moves(&list, &board);
  // The last ply is counted without being played: from the initial position depth 1 gives 20,
  // depth 2 gives 400.
  if (depth == 1) return list.count;
  uint64_t total = 0;
  for (int i = 0; i < list.count; i++) {
    AdapterBoard next = board;
    board_apply(&next, list.moves[i]);
    total += count_leaves(next, depth - 1);
  }
  return total;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(AdapterBench, PerftAndBookMakingOptIn) {
  if (std::getenv("TARVIK_ADAPTER_BENCH") == nullptr) GTEST_SKIP() << "set TARVIK_ADAPTER_BENCH to run";
  base_test::fresh_adapter();
  AdapterBoard board;
  board_set_initial(&board);
  Clock::time_point start = Clock::now();
  uint64_t leaves = count_leaves(board, 5);
  double elapsed = seconds_since(start);
  // The known perft 5 count, so a move generation error fails even this untimed check.
  EXPECT_EQ(leaves, 4865609u);
  std::printf("perft 5 from the start: %llu leaves in %.2f s, %.0f leaves/s\n",
              static_cast<unsigned long long>(leaves), elapsed, leaves / elapsed);

  const char* pgn = std::getenv("TARVIK_BENCH_PGN");
  if (pgn == nullptr) return;
  // With `false` only the name is kept and no file exists there yet; the destructor removes what
  // the book maker writes.
  base_test::TempFile book("", false);
  BookMakeSettings settings{pgn, book.path.c_str(), 1024, 3, 0};
  testing::internal::CaptureStdout();
  start = Clock::now();
  bool made = book_make_with(&settings);
  elapsed = seconds_since(start);
  // The capture ends before the assertion, which would leave the test on failure with stdout still
  // captured.
  std::string output = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(made);
  int games = 0;
  size_t at = output.find(" games.\n");
  // For "x\n120 games.\n" `at` is 5, the newline before it is 1, and atoi reads 120 from 2. With
  // no earlier newline, npos + 1 wraps to 0, the start of the output.
  if (at != std::string::npos) games = std::atoi(output.c_str() + output.rfind('\n', at) + 1);
  std::printf("book making: %d games in %.2f s, %.0f games/s\n", games, elapsed, games / elapsed);
}

}  // namespace

// Move-path counts against the reference table, and the per-move split of the "perft" command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/make_move.h"
#include "engine/movegen.h"

namespace {

struct PerftCase {
  std::string fen;
  std::vector<unsigned long long> counts;  // depth 1, 2, ...
};

// Each line holds a FEN, a semicolon and then leaf counts separated by blanks, beginning with
// depth 1. Blank lines, lines starting with '#' and lines without a semicolon are skipped. A file
// that cannot be opened gives an empty list, not an error.
std::vector<PerftCase> read_perft_file() {
  std::vector<PerftCase> cases;
  std::ifstream file(std::string(TARVIK_TEST_DATA) + "/perft.txt");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    PerftCase c{line.substr(0, semicolon), {}};
    std::istringstream numbers(line.substr(semicolon + 1));
    unsigned long long n;
    while (numbers >> n) c.counts.push_back(n);
    cases.push_back(c);
  }
  return cases;
}

// Counts above this many leaves run only with TARVIK_DEEP_PERFT set, so the suite stays fast.
constexpr unsigned long long kQuickLimit = 5000000;

TEST(Perft, CountsMatchReferenceTable) {
  const auto cases = read_perft_file();
  // Catches a missing or cut-down data file, which would otherwise let the loop pass without
  // checking anything.
  ASSERT_GE(cases.size(), 6u);
  const bool deep = std::getenv("TARVIK_DEEP_PERFT") != nullptr;
  for (const auto& c : cases) {
    engine::Board board = engine_test::board_of(c.fen);
    for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
      // The count for depth d is at index d - 1. The break also drops the deeper counts of this
      // position, and a count of exactly 5000000 still runs.
      if (!deep && c.counts[depth - 1] > kQuickLimit) break;
      // The same board serves every depth, so perft_count has to leave it as it found it.
      EXPECT_EQ(engine::perft_count(&board, static_cast<int>(depth)), c.counts[depth - 1])
          << c.fen << " depth " << depth;
    }
  }
}

// Deeper counts (checked against another engine) with the speed printed; opt-in because they
// take seconds: TARVIK_DEEP_PERFT=1 engine_tests --gtest_filter='Perft*'.
TEST(Perft, DeepCountsWithSpeedOptIn) {
  // The skip returns from the test at once, so none of the long counts below is started.
  if (std::getenv("TARVIK_DEEP_PERFT") == nullptr) GTEST_SKIP() << "set TARVIK_DEEP_PERFT to run";
  struct Deep {
    const char* fen;
    int depth;
    unsigned long long count;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324ULL},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690ULL},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083ULL},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292ULL},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194ULL},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10", 5, 118882854ULL},
  };
  for (const auto& c : cases) {
    engine::Board board = engine_test::board_of(c.fen);
    // A steady clock cannot jump when the system time is adjusted, which would spoil the printed
    // speed.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine::perft_count(&board, c.depth), c.count) << c.fen;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "perft " << c.depth << " " << c.count << " leaves in " << seconds << " s, "
              << static_cast<long long>(c.count / seconds) << " leaves/s: " << c.fen << "\n";
  }
}

}  // namespace

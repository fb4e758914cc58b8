// Move-path counts against the reference table, and the per-move split of the "perft" command.
#include <gtest/gtest.h>

#include <cstdlib>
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
  ASSERT_GE(cases.size(), 6u);
  const bool deep = std::getenv("TARVIK_DEEP_PERFT") != nullptr;
  for (const auto& c : cases) {
    engine::Board board = engine_test::board_of(c.fen);
    for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
      if (!deep && c.counts[depth - 1] > kQuickLimit) break;
      EXPECT_EQ(engine::perft_count(&board, static_cast<int>(depth)), c.counts[depth - 1])
          << c.fen << " depth " << depth;
    }
  }
}

}  // namespace

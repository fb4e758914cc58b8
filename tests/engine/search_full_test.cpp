// The full search's options as node counts show them, the table switch, iteration limits, and the
// cornered-king stalemate test of the quiescence search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/search_full.h"
#include "engine_session.h"

namespace {

using engine_test::EngineSession;

constexpr const char* Middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10";

// Nodes of a fresh-table search to `depth` of `fen`, from the statistics line before the answer.
long long NodesOf(EngineSession& engine, const std::string& fen, int depth) {
  engine.Send("ucinewgame");
  engine.Send("position fen " + fen);
  engine.Send("go depth " + std::to_string(depth));
  std::string line, stats;
  while (engine.ReadLine(line, 30.0)) {
    if (line.compare(0, 10, "info time ") == 0) stats = line;
    if (line.compare(0, 9, "bestmove ") == 0) break;
  }
  const std::size_t at = stats.find(" nodes ");
  return at == std::string::npos ? -1 : std::stoll(stats.substr(at + 7));
}

TEST(SearchOptions, EachOptionChangesTheTreeAndUnknownTextsMeanTheDefault) {
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  engine.Send("setoption name Classic Search value true");
  // A short verification reduction lets verification happen in a tree this shallow.
  engine.Send("setoption name Verification Reduction value 2");
  const long long base = NodesOf(engine, Middlegame, 6);
  ASSERT_GT(base, 0);
  // Texts that map to the defaults search the same tree.
  for (const char* same : {"setoption name NullMove Pruning value fail high",
                           "setoption name NullMove Pruning value whatever",
                           "setoption name Verification Search value ENDGAME"}) {
    engine.Send(same);
    EXPECT_EQ(NodesOf(engine, Middlegame, 6), base) << same;
  }
  engine.Send("setoption name NullMove Pruning value Fail High");
  engine.Send("setoption name Verification Search value Endgame");
  const struct {
    const char* set;
    const char* reset;
  } changes[] = {
      {"setoption name NullMove Pruning value Never", "setoption name NullMove Pruning value Fail High"},
      {"setoption name NullMove Pruning value always", "setoption name NullMove Pruning value Fail High"},
      {"setoption name NullMove Reduction value 2", "setoption name NullMove Reduction value 3"},
      {"setoption name Verification Search value Always", "setoption name Verification Search value Endgame"},
      {"setoption name History Pruning value false", "setoption name History Pruning value true"},
      {"setoption name History Threshold value 100", "setoption name History Threshold value 60"},
      {"setoption name Futility Pruning value true", "setoption name Futility Pruning value false"},
      {"setoption name Delta Pruning value true", "setoption name Delta Pruning value false"},
      {"setoption name Quiescence Check Plies value 0", "setoption name Quiescence Check Plies value 1"},
      {"hashoff", "hashon"},
  };
  for (const auto& c : changes) {
    engine.Send(c.set);
    EXPECT_NE(NodesOf(engine, Middlegame, 6), base) << c.set;
    engine.Send(c.reset);
  }
  EXPECT_EQ(NodesOf(engine, Middlegame, 6), base);
}

TEST(SearchOptions, DepthAndMateLimitTheIterations) {
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  const struct {
    const char* go;
    int last;
  } cases[] = {{"go depth 3", 3}, {"go mate 2", 3}, {"go depth 0", 1}, {"go mate 1 depth 2", 2}};
  for (const auto& c : cases) {
    engine.Send(std::string("position fen ") + Middlegame);
    engine.Send(c.go);
    std::string line;
    int last = 0;
    while (engine.ReadLine(line, 20.0) && line.compare(0, 9, "bestmove ") != 0) {
      if (line.compare(0, 11, "info depth ") == 0 && line.find(' ', 11) == std::string::npos) {
        last = std::stoi(line.substr(11));
      }
    }
    EXPECT_EQ(last, c.last) << c.go;
  }
}

TEST(SearchFull, CorneredKingStalemate) {
  const struct {
    const char* fen;
    bool cornered;
  } cases[] = {
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", true},      // every way out attacked
      {"k7/8/2Q5/8/8/8/8/7K b - - 0 1", false},     // b8 is free
      {"8/8/8/8/2Q5/8/8/k6K b - - 0 1", false},     // b1 and b2 are free
      {"kb6/8/1Q6/8/8/8/8/7K b - - 0 1", false},    // not a lone king
      {"8/1k6/8/8/8/8/8/Q6K b - - 0 1", false},     // not in a corner
  };
  for (const auto& c : cases) {
    const engine::Board board = engine_test::board_of(c.fen);
    EXPECT_EQ(engine::cornered_king_stalemate(&board), c.cornered) << c.fen;
  }
}

}  // namespace

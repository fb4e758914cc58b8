// The evaluation options as the UCI peer sees them: each setting counts from the next search on,
// one sent during a search from the search after it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine_session.h"

namespace {

using engine_test::EngineSession;

// The score of the last best-line line of a depth-1 search of a queen-up position.
int QueenUpScore(EngineSession& engine) {
  engine.Send("setoption name OwnBook value false");
  engine.Send("position fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  engine.Send("go depth 1");
  const std::regex best(R"(info depth \d+ seldepth \d+ score cp (-?\d+) .*)");
  int score = -100000;
  std::string line;
  while (engine.ReadLine(line, 20.0)) {
    std::smatch m;
    if (std::regex_match(line, m, best)) score = std::stoi(m[1]);
    if (line.compare(0, 9, "bestmove ") == 0) break;
  }
  return score;
}

TEST(EvaluationOptions, MaterialWeightTakesEffectAtTheNextSearch) {
  int plain, doubled;
  {
    EngineSession engine;
    plain = QueenUpScore(engine);
  }
  {
    EngineSession engine;
    engine.Send("setoption name Material value 200");
    doubled = QueenUpScore(engine);
  }
  ASSERT_GT(plain, 900);
  EXPECT_GT(doubled, plain + 800);
  EngineSession engine;
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
  engine.Send("setoption name Material value 200");
  EXPECT_EQ(QueenUpScore(engine), doubled);
  // Sent during a search: kept, and applied once its answer is out.
  engine.Send("position startpos");
  engine.Send("go infinite");
  EXPECT_EQ(engine.WaitFor("info depth 2"), "info depth 2");
  engine.Send("setoption name Material value 100");
  engine.Send("stop");
  EXPECT_NE(engine.WaitFor("bestmove"), "");
  EXPECT_EQ(QueenUpScore(engine), plain);
}

}  // namespace

// The evaluation options as the UCI peer sees them: read once, at the engine's preparation.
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

TEST(EvaluationOptions, MaterialWeightTakesEffectOnlyBeforePreparation) {
  int plain, doubled, late;
  {
    EngineSession engine;
    plain = QueenUpScore(engine);
  }
  {
    EngineSession engine;
    engine.Send("setoption name Material value 200");
    doubled = QueenUpScore(engine);
  }
  {
    EngineSession engine;
    engine.Send("isready");
    EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
    engine.Send("setoption name Material value 200");
    late = QueenUpScore(engine);
  }
  ASSERT_GT(plain, 900);
  EXPECT_GT(doubled, plain + 800);
  EXPECT_EQ(late, plain);
}

}  // namespace

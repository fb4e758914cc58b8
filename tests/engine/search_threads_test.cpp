// The search on several threads ("Threads"): one thread keeps the node signature, several give
// legal answers for every form of "go", and the commands that must be answered at once still are.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_session.h"

namespace {

using engine_test::EngineSession;
using engine_test::AnswerMove;
using engine_test::LegalMoves;
using engine_test::SecondsSince;

constexpr const char* Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

TEST(SearchThreads, OneThreadKeepsTheBenchSignature) {
  // The node count of "bench 4" is each search's signature at that depth, as 9,322,980 is the
  // classic one's at the default depth; a second run after a search on four threads, whose helpers
  // keep statistics of their own, gives it again.
  const struct {
    const char* classic;
    const char* nodes;
  } cases[] = {{"true", "Nodes searched: 208407"}, {"false", "Nodes searched: 26275"}};
  for (const auto& c : cases) {
    EngineSession engine;
    engine.Send(std::string("setoption name Classic Search value ") + c.classic);
    engine.Send("setoption name Threads value 1");
    engine.Send("bench 4");
    EXPECT_EQ(engine.WaitFor("Nodes searched: ", 60.0), c.nodes) << c.classic;
    engine.Send("setoption name Threads value 4");
    engine.Send("setoption name OwnBook value false");
    engine.Send("position startpos");
    engine.Send("go depth 6");
    EXPECT_NE(engine.WaitFor("bestmove", 30.0), "");
    engine.Send("setoption name Threads value 1");
    engine.Send("bench 4");
    EXPECT_EQ(engine.WaitFor("Nodes searched: ", 60.0), c.nodes) << c.classic;
  }
}

TEST(SearchThreads, EveryFormOfGoGivesALegalAnswerAndStopIsAnsweredAtOnce) {
  struct Case {
    const char* go;
    const char* then;  // sent after a short while, or nullptr
    double within;     // seconds from the "go" (or from `then`) to the answer, with room for a busy machine
  };
  const Case cases[] = {
      {"go depth 7", nullptr, 20.0},
      {"go movetime 300", nullptr, 1.5},
      {"go wtime 2000 btime 2000 winc 20 binc 20", nullptr, 2.0},
      {"go mate 2", nullptr, 20.0},
      {"go infinite", "stop", 1.0},
      {"go ponder wtime 60000 btime 60000", "stop", 1.0},
      {"go ponder wtime 2000 btime 2000", "ponderhit", 2.0},
  };
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  const std::set<std::string> legal = LegalMoves(engine, Middlegame);
  ASSERT_FALSE(legal.empty());
  engine.Send("setoption name Threads value 3");
  for (const Case& c : cases) {
    engine.Send(std::string("position fen ") + Middlegame);
    auto start = std::chrono::steady_clock::now();
    engine.Send(c.go);
    if (c.then != nullptr) {
      EXPECT_EQ(engine.WaitFor("bestmove", 0.3), "") << c.go;  // still searching
      engine.Send("isready");
      start = std::chrono::steady_clock::now();
      EXPECT_EQ(engine.WaitFor("readyok", 1.0), "readyok") << c.go;
      EXPECT_LT(SecondsSince(start), 1.0) << c.go;
      start = std::chrono::steady_clock::now();
      engine.Send(c.then);
    }
    const std::string answer = engine.WaitFor("bestmove", c.within + 5.0);
    ASSERT_FALSE(answer.empty()) << c.go;
    EXPECT_LT(SecondsSince(start), c.within) << c.go;
    EXPECT_EQ(legal.count(AnswerMove(answer)), 1u) << c.go << ": " << answer;
  }
}

TEST(SearchThreads, QuitDuringASearchOnManyThreadsEndsAtOnce) {
  EngineSession engine;
  engine.Send("setoption name Threads value 8");
  engine.Send("position startpos");
  engine.Send("go infinite");
  EXPECT_EQ(engine.WaitFor("bestmove", 0.3), "");
  const auto start = std::chrono::steady_clock::now();
  engine.Send("quit");
  EXPECT_TRUE(engine.WaitExit(1.0));
  EXPECT_LT(SecondsSince(start), 0.5);
  EXPECT_EQ(engine_test::last_exit_status(), 0);
}

}  // namespace

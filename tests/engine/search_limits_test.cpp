// Limits that end a search inside its first iteration, the answer of a search stopped before any
// iteration finished, and the answers for positions with no move or no position at all.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_session.h"

namespace {

using engine_test::AnswerMove;
using engine_test::EngineSession;
using engine_test::LegalMoves;
using engine_test::ReadUntilBestmove;
using engine_test::SecondsSince;

// Pawn chains that can all take each other and many pieces: the capture sequences explode here.
constexpr const char* Busy = "2k4r/1N3b2/2pnrbQ1/4pp2/ppPpPPpp/PP1P2PP/3B1R1R/1qn2KNB w - - 13 161";
constexpr const char* Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

// The node count of the answer's statistics line.
long long AnswerNodes(const std::vector<std::string>& lines) {
  const std::regex stats(R"(info time \d+ nodes (\d+) .*)");
  std::smatch m;
  long long nodes = -1;
  for (const auto& line : lines) {
    if (std::regex_match(line, m, stats)) nodes = std::stoll(m[1]);
  }
  return nodes;
}

// Every limit ends the first iteration too, with a legal move: the node limit to the node, the
// depth-1 search of the busy position because its quiescence is held in bounds.
TEST(SearchLimits, LimitsEndTheFirstIterationWithALegalMove) {
  struct Case {
    const char* fen;
    const char* go;
    long long max_nodes;  // the most nodes the answer may report
  } cases[] = {
      {Busy, "go nodes 1", 2},
      {Busy, "go nodes 1000", 1001},
      {Middlegame, "go nodes 1", 2},
      {Busy, "go depth 1", 200000},
  };
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  for (const Case& c : cases) {
    const std::set<std::string> legal = LegalMoves(engine, c.fen);
    engine.Send(c.go);
    std::vector<std::string> lines;
    const std::string answer = ReadUntilBestmove(engine, lines);
    ASSERT_FALSE(answer.empty()) << c.go;
    EXPECT_TRUE(legal.count(AnswerMove(answer))) << c.fen << " " << c.go << ": " << answer;
    const long long nodes = AnswerNodes(lines);
    EXPECT_GE(nodes, 1) << c.go;
    EXPECT_LE(nodes, c.max_nodes) << c.go;
  }
}

// Time and "stop" end the first iteration of the busy position; before the quiescence was bounded
// and the clock read inside it, each took seconds. The bounds leave room for a loaded machine.
TEST(SearchLimits, TimeAndStopEndTheFirstIteration) {
  struct Case {
    const char* go;
    bool send_stop;  // "stop" after 0.1 s
    double within;
  } cases[] = {
      {"go movetime 100", false, 1.0},
      {"go wtime 300 btime 300", false, 1.0},
      {"go infinite", true, 1.0},
  };
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  engine.Send("setoption name Quiescence Check Plies value 2");  // a wider quiescence: a slower first iteration
  for (const Case& c : cases) {
    const std::set<std::string> legal = LegalMoves(engine, Busy);
    const auto start = std::chrono::steady_clock::now();
    engine.Send(c.go);
    if (c.send_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      engine.Send("stop");
    }
    std::vector<std::string> lines;
    const std::string answer = ReadUntilBestmove(engine, lines);
    EXPECT_LT(SecondsSince(start), c.within) << c.go;
    ASSERT_FALSE(answer.empty()) << c.go;
    EXPECT_TRUE(legal.count(AnswerMove(answer))) << c.go << ": " << answer;
  }
}

// The selective depth is never below the depth, also where draws and table cut-offs end every
// line at once.
TEST(SearchLimits, SeldepthIsNeverBelowTheDepth) {
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  const std::regex numbers(R"(info depth (\d+) seldepth (\d+) .*)");
  struct Case {
    const char* fen;
    int depth;
  } cases[] = {{"7k/8/8/8/8/8/8/K7 w - - 0 1", 40}, {"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", 20}};
  for (const Case& c : cases) {
    const std::string fen = c.fen;
    for (int run = 0; run < 2; run++) {  // the second with the table of the first
      engine.Send("position fen " + fen);
      engine.Send("go depth " + std::to_string(c.depth));
      std::vector<std::string> lines;
      ASSERT_FALSE(ReadUntilBestmove(engine, lines).empty()) << fen;
      int checked = 0;
      for (const auto& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, numbers)) continue;
        EXPECT_GE(std::stoi(m[2]), std::stoi(m[1])) << fen << ": " << line;
        checked++;
      }
      EXPECT_GE(checked, c.depth) << fen;
    }
  }
}

// No legal move: a score that says mated or stalemated, then the empty move. A refused position:
// the empty move and the reason, never a move of the position kept from before.
TEST(SearchLimits, NoMoveOrNoPositionAnswersTheEmptyMove) {
  struct Case {
    const char* position;
    const char* go;
    const char* first;  // the line that must come before the answer
  } cases[] = {
      {"position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "go depth 5",
       "info depth 0 score mate 0"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", "info depth 0 score cp 0"},
      {"position fen 8/8/8/8/8/3k4/p7/1K1n4 b - - 0 1", "go wtime 1000 btime 1000",
       "info string no position to search, the last one was refused: illegal position: the side to move can "
       "capture the king"},
  };
  for (const Case& c : cases) {
    EngineSession engine;
    engine.Send("position startpos moves e2e4");
    engine.Send(c.position);
    engine.Send(c.go);
    engine.Send("stop");
    std::vector<std::string> lines;
    EXPECT_EQ(ReadUntilBestmove(engine, lines, 5.0), "bestmove 0000") << c.position;
    bool seen = false;
    for (const auto& line : lines) seen = seen || line == c.first;
    EXPECT_TRUE(seen) << c.position;
  }
  // A good position after the refused one is searched again.
  EngineSession engine;
  engine.Send("position fen 8/8/8/8/8/3k4/p7/1K1n4 b - - 0 1");
  engine.Send("position fen 8/8/8/8/8/3k4/p7/1K1n4 w - - 0 1");
  engine.Send("go depth 2");
  std::vector<std::string> lines;
  EXPECT_EQ(ReadUntilBestmove(engine, lines, 5.0), "bestmove b1a2");
}

}  // namespace

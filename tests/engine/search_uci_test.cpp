// The search as the UCI peer sees it: the lines of a "go", the answer, the clock rules, stop,
// ponder and the held answer, tactics found at modest depth.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "engine_session.h"

namespace {

using engine_test::EngineSession;
using engine_test::ReadUntilBestmove;
using engine_test::SecondsSince;

TEST(SearchUci, DepthEightPrintsEveryIterationThenTheAnswer) {
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  engine.Send("position startpos");
  engine.Send("go depth 8");
  std::vector<std::string> lines;
  const std::string answer = ReadUntilBestmove(engine, lines);
  ASSERT_FALSE(answer.empty());
  const std::regex start(R"(info depth (\d+))");
  const std::regex end(R"(info depth (\d+) seldepth \d+ time \d+ nodes \d+ nps \d+)");
  const std::regex best(R"(info depth \d+ seldepth \d+ score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? time \d+ nodes \d+ pv [a-h1-8qrbn ]+)");
  int next_start = 1, next_end = 1, best_lines = 0;
  std::smatch m;
  for (const auto& line : lines) {
    if (std::regex_match(line, m, start)) {
      EXPECT_EQ(std::stoi(m[1]), next_start++);
    } else if (std::regex_match(line, m, end)) {
      EXPECT_EQ(std::stoi(m[1]), next_end++);
    } else if (std::regex_match(line, best)) {
      best_lines++;
    }
  }
  EXPECT_EQ(next_start, 9);
  EXPECT_EQ(next_end, 9);
  EXPECT_GE(best_lines, 8);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 3], std::regex(R"(info time \d+ nodes \d+ nps \d+ cpuload \d+)")))
      << lines[lines.size() - 3];
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], std::regex(R"(info hashfull \d+)"))) << lines[lines.size() - 2];
  EXPECT_TRUE(std::regex_match(answer, std::regex(R"(bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8])")))
      << answer;
}

}  // namespace

namespace {

using engine_test::EngineSession;
using engine_test::ReadUntilBestmove;
using engine_test::SecondsSince;

// Sends the position and "go", returns the answer line and leaves the lines read in `lines`.
std::string Search(EngineSession& engine, const std::string& fen, const std::string& go,
                   std::vector<std::string>& lines, double seconds = 20.0) {
  engine.Send("setoption name OwnBook value false");
  engine.Send("position fen " + fen);
  engine.Send(go);
  return ReadUntilBestmove(engine, lines, seconds);
}

bool AnyLineContains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

struct TacticCase {
  const char* fen;
  const char* go;
  const char* best;
  const char* score;  // expected in the last best-line line, or "" for any
};

TEST(SearchUci, FindsTactics) {
  const TacticCase cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 3", "d1d8", "score mate 1 "},
      {"6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1", "go depth 3", "g5f7", "score mate 1 "},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "go depth 3", "h5f7",
       "score mate 1 "},
      {"4r2k/6pp/7N/3Q4/8/8/8/6K1 w - - 0 1", "go depth 5", "d5g8", "score mate 2 "},
      {"q3k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "go depth 6", "d5c7", ""},
      {"3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", "go depth 6", "d1d8", ""},
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "go depth 4", "h1h8", "score mate 1 "},
      {"8/8/8/8/8/6k1/4q3/6K1 b - - 0 1", "go depth 4", "", "score mate 1 "},
  };
  EngineSession engine;
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    const std::string answer = Search(engine, c.fen, c.go, lines);
    ASSERT_FALSE(answer.empty()) << c.fen;
    if (c.best[0] != '\0') {
      EXPECT_EQ(answer.substr(9, 4), c.best) << c.fen;
    }
    if (c.score[0] != '\0') {
      std::string last_best;
      for (const auto& line : lines) {
        if (line.find(" pv ") != std::string::npos) last_best = line;
      }
      EXPECT_NE(last_best.find(c.score), std::string::npos) << c.fen << ": " << last_best;
    }
  }
}

TEST(SearchUci, PositionsWithoutMovesAnswerTheEmptyMove) {
  EngineSession engine;
  for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    std::vector<std::string> lines;
    EXPECT_EQ(Search(engine, fen, "go depth 5", lines), "bestmove 0000") << fen;
  }
}

TEST(SearchUci, SingleLegalMoveEndsAfterFourIterations) {
  EngineSession engine;
  std::vector<std::string> lines;
  const std::string answer = Search(engine, "R6k/8/5K2/8/8/8/8/8 b - - 0 1", "go movetime 20000", lines);
  EXPECT_EQ(answer.substr(0, 13), "bestmove h8h7");
  EXPECT_TRUE(AnyLineContains(lines, "info depth 4 seldepth"));
  EXPECT_FALSE(AnyLineContains(lines, "info depth 5"));
}

TEST(SearchUci, MovetimeUsesNearlyAllOfItsTime) {
  // It stops a little early, by the overhead held to a small share of the allowance, so that the
  // answer reaches the peer within it. The upper bounds leave room for a loaded machine.
  struct Case {
    const char* overhead;
    const char* go;
    double at_least;
  } cases[] = {
      {"100", "go movetime 1000", 0.96},
      {"100", "go movetime 100", 0.09},
      {"0", "go movetime 300", 0.3},
  };
  EngineSession engine;
  for (const Case& c : cases) {
    engine.Send(std::string("setoption name Move Overhead value ") + c.overhead);
    std::vector<std::string> lines;
    const auto start = std::chrono::steady_clock::now();
    const std::string answer =
        Search(engine, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10", c.go, lines);
    const double seconds = SecondsSince(start);
    ASSERT_FALSE(answer.empty()) << c.go;
    EXPECT_GE(seconds, c.at_least) << c.go;
    EXPECT_LT(seconds, c.at_least + 1.0) << c.go;
  }
}

TEST(SearchUci, OverdrawnOrHugeClocksStillAnswer) {
  EngineSession engine;
  std::vector<std::string> lines;
  // A negative clock means no time left: the answer comes after the first iteration.
  const auto start = std::chrono::steady_clock::now();
  std::string answer = Search(engine, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10",
                              "go foo wtime -5000 btime 99999999999999999999 winc -7 movestogo 0 bar", lines, 5.0);
  EXPECT_FALSE(answer.empty());
  EXPECT_LT(SecondsSince(start), 3.0);
  // Three seconds on the clock: about 0.06 s is the target, 0.46 s the most it may use.
  lines.clear();
  const auto clock_start = std::chrono::steady_clock::now();
  answer = Search(engine, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10",
                  "go wtime 3000 btime 3000", lines, 5.0);
  EXPECT_FALSE(answer.empty());
  EXPECT_LT(SecondsSince(clock_start), 1.5);
  lines.clear();
  answer = Search(engine, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 b - - 0 10",
                  "go  depth   2  searchmoves e2e4  nodes 99999999999999999999999  mate 99999999999", lines, 20.0);
  EXPECT_FALSE(answer.empty());
}

TEST(SearchUci, InfiniteAnswersOnlyAfterStop) {
  EngineSession engine;
  engine.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  engine.Send("go infinite");
  // Mate in one is found at once, yet the search keeps going until "stop".
  EXPECT_EQ(engine.WaitFor("bestmove", 0.5), "");
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok", 5.0), "readyok");
  engine.Send("position startpos");  // ignored while searching
  engine.Send("stop");
  std::vector<std::string> lines;
  EXPECT_EQ(ReadUntilBestmove(engine, lines, 5.0), "bestmove d1d8");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3].compare(0, 10, "info time "), 0);
  EXPECT_EQ(lines[lines.size() - 2].compare(0, 14, "info hashfull "), 0);
  engine.Send("stop");  // nothing held: no answer
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
  EXPECT_FALSE(AnyLineContains(engine.Lines(), "bestmove 0000"));
}

TEST(SearchUci, PonderhitContinuesUnderTheComputedLimits) {
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  engine.Send("position startpos moves e2e4 e7e5");
  engine.Send("go ponder movetime 400");
  EXPECT_EQ(engine.WaitFor("bestmove", 0.8), "");
  const auto start = std::chrono::steady_clock::now();
  engine.Send("ponderhit");
  EXPECT_NE(engine.WaitFor("bestmove", 5.0), "");
  EXPECT_LT(SecondsSince(start), 2.0);
}

// Depth and node limits hold while pondering: the search ends at its limit and holds the answer,
// which "ponderhit" prints at once, and only once.
TEST(SearchUci, PonderhitPrintsTheHeldAnswer) {
  struct Case {
    const char* go;
    const char* never;    // a line a search kept to the limit never prints
    long long max_nodes;  // the most nodes the answer may report (0: not checked)
  } cases[] = {
      {"go ponder depth 2", "info depth 3", 0},
      {"go ponder nodes 5000", nullptr, 5000},
  };
  for (const Case& c : cases) {
    EngineSession engine;
    engine.Send("setoption name OwnBook value false");
    engine.Send("position startpos");
    engine.Send(c.go);
    EXPECT_EQ(engine.WaitFor("bestmove", 0.5), "") << c.go;
    engine.Send("go depth 1");  // ignored while an answer is held
    engine.Send("ponderhit");
    EXPECT_NE(engine.WaitFor("bestmove", 2.0), "") << c.go;
    engine.Send("isready");
    EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
    int answers = 0;
    long long nodes = 0;
    std::smatch m;
    const std::regex stats(R"(info time \d+ nodes (\d+) .*)");
    for (const auto& line : engine.Lines()) {
      answers += line.compare(0, 9, "bestmove ") == 0;
      if (std::regex_match(line, m, stats)) nodes = std::stoll(m[1]);
    }
    EXPECT_EQ(answers, 1) << c.go;
    if (c.never != nullptr) {
      EXPECT_FALSE(AnyLineContains(engine.Lines(), c.never)) << c.go;
    }
    if (c.max_nodes > 0) {
      EXPECT_LE(nodes, c.max_nodes + c.max_nodes / 100 + 100) << c.go;
    }
  }
}

TEST(SearchUci, QuitEndsASearchAtOnce) {
  EngineSession engine;
  engine.Send("position startpos");
  engine.Send("go infinite");
  EXPECT_EQ(engine.WaitFor("bestmove", 0.3), "");
  engine.Send("quit");
  EXPECT_TRUE(engine.WaitExit(1.0));
  EXPECT_EQ(engine_test::last_exit_status(), 0);
}

TEST(SearchUci, BenchNodeCountIsDeterministic) {
  EngineSession engine;
  auto run = [&engine] {
    engine.Send("bench 3");
    const std::string line = engine.WaitFor("Nodes searched: ", 30.0);
    engine.WaitFor("Nodes/second: ");
    return line;
  };
  const std::string first = run();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(run(), first);
  // Every position of the list is searched: lines "bench i/n" for i = 1..n in both runs.
  const std::regex row(R"(bench (\d+)/(\d+) depth 3 nodes \d+ .*)");
  int expected = 1, count = 0, rows = 0;
  std::smatch m;
  for (const auto& line : engine.Lines()) {
    if (!std::regex_match(line, m, row)) continue;
    count = std::stoi(m[2]);
    EXPECT_EQ(std::stoi(m[1]), expected) << line;
    expected = expected == count ? 1 : expected + 1;
    rows++;
  }
  EXPECT_GE(count, 30);
  EXPECT_EQ(rows, 2 * count);
}

}  // namespace

#include <cstdio>
#include <unistd.h>

#include "core_fixture.h"
#include "engine/book.h"

namespace {

// A one-entry book for the start position holding e2e4.
std::string WriteStartBook() {
  const engine::Board start = engine_test::board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // A name of its own: another test run at the same time (another build tree) removes its file.
  const std::string path = ::testing::TempDir() + "search_book_test_" + std::to_string(getpid()) + ".bin";
  unsigned char entry[16] = {};
  for (int i = 0; i < 8; i++) entry[i] = static_cast<unsigned char>(start.key >> (56 - 8 * i));
  const unsigned move = (12u << 6) | 28u;  // e2 -> e4
  entry[8] = static_cast<unsigned char>(move >> 8);
  entry[9] = static_cast<unsigned char>(move);
  entry[11] = 1;  // weight
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(entry, 1, sizeof entry, f);
  std::fclose(f);
  return path;
}

TEST(SearchUci, BookMoveAnswersWithoutSearching) {
  const std::string book = WriteStartBook();
  EngineSession engine;
  engine.Send("isready");
  ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
  engine::book_open(book.c_str());  // the engine thread is idle, waiting for input
  engine.Send("position startpos");
  engine.Send("go wtime 10000 btime 10000");
  std::vector<std::string> lines;
  EXPECT_EQ(ReadUntilBestmove(engine, lines), "bestmove e2e4");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(info depth 1 seldepth 1 score cp 1 time \d+ nodes 0 pv e2e4)")))
      << lines[0];
  EXPECT_EQ(lines[1].compare(0, 10, "info time "), 0);
  EXPECT_EQ(lines[2].compare(0, 14, "info hashfull "), 0);
  // Analysis never answers from the book.
  engine.Send("go infinite");
  EXPECT_NE(engine.WaitFor("info depth 2", 5.0), "");
  engine.Send("stop");
  EXPECT_NE(engine.WaitFor("bestmove", 5.0), "");
  std::remove(book.c_str());
}

}  // namespace

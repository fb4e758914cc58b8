// Search settings beyond the defaults, as the UCI peer sees them: several best lines ("MultiPV")
// and the limited strength ("UCI_LimitStrength", "UCI_Elo").
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/search.h"
#include "engine_session.h"

namespace {

using engine_test::EngineSession;
using engine_test::AnswerMove;
using engine_test::LegalMoves;
using engine_test::ReadUntilBestmove;

// Drives the engine with text commands through an EngineSession and judges it by the lines it
// prints back. A search test switches the opening book off, sets its options and position, sends a
// "go" and gathers the output up to the bestmove, then picks moves, scores or node counts out of
// it with regular expressions. Cases with different settings start a session of their own, so no
// option carries over from one to the next. The rating scale is instead checked by calling
// engine::strength_level directly, with a session just to compare the range the option offers.
constexpr const char* Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

// The last "info ... nodes N" figure of a search.
long long LastNodes(const std::vector<std::string>& lines) {
  long long nodes = -1;
  // regex_match must cover the whole line, so "info depth ..." lines, which also carry a node
  // count, do not match.
  const std::regex figure(R"(info time \d+ nodes (\d+) .*)");
  std::smatch m;
  for (const auto& line : lines) {
    // A later match overwrites an earlier one; with no match the result stays -1, which callers
    // can tell from a real count.
    if (std::regex_match(line, m, figure)) nodes = std::stoll(m[1]);
  }
  return nodes;
}

TEST(SearchLines, SeveralLinesGiveDistinctFirstMovesOrderedByScore) {
  struct Case {
    const char* fen;
    int lines;
    int expected;  // fewer when the position has fewer legal moves
  };
  const Case cases[] = {
      {Middlegame, 3, 3},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 5},
      {"7k/8/8/8/8/8/8/K6q w - - 0 1", 4, 2},  // only Kb2 and Ka2
  };
  for (const Case& c : cases) {
    EngineSession engine;
    // A book move would be answered without a search, leaving no iterations to inspect.
    engine.Send("setoption name OwnBook value false");
    engine.Send("setoption name MultiPV value " + std::to_string(c.lines));
    engine.Send(std::string("position fen ") + c.fen);
    engine.Send("go depth 6");
    std::vector<std::string> lines;
    const std::string answer = ReadUntilBestmove(engine, lines);
    ASSERT_FALSE(answer.empty()) << c.fen;
    // The lines of the deepest iteration, by number.
    const std::regex line_re(R"(info depth (\d+) seldepth \d+ multipv (\d+) score cp (-?\d+) time \d+ nodes \d+ pv ([a-h1-8qrbn]+).*)");
    // Line number to first move and score. The move group has no space in its character class, so
    // it stops after the first move of the pv. Lines with a mate score, or with a bound marker
    // after the score, do not match and are skipped.
    std::map<int, std::pair<std::string, int>> deepest;
    int deepest_depth = 0;
    std::smatch m;
    for (const auto& line : lines) {
      if (!std::regex_match(line, m, line_re)) continue;
      const int depth = std::stoi(m[1]);
      // Reaching a new depth drops what shallower iterations left, so a line number missing at
      // depth 6 cannot be filled in by depth 5. This relies on depths never going back in the
      // output.
      if (depth > deepest_depth) deepest.clear(), deepest_depth = depth;
      deepest[std::stoi(m[2])] = {m[4], std::stoi(m[3])};
    }
    EXPECT_EQ(deepest_depth, 6) << c.fen;
    ASSERT_EQ(static_cast<int>(deepest.size()), c.expected) << c.fen;
    std::set<std::string> firsts;
    for (int k = 1; k <= c.expected; k++) {
      // Checked before indexing, because operator[] would quietly insert an empty entry for a
      // missing number. Together with the size check it proves the numbers run from 1 to
      // c.expected without gaps.
      ASSERT_EQ(deepest.count(k), 1u) << c.fen << " line " << k;
      firsts.insert(deepest[k].first);
      if (k > 1) {
        // Equal scores pass: 30, 30, 12 is in order, 30, 12, 30 is not.
        EXPECT_LE(deepest[k].second, deepest[k - 1].second) << c.fen << " line " << k;
      }
    }
    // The set merges repeated moves, so two lines starting with the same move make it smaller than
    // c.expected.
    EXPECT_EQ(static_cast<int>(firsts.size()), c.expected) << c.fen;
    EXPECT_EQ(AnswerMove(answer), deepest[1].first) << c.fen;
  }
}

// A search cut short by a node limit inside an iteration: the last lines printed, one per number,
// name distinct moves, line 1's being the answer, whichever search runs.
TEST(SearchLines, LinesAtAStopNameDistinctMoves) {
  // Unlike the pattern of the test above, this one takes "mate N" as well as "cp N", and it
  // captures no depth or score.
  const std::regex line_re(R"(info depth \d+ seldepth \d+ multipv (\d+) score \S+ -?\d+ time \d+ nodes \d+ pv ([a-h1-8qrbn]+).*)");
  for (const char* classic : {"false", "true"}) {
    // The spread of limits makes the stop fall at different points of an iteration.
    for (const int nodes : {1500, 3000, 5000, 7000, 12000, 20000, 35000}) {
      EngineSession engine;
      engine.Send("setoption name OwnBook value false");
      engine.Send(std::string("setoption name Classic Search value ") + classic);
      engine.Send("setoption name MultiPV value 3");
      engine.Send("position startpos moves e2e4 e7e5 g1f3");
      engine.Send("go nodes " + std::to_string(nodes));
      std::vector<std::string> lines;
      const std::string answer = ReadUntilBestmove(engine, lines);
      ASSERT_FALSE(answer.empty()) << nodes;
      std::map<int, std::string> last;
      std::smatch m;
      for (const auto& line : lines) {
        if (std::regex_match(line, m, line_re)) last[std::stoi(m[1])] = m[2];
      }
      ASSERT_EQ(last.size(), 3u) << "classic " << classic << ", nodes " << nodes;
      const std::set<std::string> moves{last[1], last[2], last[3]};
      EXPECT_EQ(moves.size(), 3u) << "classic " << classic << ", nodes " << nodes << ": " << last[1] << " "
                                  << last[2] << " " << last[3];
      EXPECT_EQ(AnswerMove(answer), last[1]) << "classic " << classic << ", nodes " << nodes;
    }
  }
}

TEST(SearchLines, OneLineOutputHasNoLineNumbers) {
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  engine.Send(std::string("position fen ") + Middlegame);
  engine.Send("go depth 5");
  std::vector<std::string> lines;
  ASSERT_FALSE(ReadUntilBestmove(engine, lines).empty());
  for (const auto& line : lines) EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
}

// The scale: within each search, a higher rating never searches less nor misjudges more; ratings
// beyond the ends play the ends; the default search takes over above the classic scale, unless
// the classic search is asked for.
TEST(LimitedStrength, ScaleGrowsWithTheRatingAndHoldsAtItsEnds) {
  const int low = engine::strength_elo_min(), high = engine::strength_elo_max();
  ASSERT_LT(low, high);
  for (const bool classic_only : {false, true}) {
    // The walk compares neighbours, so it starts from the lowest rating and the loop begins one
    // step of 25 above it.
    engine::StrengthLevel previous = engine::strength_level(low, classic_only);
    EXPECT_TRUE(previous.classic);
    for (int elo = low + 25; elo <= high; elo += 25) {
      const engine::StrengthLevel level = engine::strength_level(elo, classic_only);
      EXPECT_GT(level.node_budget, 0u) << elo;
      EXPECT_GE(level.max_loss, level.noise) << elo;
      // Budgets and noise are compared within one kind of search. Where the kind changes, the sole
      // step allowed is from classic to default, so a return to classic further up fails in the
      // else branch.
      if (level.classic == previous.classic) {
        EXPECT_GE(level.node_budget, previous.node_budget) << elo;
        EXPECT_LE(level.noise, previous.noise) << elo;
      } else {
        EXPECT_FALSE(level.classic) << elo << ": the classic search again above the default one";
      }
      if (classic_only) {
        EXPECT_TRUE(level.classic) << elo;
      }
      previous = level;
    }
    // A rating 500 outside the range must get the same node budget as the nearest end.
    EXPECT_EQ(engine::strength_level(low - 500, classic_only).node_budget,
              engine::strength_level(low, classic_only).node_budget);
    EXPECT_EQ(engine::strength_level(high + 500, classic_only).node_budget,
              engine::strength_level(high, classic_only).node_budget);
  }
  EXPECT_FALSE(engine::strength_level(high, false).classic);
  EXPECT_EQ(engine::strength_level(high, false).noise, 0);
  EXPECT_GT(engine::strength_level(low, false).noise, 0);

  // The option offers the scale's range.
  EngineSession engine;
  engine.Send("uci");
  EXPECT_EQ(engine.WaitFor("option name UCI_Elo "),
            "option name UCI_Elo type spin default 2000 min " + std::to_string(low) + " max " + std::to_string(high));
}

TEST(LimitedStrength, AnswersAreLegalAndWithinTheClock) {
  struct Case {
    int elo;
    const char* go;
    double clock;  // seconds the answer must come within
  };
  // White is to move, so wtime is the clock that counts: the limits of the wtime cases equal that
  // whole clock, such as 500 ms and 0.5. The movetime case gets twice its 300 ms.
  const Case cases[] = {
      {1000, "go wtime 2000 btime 2000 winc 20 binc 20", 2.0},
      {1400, "go movetime 300", 0.6},
      {1800, "go wtime 500 btime 500", 0.5},
      {2000, "go wtime 3000 btime 3000 movestogo 1", 3.0},
      {600, "go depth 3", 5.0},  // below the range: played at its lowest level
  };
  for (const Case& c : cases) {
    EngineSession engine;
    engine.Send("setoption name OwnBook value false");
    // No "position" command follows, so the searches below run on the position this call leaves
    // set.
    const std::set<std::string> legal = LegalMoves(engine, Middlegame);
    ASSERT_FALSE(legal.empty());
    engine.Send("setoption name UCI_LimitStrength value true");
    engine.Send("setoption name UCI_Elo value " + std::to_string(c.elo));
    for (int move = 0; move < 3; move++) {  // its choice varies: look at several answers
      std::vector<std::string> lines;
      const auto start = std::chrono::steady_clock::now();
      engine.Send(c.go);
      // Waiting five seconds past the limit lets a late answer be reported with its time rather
      // than as a missing one.
      const std::string answer = ReadUntilBestmove(engine, lines, c.clock + 5.0);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ASSERT_FALSE(answer.empty()) << c.elo;
      EXPECT_EQ(legal.count(AnswerMove(answer)), 1u) << c.elo << ": " << answer;
      EXPECT_LT(seconds, c.clock) << c.elo << ": " << c.go;
    }
  }
}

TEST(LimitedStrength, LowerRatingsSearchLessAndPonderingKeepsTheLevel) {
  // Runs one search in a fresh session and returns its final node count; a null elo leaves the
  // strength unlimited.
  auto nodes_at = [](const char* elo, const std::string& go) {
    EngineSession engine;
    engine.Send("setoption name OwnBook value false");
    if (elo != nullptr) {
      engine.Send("setoption name UCI_LimitStrength value true");
      engine.Send(std::string("setoption name UCI_Elo value ") + elo);
    }
    engine.Send(std::string("position fen ") + Middlegame);
    engine.Send(go);
    if (go.find("ponder") != std::string::npos) {
      // A ponder search that ignored the level's budget would go on counting nodes through this
      // pause, which the last check of the test is there to catch.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      engine.Send("ponderhit");
    }
    std::vector<std::string> lines;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this lambda
    // returns a count.
    EXPECT_FALSE(ReadUntilBestmove(engine, lines).empty()) << go;
    return LastNodes(lines);
  };
  const long long low = nodes_at("1000", "go movetime 400");
  const long long middle = nodes_at("1600", "go movetime 400");
  const long long full = nodes_at(nullptr, "go movetime 400");
  // Also rules out the -1 that stands for no statistics line, which would otherwise pass the
  // comparison with middle.
  EXPECT_GT(low, 0);
  EXPECT_LT(low, middle);
  EXPECT_LT(middle, full);
  // A ponder search stops at the level's budget too, and answers on "ponderhit".
  EXPECT_LE(nodes_at("1000", "go ponder wtime 60000 btime 60000"), 2 * low);
}

}  // namespace

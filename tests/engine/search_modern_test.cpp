// The default search: positions where a pruning or a reduction that goes too far loses the only
// good move (mates, a zugzwang, a stalemate trap, a single reply), and the statistics it keeps from
// one search to the next, also in the helper threads, which "ucinewgame" clears.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/history.h"
#include "engine_session.h"

namespace {

using engine_test::AnswerMove;
using engine_test::EngineSession;
using engine_test::ReadUntilBestmove;

// The last exact score of the search's lines, "cp N" or "mate N".
std::string LastScore(const std::vector<std::string>& lines) {
  std::string score;
  const std::regex pattern(" score ((cp|mate) -?[0-9]+)( |$)");
  for (const std::string& line : lines) {
    std::smatch m;
    if (line.find("bound") == std::string::npos && std::regex_search(line, m, pattern)) {
      score = m[1];
    }
  }
  return score;
}

TEST(ModernSearch, PruningKeepsTheOnlyGoodMove) {
  const struct {
    const char* name;
    const char* fen;
    int depth;
    const char* moves;  // the answer, as a pattern
    const char* score;  // the final score, as a pattern
  } cases[] = {
      {"rook mate in two, a quiet king move first", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, "c6b6|c6c7", "mate 2"},
      {"smothered mate after a queen sacrifice", "4r2k/6pp/7N/3Q4/8/8/8/6K1 w - - 0 1", 6, "d5g8", "mate 2"},
      {"king hunt: a bishop given for a mate in three",
       "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 10, "f8c5", "mate 3"},
      {"zugzwang: the rook is offered, the pawn ending is won", "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
       18, "e1f1", "cp -?[0-9]+"},
      {"stalemate trap: every quiet king move but one draws", "7k/5K2/6P1/8/8/8/8/8 w - - 0 1", 8, "g6g7",
       "mate [0-9]+"},
      {"a single legal reply", "7k/8/8/8/8/8/6q1/7K w - - 0 1", 4, "h1g2", "cp 0"},
  };
  for (const auto& c : cases) {
    EngineSession engine;
    engine.Send("setoption name OwnBook value false");
    engine.Send(std::string("position fen ") + c.fen);
    engine.Send("go depth " + std::to_string(c.depth));
    std::vector<std::string> lines;
    const std::string answer = ReadUntilBestmove(engine, lines, 60.0);
    ASSERT_FALSE(answer.empty()) << c.name;
    EXPECT_TRUE(std::regex_match(AnswerMove(answer), std::regex(c.moves))) << c.name << ": " << answer;
    EXPECT_TRUE(std::regex_match(LastScore(lines), std::regex(c.score))) << c.name << ": " << LastScore(lines);
  }
}

// Nodes of "go depth 8" on a middlegame, from the statistics line before the answer.
long long NodesOfSearch(EngineSession& engine) {
  engine.Send("position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10");
  engine.Send("go depth 8");
  std::vector<std::string> lines;
  ReadUntilBestmove(engine, lines, 60.0);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::size_t at = it->find(" nodes ");
    if (it->compare(0, 10, "info time ") == 0 && at != std::string::npos) return std::stoll(it->substr(at + 7));
  }
  return -1;
}

TEST(ModernSearch, StatisticsLastUntilANewGame) {
  // The histories of one search order the next one's moves, so a repeated search with a cleared
  // table differs from the first; after "ucinewgame" it is the first one again.
  EngineSession engine;
  engine.Send("setoption name OwnBook value false");
  engine.Send("ucinewgame");
  const long long first = NodesOfSearch(engine);
  ASSERT_GT(first, 0);
  engine.Send("setoption name Hash value 5");  // a new table: only the histories are kept
  engine.Send("setoption name Hash value 16");
  const long long again = NodesOfSearch(engine);
  EXPECT_NE(again, first);
  engine.Send("ucinewgame");
  EXPECT_EQ(NodesOfSearch(engine), first);
}

// The static-value corrections by pieces take their entry from a key of each colour's pieces and
// king: a knight on any free square must reach an entry of its own, and neither the other
// colour's pieces nor the pawns may move a colour's entry.
TEST(ModernSearch, PieceEntriesSeparateEverySquareOfAPiece) {
  const auto fen_with_knight = [](int index) {
    std::string grid[8] = {"r...k...", "pp......", "........", "........", "........", "........", "......PP", "....K..."};
    if (index >= 0) grid[7 - index / 8][index % 8] = 'N';  // grid rows run from the eighth rank down
    std::string fen;
    for (const std::string& row : grid) {
      int empty = 0;
      for (char c : row) {
        if (c == '.') {
          empty++;
          continue;
        }
        if (empty > 0) fen += std::to_string(empty);
        empty = 0;
        fen += c;
      }
      if (empty > 0) fen += std::to_string(empty);
      fen += '/';
    }
    fen.back() = ' ';
    return fen + "b - - 0 1";  // black to move: the knight may check
  };
  const auto keys_of = [](const std::string& fen) {
    engine::Board board;
    engine::board_from_fen(&board, fen.c_str());
    return std::make_pair(engine::piece_correction_index(&board, engine::White),
                          engine::piece_correction_index(&board, engine::Black));
  };
  const auto [white_alone, black_alone] = keys_of(fen_with_knight(-1));
  std::set<int> entries;
  int squares = 0;
  for (int index = 16; index < 48; index++) {  // the third to the sixth rank: empty in the fixture
    const auto [white, black] = keys_of(fen_with_knight(index));
    EXPECT_EQ(black, black_alone) << index;
    EXPECT_NE(white, white_alone) << index;
    entries.insert(white);
    squares++;
  }
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(squares));
  // Pawns belong to the pawn structure's correction, not to these keys.
  EXPECT_EQ(keys_of("r3k3/8/8/8/8/8/6PP/4K3 w - - 0 1"), keys_of("r3k3/pp6/8/8/8/8/8/4K3 w - - 0 1"));
}

// Helpers are new threads each search: what a helper learnt must wait in its slot for the next
// helper of that number, and a new game must clear it as it clears the engine thread's.
TEST(ModernSearch, HelperStatisticsOutliveTheHelperUntilANewGame) {
  const auto in_helper = [](int slot, int write) {
    int seen = 0;
    std::thread([&] {
      engine::histories_adopt(slot);
      engine::Histories* h = engine::thread_histories();
      ASSERT_NE(h, nullptr);
      seen = h->quiet[0][12][28];
      if (write != 0) h->quiet[0][12][28] = static_cast<int16_t>(write);
    }).join();
    return seen;
  };
  engine::histories_clear();
  EXPECT_EQ(in_helper(3, 500), 0);
  EXPECT_EQ(in_helper(3, 0), 500);
  EXPECT_EQ(in_helper(4, 0), 0);  // each helper number has a set of its own
  EXPECT_EQ(in_helper(engine::HelperHistorySlots, 700), 0);  // beyond the slots: the thread's own set
  EXPECT_EQ(in_helper(engine::HelperHistorySlots, 0), 0);
  engine::histories_clear();
  EXPECT_EQ(in_helper(3, 0), 0);
}

}  // namespace

// Games played at the console as a person plays them, one after another: the clock the engine is
// given, the settings that last from game to game, and what the person reads between the moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "process.h"
#include "terminal.h"

namespace {

const std::string kDataDir = std::string("TARVIKCHESS_PKGDATADIR=") + TARVIK_SOURCE_DATA;

// A working directory whose settings need no book and log what the engine is sent.
struct LoggedDir : e2e::WorkDir {
  LoggedDir() { std::ofstream(path + "/tarvikchess.ini") << "Book = false\nLog = true\n[engine]\n"; }
  // The "go" lines of game moves the engine was sent, in order (pondering left out).
  std::vector<std::string> GameMoveSearches() const {
    std::ifstream in(path + "/adapter.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("> ENGINE go ");
      if (at != std::string::npos && line.find(" ponder") == std::string::npos)
        lines.push_back(line.substr(at + 9));
    }
    return lines;
  }
};

// The value after `word` in a "go" line, -1 when it is not there.
long Field(const std::string& go, const std::string& word) {
  const std::size_t at = go.find(" " + word + " ");
  return at == std::string::npos ? -1 : std::atol(go.c_str() + at + word.size() + 2);
}

// Plays two moves of White's and waits for the program's answer to each.
void PlayTwoMoves(e2e::Terminal& t) {
  for (const char* move : {"e4\n", "d4\n"}) {
    t.Type(move);
    ASSERT_TRUE(t.WaitFor("\nMy move is : ", 60)) << t.output();
    ASSERT_TRUE(t.WaitFor("White (")) << t.output();
  }
}

void TypeAndWait(e2e::Terminal& t, const std::string& typed, const std::string& reply) {
  t.Type(typed + "\n");
  ASSERT_TRUE(t.WaitFor(reply)) << typed << "\n" << t.output();
}

// Two games at one minute each with "new" between, then games at a second per move: each game
// starts with full clocks, and "st", "depth" and "easy" last across "new".
TEST(ConsolePlay, EveryGameIsPlayedOnTheClockSet) {
  LoggedDir dir;
  e2e::Terminal t({"-q"}, {kDataDir}, dir.path);
  ASSERT_TRUE(t.WaitFor("White (1) : ")) << t.output();
  TypeAndWait(t, "easy", "White (1) : ");  // no pondering: each answer is searched anew
  TypeAndWait(t, "level 0 1 0", "Time control: 1 minute for the game\n");
  PlayTwoMoves(t);
  TypeAndWait(t, "show time", "Clocks: White 0:5");
  TypeAndWait(t, "new", "White (1) : ");
  TypeAndWait(t, "show time", "Clocks: White 1:00, Black 1:00\n");
  PlayTwoMoves(t);
  TypeAndWait(t, "st 1", "Time control: 1 second per move\n");
  TypeAndWait(t, "new", "White (1) : ");
  PlayTwoMoves(t);
  TypeAndWait(t, "depth 3", "Searching 3 plies deep\n");
  TypeAndWait(t, "new", "White (1) : ");
  PlayTwoMoves(t);
  TypeAndWait(t, "show time", "Time control: 1 second per move\nDepth: at most 3 plies\n");
  t.Type("quit\n");
  EXPECT_EQ(t.Wait(), 0);

  const std::vector<std::string> searches = dir.GameMoveSearches();
  ASSERT_EQ(searches.size(), 8u) << t.output();
  for (std::size_t i = 0; i < searches.size(); ++i) {
    const std::string& go = searches[i];
    if (i < 4) {
      // A one-minute game: the engine's clock is full at its first move, less what it used after.
      EXPECT_EQ(Field(go, "movetime"), -1) << go;
      if (i % 2 == 0) {
        EXPECT_EQ(Field(go, "btime"), 60000) << go;
      }
      EXPECT_GT(Field(go, "btime"), 30000) << go;
      EXPECT_LE(Field(go, "btime"), 60000) << go;
      EXPECT_GT(Field(go, "wtime"), 30000) << go;
    } else {
      // A second per move, also after "new"; the depth set lasts too.
      EXPECT_EQ(Field(go, "movetime"), 1000) << go;
      EXPECT_GT(Field(go, "wtime"), 0) << go;
      EXPECT_EQ(Field(go, "depth"), i < 6 ? -1 : 3) << go;
    }
  }
}

// The console's own pings are answered out of sight, also when "quit" comes before the answer;
// a search cut short by "quit" shows no move.
// The person's clock runs from the first prompt, or from a control set before the first move:
// the thinking time of the game's first move is charged as that of every later one.
TEST(ConsolePlay, TheFirstMoveIsOnTheClock) {
  struct Case {
    const char* setting;  // typed at the first prompt
    long most_left;       // White's clock in the first "go", in ms
  };
  for (const Case& c : {Case{"depth 1", 299000}, Case{"level 0 1 0", 59000}}) {
    SCOPED_TRACE(c.setting);
    LoggedDir dir;
    e2e::Terminal t({"-q"}, {kDataDir}, dir.path);
    ASSERT_TRUE(t.WaitFor("White (1) : ")) << t.output();
    TypeAndWait(t, c.setting, "White (1) : ");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    t.Type("e4\n");
    ASSERT_TRUE(t.WaitFor("\nMy move is : ", 60)) << t.output();
    t.Type("quit\n");
    EXPECT_EQ(t.Wait(), 0);
    const std::vector<std::string> searches = dir.GameMoveSearches();
    ASSERT_FALSE(searches.empty()) << t.output();
    EXPECT_LE(Field(searches[0], "wtime"), c.most_left) << searches[0];
  }
}

TEST(ConsolePlay, NoProtocolLineReachesThePerson) {
  const char* scripts[] = {"st 0.1\ne4\nbk\nquit\n", "bk\nquit\n", "memory 64\nquit\n",
                           "hint\ne4\nquit\n", "st 0.1\ne4\nhint\nquit\n"};
  e2e::WorkDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = false\n[engine]\n";
  std::vector<std::unique_ptr<e2e::Process>> sessions;
  for (int round = 0; round < 4; ++round) {
    for (const char* script : scripts) {
      sessions.push_back(std::make_unique<e2e::Process>(std::vector<std::string>{"-q"},
                                                        std::vector<std::string>{kDataDir}, dir.path));
      sessions.back()->Write(script);
    }
  }
  for (auto& session : sessions) {
    EXPECT_EQ(session->Wait(20), 0);
    const std::string& out = session->output();
    EXPECT_EQ(out.find("pong"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
  }
}

// A hint typed right before a move is the hint for the position it was asked in, shown before
// the move is made.
TEST(ConsolePlay, HintTypedBeforeAMoveAnswersItsPosition) {
  e2e::WorkDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = true\n[engine]\n";
  for (int run = 0; run < 3; ++run) {
    e2e::Process p({"-q"}, {kDataDir}, dir.path);
    p.Write("st 0.2\nhint\ne4\n");
    ASSERT_TRUE(p.WaitFor("My move is : ", 30)) << p.output();
    p.Write("quit\n");
    EXPECT_EQ(p.Wait(), 0);
    const std::string& out = p.output();
    const std::size_t hint = out.find("Hint: ");
    ASSERT_NE(hint, std::string::npos) << out;
    EXPECT_LT(hint, out.find("1. e4\n")) << out;
    EXPECT_EQ(out.find("move e7"), std::string::npos) << out;
  }
}

}  // namespace

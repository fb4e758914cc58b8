// The xboard command matcher, and the clock and level commands turned into "go" line clocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adapter/board.h"
#include "adapter/states.h"
#include "adapter/xboard.h"

namespace adapter {
namespace {

// Runs tables of command lines through the matcher and through the command handler, and compares
// what comes out. The matcher tests give match_pattern a writable line and check its verdict and
// the captured arguments. The fixture tests send commands to xboard_execute and read the effect
// back, either from xb_settings or as the text go_line_clocks builds for the board. The settings
// outlive a single command, so a case that should start from the defaults needs a reset first.
struct MatchCase {
  const char* line;
  const char* pattern;
  bool matches;
  std::vector<std::string> args;
};

// One space in a pattern accepts a run of spaces, and a star has to capture something, so "ping
// " fails "ping *". Spaces at the end of the line are dropped, but one before a closing brace
// counts: "{White mates }" fails "{*}", while "{Draw }" passes "{* }".
TEST(MatchPattern, LiteralsSpacesAndStars) {
  const MatchCase cases[] = {
      {"go", "go", true, {}},
      {"go  ", "go", true, {}},
      {" go", "go", false, {}},
      {"Go", "go", false, {}},
      {"gone", "go", false, {}},
      {"ping 7", "ping *", true, {"7"}},
      {"ping", "ping *", false, {}},
      {"ping   ", "ping *", false, {}},
      {"ping   42  ", "ping *", true, {"42"}},
      {"level 40 5 0", "level * *:* *", false, {}},
      {"level 40 5 0", "level * * *", true, {"40", "5", "0"}},
      {"level 0 2:30 5", "level * *:* *", true, {"0", "2", "30", "5"}},
      {"level  0   2:30   5", "level * *:* *", true, {"0", "2", "30", "5"}},
      {"name Anna Maria", "name *", true, {"Anna Maria"}},
      {"name  Anna  Maria  ", "name *", true, {"Anna  Maria"}},
      {"result 1-0 {White mates}", "result * {*}", true, {"1-0", "White mates"}},
      {"result 1-0 { White mates}", "result * {*}", true, {"1-0", "White mates"}},
      {"result 1-0 {White mates }", "result * {*}", false, {}},
      {"result 1-0 { White mates}", "result * { *}", true, {"1-0", "White mates"}},
      {"result 1/2-1/2 {Draw }", "result * {* }", true, {"1/2-1/2", "Draw"}},
      {"result 0-1 { x }", "result * { * }", true, {"0-1", "x"}},
      {"rating 2100 1800", "rating * *", true, {"2100", "1800"}},
      {"rating 2100", "rating * *", false, {}},
      {"setboard 8/8/8/8/8/8/8/K1k5 w - - 0 1", "setboard *", true,
       {"8/8/8/8/8/8/8/K1k5 w - - 0 1"}},
      {"book add games.pgn", "book *", true, {"add games.pgn"}},
      {"memory", "memory *", false, {}},
      {"memory 64", "memory", false, {}},
  };
  for (const MatchCase& c : cases) {
    char line[256];
    // The matcher takes a writable line, so the literal is copied first and c.line stays intact
    // for the comparison below.
    std::snprintf(line, sizeof line, "%s", c.line);
    char* args[MaxPatternArgs] = {};
    // A wrong verdict has to end the test here: after an unexpected failure the args may still be
    // null, and comparing them with strings would be undefined.
    ASSERT_EQ(match_pattern(line, c.pattern, args), c.matches) << c.line << " / " << c.pattern;
    if (!c.matches) {
      EXPECT_STREQ(line, c.line) << "a failed match leaves the line alone";
      continue;
    }
    for (size_t i = 0; i < c.args.size(); i++) EXPECT_EQ(args[i], c.args[i]) << c.line;
  }
}

TEST(MatchPattern, LongLines) {
  std::string comment;
  for (int i = 0; i < 1000; i++) comment += "x y ";
  // The comment is now 4001 characters full of spaces, so the last star has to run on to the
  // closing brace.
  comment += "z";
  std::string text = "result 1-0 {" + comment + "}";
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  char* args[MaxPatternArgs] = {};
  // The failing pattern goes first on the same buffer, so the match after it also shows that the
  // line was left whole.
  EXPECT_FALSE(match_pattern(line.data(), "level * *:* *", args));
  ASSERT_TRUE(match_pattern(line.data(), "result * {*}", args));
  EXPECT_STREQ(args[0], "1-0");
  EXPECT_EQ(args[1], comment);
}

// Odd, negative and huge clock values never give a negative or overflowing "go" line.
class GoLineClocks : public ::testing::Test {
 protected:
  void SetUp() override {
    board_tables_init();
    xb_settings_reset();
    board_set_initial(&board_);
  }
  // Settings are not reset here, so a later call builds on the commands of earlier ones; an empty
  // list just renders the current state.
  std::string clocks(const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
      char line[256];
      std::snprintf(line, sizeof line, "%s", command.c_str());
      xboard_execute(line);
    }
    char buffer[256];
    go_line_clocks(&board_, buffer, sizeof buffer);
    return buffer;
  }
  AdapterBoard board_;
};

TEST_F(GoLineClocks, CommandsGiveTheClockPart) {
  struct Case {
    std::vector<std::string> commands;
    const char* expected;
  } cases[] = {
      {{}, " wtime 300000 btime 300000"},
      {{"time 30000", "otim 500"}, " wtime 300000 btime 5000"},
      {{"level 0 2:30 5"}, " wtime 300000 btime 300000 winc 5000 binc 5000"},
      {{"level 40 5 0"}, " wtime 300000 btime 300000 movestogo 40"},
      {{"st 10"}, " movetime 10000 wtime 300000 btime 300000"},
      {{"st 0.5"}, " movetime 500 wtime 300000 btime 300000"},  // a fraction, as the console sends it
      {{"time -5", "otim -1"}, " wtime 0 btime 0"},
      {{"time 99999999999999999999999", "otim 18446744073709551617"},
       " wtime 2147483647 btime 2147483647"},
      {{"level -3 -2 -1"}, " wtime 300000 btime 300000"},
      {{"level 99999999999 99999999999 99999999999"},
       " wtime 300000 btime 300000 winc 2147483647 binc 2147483647 movestogo 1000000"},
      {{"level 0 1 0.5"}, " wtime 300000 btime 300000 winc 500 binc 500"},
      {{"st 0"}, " movetime 1 wtime 300000 btime 300000"},
      {{"st -7"}, " movetime 1 wtime 300000 btime 300000"},
      {{"st 99999999999"}, " movetime 2147483647 wtime 300000 btime 300000"},
      {{"st 10", "level 40 5 0"}, " wtime 300000 btime 300000 movestogo 40"},
      {{"level 40 5 0", "st 3"}, " movetime 3000 wtime 300000 btime 300000"},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so without this a "level" or "st" would leak into the
    // next case.
    xb_settings_reset();
    EXPECT_EQ(clocks(c.commands), c.expected) << c.commands.size();
  }
}

TEST_F(GoLineClocks, MovesToGoCountsDownWithinTheControl) {
  EXPECT_EQ(clocks({"level 40 5 0"}), " wtime 300000 btime 300000 movestogo 40");
  board_.fullmoves_done = 10;
  EXPECT_EQ(clocks({}), " wtime 300000 btime 300000 movestogo 30");
  // 79 moves done are one full control of 40 plus 39, which leaves 40 - 39 = 1.
  board_.fullmoves_done = 79;
  EXPECT_EQ(clocks({}), " wtime 300000 btime 300000 movestogo 1");
}

TEST_F(GoLineClocks, SearchDepthStaysInItsRange) {
  struct Case {
    const char* command;
    int depth;
  } cases[] = {{"sd 0", 1}, {"sd -4", 1}, {"sd 12", 12}, {"sd 99999999999999", 127}};
  for (const Case& c : cases) {
    // The returned text is ignored; the call only serves to execute the command.
    clocks({c.command});
    EXPECT_TRUE(xb_settings()->depth_on);
    EXPECT_EQ(xb_settings()->depth_value, c.depth) << c.command;
  }
}

}  // namespace
}  // namespace adapter

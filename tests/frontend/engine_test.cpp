// The console's polling loop: lines taken from the user and the adapter, what is sent and
// printed, over-long input, the end of input, and solving one position.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console_fixture.h"
#include "frontend/board.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/startup.h"

namespace frontend {
namespace {

// Standard input, the adapter's replies and the lines sent to the adapter, all on pipes.
class LoopTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    saved_stdin_ = dup(0);
    int user[2];
    ASSERT_EQ(pipe(user), 0);
    dup2(user[0], 0);
    close(user[0]);
    user_ = user[1];
    ASSERT_EQ(pipe(from_adapter), 0);
    ResetChannel();
    channel().show_prompt = 1;
  }
  void TearDown() override {
    dup2(saved_stdin_, 0);
    close(saved_stdin_);
    if (user_ >= 0) close(user_);
    for (int fd : {from_adapter[0], from_adapter[1]}) close(fd);
    ResetChannel();
    ConsoleTest::TearDown();
  }

  // The test and the loop share one thread, so nothing drains the pipe during this write: a text
  // larger than the pipe's capacity would block for good.
  void Type(const std::string& text) { ASSERT_EQ(write(user_, text.data(), text.size()), (ssize_t)text.size()); }
  // Closing the one write end makes the loop see end of file once it has read what was typed
  // before.
  void EndInput() {
    close(user_);
    user_ = -1;
  }
  void Reply(const std::string& text) {
    ASSERT_EQ(write(from_adapter[1], text.data(), text.size()), (ssize_t)text.size());
  }
  // Everything sent to the adapter since the last call.
  std::string Sent() {
    // The read end is non-blocking, so read returns -1 on an empty pipe and ends the loop; on a
    // blocking pipe the test would hang here.
    std::string text;
    char buffer[8192];
    ssize_t n;
    while ((n = read(to_adapter[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  // One pass of the main loop, with what it printed.
  std::string Pass() {
    // Flushed before the capture, so that older buffered text is not credited to this pass, and
    // again after the pass, so that none of its output is missed.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    MainLoopPass();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  int saved_stdin_ = -1;
  int user_ = -1;
};

TEST_F(LoopTest, TwoLinesOfOneReadRunOnSuccessivePasses) {
  flags = XBOARD;
  Type("hint\nbk\n");
  // Input takes one pass to be read and a further pass for each line to run, which is why the
  // tests call Pass in pairs.
  Pass();  // reads them
  EXPECT_EQ(Pass(), "");
  EXPECT_EQ(Sent(), "hint\n");
  EXPECT_EQ(Pass(), "");
  EXPECT_EQ(Sent(), "bk\n");
  EXPECT_EQ(Pass(), "");
}

TEST_F(LoopTest, LineWithoutNewlineStaysPending) {
  flags = XBOARD;
  Type("hin");
  Pass();
  EXPECT_EQ(Pass(), "");  // no trace of the clocks while the line is pending
  EXPECT_EQ(Pass(), "");
  EXPECT_EQ(Sent(), "");
  // Completes the pending "hin"; the two parts have to be joined into one command.
  Type("t\n");
  Pass();
  Pass();
  EXPECT_EQ(Sent(), "hint\n");
}

// At the console the refusal of an over-long line is followed by the prompt, once.
TEST_F(LoopTest, OverLongLineIsRefusedWithThePromptAfterIt) {
  EXPECT_EQ(Pass(), "White (1) : ");
  Type(std::string(3 * BUF_SIZE, 'a') + "\n");
  std::string printed;
  for (int i = 0; i < 12; ++i) printed += Pass();
  const std::string refusal = "Input line too long (more than 4094 characters); ignored.\n";
  ASSERT_NE(printed.find(refusal), std::string::npos) << printed;
  EXPECT_EQ(printed.substr(printed.find(refusal) + refusal.size()), "White (1) : ") << printed;
}

// With several lines each line of a depth's set says its place in it; one line alone is not
// numbered.
TEST_F(LoopTest, SeveralLinesAreNumberedInTheirSet) {
  const std::string lines = "5 +20 9 4000 e5 Nf3\n5 +10 9 4000 c5\n6 +30 15 9000 d5\n"
                            "6 +25 15 9000 c5\n6 +20 16 9100 Nf6\n";
  for (const char* setting : {"lines 1", "lines 2"}) {
    Type(std::string(setting) + "\npost\n");
    for (int i = 0; i < 4; ++i) Pass();
    Reply(lines);
    std::string printed;
    for (int i = 0; i < 12; ++i) printed += Pass();
    const bool numbered = std::string(setting) == "lines 2";
    for (const char* shown : {"#1 depth 5 ", "#2 depth 5 ", "#1 depth 6 ", "#2 depth 6 "})
      EXPECT_EQ(printed.find(shown) != std::string::npos, numbered) << setting << shown << printed;
    // A third line at a depth of two begins a set again.
    EXPECT_EQ(printed.find("#1 depth 6  score -0.20") != std::string::npos, numbered) << printed;
    EXPECT_EQ(printed.find("#3"), std::string::npos) << printed;
  }
}

TEST_F(LoopTest, OverLongLineIsRefusedAndTheNextLineWorks) {
  flags = XBOARD;
  Type(std::string(3 * BUF_SIZE, 'a') + "\nhint\n");
  std::string printed;
  // More passes than needed, as the long line arrives in several reads. That "hint" alone is sent
  // shows that no piece of the refused line ran as a command.
  for (int i = 0; i < 12; ++i) printed += Pass();
  EXPECT_NE(printed.find("Input line too long"), std::string::npos);
  EXPECT_EQ(Sent(), "hint\n");
}

TEST_F(LoopTest, EndOfInputRunsTheLastLineAndQuits) {
  flags = XBOARD;
  Type("hint");
  EndInput();
  // The bound lets the test fail, not loop forever, if QUIT is never set. The last line has no
  // newline and must still run before "quit" goes out.
  for (int i = 0; i < 4 && !(flags & QUIT); ++i) Pass();
  EXPECT_EQ(Sent(), "hint\nquit\n");
  EXPECT_TRUE(flags & QUIT);
}

TEST_F(LoopTest, PromptNamesTheSideAndMoveNumber) {
  EXPECT_EQ(Pass(), "White (1) : ");
  // MANUAL keeps the program from answering e4, and XBOARD holds back board and prompt during
  // these two passes. Dropping XBOARD afterwards brings the prompt back, still with number 1,
  // since Black has yet to move.
  flags = MANUAL | XBOARD;
  Type("e4\n");
  Pass();
  Pass();
  flags = MANUAL;
  EXPECT_EQ(Pass(), "Black (1) : ");
}

TEST_F(LoopTest, AdapterMoveIsMadeShownAndAnnounced) {
  Type("e4\n");
  std::string printed = Pass() + Pass();
  EXPECT_EQ(Sent(), "time 30000\notim 30000\ne2e4\n");  // the clocks before the move it answers
  EXPECT_NE(printed.find("1. e4\n\nblack  KQkq  e3\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Thinking...\n"), std::string::npos);
  Reply("move e7e5\n");
  printed = Pass() + Pass();
  EXPECT_NE(printed.find("\nMy move is : e5\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("p p p p . p p p"), std::string::npos) << printed;
  EXPECT_EQ(game_record.last_ply, 1);
  usleep(50000);  // the prompt waits until the adapter has been quiet a moment
  EXPECT_EQ(Pass(), "White (2) : ");

  flags = XBOARD;
  Type("Nf3\n");
  Pass();
  Pass();
  Reply("move b8c6\n");
  printed = Pass() + Pass();
  EXPECT_EQ(printed, "move b8c6\n");  // the protocol's own line, and nothing else
}

TEST_F(LoopTest, OtherAdapterLinesAreEchoedAndBadMovesIgnored) {
  flags = XBOARD;
  // "movetime" begins with "move" but is a different word, and e2e5 is illegal. Neither is printed
  // or played; only the third line is echoed.
  Reply("movetime 5\nmove e2e5\nTell me more\n");
  std::string printed;
  for (int i = 0; i < 5; ++i) printed += Pass();
  EXPECT_EQ(printed, "Tell me more\n");
  EXPECT_EQ(game_record.last_ply, -1);
}

TEST_F(LoopTest, AdapterAndUserTalkingAtOnceOverflowNothing) {
  flags = XBOARD;
  // The adapter's line is twice the buffer and is dropped whole. The user's line fits but names no
  // command, so it sends nothing. Each side's next line must still come through.
  Reply(std::string(2 * BUF_SIZE, 'y') + "\nreply after\n");
  Type(std::string(BUF_SIZE - 100, 'u') + "\nhint\n");
  std::string printed;
  for (int i = 0; i < 12; ++i) printed += Pass();
  EXPECT_NE(printed.find("reply after\n"), std::string::npos);
  EXPECT_EQ(printed.find("yyyy"), std::string::npos);
  EXPECT_EQ(Sent(), "hint\n");
}

TEST_F(LoopTest, AfterUndoTheNextMoveIsFollowedByGo) {
  flags = XBOARD;
  // "undo" puts the adapter in force mode and sets auto_go, so without the "go" after the next
  // move it would not answer.
  Type("undo\ne4\n");
  for (int i = 0; i < 4; ++i) Pass();
  EXPECT_EQ(Sent(), "force\nundo\ne2e4\ngo\n");
}

TEST_F(LoopTest, SolvePositionSendsThePositionAndTakesTheMove) {
  flags = XBOARD;
  // What follows the move up to the answer to the ping is this position's, and is shown with it.
  Reply("info depth 1\nmove e7e5\n0-1 {Black mates}\npong prompt.1\n");
  char solution[8] = "x";
  const char* line = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; id \"t\";\n";
  ASSERT_EQ(ReadEpdFields(line), 0);
  ::testing::internal::CaptureStdout();
  SolvePosition(solution, line);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_STREQ(solution, "e5");
  EXPECT_EQ(Sent(),
            "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; id \"t\";\n"
            "st 5\ngo\nping prompt.1\n");
  EXPECT_NE(printed.find("\nSolve position:\n\trnbqkbnr"), std::string::npos);
  EXPECT_NE(printed.find("info depth 1\n\n"), std::string::npos);
  EXPECT_NE(printed.find("move e7e5\n0-1 {Black mates}\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("pong"), std::string::npos) << printed;
}

// At the console the solving time is for the solving search only: the game's control follows it.
TEST_F(LoopTest, SolvingTimeLeavesTheGamesControl) {
  for (const char* control : {"level 0 1 0", "st 2"}) {
    ResetChannel();  // the ping below is prompt.1 again
    Type(std::string(control) + "\n");
    for (int i = 0; i < 3; ++i) Pass();
    Sent();
    Reply("move e7e5\npong prompt.1\n");
    char solution[8] = "";
    const char* line = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5;\n";
    ASSERT_EQ(ReadEpdFields(line), 0);
    ::testing::internal::CaptureStdout();
    SolvePosition(solution, line);
    ::testing::internal::GetCapturedStdout();
    const std::string sent = Sent();
    EXPECT_NE(sent.find("\ngo\n" + std::string(control) + "\n"), std::string::npos) << sent;
  }
}

TEST_F(LoopTest, SolvePositionGivesUpWhenTheAdapterIsGone) {
  // With the write end closed, the wait for a move meets end of file. The solution must then come
  // back empty, not keep its old "x".
  close(from_adapter[1]);
  from_adapter[1] = -1;
  char solution[8] = "x";
  ::testing::internal::CaptureStdout();
  SolvePosition(solution, "4k3/8/8/8/8/8/8/4K3 w - -\n");
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_STREQ(solution, "");
  EXPECT_NE(printed.find("No move from the engine"), std::string::npos);
}

}  // namespace
}  // namespace frontend

// The whole program in xboard mode over its pipes: the handshake, a move for a move, thinking
// output, the clock after "st", the end of the interface, and book compiling from the command
// line with its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "process.h"

namespace {

// A working directory with its own INI file (no book, and the adapter settings given), removed
// at the end.
struct WorkDir {
  std::string path;
  explicit WorkDir(const std::string& settings = "") {
    char name[] = "/tmp/tarvik_xboard_XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path = name;
    std::ofstream(path + "/tarvikchess.ini") << "Book = false\n" << settings << "[engine]\n";
  }
  ~WorkDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string env() const { return "TARVIKCHESS_PKGDATADIR=" + path; }
  std::string read(const std::string& file) const {
    std::ifstream in(path + "/" + file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST(XboardMode, HandshakeMoveAndPing) {
  WorkDir dir;
  e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
  p.Write("xboard\nprotover 2\n");
  ASSERT_TRUE(p.WaitFor("feature done=1\n")) << p.output();
  EXPECT_NE(p.output().find("feature myname=\"Tarvik Chess\"\n"), std::string::npos);
  p.Write("new\nst 1\ne2e4\n");
  ASSERT_TRUE(p.WaitFor("move ")) << p.output();
  p.Write("ping 9\n");
  ASSERT_TRUE(p.WaitFor("pong 9\n")) << p.output();
  p.Write("setboard not a position\n");
  EXPECT_TRUE(p.WaitFor("tellusererror Illegal position\n")) << p.output();
  size_t seen = p.output().size();
  p.Write("new\nst 1\nd2d4\n");  // the adapter goes on
  EXPECT_TRUE(p.WaitFor("move ", 10, seen)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
}

int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// A session past the handshake.
struct Session {
  WorkDir dir;
  e2e::Process p{{"--xboard"}, {dir.env()}, dir.path};
  Session() {
    p.Write("xboard\nprotover 2\n");
    EXPECT_TRUE(p.WaitFor("feature done=1\n")) << p.output();
  }
  // Sends `lines` and a ping after them; returns where the output stands once the pong is in.
  size_t SendAndPing(const std::string& lines, int n) {
    const std::string pong = "pong " + std::to_string(n) + "\n";
    p.Write(lines + "ping " + std::to_string(n) + "\n");
    EXPECT_TRUE(p.WaitFor(pong)) << p.output();
    return p.output().find(pong) + pong.size();
  }
};

// One pong per ping, and it follows every line sent before the ping: the move of a game left
// behind by "new" never comes after it.
TEST(XboardMode, PongFollowsEverythingSentBeforeIt) {
  Session s;
  size_t after = s.SendAndPing("new\nst 1\ne2e4\nnew\n", 1);
  EXPECT_FALSE(s.p.WaitFor("move ", 2, after)) << s.p.output();
  EXPECT_EQ(Count(s.p.output(), "pong 1\n"), 1) << s.p.output();  // counted once all is in
}

// After undo outside force mode and then force, the engine waits: no "go" is slipped in.
TEST(XboardMode, ForceAfterUndoKeepsTheEngineStill) {
  Session s;
  s.p.Write("new\nsd 1\ne2e4\n");
  ASSERT_TRUE(s.p.WaitFor("move ")) << s.p.output();
  size_t after = s.SendAndPing("undo\nundo\nforce\nd2d4\n", 2);
  EXPECT_FALSE(s.p.WaitFor("move ", 2, after)) << s.p.output();
}

// Every line the front end cannot take gets the protocol's reply instead of silence.
TEST(XboardMode, RefusedLinesAreAnswered) {
  Session s;
  size_t after = s.SendAndPing("new\nusermove e2e5\nfrobnicate\nresult 1-0\nhint\nbk\n", 3);
  const std::string replies = s.p.output().substr(0, after);
  EXPECT_EQ(replies.find("result"), std::string::npos) << replies;  // taken without a comment
  EXPECT_NE(replies.find("Hint: none, the book is off: no book move in this position\n"),
            std::string::npos) << replies;
  EXPECT_NE(replies.find(" the book is off: no book move in this position\n\n"), std::string::npos)
      << replies;
  EXPECT_NE(replies.find("Illegal move: e2e5\n"), std::string::npos) << replies;
  EXPECT_NE(replies.find("Error (unknown command): frobnicate\n"), std::string::npos) << replies;
  EXPECT_EQ(s.p.output().find("TimeLimit"), std::string::npos);
  s.p.Write("sd 1\nusermove e2e4\n");  // the game is intact
  EXPECT_TRUE(s.p.WaitFor("move ", 10, after)) << s.p.output();
}

TEST(XboardMode, ThinkingGivesMateScoresAsInterfacesReadThem) {
  struct Case {
    const char* fen;
    const char* score;  // of the thinking lines once the mate is seen
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", " +100001 "},  // mates in one
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", " -100001 "},          // is mated in one
  };
  for (const auto& c : cases) {
    WorkDir dir;
    e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
    p.Write(std::string("xboard\nprotover 2\nnew\nforce\nsetboard ") + c.fen + "\npost\nsd 4\ngo\n");
    EXPECT_TRUE(p.WaitFor("move ")) << p.output();
    EXPECT_NE(p.output().find(std::string("\n4") + c.score), std::string::npos) << p.output();
    p.Write("quit\n");
    EXPECT_EQ(p.Wait(), 0);
  }
}

TEST(XboardMode, NewAfterStPlaysOnTheClockAgain) {
  WorkDir dir("Log = true\n");
  e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
  p.Write("xboard\nprotover 2\nnew\nst 2\nnew\nlevel 40 5 0\ntime 3000\notim 3000\ngo\n");
  ASSERT_TRUE(p.WaitFor("move ", 20)) << p.output();
  p.Write("new\nst 3\nlevel 0 1 0\ntime 300\notim 300\ngo\n");  // "level" after "st" counts too
  ASSERT_TRUE(p.WaitFor("move ", 20, p.output().rfind("move ") + 1)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  const std::string log = dir.read("adapter.log");
  EXPECT_NE(log.find("> ENGINE go wtime 30000 btime 30000 movestogo 40\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("movetime"), std::string::npos) << log;
}

TEST(XboardMode, EngineNameWithQuotesKeepsTheFeatureReadable) {
  WorkDir dir("EngineName = Tarvik \"Blitz\" Chess\n");
  e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
  p.Write("xboard\nprotover 2\n");
  ASSERT_TRUE(p.WaitFor("feature done=1\n")) << p.output();
  EXPECT_NE(p.output().find("\nfeature myname=\"Tarvik Blitz Chess\"\n"), std::string::npos) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
}

TEST(XboardMode, InterfaceGoingAwayDuringASearchEndsTheProgram) {
  WorkDir dir;
  e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
  p.Write("xboard\nprotover 2\nnew\npost\nst 60\ngo\n");
  ASSERT_TRUE(p.WaitFor("\n8 ", 20)) << p.output();
  p.CloseInput();
  // Far less than the minute the search was given.
  EXPECT_EQ(p.Wait(5), 0) << p.output();
}

// An interface that stops reading the program's output can ask for nothing more: a search that
// would run until told to stop ends with the program.
TEST(XboardMode, ClosedOutputEndsARunningSearch) {
  for (const char* start : {"analyze\n", "st 600\ngo\n"}) {
    SCOPED_TRACE(start);
    WorkDir dir;
    e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
    p.Write(std::string("xboard\nprotover 2\nnew\npost\n") + start);
    ASSERT_TRUE(p.WaitFor("\n6 ", 20)) << p.output();
    p.CloseOutput();
    EXPECT_NE(p.WaitExit(5), -1);  // ended, long before the search would
  }
}

// "quit" ends the program only once every line before it is answered; "exit" outside an analysis
// ends nothing.
TEST(XboardMode, LinesBeforeQuitAreAnswered) {
  WorkDir dir;
  e2e::Process p({"--xboard"}, {dir.env()}, dir.path);
  p.Write("xboard\nprotover 2\nnew\nexit\nping 5\nsd 2\nusermove e2e4\nping 6\nquit\n");
  EXPECT_EQ(p.Wait(20), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_NE(out.find("pong 5\n"), std::string::npos) << out;
  ASSERT_NE(out.find("pong 6\n"), std::string::npos) << out;
  EXPECT_LT(out.find("pong 5\n"), out.find("pong 6\n")) << out;
}

TEST(XboardMode, AddBookStatusTellsWhetherABookWasMade) {
  WorkDir dir;
  {
    std::ofstream pgn(dir.path + "/games.pgn");
    for (int i = 0; i < 3; i++) pgn << "[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
  }
  e2e::Process made({"--quiet", "--addbook", "games.pgn"}, {dir.env()}, dir.path);
  EXPECT_EQ(made.Wait(20), 0) << made.output();
  struct stat book;
  ASSERT_EQ(stat((dir.path + "/book.bin").c_str(), &book), 0);
  EXPECT_EQ(book.st_size, 16);

  e2e::Process missing({"--quiet", "--addbook", "missing.pgn"}, {dir.env()}, dir.path);
  EXPECT_EQ(missing.Wait(20), 1) << missing.output();
  EXPECT_NE(missing.output().find("can't open file \"missing.pgn\""), std::string::npos)
      << missing.output();
}

}  // namespace

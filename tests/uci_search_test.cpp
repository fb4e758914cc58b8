// The search through the real program in --uci mode: a full "go", quit and end of input in the
// middle of a search, and the bench command.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <regex>

#include "process.h"

namespace {

TEST(UciSearch, GoDepthEightAnswersWithAPonderMove) {
  e2e::Process p({"--uci"});
  p.Write("setoption name OwnBook value false\nposition startpos\ngo depth 8\n");
  ASSERT_TRUE(p.WaitFor("bestmove ", 30));
  EXPECT_TRUE(p.WaitFor("\n", 5, p.output().find("bestmove ")));
  const std::string& out = p.output();
  EXPECT_NE(out.find("\ninfo depth 8\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\ninfo hashfull \d+\nbestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]\n)")))
      << out;
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
}

TEST(UciSearch, QuitOrEndOfInputEndsASearchAtOnce) {
  for (const char* end : {"quit\n", ""}) {
    e2e::Process p({"--uci"});
    p.Write("position startpos\ngo infinite\n");
    ASSERT_TRUE(p.WaitFor("info depth 2", 10));
    p.Write(end);
    p.CloseInput();
    EXPECT_EQ(p.Wait(5), 0) << end;
    EXPECT_EQ(p.output().find("bestmove"), std::string::npos);
  }
}

// Helper threads get the engine thread's stack, not the system's default thread stack (which a
// small stack limit makes too small for a deep search of a busy position).
TEST(UciSearch, HelperThreadsSearchUnderASmallStackLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 128 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &small), 0);
  e2e::Process p({"--uci"});  // inherits the limit
  setrlimit(RLIMIT_STACK, &saved);
  p.Write("setoption name Threads value 2\nsetoption name OwnBook value false\n"
          "position fen 2k4r/1N3b2/2pnrbQ1/4pp2/ppPpPPpp/PP1P2PP/3B1R1R/1qn2KNB w - - 13 161\ngo depth 7\n");
  EXPECT_TRUE(p.WaitFor("bestmove ", 60)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
}

// A client that stops reading ends the search and the program, with the failure told in the status.
TEST(UciSearch, ClosedOutputEndsTheSearchAndTheProgram) {
  e2e::Process p({"--uci"});
  p.Write("setoption name OwnBook value false\nposition startpos\ngo infinite\n");
  ASSERT_TRUE(p.WaitFor("info depth 2", 10));
  p.CloseOutput();
  EXPECT_EQ(p.WaitExit(5), 1);
}

// A hash the machine cannot give is halved until it fits, said in an info string, and play goes on.
TEST(UciSearch, HashBeyondTheMemoryLimitIsHalvedUntilItFits) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 600000ull * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
  e2e::Process p({"--uci"});  // inherits the limit
  setrlimit(RLIMIT_AS, &saved);
  p.Write("isready\nsetoption name Hash value 1024\nsetoption name OwnBook value false\nposition startpos\n"
          "go depth 5\n");
  EXPECT_TRUE(p.WaitFor("bestmove ", 20)) << p.output();
  EXPECT_TRUE(std::regex_search(p.output(), std::regex(R"(\ninfo string hash of 1024 MB cannot be allocated, \d+ MB used\n)")))
      << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
}

// A machine that cannot give the engine thread its stack gets a message and an end, not a program
// waiting for an engine that never started.
TEST(UciSearch, AThreadTheMachineCannotGiveEndsTheProgramWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  for (rlim_t kib : {30000, 40000}) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = kib * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    e2e::Process p({"--uci"});  // inherits the limit
    setrlimit(RLIMIT_AS, &saved);
    p.Write("uci\nquit\n");
    int status = p.Wait(10);
    if (p.output().find("uciok") == std::string::npos) {
      EXPECT_EQ(status, 1) << kib << p.output();
      EXPECT_NE(p.output().find("Error while creating threads: "), std::string::npos) << kib << p.output();
    } else {
      EXPECT_EQ(status, 0) << kib << p.output();
    }
  }
}

TEST(UciSearch, BenchPrintsTheTotals) {
  e2e::Process p({"--uci"});
  p.Write("bench 4\nquit\n");
  EXPECT_EQ(p.Wait(60), 0);
  EXPECT_TRUE(std::regex_search(p.output(), std::regex(R"(\nNodes searched: \d+\nNodes/second: \d+\n)"))) << p.output();
}

}  // namespace

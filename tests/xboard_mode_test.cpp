// The whole program in xboard mode over its pipes: the handshake, a move for a move, and book
// compiling from the command line with its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "process.h"

namespace {

// A working directory with its own INI file (no book), removed at the end.
struct WorkDir {
  std::string path;
  WorkDir() {
    char name[] = "/tmp/tarvik_xboard_XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path = name;
    std::ofstream(path + "/tarvikchess.ini") << "Book = false\n[engine]\n";
  }
  ~WorkDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string env() const { return "TARVIKCHESS_PKGDATADIR=" + path; }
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
  p.Write("new\nd2d4\n");  // the adapter goes on
  EXPECT_TRUE(p.WaitFor("move ", 10, seen)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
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

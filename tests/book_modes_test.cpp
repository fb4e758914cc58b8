// "book off" and Book = false mean no book move from either book, the program's (book.bin) or
// the engine's own (OwnBook, book_small.bin), at the console and in xboard mode; "book on" brings
// them back; in --uci mode the engine's book follows its UCI option alone.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string kDataDir = std::string("TARVIKCHESS_PKGDATADIR=") + TARVIK_SOURCE_DATA;

struct Case {
  const char* what;
  std::vector<std::string> args;
  const char* ini;       // the adapter's settings in the working directory
  std::string script;    // ends in the move to be answered
  const char* answered;  // the text of the answer
  const char* searched;  // shown before the answer only when the move was searched
};

TEST(BookModes, BookOffStopsBothBooksInEachMode) {
  const std::string console = "depth 2\n";
  const std::string xboard = "xboard\nprotover 2\nnew\npost\nsd 2\n";
  const std::string uci = "uci\nisready\nposition startpos moves e2e4\n";
  // The engine's book answers a game move on the clock only, not one of a fixed depth: the cases
  // where it answers play on the clock.
  const std::string xboard_clock = "xboard\nprotover 2\nnew\npost\n";
  const std::string uci_go = "go wtime 3000 btime 3000\n";
  // No "book.bin" here: only the engine's own book can give a move.
  const char* own_book_only = "Book = true\nBookFile = none.bin\n";
  const std::vector<Case> cases = {
      // The bare word "post" among the arguments shows the thinking, as --post does.
      {"console, Book = false", {"-q", "post"}, "Book = false\n", console + "e4\n",
       "My move is : ", "\ndepth 2  score "},
      {"console, book off", {"-q", "post"}, "Book = true\n", console + "book off\ne4\n",
       "My move is : ", "\ndepth 2  score "},
      {"console, the engine's book", {"-q", "post"}, own_book_only, "e4\n",
       "My move is : ", nullptr},
      {"console, book off stops the engine's book", {"-q", "post"}, own_book_only,
       console + "book off\ne4\n", "My move is : ", "\ndepth 2  score "},
      {"console, book off then on", {"-q", "post"}, "Book = true\n",
       "book off\nbook on\ne4\n", "My move is : ", nullptr},
      {"xboard, Book = false", {"--xboard"}, "Book = false\n", xboard + "e2e4\n", "\nmove ",
       "\n2 "},
      {"xboard, the engine's book", {"--xboard"}, own_book_only, xboard_clock + "e2e4\n", "\nmove ",
       nullptr},
      {"xboard, book off stops the engine's book", {"--xboard"}, own_book_only,
       xboard + "book off\ne2e4\n", "\nmove ", "\n2 "},
      {"uci, OwnBook as the engine's default", {"--uci"}, "Book = false\n", uci + uci_go,
       "bestmove ", nullptr},
      {"uci, OwnBook off", {"--uci"}, "Book = true\n",
       uci + "setoption name OwnBook value false\n" + uci_go, "bestmove ", "info depth 2 "},
      {"uci, OwnBook turned on after start-up", {"--uci"}, "Book = false\n",
       "setoption name OwnBook value false\n" + uci +
           "setoption name OwnBook value true\n" + uci_go,
       "bestmove ", nullptr},
  };
  std::vector<std::unique_ptr<e2e::WorkDir>> dirs;  // outlive the runs, which end first
  std::vector<std::unique_ptr<e2e::Process>> runs;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<e2e::WorkDir>("tarvik-books"));
    std::ofstream(dirs.back()->path + "/tarvikchess.ini") << c.ini << "[engine]\n";
    runs.push_back(std::make_unique<e2e::Process>(c.args, std::vector<std::string>{kDataDir},
                                                  dirs.back()->path));
    runs.back()->Write(c.script);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    e2e::Process& p = *runs[i];
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(p.WaitFor(c.answered, 30)) << p.output();
    const std::string before = p.output().substr(0, p.output().find(c.answered));
    // A book move is played at once (the engine's with a line of depth 1): no depth 2 before it.
    const bool searched = before.find("depth 2") != std::string::npos ||
                          (c.searched != nullptr && before.find(c.searched) != std::string::npos);
    EXPECT_EQ(searched, c.searched != nullptr) << p.output();
    p.Write("quit\n");
    EXPECT_EQ(p.Wait(), 0);
  }
}

}  // namespace

// The program's command line as a user sees it: version line, notice, usage, option errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string kVersion = "Tarvik Chess 6.2.1\n";

TEST(CommandLine, VersionPrintsOnlyTheVersionLine) {
  auto [status, out] = e2e::RunProgram({"--version"}, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, kVersion);
  auto [xstatus, xout] = e2e::RunProgram({"--xboard", "-v"}, "");
  EXPECT_EQ(xstatus, 0);
  EXPECT_EQ(xout, "Chess\n");
}

// Each option of the README's table has its own line in the usage text, with every spelling the
// table gives; --help, -h and the console's usage command print it.
TEST(CommandLine, HelpListsEveryOptionOfTheReadmeThenFails) {
  std::ifstream readme(std::string(TARVIK_SOURCE_DATA) + "/../README.md");
  std::vector<std::vector<std::string>> rows;  // the spellings of each option
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| `-", 0) != 0) continue;
    const std::string first = line.substr(0, line.find(" |", 2));
    std::vector<std::string> spellings;
    for (std::size_t at = first.find('`'); at != std::string::npos; at = first.find('`', at + 1)) {
      const std::size_t end = first.find('`', at + 1);
      spellings.push_back(first.substr(at + 1, end - at - 1));
      at = end;
    }
    rows.push_back(spellings);
  }
  ASSERT_GE(rows.size(), 10u);

  auto [status, out] = e2e::RunProgram({"--help"}, "");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.rfind(kVersion, 0), 0u) << out;
  EXPECT_NE(out.find("Copyright"), std::string::npos) << out;
  auto [qstatus, qout] = e2e::RunProgram({"-q", "-h"}, "");
  EXPECT_EQ(qstatus, 1);
  auto [cstatus, cout] = e2e::RunProgram({"-q"}, "usage\nquit\n");
  EXPECT_EQ(cstatus, 0);
  for (const std::string& text : {out, qout, cout}) {
    std::istringstream lines(text);
    std::vector<std::string> usage;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("  -", 0) == 0) usage.push_back(line);
    EXPECT_EQ(usage.size(), rows.size()) << text;
    for (const auto& spellings : rows) {
      bool found = false;
      for (const std::string& line : usage) {
        bool all = true;
        for (const std::string& spelling : spellings)
          all = all && line.find(spelling) != std::string::npos;
        found = found || all;
      }
      EXPECT_TRUE(found) << spellings[0] << " is missing from:\n" << text;
    }
  }
}

TEST(CommandLine, OptionErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string output_has;
  } cases[] = {
      {{"-M", "64k"}, "Memory out of Range or Invalid\n"},
      {{"--memory=99999999999999999999"}, "Memory out of Range or Invalid\n"},
      {{"-a", std::string(129, 'b')}, "File name is too long (max = 128)\n"},
      {{"--no-such-option", "-q"}, kVersion + "\n"},
      {{"-q", "-M"}, kVersion + "\n"},
  };
  for (auto& c : cases) {
    auto [status, out] = e2e::RunProgram(c.args, "");
    EXPECT_EQ(status, 1) << c.args[0];
    EXPECT_NE(out.find(c.output_has), std::string::npos) << c.args[0] << ": " << out;
  }
}

TEST(CommandLine, BareXboardWordActsLikeTheOption) {
  auto [status, out] = e2e::RunProgram({"xboard", "-v"}, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Chess\n");
}

}  // namespace

namespace {

// With standard input closed, the first pipe would otherwise take descriptor 0 and the front end
// would wait for ever on its own pipe; the program must see end of input and end.
TEST(CommandLine, ClosedStandardInputEndsTheProgram) {
  std::string command = std::string("cd \"$(mktemp -d)\" && printf '[engine]\\n' > tarvikchess.ini && timeout 30 ") +
                        TARVIK_BINARY + " -q <&- >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace

namespace {

// --addbook makes the book even when standard input ends at once, and its status tells the result.
TEST(CommandLine, AddbookMakesTheBookAndReportsFailure) {
  std::string dir = "cd \"$(mktemp -d)\" && printf '[engine]\\n' > tarvikchess.ini && ";
  std::string games =
      "printf '[White \"a\"]\\n[Black \"b\"]\\n[Result \"1-0\"]\\n\\n1. e4 e5 1-0\\n\\n' > g.pgn && "
      "cat g.pgn g.pgn g.pgn > games.pgn && ";
  std::string run = std::string("timeout 30 ") + TARVIK_BINARY + " -q --addbook ";
  EXPECT_EQ(std::system((dir + games + run + "games.pgn </dev/null >/dev/null 2>&1 && test -s book.bin").c_str()), 0);
  int status = std::system((dir + run + "missing.pgn </dev/null >/dev/null 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // Games that give no entry fail, and the book made before stays as it was.
  status = std::system((dir + games + run + "games.pgn </dev/null >/dev/null 2>&1 && cp book.bin good.bin && " +
                        run + "g.pgn </dev/null >/dev/null 2>&1; s=$?; cmp -s book.bin good.bin && exit $s")
                           .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace

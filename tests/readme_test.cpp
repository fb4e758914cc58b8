// The README's examples run as written: its console transcript on a pseudo-terminal with the
// shipped data directory, and its solve example on the shipped test file.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "terminal.h"

namespace {

const std::string kSourceData = TARVIK_SOURCE_DATA;
const std::string kDataDir = "TARVIKCHESS_PKGDATADIR=" + kSourceData;

std::string Readme() {
  std::ifstream in(kSourceData + "/../README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The indented lines of the README's example that begins with `first`, without the indent.
std::vector<std::string> Example(const std::string& first) {
  std::istringstream lines(Readme());
  std::vector<std::string> example;
  for (std::string line; std::getline(lines, line);) {
    if (example.empty() && line != "    " + first) continue;
    if (line.rfind("    ", 0) != 0) break;
    example.push_back(line.substr(4));
  }
  return example;
}

// Each prompt and what follows it, in order: typed lines after a prompt are typed, the placeholder
// for a board is any board, the program's move any move (the book chooses at random).
TEST(Readme, ConsoleTranscriptRunsAsWritten) {
  const std::vector<std::string> transcript = Example("$ tarvikchess -q");
  ASSERT_GT(transcript.size(), 5u);
  e2e::WorkDir dir("tarvik-readme");  // no INI here: the shipped one, with its books, as after installing
  e2e::Terminal t({"-q"}, {kDataDir}, dir.path);
  const std::regex prompt(R"(((White|Black) \(\d+\) : )(.*))");
  for (std::size_t i = 1; i < transcript.size(); ++i) {
    const std::string& line = transcript[i];
    SCOPED_TRACE(line);
    std::smatch typed;
    if (std::regex_match(line, typed, prompt)) {
      ASSERT_TRUE(t.WaitFor(typed[1].str())) << t.output();
      t.Type(typed[3].str() + "\n");
    } else if (line == "...the board...") {
      ASSERT_TRUE(t.WaitFor(" P P P ")) << t.output();  // White's pawns, in any board
    } else if (line.rfind("My move is : ", 0) == 0) {
      ASSERT_TRUE(t.WaitFor("\nMy move is : ")) << t.output();
    } else {
      ASSERT_TRUE(t.WaitFor(line)) << t.output();
    }
  }
  EXPECT_EQ(t.Wait(), 0) << t.output();
}

TEST(Readme, SolveExampleRunsOnTheShippedFile) {
  const std::vector<std::string> example = Example("White (1) : st 1");
  ASSERT_EQ(example.size(), 2u);
  const std::string solve = example[1].substr(std::string("White (1) : ").size());
  const std::string readme = Readme();
  const std::vector<std::string> quoted = {"`id: \"back rank\" : Correct:  <Rd8#> Rd8#`",
                                           "`Correct=1 Total=1`"};
  for (const std::string& text : quoted) ASSERT_NE(readme.find(text), std::string::npos) << text;
  // Run from the source tree, as "make run" does, with a depth limit to keep it quick.
  e2e::Process p({"-q"}, {kDataDir}, kSourceData + "/..");
  p.Write("depth 3\n" + example[0].substr(12) + "\n" + solve + "\n");
  ASSERT_TRUE(p.WaitFor("Correct=10 Total=10\n", 60)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  for (const std::string& text : quoted)
    EXPECT_NE(p.output().find(text.substr(1, text.size() - 2)), std::string::npos) << text;
}

}  // namespace

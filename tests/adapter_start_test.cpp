// The adapter's start-up and end in the real program: INI file, log and fatal errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "process.h"

namespace {

// A working directory of its own, holding the files a test writes there.
struct WorkDir {
  // Set by the constructor, then used as the program's working directory and as the prefix for
  // each file access.
  std::string path;
  WorkDir() {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/tarvik_start_XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path = name;
  }
  ~WorkDir() {
    // rmdir removes only an empty directory, so the files go first. Removing one that was never
    // written just fails without harm. A test that puts another file here has to delete it itself.
    for (const char* file : {"tarvikchess.ini", "adapter.log"}) std::remove((path + "/" + file).c_str());
    rmdir(path.c_str());
  }
  void write(const std::string& file, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the program starts.
    std::ofstream(path + "/" + file) << text;
  }
  // Gives an empty string when the file cannot be opened.
  std::string read(const std::string& file) const {
    std::ifstream in(path + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Points the data directory at a path that does not exist, so that no installed INI file can stand
// in for the one a test writes or leaves out.
const std::vector<std::string> NoDataDir = {"TARVIKCHESS_PKGDATADIR=/nonexistent/tarvik"};

TEST(AdapterStart, LogShowsTheWholeRun) {
  WorkDir dir;
  dir.write("tarvikchess.ini", "Log = true\nBook = false\n[engine]\nHash = 64\n");
  e2e::Process program({"--xboard"}, NoDataDir, dir.path);
  program.Write("xboard\nprotover 2\nmemory\n");
  // The 64 comes from Hash in the INI text, so this reply shows that the setting took effect.
  // Waiting for it also keeps quit from being sent before the memory command is answered.
  ASSERT_TRUE(program.WaitFor("Current HashSize is 64 MB\n"));
  program.Write("quit\n");
  EXPECT_EQ(program.Wait(), 0);
  // Read only after the program has ended, so that the lines written during shutdown are there
  // too.
  std::string log = dir.read("adapter.log");
  const char* expected[] = {
      "VESKAR *** START ***\n",
      "VESKAR INI file \"tarvikchess.ini\"\n",
      "> ENGINE uci\n",
      "< ENGINE uciok\n",
      "> ENGINE setoption name Hash value 64\n",
      "> ENGINE isready\n",
      "< XBOARD memory\n",
      "> XBOARD Current HashSize is 64 MB\n",
      "VESKAR *** QUIT ***\n",
      "> ENGINE quit\n",
  };
  // Each search starts where the previous piece was found, which checks the order while allowing
  // other log lines in between.
  size_t at = 0;
  for (const char* piece : expected) {
    size_t found = log.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << log;
    at = found;
  }
}

TEST(AdapterStart, MissingIniFileUsesDefaults) {
  WorkDir dir;
  e2e::Process program({"--xboard"}, NoDataDir, dir.path);
  program.Write("xboard\nprotover 2\n");
  EXPECT_TRUE(program.WaitFor("feature myname=\"Tarvik Chess\""));
  program.Write("quit\n");
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_NE(program.output().find("Can't open file \"/nonexistent/tarvik/tarvikchess.ini\": "
                                  "No such file or directory - using defaults\n"),
            std::string::npos);
}

// A broken INI or an unusable book is said on standard error before the interface sees a
// feature line, and the program plays on with its defaults.
TEST(AdapterStart, IniAndBookFaultsAreReportedAndTheProgramRuns) {
  struct Case {
    const char* ini;
    const char* book;  // the content of book.bin, or nullptr for none
    const char* message;
  } cases[] = {
      {"Book = false\n", nullptr, "parse_option(): missing [Engine] section in \"tarvikchess.ini\""},
      {"", nullptr, "parse_option(): file \"tarvikchess.ini\" is empty - using defaults\n"},
      {"[engine]\nHash = 32\n[other]\n", nullptr, "parse_option(): unknown section [other] ignored\n"},
      {"Book = true\n[engine]\n", nullptr,
       "can't open book file \"book.bin\" - playing without a book\n"},
      {"Book = true\n[engine]\n", "", "book file \"book.bin\" is empty - playing without a book\n"},
      {"Book = true\n[engine]\n", "short", "book file \"book.bin\" holds no whole entry - playing without a book\n"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("tarvikchess.ini", c.ini);
    // A null book writes no file, while an empty string creates a file of zero bytes; these two
    // cases expect different messages. The text "short" gives five bytes, too few for a whole
    // entry.
    if (c.book != nullptr) dir.write("book.bin", c.book);
    e2e::Process program({"--xboard"}, NoDataDir, dir.path);
    program.Write("xboard\nprotover 2\n");
    EXPECT_TRUE(program.WaitFor("feature done=1")) << c.ini;
    // The depth limit of 2 keeps the search short; the move that follows proves the program can
    // still play after the fault.
    program.Write("new\nsd 2\ngo\n");
    EXPECT_TRUE(program.WaitFor("move ")) << c.ini;
    program.Write("quit\n");
    EXPECT_EQ(program.Wait(10), 0) << c.ini;
    const std::string output = program.output();
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    // Compares first positions in the collected output: the message has to start before the first
    // feature line.
    EXPECT_LT(output.find(c.message), output.find("feature ")) << output;
    // The destructor of WorkDir does not delete this file, and its rmdir would fail with the book
    // still inside.
    std::remove((dir.path + "/book.bin").c_str());
  }
}

}  // namespace

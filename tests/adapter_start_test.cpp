// The adapter's start-up and end in the real program: INI file, log and fatal errors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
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

// Starts the program under an interface in `dir`, has it play one move, and checks that `message`
// came before the feature lines.
void ExpectStartMessageThenAMove(const std::string& dir, const std::string& ini, const std::string& message) {
  e2e::Process program({"--xboard"}, NoDataDir, dir);
  program.Write("xboard\nprotover 2\n");
  EXPECT_TRUE(program.WaitFor("feature done=1")) << ini;
  program.Write("new\nsd 2\ngo\n");
  EXPECT_TRUE(program.WaitFor("move ")) << ini;
  program.Write("quit\n");
  EXPECT_EQ(program.Wait(10), 0) << ini;
  const std::string output = program.output();
  EXPECT_NE(output.find(message), std::string::npos) << output;
  EXPECT_LT(output.find(message), output.find("feature ")) << output;
}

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

// Missing data is said once at start-up, by one line, whatever else is missing with it; the
// shipped data starts without a word.
TEST(AdapterStart, MissingDataIsOneNotice) {
  struct Case {
    const char* what;
    bool book_in_data_dir;
    bool ini_in_data_dir;
    const char* notice;  // nullptr: nothing is said
    bool shipped = false;  // the source tree's data directory instead
  } cases[] = {
      {"nothing", false, false, "No tarvikchess.ini, book.bin or book_small.bin in the current directory or "},
      {"no INI", true, false, "No tarvikchess.ini in the current directory or "},
      {"no book", false, true, nullptr},
      {"the shipped data, every INI line taken", false, false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir, data;
    if (c.book_in_data_dir) {
      std::ifstream book(std::string(TARVIK_SOURCE_DATA) + "/book.bin", std::ios::binary);
      std::ofstream(data.path + "/book.bin", std::ios::binary) << book.rdbuf();
    }
    if (c.ini_in_data_dir) data.write("tarvikchess.ini", "EngineName = Tarvik Chess\n[engine]\n");
    e2e::Process program({"--xboard"}, {"TARVIKCHESS_PKGDATADIR=" + (c.shipped ? TARVIK_SOURCE_DATA : data.path)},
                         dir.path);
    program.Write("xboard\nprotover 2\n");
    EXPECT_TRUE(program.WaitFor("feature done=1"));
    program.Write("quit\n");
    EXPECT_EQ(program.Wait(), 0);
    std::remove((data.path + "/book.bin").c_str());
    const std::string output = program.output();
    const std::string before = output.substr(0, output.find("feature "));
    int lines = 0;
    for (size_t at = 0; (at = before.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, c.notice != nullptr ? 2 : 1) << output;  // the version line, then the notice
    if (c.notice != nullptr) {
      EXPECT_NE(before.find(c.notice), std::string::npos) << output;
    }
  }
}

// Each INI line the program does not take is named on standard error before the interface hears
// anything, with what was kept; the program starts and plays.
TEST(AdapterStart, IniLinesNotTakenAreSaidAndPlayGoesOn) {
  struct Case {
    const char* ini;
    const char* message;
  } cases[] = {
      {"Book = false\nthis is no setting\n[engine]\n",
       "tarvikchess.ini line 2: \"this is no setting\": not a setting (Name = Value) - line ignored\n"},
      {"Book = maybe\n[engine]\n", "tarvikchess.ini line 1: Book = maybe is not true or false - Book = true kept\n"},
      {"Book = false\n[engine]\nThreads = 999\n",
       "tarvikchess.ini line 3: Threads = 999 is outside the engine's 1 to 64 - Threads = 1 kept\n"},
      {"Book = false\nColour = blue\n[engine]\n", "tarvikchess.ini line 2: unknown setting Colour - line ignored\n"},
      {"Book = false\n[engine]\nSpeed = 3\n", "tarvikchess.ini line 3: the engine has no option Speed - line ignored\n"},
      {"Book = false\n\x01\x02\xfe\xff\n[engine]\n", "tarvikchess.ini line 2: \"????\": binary bytes - line ignored\n"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("tarvikchess.ini", c.ini);
    ExpectStartMessageThenAMove(dir.path, c.ini, c.message);
  }
}

// An INI file without a Book line plays from the shipped book; Book = false turns it off.
TEST(AdapterStart, IniWithoutBookLineKeepsTheShippedBook) {
  struct Case {
    const char* ini;
    bool book;
  } cases[] = {{"EngineName = Tarvik Chess\n[engine]\n", true}, {"Book = false\n[engine]\n", false}};
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("tarvikchess.ini", c.ini);
    e2e::Process program({"-q"}, {std::string("TARVIKCHESS_PKGDATADIR=") + TARVIK_SOURCE_DATA}, dir.path);
    program.Write("bk\nquit\n");
    EXPECT_EQ(program.Wait(10), 0) << c.ini;
    EXPECT_EQ(program.output().find(" e4 (") != std::string::npos, c.book) << program.output();
  }
}

// "null on" gives the engine back its own default pruning, not a fixed mode.
TEST(AdapterStart, NullOnRestoresTheEnginesDefault) {
  WorkDir dir;
  dir.write("tarvikchess.ini", "Log = true\nBook = false\n[engine]\n");
  e2e::Process program({"-q"}, NoDataDir, dir.path);
  program.Write("null off\nnull on\nquit\n");
  EXPECT_EQ(program.Wait(10), 0);
  const std::string log = dir.read("adapter.log");
  const size_t off = log.find("> ENGINE setoption name NullMove Pruning value Never\n");
  ASSERT_NE(off, std::string::npos) << log;
  EXPECT_NE(log.find("> ENGINE setoption name NullMove Pruning value Fail High\n", off), std::string::npos) << log;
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
    if (c.book != nullptr) dir.write("book.bin", c.book);
    ExpectStartMessageThenAMove(dir.path, c.ini, c.message);
    std::remove((dir.path + "/book.bin").c_str());
  }
}

// A machine short of memory for the table asked for: the engine makes a smaller one, and the
// console's "memory" shows the size made, not the size asked.
TEST(AdapterStart, MemoryShowsTheTableTheEngineCouldMake) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  WorkDir dir;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 600000ull * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
  e2e::Process program({"-q"}, NoDataDir, dir.path);  // inherits the limit
  setrlimit(RLIMIT_AS, &saved);
  program.Write("memory 1024\nquit\n");
  EXPECT_EQ(program.Wait(), 0);
  std::smatch shown;
  const std::string& output = program.output();
  ASSERT_TRUE(std::regex_search(output, shown, std::regex(R"(Current HashSize is (\d+) MB)"))) << output;
  EXPECT_GT(std::stoi(shown[1]), 0) << output;
  EXPECT_LT(std::stoi(shown[1]), 1024) << output;
}

}  // namespace

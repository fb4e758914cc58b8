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
  std::string path;
  WorkDir() {
    char name[] = "/tmp/tarvik_start_XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path = name;
  }
  ~WorkDir() {
    for (const char* file : {"tarvikchess.ini", "adapter.log"}) std::remove((path + "/" + file).c_str());
    rmdir(path.c_str());
  }
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(path + "/" + file) << text;
  }
  std::string read(const std::string& file) const {
    std::ifstream in(path + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

const std::vector<std::string> NoDataDir = {"TARVIKCHESS_PKGDATADIR=/nonexistent/tarvik"};

TEST(AdapterStart, LogShowsTheWholeRun) {
  WorkDir dir;
  dir.write("tarvikchess.ini", "Log = true\nBook = false\n[engine]\nHash = 64\n");
  e2e::Process program({"--xboard"}, NoDataDir, dir.path);
  program.Write("xboard\nprotover 2\nmemory\n");
  ASSERT_TRUE(program.WaitFor("Current HashSize is 64 MB\n"));
  program.Write("quit\n");
  EXPECT_EQ(program.Wait(), 0);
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

TEST(AdapterStart, IniErrorsEndTheProgramWithFailure) {
  struct Case {
    const char* ini;
    const char* message;
  } cases[] = {
      {"Book = true\n", "parse_option(): missing [Engine] section\n"},
      {"[engine]\nHash = 32\n[other]\n", "parse_option(): unknown section [other]\n"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("tarvikchess.ini", c.ini);
    e2e::Process program({"--xboard"}, NoDataDir, dir.path);
    // The end must come by itself, with a failure status, while the engine still runs.
    EXPECT_EQ(program.Wait(10), 1) << c.ini;
    EXPECT_NE(program.output().find(c.message), std::string::npos) << program.output();
  }
}

}  // namespace

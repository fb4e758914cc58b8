// Files the front end writes under names it chooses itself: links planted there are not
// followed, and failed writes are reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "frontend/engine.h"
#include "frontend/pgn_writer.h"

namespace frontend {
namespace {

using FilesTest = ConsoleTest;

enum class Link { kDangling, kSymbolic, kHard };

struct PlantedLink {
  const char* name;                   // the link planted in the working directory
  Link link;                          // a dangling or a live symbolic link, or a hard link
  std::vector<const char*> before;    // what the user types before it is planted
  std::vector<const char*> commands;  // and after
};

TEST_F(FilesTest, PlantedLinksAreNotWrittenThrough) {
  const PlantedLink cases[] = {
      {"log.000", Link::kDangling, {}, {"name Bob"}},
      {"log.000", Link::kSymbolic, {}, {"name Bob", "e4", "result 1-0"}},
      {"log.000", Link::kHard, {}, {"name Bob", "e4", "result 1-0"}},
      {"game.000", Link::kSymbolic, {}, {"name Bob", "e4", "result 1-0"}},
      {"game.000", Link::kHard, {}, {"name Bob", "e4", "result 1-0"}},
      {"game.000", Link::kHard, {"name Bob"}, {"e4", "result 1-0"}},
      {"game.000", Link::kDangling, {"name Bob"}, {"e4", "result 1-0"}},
      {"game.log", Link::kSymbolic, {}, {"e4", "e5", "remove"}},
      {"game.log", Link::kHard, {}, {"e4", "e5", "remove"}},
      {"players.dat", Link::kSymbolic, {}, {"name Bob", "e4", "result 1-0"}},
  };
  for (const PlantedLink& planted : cases) {
    const std::string name = planted.name;
    SCOPED_TRACE(name + (planted.link == Link::kHard ? " hard" : " symbolic") +
                 (planted.before.empty() ? "" : " planted after name"));
    for (const char* file : {"log.000", "log.001", "game.000", "game.001", "game.log", "players.dat", "victim"})
      unlink(file);
    Reset();
    flags = XBOARD;
    std::fflush(stdout);
    WriteFile("tarvikchess.ini", "GameFiles = true\n[engine]\n");  // asked for under an interface
    ::testing::internal::CaptureStdout();
    for (const char* command : planted.before) Run(command);
    if (planted.link != Link::kDangling) WriteFile("victim", "precious\n");
    ASSERT_EQ(planted.link == Link::kHard ? link("victim", planted.name) : symlink("victim", planted.name), 0);
    for (const char* command : planted.commands) Run(command);
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (log_stream != stdout) std::fclose(log_stream);
    log_stream = stdout;

    struct stat victim;
    if (planted.link == Link::kDangling) {
      EXPECT_NE(lstat("victim", &victim), 0) << "the link's target was created";
    } else {
      EXPECT_EQ(ReadFile("victim"), "precious\n");
    }
    if (name == "players.dat") {
      // The list is replaced as a whole: the link gives way to the new file, which does not take
      // in what the link led to.
      EXPECT_EQ(ReadFile("players.dat"), "Bob 0 1 0\n");  // a loss for the computer's Black
      continue;
    }
    if (planted.before.empty() && name != "game.log") {
      // A name taken, by a link of either kind, is passed over: the game is kept under the next.
      EXPECT_STREQ(log_file_name, "log.001");
      if (planted.commands.size() > 1) {
        EXPECT_NE(ReadFile("game.001").find("1. e4 "), std::string::npos);
      }
    } else {
      EXPECT_NE(printed.find("Cannot write to file " + name + "\n"), std::string::npos) << printed;
    }
  }
}

// A game against a named opponent that cannot be recorded, as its directory is gone, says so
// when it ends.
TEST_F(FilesTest, ResultThatCannotBeRecordedIsSaid) {
  WriteFile("tarvikchess.ini", "GameFiles = true\n[engine]\n");
  const std::string gone = std::filesystem::current_path().string() + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  const std::string named = Printed("name Bob");
  EXPECT_EQ(named, "Cannot write to file log.000: No such file or directory\n");
  Run("e4");
  const std::string ended = Printed("result 1-0");
  EXPECT_NE(ended.find("The result is not recorded: can't create log.000: No such file or directory\n"),
            std::string::npos) << ended;
}

TEST_F(FilesTest, WritesToAFullDiskAreReported) {
  for (const char* command : {"epdsave /dev/full", "pgnsave /dev/full"}) {
    EXPECT_EQ(Printed(command), "Cannot write to file /dev/full\n") << command;
  }
}

// The position sent after a load is made in memory: no temporary directory is needed.
TEST_F(FilesTest, PgnloadNeedsNoTemporaryFile) {
  WriteFile("game.pgn", "1. e4 e5 2. Nf3 *\n");
  const char* saved = std::getenv("TMPDIR");
  const std::string old = saved != nullptr ? saved : "";
  setenv("TMPDIR", "/nonexistent/tarvik", 1);
  flags = XBOARD;
  Printed("pgnload game.pgn");
  EXPECT_EQ(std::string(channel().command_for_adapter),
            "setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2");
  EXPECT_EQ(game_record.last_ply, 2);
  if (saved != nullptr) {
    setenv("TMPDIR", old.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace frontend

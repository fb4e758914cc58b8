// Files the front end writes under names it chooses itself: links planted there are not
// followed, and failed writes are reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "frontend/pgn_writer.h"

namespace frontend {
namespace {

using FilesTest = ConsoleTest;

struct PlantedLink {
  const char* name;                   // the link planted in the working directory
  bool dangling;                      // it points at a file that does not exist
  std::vector<const char*> commands;  // what the user types
};

TEST_F(FilesTest, PlantedLinksAreNotWrittenThrough) {
  const PlantedLink cases[] = {
      {"log.000", true, {"name Bob"}},
      {"log.000", false, {"name Bob", "e4", "result 1-0"}},
      {"game.000", false, {"name Bob", "e4", "result 1-0"}},
      {"game.log", false, {"e4", "e5", "remove"}},
      {"players.dat", false, {"name Bob", "e4", "result 1-0"}},
  };
  for (const PlantedLink& planted : cases) {
    SCOPED_TRACE(planted.name);
    for (const char* name : {"log.000", "log.001", "game.000", "game.001", "game.log", "players.dat",
                             "victim"})
      unlink(name);
    if (!planted.dangling) WriteFile("victim", "precious\n");
    ASSERT_EQ(symlink("victim", planted.name), 0);
    Reset();
    flags = XBOARD;
    std::fflush(stdout);
    WriteFile("tarvikchess.ini", "GameFiles = true\n[engine]\n");  // asked for under an interface
    ::testing::internal::CaptureStdout();
    for (const char* command : planted.commands) Run(command);
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (log_stream != stdout) std::fclose(log_stream);
    log_stream = stdout;

    struct stat victim;
    if (planted.dangling) {
      EXPECT_NE(lstat("victim", &victim), 0) << "the link's target was created";
    } else {
      EXPECT_EQ(ReadFile("victim"), "precious\n");
    }
    struct stat link;
    ASSERT_EQ(lstat(planted.name, &link), 0);
    if (std::string(planted.name) == "players.dat") {
      // The list is replaced as a whole: the link gives way to the new file.
      EXPECT_TRUE(S_ISREG(link.st_mode));
      EXPECT_EQ(ReadFile("players.dat"), "Bob 0 1 0\n");  // a loss for the computer's Black
    } else {
      EXPECT_TRUE(S_ISLNK(link.st_mode));
    }
    if (std::string(planted.name) == "log.000") {
      EXPECT_STREQ(log_file_name, "log.001");  // the next free name is used instead
    }
    if (std::string(planted.name) == "game.000" || std::string(planted.name) == "game.log") {
      EXPECT_NE(printed.find(std::string("Cannot write to file ") + planted.name + "\n"), std::string::npos)
          << printed;
    }
  }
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
  EXPECT_EQ(std::string(command_for_adapter),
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

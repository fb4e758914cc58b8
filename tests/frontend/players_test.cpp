// The players list in "players.dat": counting results, names, sort keys and the paged listing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "frontend/engine.h"
#include "frontend/players.h"

namespace frontend {
namespace {

using PlayersTest = ConsoleTest;

std::string Listed(const char* key) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  ListPlayers(key, WaitForUserKey);
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(PlayersTest, ResultsAreCountedPerOpponent) {
  UpdatePlayers("John Smith", "1-0 {White mates}", WHITE);
  EXPECT_EQ(ReadFile("players.dat"), "JohnSmith 1 0 0\n");
  UpdatePlayers("JohnSmith", "0-1", WHITE);
  UpdatePlayers("Ann", "1/2-1/2", WHITE);
  UpdatePlayers("Annabel", "*", WHITE);  // a name of its own, though "Ann" begins it
  UpdatePlayers("Jo", "0-1", WHITE);     // nor does "Jo" take John's games
  EXPECT_EQ(ReadFile("players.dat"), "JohnSmith 1 1 0\nAnn 0 0 1\nAnnabel 0 0 1\nJo 0 1 0\n");
  UpdatePlayers("Zed", "1-0", WHITE);  // only wins: sorted first
  EXPECT_EQ(ReadFile("players.dat").rfind("Zed 1 0 0\n", 0), 0u);
  UpdatePlayers("", "1-0", WHITE);
  EXPECT_NE(ReadFile("players.dat").find("Anonymous 1 0 0\n"), std::string::npos);
}

// The counts are the computer's: with Black, 1-0 is its loss and 0-1 its win.
TEST_F(PlayersTest, ResultsAreCreditedFromTheComputersSide) {
  UpdatePlayers("Bea", "1-0", BLACK);
  UpdatePlayers("Bea", "0-1 {White resigns}", BLACK);
  UpdatePlayers("Bea", "0-1", BLACK);
  UpdatePlayers("Bea", "1/2-1/2", BLACK);
  EXPECT_EQ(ReadFile("players.dat"), "Bea 2 1 1\n");
}

// The list shows each player's own record (the file keeps the program's), under a header, in
// columns as wide as the longest name.
TEST_F(PlayersTest, ListShowsThePlayersOwnRecordSortedByKey) {
  EXPECT_EQ(Listed(""), "No games recorded yet: 'name NAME' before a game records it.\n");
  WriteFile("players.dat",
            "bob 1 1 0\n"
            "broken line\n"
            "amy 0 3 1\n"
            "cid 5 0 1\n"
            "nil 0 0 0\n");
  const std::string header = "Player   Won  Lost Drawn Score\n";
  const std::string bob = "bob        1     1     0   50%\n";
  const std::string amy = "amy        3     0     1   88%\n";
  const std::string cid = "cid        0     5     1    8%\n";
  const std::string nil = "nil        0     0     0     -\n";
  EXPECT_EQ(Listed("rscore"), header + bob + amy + cid + nil);
  EXPECT_EQ(Listed("name"), header + amy + bob + cid + nil);
  EXPECT_EQ(Listed("score"), header + amy + bob + cid + nil);
  EXPECT_EQ(Listed("reverse"), header + cid + bob + amy + nil);

  flags = XBOARD;
  EXPECT_EQ(Printed("list ?"), "");
  EXPECT_EQ(Printed("list"), Listed("rscore"));
  WriteFile("players.dat", "AVeryLongNameIndeed 0 1 0\n");
  EXPECT_EQ(Listed(""),
            "Player                Won  Lost Drawn Score\n"
            "AVeryLongNameIndeed     1     0     0  100%\n");
}

// Hand-edited counts at the ends of the int range: every sort and the listing stay sound.
TEST_F(PlayersTest, ExtremeCountsNeitherCrashNorWrap) {
  WriteFile("players.dat",
            "Eve -2147483648 2147483647 0\n"
            "Max 2147483647 0 2147483647\n"
            "Big 99999999999999999999 -99999999999999999999 5\n"
            "Neg -1 0 0\n");
  for (const char* key : {"score", "name", "reverse", "rscore"}) {
    SCOPED_TRACE(key);
    std::string listed = Listed(key);
    EXPECT_NE(listed.find("Eve "), std::string::npos);
    EXPECT_NE(listed.find("Big    -2147483648 2147483647     5    0%\n"), std::string::npos)
        << listed;  // saturated
  }
  UpdatePlayers("Max", "1-0", WHITE);  // a full count stays at its maximum
  UpdatePlayers("Neg", "1-0", WHITE);
  std::string file = ReadFile("players.dat");
  EXPECT_NE(file.find("Max 2147483647 0 2147483647\n"), std::string::npos);
  EXPECT_NE(file.find("Neg 0 0 0\n"), std::string::npos);
  EXPECT_NE(file.find("Eve -2147483648 2147483647 0\n"), std::string::npos);
}

TEST_F(PlayersTest, RewriteKeepsEveryRecordAndTheFileMode) {
  std::string file;
  for (int i = 0; i < 1200; ++i) file.append("p").append(std::to_string(i)).append(" 0 1 0\n");
  WriteFile("players.dat", file);
  ASSERT_EQ(chmod("players.dat", 0600), 0);
  UpdatePlayers("newcomer", "1-0", WHITE);
  file = ReadFile("players.dat");
  EXPECT_EQ(file.rfind("newcomer 1 0 0\n", 0), 0u);
  for (const char* record : {"p0 0 1 0\n", "p599 0 1 0\n", "p1199 0 1 0\n"})
    EXPECT_NE(file.find(record), std::string::npos) << record;
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1201);
  struct stat info;
  ASSERT_EQ(stat("players.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Lines that are no record are written back as they were, after the records.
TEST_F(PlayersTest, LinesThatAreNoRecordAreKept) {
  const std::string long_name(300, 'x');
  WriteFile("players.dat", "bob 1 1 0\nbroken line\n\n" + long_name + " 1 0 0\n# a note\n");
  UpdatePlayers("amy", "1-0", WHITE);
  EXPECT_EQ(ReadFile("players.dat"), "amy 1 0 0\nbob 1 1 0\nbroken line\n" + long_name + " 1 0 0\n# a note\n");
}

// Programs that end games at the same moment in one directory each have theirs counted.
TEST_F(PlayersTest, UpdatesFromSeveralProgramsAtOnceAreAllCounted) {
  constexpr int kPrograms = 10, kGames = 10;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::fflush(stdout);
  std::vector<pid_t> children;
  for (int i = 0; i < kPrograms; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) < 0) _exit(2);  // all start when the pipe is closed
      char name[16];
      std::snprintf(name, sizeof name, "p%d", i);
      for (int game = 0; game < kGames; ++game) UpdatePlayers(name, "1-0", WHITE);
      std::fflush(stdout);
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string file = ReadFile("players.dat");
  for (int i = 0; i < kPrograms; ++i) {
    char record[32];
    std::snprintf(record, sizeof record, "p%d %d 0 0\n", i, kGames);
    EXPECT_NE(file.find(record), std::string::npos) << file;
  }
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), kPrograms) << file;
}

// A name that is no readable file is left alone, and the failure is said.
TEST_F(PlayersTest, UnreadableListIsNotReplaced) {
  ASSERT_EQ(mkdir("players.dat", 0755), 0);
  EXPECT_EQ(Printed("list"), "Cannot read file players.dat\n");
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  UpdatePlayers("Ann", "1-0", WHITE);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Cannot read file players.dat\n");
  ASSERT_EQ(rmdir("players.dat"), 0);
  ASSERT_EQ(mkfifo("players.dat", 0600), 0);
  EXPECT_EQ(Printed("list"), "Cannot read file players.dat\n");  // not blocked waiting for a writer
}

TEST_F(PlayersTest, ListPausesAfterTenRecords) {
  std::string file;
  for (int i = 0; i < 12; ++i) file.append("p").append(std::to_string(i)).append(" 1 0 0\n");
  WriteFile("players.dat", file);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  int saved = dup(0);
  dup2(keys[0], 0);
  ResetChannel();
  ASSERT_EQ(write(keys[1], "x\nhint\n", 7), 7);
  std::string listed = Listed("");
  EXPECT_EQ(WaitForUserKey(), 'h');  // the pause took the line "x" only
  dup2(saved, 0);
  close(saved);
  close(keys[0]);
  close(keys[1]);
  // Each player lost the one game: 0 wins, 1 loss.
  const std::string p9 = "p9         0     1     0    0%\n";
  EXPECT_EQ(listed.find("[Type a character to continue.]\n"), listed.find(p9) + p9.size());
  EXPECT_NE(listed.find("p11        0     1     0    0%\n"), std::string::npos);
  ResetChannel();
}

TEST_F(PlayersTest, ResultAfterNameWritesTheLogGameAndPlayersFiles) {
  flags = XBOARD;
  WriteFile("tarvikchess.ini", "GameFiles = true\n[engine]\n");  // asked for under an interface
  Run("name Jane Doe");
  EXPECT_EQ(std::string(channel().command_for_adapter), "name Jane Doe");
  Run("e4");
  Run("result 1-0 {Black resigns}");
  EXPECT_EQ(std::string(channel().command_for_adapter), "result 1-0 {Black resigns}");
  EXPECT_NE(ReadFile("log.000").find("1. e4\n"), std::string::npos);
  EXPECT_NE(ReadFile("log.000").find("result: 1-0 {Black resigns}\n"), std::string::npos);
  EXPECT_NE(ReadFile("game.000").find("1. e4 {Black resigns} 1-0"), std::string::npos);
  EXPECT_EQ(ReadFile("players.dat"), "JaneDoe 0 1 0\n");  // the computer played Black
  EXPECT_EQ(Printed("list"), "Player    Won  Lost Drawn Score\nJaneDoe     1     0     0  100%\n");
}

}  // namespace
}  // namespace frontend

// The one INI setting the front end reads itself: GameFiles, read as the adapter reads its file.
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"
#include "frontend/settings.h"

namespace frontend {
namespace {

using Settings = ConsoleTest;

TEST_F(Settings, GameFilesFollowTheIniAndTheMode) {
  // fgets reads the file in pieces of 511 characters; nine of them make a line too long to keep.
  const std::string long_line = std::string(9 * 511, 'x') + "GameFiles = false\n";
  struct Case {
    const char* what;
    std::string ini;
    bool xboard;
    bool wanted;
  };
  const Case cases[] = {
      {"auto at the console", "GameFiles = auto\n[engine]\n", false, true},
      {"auto under an interface", "GameFiles = auto\n[engine]\n", true, false},
      {"no setting", "Book = false\n[engine]\n", true, false},
      {"false at the console", "GameFiles = false ; a comment\n[engine]\n", false, false},
      {"yes under an interface", "gamefiles=yes\n[engine]\n", true, true},
      {"the engine's section is not the adapter's", "[engine]\nGameFiles = false\n", false, true},
      {"the tail of an overlong line is no setting", long_line + "[engine]\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("tarvikchess.ini", c.ini);
    flags = c.xboard ? static_cast<uint32_t>(XBOARD) : 0u;
    EXPECT_EQ(GameFilesWanted(), c.wanted);
  }
}

}  // namespace
}  // namespace frontend

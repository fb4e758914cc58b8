// The engine's own book as the UCI peer sees it: a "go" answered from a book file without a
// search, and no book for infinite analysis.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "engine_session.h"

namespace {

using engine_test::EngineSession;

// The entry must carry exactly this key, or the lookup for "position startpos" misses and the
// engine searches.
constexpr uint64_t StartKey = 0x463B96181691FC9CULL;

// A one-entry book for the start position: e2e4 (origin 12, destination 28).
std::string WriteStartBook() {
  char path[] = "/tmp/tarvik_uci_book_XXXXXX";
  int fd = mkstemp(path);
  // An empty path stands for failure, here and after a short write; callers assert on it before
  // they start an engine.
  if (fd < 0) return "";
  unsigned char entry[16] = {};
  // The shift starts at 56, so the highest byte, 0x46, comes first.
  for (int i = 0; i < 8; i++) entry[i] = static_cast<unsigned char>(StartKey >> (56 - 8 * i));
  const unsigned move = 12 << 6 | 28;
  // 12 << 6 | 28 is 796 = 0x031C, stored as 0x03 and then 0x1C.
  entry[8] = static_cast<unsigned char>(move >> 8);
  entry[9] = static_cast<unsigned char>(move & 0xFF);
  entry[11] = 1;  // weight 1
  const bool written = write(fd, entry, sizeof entry) == static_cast<ssize_t>(sizeof entry);
  close(fd);
  return written ? path : "";
}

std::vector<std::string> LinesUntilBestmove(EngineSession& engine) {
  std::vector<std::string> lines;
  std::string line;
  // The "bestmove" line is kept as the last element. If ReadLine fails first, the lines end
  // without one, so callers check the last line.
  while (engine.ReadLine(line, 20.0)) {
    lines.push_back(line);
    if (line.compare(0, 9, "bestmove ") == 0) break;
  }
  return lines;
}

TEST(BookUci, GameMoveIsAnsweredFromTheBookWithoutSearching) {
  const std::string book = WriteStartBook();
  ASSERT_FALSE(book.empty());
  // A "go" with a clock plays a game move; movetime with clocks too, as the adapter sends a fixed
  // time per move.
  for (const char* go : {"go wtime 60000 btime 60000", "go movetime 1000 wtime 60000 btime 60000"}) {
    EngineSession engine;
    engine.Send("setoption name BookFile value " + book);
    engine.Send("position startpos");
    engine.Send(go);
    const std::vector<std::string> lines = LinesUntilBestmove(engine);
    ASSERT_FALSE(lines.empty()) << go;
    EXPECT_EQ(lines.back().compare(0, 13, "bestmove e2e4"), 0) << go << ": " << lines.back();
    for (const std::string& line : lines) {
      EXPECT_FALSE(std::regex_match(line, std::regex(R"(info depth \d+( seldepth \d+ time .*)?)"))) << line;
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines.front(),
                                 std::regex(R"(info depth 1 seldepth \d+ score cp 1 time \d+ nodes \d+ pv e2e4)")))
        << lines.front();
  }
  std::remove(book.c_str());
}

// An analysis or a limited search is searched, never answered from the book.
TEST(BookUci, AnalysisAndLimitedSearchesAreSearched) {
  const std::string book = WriteStartBook();
  ASSERT_FALSE(book.empty());
  struct Case {
    const char* multipv;
    const char* go;
  } cases[] = {
      {"1", "go depth 3"},
      {"1", "go movetime 100"},
      {"1", "go nodes 5000"},
      {"1", "go mate 1"},
      {"1", "go wtime 3000 btime 3000 depth 3"},
      {"1", "go wtime 3000 btime 3000 nodes 5000"},
      {"1", "go wtime 3000 btime 3000 searchmoves e2e4 d2d4"},
      {"3", "go wtime 3000 btime 3000"},
  };
  EngineSession engine;
  engine.Send("setoption name BookFile value " + book);
  for (const Case& c : cases) {
    engine.Send(std::string("setoption name MultiPV value ") + c.multipv);
    engine.Send("position startpos");
    engine.Send(c.go);
    const std::vector<std::string> lines = LinesUntilBestmove(engine);
    ASSERT_FALSE(lines.empty()) << c.go;
    bool searched = false;
    for (const std::string& line : lines) searched = searched || line == "info depth 1";
    EXPECT_TRUE(searched) << c.go << " multipv " << c.multipv;
  }
  std::remove(book.c_str());
}

// A book named after the preparation is opened then; one with no entries says so, and the
// engine searches.
TEST(BookUci, BookFileSetAfterIsreadyIsUsed) {
  const std::string book = WriteStartBook();
  ASSERT_FALSE(book.empty());
  {
    EngineSession engine;
    engine.Send("isready");
    ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
    engine.Send("setoption name BookFile value " + book);
    engine.Send("position startpos");
    engine.Send("go wtime 60000 btime 60000");
    EXPECT_EQ(engine.WaitFor("bestmove"), "bestmove e2e4");
    engine.Send("setoption name BookFile value no-such-book.bin");
    EXPECT_EQ(engine.WaitFor("info string"),
              "info string no book entries in no-such-book.bin: the engine's own book is off");
    engine.Send("go wtime 3000 btime 3000");
    EXPECT_EQ(engine.WaitFor("info depth 1"), "info depth 1");
  }
  std::remove(book.c_str());
}

TEST(BookUci, InfiniteAnalysisAndOwnBookOffSearchInstead) {
  const std::string book = WriteStartBook();
  ASSERT_FALSE(book.empty());
  {
    EngineSession engine;
    engine.Send("setoption name BookFile value " + book);
    engine.Send("position startpos");
    engine.Send("go infinite");
    // Reaching depth 2 shows a real search, although the book holds a move for this position.
    EXPECT_EQ(engine.WaitFor("info depth 2"), "info depth 2");
    engine.Send("stop");
    EXPECT_FALSE(engine.WaitFor("bestmove").empty());
    engine.Send("setoption name OwnBook value false");
    // The start position is still set, so the option is what keeps the book from answering this
    // "go".
    engine.Send("go depth 2");
    EXPECT_EQ(engine.WaitFor("info depth 1"), "info depth 1");
    EXPECT_FALSE(engine.WaitFor("bestmove").empty());
  }
  std::remove(book.c_str());
}

}  // namespace

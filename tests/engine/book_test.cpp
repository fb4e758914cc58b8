/*
 * Writes small book files into a temporary directory, opens each through the engine's book calls
 * and checks which move comes back for a given position. The entries are built around the key of a
 * Board read from FEN, so a lookup succeeds only when writer and reader agree on the key and the
 * byte order. The open book is state held inside the engine: the fixture resets it before and
 * after each test, and the loops that open several books reset it between them. Moves are compared
 * as text or looked up in the legal move list.
 */
#include "engine/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/util.h"
#include "engine_session.h"
#include "eval_fixture.h"

namespace {

using engine::Board;
using engine::Move;
using engine_test::board_of;

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct RawEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// A book move as the file codes it: origin bits 6..11, destination bits 0..5, a1 = 0.
uint16_t book_move(const char* from, const char* to) {
  // Eight squares to a rank: "e2" gives 1 * 8 + 4 = 12 and "e4" gives 3 * 8 + 4 = 28, so e2e4
  // becomes 12 << 6 | 28 = 796.
  int f = (from[1] - '1') * 8 + (from[0] - 'a');
  int t = (to[1] - '1') * 8 + (to[0] - 'a');
  return uint16_t(f << 6 | t);
}

std::string move_text(Move m) {
  char buf[8];
  engine::move_to_text(m, buf, sizeof buf);
  return buf;
}

class Book : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::prepare_defaults();
    engine::engine_book_reset();
    // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/tarvik_book_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    engine::engine_book_reset();
    // rmdir takes only an empty directory, so whatever a test creates in dir_ must be listed in
    // files_.
    for (const std::string& file : files_) std::remove(file.c_str());
    rmdir(dir_.c_str());
  }

  // Writes the entries (big-endian, learn fields 0) and `extra` trailing bytes; returns the path.
  std::string write_book(const std::string& name, const std::vector<RawEntry>& entries, int extra = 0) {
    // One entry fills 16 bytes: 8 for the key and 2 each for move, weight and the two zero fields.
    // Entries go out in the order given, so a caller that needs ascending keys sorts them first.
    std::string path = dir_ + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (const RawEntry& e : entries) {
      // i = 7 shifts by 56 and sends the highest byte first. The narrowing to int drops only upper
      // bits, which the mask would remove anyway.
      for (int i = 7; i >= 0; i--) std::fputc(int(e.key >> (8 * i)) & 0xFF, file);
      for (uint16_t v : {e.move, e.weight, uint16_t(0), uint16_t(0)}) {
        std::fputc(v >> 8, file);
        std::fputc(v & 0xFF, file);
      }
    }
    for (int i = 0; i < extra; i++) std::fputc(0xAB, file);
    std::fclose(file);
    files_.push_back(path);
    return path;
  }

  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(Book, WeightedChoiceFollowsTheWeights) {
  Board board = board_of(StartFen);
  engine::book_open(write_book("weights.bin", {{board.key, book_move("e2", "e4"), 3},
                                               {board.key, book_move("d2", "d4"), 1}})
                        .c_str());
  ASSERT_EQ(engine::book_entry_count(), 2);
  engine::random_seed(12345);
  int e4 = 0, d4 = 0;
  const int draws = 4000;
  for (int i = 0; i < draws; i++) {
    std::string m = move_text(engine::book_choose_move(&board));
    if (m == "e2e4") e4++;
    if (m == "d2d4") d4++;
  }
  // A draw that gave NoMove or a third move would leave this sum short of 4000.
  EXPECT_EQ(e4 + d4, draws);
  // Weights 3 and 1 give e2e4 a share of 3/4, so 3000 draws are expected. The margin of 4000 / 25
  // = 160 is nearly six standard deviations, each about 27.
  EXPECT_NEAR(e4, draws * 3 / 4, draws / 25);
}

TEST_F(Book, ZeroWeightOrUnknownPositionGivesNoMove) {
  Board start = board_of(StartFen);
  Board other = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // The start position has its key in the file but no weight to draw from; the other position has
  // no entry at all.
  engine::book_open(write_book("zero.bin", {{start.key, book_move("e2", "e4"), 0}}).c_str());
  EXPECT_EQ(engine::book_choose_move(&start), engine::NoMove);
  EXPECT_EQ(engine::book_choose_move(&other), engine::NoMove);
}

struct ConversionCase {
  const char* fen;
  const char* from;
  const char* to;
  const char* played;  // "" for no book move
};

TEST_F(Book, BookMovesBecomeLegalEngineMoves) {
  const ConversionCase cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "h1", "e1g1"},  // castling as king takes rook
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "a1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "h8", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "a8", "e8c8"},
      {"k7/8/8/8/8/8/6K1/4R3 w - - 0 1", "e1", "h1", "e1h1"},          // a rook move stays one
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1", "h1", ""},          // no right to castle
      {StartFen, "e2", "e5", ""},                                     // illegal here (collision)
      {StartFen, "e1", "e2", ""},                                     // own man on the target
  };
  int n = 0;
  for (const ConversionCase& c : cases) {
    engine::engine_book_reset();
    Board board = board_of(c.fen);
    std::string name = "convert" + std::to_string(n++) + ".bin";
    engine::book_open(write_book(name, {{board.key, book_move(c.from, c.to), 10}}).c_str());
    Move m = engine::book_choose_move(&board);
    // NoMove is mapped to the empty string, so one comparison covers both the converted and the
    // refused moves.
    EXPECT_EQ(m == engine::NoMove ? std::string() : move_text(m), c.played) << c.fen << " " << c.from << c.to;
    // The text alone does not tell castling from a plain king move between the same squares, so
    // the kind of the move is checked too.
    if (std::string(c.played) == "e1g1") {
      EXPECT_TRUE(m.is_castle());
    }
  }
}

TEST_F(Book, PromotionsInTheBookAreNotPlayed) {
  Board board = board_of("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  // The promotion code sits above the two six-bit squares: 4 << 12 sets bit 14 and leaves b7b8
  // below it unchanged.
  uint16_t queen = uint16_t(book_move("b7", "b8") | 4 << 12);
  engine::book_open(write_book("promote.bin", {{board.key, queen, 5}}).c_str());
  EXPECT_EQ(engine::book_choose_move(&board), engine::NoMove);
}

TEST_F(Book, TrailingBytesAreIgnoredAndTheLastEntryIsFound) {
  Board start = board_of(StartFen);
  Board after = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  std::vector<RawEntry> entries = {{1, 0, 1}, {2, 0, 1}, {start.key, book_move("g1", "f3"), 1},
                                   {after.key, book_move("e7", "e5"), 1}};
  // In ascending order the keys are 1, 2, the start position and the position after e2e4, which
  // puts the last of these at the very end of the file.
  std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
  engine::book_open(write_book("trailing.bin", entries, 7).c_str());
  // The file has 4 * 16 + 7 = 71 bytes, and only whole entries count: 71 / 16 = 4.
  EXPECT_EQ(engine::book_entry_count(), 4);
  EXPECT_EQ(move_text(engine::book_choose_move(&start)), "g1f3");
  EXPECT_EQ(move_text(engine::book_choose_move(&after)), "e7e5");
  // For a key that is absent the answer is the entry count, not index 2, where key 3 would belong
  // in the order.
  EXPECT_EQ(engine::book_locate(3), 4);
}

// Names that are no book file give no book, at once: a pipe or device is never opened.
TEST_F(Book, OddFilesMeanNoBook) {
  Board start = board_of(StartFen);
  write_book("empty.bin", {});
  // One byte less than a whole entry.
  write_book("short.bin", {}, 15);
  const std::string fifo = dir_ + "/fifo.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // write_book did not make the FIFO, so it is listed here by hand for TearDown.
  files_.push_back(fifo);
  for (const std::string& path : {dir_ + "/absent.bin", dir_, dir_ + "/empty.bin", dir_ + "/short.bin",
                                  fifo, std::string("/dev/zero")}) {
    engine::engine_book_reset();
    engine::book_open(path.c_str());
    EXPECT_EQ(engine::book_entry_count(), 0) << path;
    EXPECT_EQ(engine::book_choose_move(&start), engine::NoMove) << path;
  }
}

TEST_F(Book, NameIsLookedUpInTheDataDirectory) {
  Board start = board_of(StartFen);
  write_book("data_book.bin", {{start.key, book_move("c2", "c4"), 1}});
  const char* old = std::getenv("TARVIKCHESS_PKGDATADIR");
  // A later setenv may invalidate the pointer from getenv, so the old value is copied first.
  std::string saved = old ? old : "";
  setenv("TARVIKCHESS_PKGDATADIR", dir_.c_str(), 1);
  engine::book_open("data_book.bin");
  // A variable that was unset is unset again, because getenv tells unset from empty and later
  // tests share this environment.
  if (old) {
    setenv("TARVIKCHESS_PKGDATADIR", saved.c_str(), 1);
  } else {
    unsetenv("TARVIKCHESS_PKGDATADIR");
  }
  EXPECT_EQ(move_text(engine::book_choose_move(&start)), "c2c4");
}

// The engine's default book, made from games by the program's own book maker, answers the
// start position with a legal move.
TEST_F(Book, ShippedBookAnswersTheStartPosition) {
  const std::string path = std::string(TARVIK_SOURCE_DATA) + "/book_small.bin";
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << path;
  engine::book_open(path.c_str());
  ASSERT_GT(engine::book_entry_count(), 0);
  Board start = board_of(StartFen);
  Move m = engine::book_choose_move(&start);
  engine::MoveList legal;
  engine::generate_legal_moves(&legal, &start);
  EXPECT_TRUE(engine::list_contains(&legal, m)) << move_text(m);
}

// A book that loses its contents while open gives no book from then on; the engine searches.
TEST_F(Book, BookThatShrinksWhileOpenGivesNoBook) {
  Board start = board_of(StartFen);
  // Larger than the stream's buffer, so that the lookup must read the file again.
  std::vector<RawEntry> entries;
  // The keys rise by one, with start.key itself at i = 512, which is byte 512 * 16 = 8192 of
  // 16384.
  for (int i = 0; i < 1024; i++) entries.push_back({start.key - 512 + uint64_t(i), book_move("e2", "e4"), 1});
  const std::string path = write_book("shrinks.bin", entries);
  engine::book_open(path.c_str());
  ASSERT_EQ(engine::book_entry_count(), 1024);
  // Leaves 100 entries, 1600 bytes, so the entry at byte 8192 is gone although the book was
  // counted at 1024 entries.
  ASSERT_EQ(truncate(path.c_str(), 16 * 100), 0);
  EXPECT_EQ(engine::book_choose_move(&start), engine::NoMove);
  // The failed read must drop the whole book, not just this one lookup.
  EXPECT_EQ(engine::book_entry_count(), 0);
  EXPECT_EQ(engine::book_choose_move(&start), engine::NoMove);
}

// Random bytes, unsorted keys and a few entries for the real position: the engine either finds
// nothing or plays a legal move.
TEST_F(Book, GarbageBookNeverGivesAnIllegalMove) {
  std::mt19937_64 random(7);
  std::vector<Board> boards = {board_of(StartFen),
                               board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")};
  std::vector<RawEntry> entries;
  for (int i = 0; i < 500; i++) {
    uint64_t key = (i % 50 == 0) ? boards[i % 2].key : random();
    // Braces evaluate from left to right, so the move is drawn before the weight and the fixed
    // seed gives the same file on each run.
    entries.push_back({key, uint16_t(random()), uint16_t(random())});
  }
  engine::book_open(write_book("garbage.bin", entries, 9).c_str());
  for (Board& board : boards) {
    // The choice among entries is random, so one draw would not reach all the candidates.
    for (int i = 0; i < 50; i++) {
      Move m = engine::book_choose_move(&board);
      if (m == engine::NoMove) continue;
      engine::MoveList legal;
      engine::generate_legal_moves(&legal, &board);
      EXPECT_TRUE(engine::list_contains(&legal, m)) << move_text(m);
    }
  }
}

}  // namespace

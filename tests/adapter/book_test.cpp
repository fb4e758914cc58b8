// The opening book: file format, lookup, choice rules, the "bk" listing, learning, and files of
// any content.
#include "adapter/book.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapter/board.h"
#include "adapter/key.h"
#include "adapter/notation.h"
#include "adapter/settings.h"
#include "base_support.h"

namespace {

using namespace adapter;

// Exercises the opening book through real files: the fixture packs entries into a temporary file,
// opens it, and the tests ask the adapter for moves, listings and learning results. Entries are
// described as lines of coordinate moves, which are replayed from the start position to get the
// key of the position each book move belongs to. Lookup expects the file sorted by key, so the
// line helper sorts before it writes, while the raw helper leaves order to its caller. The open
// book is state outside the fixture, so it is reset before and after each test.
constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Must hold at least one move, because entry_for takes the last one as the book move and replays
// only those before it.
struct Line {
  std::vector<std::string> moves;  // coordinates from the start, the last one is the book move
  uint16_t weight;
};

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::fresh_adapter();
    book_reset();
    board_set_initial(&start_);
  }
  void TearDown() override { book_reset(); }

  // Each text is read against the board reached so far, so the moves must come in playing order.
  // An empty list gives the start position. Legality is not checked here.
  static AdapterBoard after(const std::vector<std::string>& moves) {
    AdapterBoard board;
    board_set_initial(&board);
    for (const std::string& text : moves) board_apply(&board, move_read_coord(text.c_str(), &board));
    return board;
  }
  // The key is taken before the last move is played: {"e2e4", "e7e5"} is stored under the position
  // after e2e4, with e7e5 as its move. The learning count and sum start at 0.
  static BookEntry entry_for(const Line& line) {
    std::vector<std::string> before(line.moves.begin(), line.moves.end() - 1);
    AdapterBoard board = after(before);
    Move move = move_read_coord(line.moves.back().c_str(), &board);
    if (move == NoMove) {  // an unreadable move stands for itself as raw coordinates
      const std::string& t = line.moves.back();
      move = move_encode(cell_from_text(t.c_str()), cell_from_text(t.c_str() + 2));
    }
    return BookEntry{board.hash_key, move, line.weight, 0, 0};
  }
  // Writes the entries as given (callers sort them) and opens the book.
  void open_book(const std::vector<BookEntry>& entries, bool read_write = false) {
    // Mode "wb" empties the file first, so every call replaces the earlier book at the same path.
    std::FILE* out = std::fopen(file_.path.c_str(), "wb");
    // An ASSERT in a helper leaves only the helper; the test that called it runs on.
    ASSERT_NE(out, nullptr);
    for (const BookEntry& entry : entries) {
      unsigned char bytes[BookEntrySize];
      // Packing field by field keeps the file independent of the struct's padding and the
      // machine's byte order.
      book_entry_pack(&entry, bytes);
      std::fwrite(bytes, 1, sizeof bytes, out);
    }
    // Closing flushes the buffered entries; opening the book before this could see a file that is
    // still too short.
    std::fclose(out);
    book_open(file_.path.c_str(), read_write);
  }
  void open_lines(const std::vector<Line>& lines, bool read_write = false) {
    std::vector<BookEntry> entries;
    for (const Line& line : lines) entries.push_back(entry_for(line));
    // A stable sort keeps entries of one position in the order the test lists them. The expected
    // listings and the choice between equal weights depend on that order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    open_book(entries, read_write);
  }
  // The listing goes to a FILE, so it is caught in a temporary file, which must be closed before
  // it is read back.
  std::string print(const AdapterBoard& board) {
    base_test::TempFile out("", false);
    std::FILE* file = std::fopen(out.path.c_str(), "w");
    book_print(&board, file);
    std::fclose(file);
    return out.read();
  }
  // Joins the two cells without asking any board, so expected values do not depend on the move
  // reader.
  static Move coord(const char* text) { return move_encode(cell_from_text(text), cell_from_text(text + 2)); }

  base_test::TempFile file_{"", false};
  AdapterBoard start_;
};

// The field values are chosen so that the 16 packed bytes must read 1, 2, ... 16. A swapped field
// or a wrong byte order breaks the sequence.
TEST_F(BookTest, EntriesAreBigEndian) {
  BookEntry entry{0x0102030405060708ULL, 0x090A, 0x0B0C, 0x0D0E, 0x0F10};
  unsigned char bytes[BookEntrySize];
  book_entry_pack(&entry, bytes);
  for (int i = 0; i < BookEntrySize; i++) EXPECT_EQ(bytes[i], i + 1);
  BookEntry back;
  book_entry_unpack(&back, bytes);
  EXPECT_EQ(back.key, entry.key);
  // The last field sits at the end of the entry, so a wrong offset in any field read before it
  // would likely show here.
  EXPECT_EQ(back.learn_sum, 0x0F10);
}

// A key that is present gives the index of its first entry. An absent one gives the entry count,
// not the place where it would be inserted, even when it is smaller than all keys, as 9 is.
TEST_F(BookTest, LowerBoundFindsTheFirstEntryOfEveryKey) {
  std::vector<BookEntry> entries;
  for (uint64_t key = 10; key < 40; key += 3) {
    // Runs are one to four entries long: key 10 has 10 % 4 + 1 = 3 copies, key 13 has 2 and key 16
    // has 1, so their first indexes are 0, 3 and 5.
    for (int copy = 0; copy < static_cast<int>(key % 4) + 1; copy++) {
      entries.push_back(BookEntry{key, static_cast<uint16_t>(copy + 1), 1, 0, 0});
    }
  }
  open_book(entries);
  for (size_t i = 0; i < entries.size(); i++) {
    // Only the first entry of a run is a valid answer, so its later copies are passed over.
    if (i > 0 && entries[i - 1].key == entries[i].key) continue;
    EXPECT_EQ(book_lower_bound(entries[i].key), static_cast<int64_t>(i));
  }
  EXPECT_EQ(book_lower_bound(9), book_entry_count());
  EXPECT_EQ(book_lower_bound(11), book_entry_count());
  EXPECT_EQ(book_lower_bound(~0ULL), book_entry_count());
}

TEST_F(BookTest, ChoiceRules) {
  // Four entries share the start position and one belongs to the position after e2e4. The flags of
  // book_select_move are random first, then worst.
  open_lines({{{"e2e4"}, 5}, {{"d2d4"}, 2}, {{"c2c4"}, 2}, {{"g1f3"}, 10000}, {{"e2e4", "e7e5"}, 7}});
  EXPECT_EQ(book_top_move(&start_), coord("g1f3"));
  EXPECT_EQ(book_select_move(&start_, false, false), coord("g1f3"));
  // d2d4 and c2c4 both weigh 2; the one that stands first in the file is taken.
  EXPECT_EQ(book_select_move(&start_, true, true), coord("d2d4"));  // worst wins over random
  EXPECT_TRUE(book_knows(&start_));
  AdapterBoard e4 = after({"e2e4"});
  // The only entry of a position is its best and its worst move at once.
  EXPECT_EQ(book_select_move(&e4, false, true), coord("e7e5"));
  AdapterBoard d4 = after({"d2d4"});
  // The book holds d2d4 as a move of the start position, but no entry for the position it leads
  // to.
  EXPECT_FALSE(book_knows(&d4));
  EXPECT_EQ(book_top_move(&d4), NoMove);
  EXPECT_EQ(book_select_move(&d4, true, false), NoMove);
}

TEST_F(BookTest, RandomChoiceFollowsTheWeights) {
  open_lines({{{"e2e4"}, 3}, {{"d2d4"}, 1}, {{"c2c4"}, 0}});
  // A fixed seed repeats the same draws on each run with the same C library.
  std::srand(12345);
  int first = 0, second = 0;
  constexpr int Draws = 4000;
  for (int i = 0; i < Draws; i++) {
    Move move = book_select_move(&start_, true, false);
    if (move == coord("e2e4")) first++;
    if (move == coord("d2d4")) second++;
  }
  EXPECT_EQ(first + second, Draws);  // weight 0 is never chosen
  // The expected count is 4000 * 3 / 4 = 3000 with a margin of 160, nearly six standard deviations
  // of such a draw (about 27).
  EXPECT_NEAR(first, Draws * 3 / 4, Draws / 25);
}

// The position has entries but their total weight is 0, so there is nothing to draw from and no
// total to divide by. Even the worst-move rule gives NoMove, and the listing shrinks to its
// closing line feed.
TEST_F(BookTest, ZeroWeightsGiveNothing) {
  open_lines({{{"e2e4"}, 0}, {{"d2d4"}, 0}});
  EXPECT_EQ(book_top_move(&start_), NoMove);
  EXPECT_EQ(book_select_move(&start_, true, false), NoMove);
  EXPECT_EQ(book_select_move(&start_, false, false), NoMove);
  EXPECT_EQ(book_select_move(&start_, false, true), NoMove);
  EXPECT_EQ(print(start_), "\n");
}

TEST_F(BookTest, IllegalEntriesAreSkippedButCountInTheShares) {
  // The total is 6 + 3 + 3 = 12, so each legal move shows 3 / 12 = 25%. The half that belongs to
  // the illegal e2e5 is missing from the listing rather than shared out.
  open_lines({{{"e2e5"}, 6}, {{"e2e4"}, 3}, {{"g1f3"}, 3}});
  EXPECT_EQ(book_top_move(&start_), coord("e2e4"));
  EXPECT_EQ(book_select_move(&start_, false, true), coord("e2e4"));
  EXPECT_EQ(print(start_), " e4 (25%)\n Nf3 (25%)\n\n");
}

// Whatever a book file holds, no illegal move comes out of it.
TEST_F(BookTest, AnyFileContentGivesOnlyLegalMoves) {
  std::srand(7);
  const std::vector<std::string> lines[] = {{}, {"e2e4"}, {"e2e4", "e7e5"}};
  // Sizes 17 and 31 leave a tail of 1 and 15 bytes after one whole entry; 160 and 1600 give 10 and
  // 100 entries.
  for (int size : {16, 17, 31, 160, 1600}) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
    // Make some entries carry real keys with random moves, sorted or not.
    for (int at = 0; at + 16 <= size; at += 48) {
      // Every third entry gets a real key, going round the three positions: offset 0 the start, 48
      // after e2e4, 96 after e7e5, 144 the start again.
      AdapterBoard board = after(lines[(at / 48) % 3]);
      // The key is written highest byte first, as the file format wants: i = 0 takes the shift by
      // 56, i = 7 the shift by 0. Move, weight and learning fields stay random.
      for (int i = 0; i < 8; i++) bytes[static_cast<size_t>(at + i)] = static_cast<unsigned char>(board.hash_key >> (56 - 8 * i));
    }
    std::FILE* out = std::fopen(file_.path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    book_open(file_.path.c_str(), false);
    EXPECT_EQ(book_entry_count(), size / 16);
    for (const auto& moves : lines) {
      AdapterBoard board = after(moves);
      for (Move move : {book_top_move(&board), book_select_move(&board, true, false),
                        book_select_move(&board, false, true)}) {
        // NoMove is a good answer too, since the random moves of a found position may all be
        // illegal.
        EXPECT_TRUE(move == NoMove || move_allowed(move, &board)) << size;
      }
      // The text is not compared; the call only has to get through whatever the file holds.
      print(board);
    }
  }
}

TEST_F(BookTest, LearningUpdatesTheEnginesMovesInPlace) {
  // 1. e4 e5 2. Nf3, each move in the book; plus a second move of the start position.
  open_lines({{{"e2e4"}, 10}, {{"d2d4"}, 4}, {{"e2e4", "e7e5"}, 8}, {{"e2e4", "e7e5", "g1f3"}, 6}},
             true);
  Game game;
  game_reset(&game);
  for (const char* text : {"e2e4", "e7e5", "g1f3", "b8c6"}) {
    // The move is read on the game's current board, which each added move changes. b8c6 has no
    // book entry, so learning has to pass over it.
    game_add_move(&game, move_read_coord(text, &game.current));
  }
  base_test::TempFile log("", false);
  ASSERT_TRUE(log_open(log.path.c_str()));
  // The flags name the side that learns, White then Black, and the result is given from White's
  // view.
  learn(&game, true, false, 1);
  learn(&game, false, true, 1);  // the same win seen from Black's side is a loss
  log_close();
  EXPECT_NE(log.read().find("VESKAR *LEARN WIN*\nVESKAR *LEARN LOSS*\n"), std::string::npos);
  struct Expect {
    std::vector<std::string> before;
    const char* move;
    int nb;
    int sum;
  };
  // A win adds 1 to the count and 2 to the sum, a loss adds 1 and 0. d2d4 shares its position with
  // e2e4 but was not played, so it stays at 0 and 0.
  const Expect expects[] = {
      {{}, "e2e4", 1, 2}, {{}, "d2d4", 0, 0}, {{"e2e4"}, "e7e5", 1, 0}, {{"e2e4", "e7e5"}, "g1f3", 1, 2}};
  for (const Expect& e : expects) {
    AdapterBoard board = after(e.before);
    BookEntry entry;
    int64_t index = book_lower_bound(board.hash_key);
    bool found = false;
    // Walks the run of entries with this key. For an absent key the index starts at the entry
    // count, the read fails at once and found stays false.
    while (read_entry(&entry, index++) && entry.key == board.hash_key) {
      if (entry.move != move_read_coord(e.move, &board)) continue;
      found = true;
      EXPECT_EQ(entry.learn_nb, e.nb) << e.move;
      EXPECT_EQ(entry.learn_sum, e.sum) << e.move;
    }
    EXPECT_TRUE(found) << e.move;
  }
  struct stat info;
  ASSERT_EQ(stat(file_.path.c_str(), &info), 0);
  // Four entries before and four after: learning rewrites entries and appends none.
  EXPECT_EQ(info.st_size, 4 * BookEntrySize);
  testing::internal::CaptureStderr();
  // With neither side chosen learn ends in a fatal error, which the test setup turns into an
  // exception.
  EXPECT_THROW(learn(&game, false, false, 0), base_test::AdapterExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "learn(): unknown side\n");
}

// With BookLearn on, a move's results weigh on its choice: after three lost games e4 gives way to
// d4 under every rule; with learning off the book is played as it was made.
TEST_F(BookTest, LearnedLossesMakeAMoveLighter) {
  open_lines({{{"e2e4"}, 10}, {{"d2d4"}, 4}, {{"c2c4"}, 3}}, true);
  Game game;
  game_reset(&game);
  game_add_move(&game, move_read_coord("e2e4", &game.current));
  for (int i = 0; i < 3; i++) learn(&game, true, false, -1);
  // Without learning the total is 10 + 4 + 3 = 17, so e4 has 10 / 17 = 59%; rounding each share
  // makes the column add up to 101. With learning the total is 2 + 4 + 3 = 9, giving 22%, 44% and
  // 33%. The listing keeps the file's order in both cases.
  struct Case {
    bool learning;
    Move top, worst;
    const char* shares;
  } cases[] = {
      {false, coord("e2e4"), coord("c2c4"), " e4 (59%)\n d4 (24%)\n c4 (18%)\n\n"},
      // e4: 10 * (0 + 1) / (3 + 1) = 2
      {true, coord("d2d4"), coord("e2e4"), " e4 (22%)\n d4 (44%)\n c4 (33%)\n\n"},
  };
  for (const Case& c : cases) {
    option_put("BookLearn", c.learning ? "true" : "false");
    EXPECT_EQ(book_top_move(&start_), c.top) << c.learning;
    EXPECT_EQ(book_select_move(&start_, false, false), c.top) << c.learning;
    EXPECT_EQ(book_select_move(&start_, false, true), c.worst) << c.learning;
    EXPECT_EQ(print(start_), c.shares) << c.learning;
  }
  std::srand(54321);
  int e4 = 0;
  // BookLearn is still "true" from the last case, so these draws use the learned weights.
  for (int i = 0; i < 3000; i++) e4 += book_select_move(&start_, true, false) == coord("e2e4");
  // The share of e4 is 2 / 9, about 666 of 3000 draws, with a margin of 120.
  EXPECT_NEAR(e4, 3000 * 2 / 9, 3000 / 25);
  // Wins make a move heavier, up to twice its weight; a draw keeps it.
  EXPECT_EQ(book_played_weight(BookEntry{0, 0, 10, 9, 12}), 13);
  // Four draws give a sum of 4, so 10 * (4 + 1) / (4 + 1) = 10.
  EXPECT_EQ(book_played_weight(BookEntry{0, 0, 10, 4, 4}), 10);
  // The floor of 1 does not apply to an entry whose own weight is 0; it stays out of play.
  EXPECT_EQ(book_played_weight(BookEntry{0, 0, 0, 4, 0}), 0);
  // 1 * (0 + 1) / (60000 + 1) rounds down to 0 and is raised to 1.
  EXPECT_EQ(book_played_weight(BookEntry{0, 0, 1, 60000, 0}), 1);  // never dropped altogether
}

// Files that are no usable book are refused with the reason, and the book open before stays.
TEST_F(BookTest, OddFilesAreRefusedAndTheOpenBookStays) {
  struct Case {
    std::string path;
    bool read_write;
    std::string reason;
  };
  base_test::TempFile empty("");
  // One byte short of an entry, so the file is not empty and yet holds nothing usable.
  base_test::TempFile short_file(std::string(15, 'x'));
  base_test::TempFile missing("", false);
  base_test::TempFile fifo("", false);
  ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);  // opening it for reading would block
  std::string dir = empty.path.substr(0, empty.path.rfind('/'));
  std::vector<Case> cases = {
      {empty.path, false, "book file \"" + empty.path + "\" is empty"},
      {short_file.path, true, "book file \"" + short_file.path + "\" holds no whole entry"},
      {missing.path, false, "can't open book file \"" + missing.path + "\""},
      {dir, false, "book file \"" + dir + "\" is not a regular file"},
      {fifo.path, false, "book file \"" + fifo.path + "\" is not a regular file"},
      {"/dev/zero", false, "book file \"/dev/zero\" is not a regular file"},
  };
  // Exactly one whole entry, so the size is accepted and the missing write permission is the only
  // ground for refusal.
  base_test::TempFile locked(std::string(16, 'x'));
  chmod(locked.path.c_str(), 0444);
  if (access(locked.path.c_str(), W_OK) != 0) {  // not when the tests run with every permission
    cases.push_back({locked.path, true, "book file \"" + locked.path + "\" is read only"});
  }
  open_lines({{{"e2e4"}, 1}});
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(book_open(c.path.c_str(), c.read_write, &reason)) << c.path;
    EXPECT_EQ(reason, c.reason);
    // The answer must still come from the good book opened before the loop, after each refusal.
    EXPECT_EQ(book_top_move(&start_), coord("e2e4")) << c.path;
  }
}

// A book cut short while open gives no more book moves; the program goes on.
TEST_F(BookTest, BookThatShrinksWhileOpenIsClosed) {
  open_lines({{{"e2e4"}, 1}, {{"e2e4", "e7e5"}, 1}, {{"d2d4"}, 1}});
  ASSERT_EQ(book_entry_count(), 3);
  // Cuts the file behind the open book, which still counts three entries.
  ASSERT_EQ(truncate(file_.path.c_str(), BookEntrySize), 0);
  testing::internal::CaptureStderr();
  // The first lookup finds the loss and closes the book. The second round shows that later calls
  // stay quiet, as the message is expected just once.
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(book_select_move(&start_, true, false), NoMove);
    EXPECT_FALSE(book_knows(&start_));
    print(start_);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "book file \"" + file_.path + "\" is shorter than when it was opened; book closed\n");
  EXPECT_FALSE(book_is_open());
}

// A book file the program can no longer write or read ends learning, or the book, not the
// program: a failed learning write is said once and the book stays for reading; a book that
// cannot be read is closed. A book opened again learns again.
TEST_F(BookTest, FailedLearningWriteStopsLearningAndTheBookGoesOn) {
  enum class Break { FileSizeLimit, ReadOnlyDescriptor, DirectoryDescriptor };
  struct Case {
    const char* name;
    Break how;
    std::string failure;  // what learn reports, "" for nothing
    std::string error;    // what goes to standard error
  };
  const std::string book = "book file \"" + file_.path + "\" ";
  const Case cases[] = {
      {"file size limit", Break::FileSizeLimit,
       book + "can't be written: File too large; learning is off", ""},
      {"read-only descriptor", Break::ReadOnlyDescriptor,
       book + "can't be written: Bad file descriptor; learning is off", ""},
      {"directory descriptor", Break::DirectoryDescriptor, "",
       book + "can't be read: Is a directory; book closed\n"},
  };
  Game game;
  game_reset(&game);
  game_add_move(&game, move_read_coord("e2e4", &game.current));
  // Gives the learning count of the start position's entry, or -1 when no entry can be read, as
  // with a closed book.
  auto learned = [&] {
    BookEntry entry;
    return read_entry(&entry, book_lower_bound(start_.hash_key)) ? entry.learn_nb : -1;
  };
  // The book's descriptor, as the process sees it, takes the place of another open file.
  auto replace_descriptor = [&](int with) {
    // Finds the book's descriptor by the path its link points to and lets dup2 put another open
    // file under the same number, so the book's next read or write meets that file.
    for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(link.path(), error) != file_.path) continue;
      // In the read-only case the new descriptor points to the book's path as well, so the walk
      // meets it and must leave it alone.
      if (std::stoi(link.path().filename().string()) != with)
        dup2(with, std::stoi(link.path().filename().string()));
    }
    // The duplicate made by dup2 keeps the file open; only the spare number is given back.
    close(with);
  };
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error that learn can report.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_lines({{{"e2e4"}, 10}}, true);
    ASSERT_TRUE(book_is_open());
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    if (c.how == Break::FileSizeLimit) {
      rlimit none = unlimited;
      // Only the soft limit is lowered, so the process may raise it again afterwards.
      none.rlim_cur = 0;
      setrlimit(RLIMIT_FSIZE, &none);
    } else if (c.how == Break::ReadOnlyDescriptor) {
      replace_descriptor(open(file_.path.c_str(), O_RDONLY));
    } else {
      replace_descriptor(open("/tmp", O_RDONLY | O_DIRECTORY));
    }
    testing::internal::CaptureStderr();
    std::string failure;
    const bool learned_first = learn(&game, true, false, 1, &failure);
    std::string again;
    const bool learned_again = learn(&game, true, false, 1, &again);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    // The limit must be lifted before the book is opened again, or the learning write at the end
    // of the case would fail too.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_EQ(learned_first, c.failure.empty());
    EXPECT_EQ(failure, c.failure);
    EXPECT_TRUE(learned_again);  // said once: later games just do not learn
    EXPECT_EQ(again, "");
    const bool kept = c.error.empty();
    EXPECT_EQ(book_is_open(), kept);
    EXPECT_EQ(book_top_move(&start_), kept ? coord("e2e4") : NoMove);
    // A failed write leaves the stored count at 0; the closed book gives -1.
    EXPECT_EQ(learned(), kept ? 0 : -1);
    // Opening again brings a fresh descriptor in place of the spoiled one and turns learning back
    // on, so the count reaches 1.
    ASSERT_TRUE(book_open(file_.path.c_str(), true));
    EXPECT_TRUE(learn(&game, true, false, 1));
    EXPECT_EQ(learned(), 1);
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

// A file that cannot be opened for writing: by its mode, or, for a user who may write anything,
// by the file system's immutable flag. False when neither holds here.
bool make_unwritable(const std::string& path) {
  chmod(path.c_str(), 0444);
  if (access(path.c_str(), W_OK) != 0) return true;
  const int fd = open(path.c_str(), O_RDONLY);
  int attributes = 0;
  const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 &&
                   (attributes |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &attributes) == 0);
  if (fd >= 0) close(fd);
  return set && open(path.c_str(), O_RDWR) < 0;
}

void make_writable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  int attributes = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_IMMUTABLE_FL) != 0) {
    attributes &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &attributes);
  }
  if (fd >= 0) close(fd);
  chmod(path.c_str(), 0644);
}

// A learning book the program may read but not write is played from without learning, said in
// the note; a book not to learn in needs no note.
TEST_F(BookTest, BookThatCannotBeWrittenIsReadWithoutLearning) {
  open_lines({{{"e2e4"}, 10}});
  book_reset();
  if (!make_unwritable(file_.path)) GTEST_SKIP() << "no way to make a file unwritable here";
  std::string note = "left";
  EXPECT_TRUE(book_open_for_play(file_.path.c_str(), false, &note));
  EXPECT_EQ(note, "left");
  EXPECT_TRUE(book_open_for_play(file_.path.c_str(), true, &note));
  EXPECT_EQ(note, "book file \"" + file_.path + "\" is read only - playing without learning");
  EXPECT_EQ(book_top_move(&start_), coord("e2e4"));
  Game game;
  game_reset(&game);
  game_add_move(&game, move_read_coord("e2e4", &game.current));
  std::string failure;
  EXPECT_TRUE(learn(&game, true, false, 1, &failure));
  EXPECT_EQ(failure, "");
  make_writable(file_.path);
  EXPECT_FALSE(book_open_for_play("/nonexistent/book.bin", true, &note));
  EXPECT_EQ(note, "can't open book file \"/nonexistent/book.bin\"");
  EXPECT_EQ(book_top_move(&start_), coord("e2e4")) << "the book open before stays";
}

TEST_F(BookTest, RelativePathsFallBackToTheDataDirectory) {
  open_lines({{{"e2e4"}, 1}});
  // Closes the book opened by its full path, so the move found below can only come from the
  // relative open.
  book_reset();
  std::string dir = file_.path.substr(0, file_.path.rfind('/'));
  setenv("TARVIKCHESS_PKGDATADIR", dir.c_str(), 1);
  // Only the bare file name is passed; the directory has to come from the environment variable.
  book_open(file_.path.substr(dir.size() + 1).c_str(), false);
  unsetenv("TARVIKCHESS_PKGDATADIR");
  EXPECT_EQ(book_top_move(&start_), coord("e2e4"));
}

}  // namespace

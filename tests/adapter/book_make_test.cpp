// The strict PGN reader and book making from PGN games.
#include "adapter/book_make.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/notation.h"
#include "adapter/pgn.h"
#include "adapter/settings.h"
#include "base_support.h"

namespace {

using namespace adapter;

// One reader serves a whole test. It has to be finished before it is opened again, so a test that
// opens several texts calls pgn_finish between them and leaves the last one to TearDown.
class PgnTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::fresh_adapter(); }
  void TearDown() override { pgn_finish(&reader_); }

  // The text is on disk before pgn_open sees it, because TempFile's stream is closed at the end of
  // its own statement. The file is kept in file_ so that it lasts as long as the reading does;
  // another open deletes the file before it. A failed ASSERT_TRUE here leaves only this helper,
  // not the test that called it.
  void open(const std::string& text) {
    file_ = std::make_unique<base_test::TempFile>(text);
    ASSERT_TRUE(pgn_open(&reader_, file_->path.c_str()));
  }
  // The main-line moves of the next game, joined by spaces.
  std::string next_moves() {
    std::string moves;
    char buffer[PgnTextSize];
    // pgn_next_move returns false both at the end of the game and on an error, so moves read
    // before an error are still returned; reader_.failed tells the two apart.
    while (pgn_next_move(&reader_, buffer, sizeof buffer)) {
      if (!moves.empty()) moves.push_back(' ');
      moves.append(buffer);
    }
    return moves;
  }
  // Reads every game; the error message, or "" when all went well.
  std::string read_all() {
    while (pgn_next_game(&reader_)) next_moves();
    // The loop above also ends for two reasons, end of file or failure, and only the failed flag
    // decides whether the error text means anything.
    return reader_.failed ? reader_.error : "";
  }

  std::unique_ptr<base_test::TempFile> file_;
  // Value-initialised, so that pgn_finish in TearDown never meets indeterminate fields, even in a
  // test whose open did not succeed.
  PgnReader reader_{};
};

// Of the text only eight moves may remain: the move numbers, the "3..." after the variation, the
// suffixes "!?" and "?", the "$1" and all of "(3. Bc4 Bc5)" have to vanish without disturbing the
// order of the main line.
TEST_F(PgnTest, MainLineWithoutCommentsVariationsAndAnnotations) {
  open("[Event \"x\"]\n[Result \"1-0\"]\n\n"
       "1. e4 e5 2. Nf3 {a comment} Nc6 3. Bb5 (3. Bc4 Bc5) 3... a6!? 4. Ba4 $1 Nf6? 1-0\n");
  ASSERT_TRUE(pgn_next_game(&reader_));
  EXPECT_STREQ(reader_.tag_result, "1-0");
  EXPECT_EQ(next_moves(), "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6");
  EXPECT_FALSE(pgn_next_game(&reader_));
  EXPECT_FALSE(reader_.failed);
}

// A game may start with no tags at all, and its result is then "*". The second game has tags but
// no Result, so it reports "*" too, although its moves end with 0-1. Its FEN shows an empty board,
// yet c4 is returned: the reader hands out move text without checking it against a position.
TEST_F(PgnTest, GamesWithAndWithoutTags) {
  open("% a comment line\n1. d4 d5 *\n\n[White \"a\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. c4 ; rest\n 0-1\n");
  ASSERT_TRUE(pgn_next_game(&reader_));
  EXPECT_STREQ(reader_.tag_result, "*");
  EXPECT_EQ(next_moves(), "d4 d5");
  ASSERT_TRUE(pgn_next_game(&reader_));
  EXPECT_STREQ(reader_.tag_fen, "8/8/8/8/8/8/8/8 w - - 0 1");
  EXPECT_STREQ(reader_.tag_result, "*");
  EXPECT_EQ(next_moves(), "c4");
  EXPECT_FALSE(pgn_next_game(&reader_));
}

// Lines count from 1 and columns from 0. In "1.\te4" the tab stands in column 2 and moves on to
// the next multiple of eight, so e4 is at column 8; the two tabs of the second line put e5 at
// column 16.
TEST_F(PgnTest, MovePositionsCountTabsToEight) {
  open("1.\te4\n\t\te5 *");
  ASSERT_TRUE(pgn_next_game(&reader_));
  char buffer[PgnTextSize];
  ASSERT_TRUE(pgn_next_move(&reader_, buffer, sizeof buffer));
  EXPECT_EQ(reader_.last_move_line, 1);
  EXPECT_EQ(reader_.last_move_column, 8);
  ASSERT_TRUE(pgn_next_move(&reader_, buffer, sizeof buffer));
  EXPECT_EQ(reader_.last_move_line, 2);
  EXPECT_EQ(reader_.last_move_column, 16);
}

// The surplus is noted in the log and reading goes on. The position is that of the first extra
// token: the bracket is column 0, "a" starts at 7 and "b" at 11. The log is closed before it is
// read, so that its text has reached the file.
TEST_F(PgnTest, ExtraTokenInAnOrdinaryTagIsSkipped) {
  base_test::TempFile log("", false);
  ASSERT_TRUE(log_open(log.path.c_str()));
  open("[Event \"a\" \"b\" more]\n[Result \"0-1\"]\n1. e4 0-1\n");
  ASSERT_TRUE(pgn_next_game(&reader_));
  EXPECT_STREQ(reader_.tag_result, "0-1");
  EXPECT_EQ(next_moves(), "e4");
  log_close();
  EXPECT_NE(log.read().find("pgn_next_game(): malformed tag at line 1, column 11"), std::string::npos);
}

TEST_F(PgnTest, MalformedInputStopsWithPosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[Result \"1-0\" x]\n1. e4 1-0", "pgn_next_game(): malformed tag at line 1, column 14\n"},
      {"[FEN \"8/8\" x]\n", "pgn_next_game(): malformed tag at line 1, column 11\n"},
      {"[Event 12]\n", "pgn_next_game(): malformed tag at line 1, column 7\n"},
      {"[\"x\" \"y\"]\n", "pgn_next_game(): malformed tag at line 1, column 1\n"},
      {"1. e4 % e5 *", "pgn_token_read(): lexical error at line 1, column 6\n"},
      {"\t%", "pgn_token_read(): lexical error at line 1, column 8\n"},
      {"1. e4 {never closed\n", "pgn_skip_blanks(): EOF in comment at line 1, column 6\n"},
      {"[Event \"open", "pgn_read_token(): EOF in string at line 1, column 7\n"},
      {"1. e4 $x *", "pgn_read_token(): malformed NAG at line 1, column 6\n"},
      {"1. e4 $1234 *", "pgn_read_token(): NAG too long at line 1, column 6\n"},
      {"1. e4 ) *", "pgn_next_move(): malformed variation at line 1, column 6\n"},
      {"1. e4 (1. d4 *) *", "pgn_next_move(): malformed variation at line 1, column 13\n"},
      {"1. e4 e5\n", "pgn_next_move(): malformed move at line 2, column 0\n"},
      {"1. e4 [ *", "pgn_next_move(): malformed move at line 1, column 6\n"},
  };
  for (const Case& c : cases) {
    open(c.text);
    EXPECT_EQ(read_all(), c.error) << c.text;
    pgn_finish(&reader_);
  }
  // 300 characters are more than a token may hold, and the reader refuses such a token instead of
  // cutting it. The column is the token's first character: 3 for the symbol, 7 for the string's
  // opening quote.
  open("1. " + std::string(300, 'a') + " *");
  EXPECT_EQ(read_all(), "pgn_read_token(): symbol too long at line 1, column 3\n");
  pgn_finish(&reader_);
  open("[Event \"" + std::string(300, 'a') + "\"]");
  EXPECT_EQ(read_all(), "pgn_read_token(): string too long at line 1, column 7\n");
  pgn_finish(&reader_);
  open("1. Nf3 *");
  ASSERT_TRUE(pgn_next_game(&reader_));
  // "Nf3" needs four bytes with its terminator, so three are one too few. The call must fail with
  // a message, not return a shortened move.
  char small[3];
  EXPECT_FALSE(pgn_next_move(&reader_, small, sizeof small));
  EXPECT_STREQ(reader_.error, "pgn_next_move(): move too long at line 1, column 3\n");
}

// A backslash is dropped only before a quote or another backslash; in "\e" both characters stay.
TEST_F(PgnTest, EscapesInStrings) {
  open("[Event \"a \\\"b\\\" c\\\\d\\e\"]\n*");
  ASSERT_TRUE(pgn_next_game(&reader_));
  EXPECT_FALSE(reader_.failed);
  // The tag value itself is not kept; read it again through the tokenizer.
  pgn_finish(&reader_);
  // With the string as the very first token of the file, pgn_read_token can be called directly,
  // without pgn_next_game reading ahead of it.
  open("\"a \\\"b\\\" c\\\\d\\e\"");
  EXPECT_EQ(pgn_read_token(&reader_), PGN_TOKEN_STRING);
  EXPECT_STREQ(reader_.tok_text, "a \"b\" c\\d\\e");
}

// Tests of whole runs, from PGN text to the bytes of the book. The open book belongs to the
// adapter and not to the fixture, so TearDown resets it; otherwise the next test would start with
// this one's book.
class BookMakeTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::fresh_adapter(); }
  void TearDown() override { book_reset(); }

  // Makes a book from the PGN text; the entries, or false when the run failed.
  bool make(const std::string& pgn, std::vector<BookEntry>* entries, int max_ply = 1024,
            std::string* output = nullptr) {
    base_test::TempFile source(pgn);
    // The name is reserved but no file exists there, so a run that saves nothing leaves nothing to
    // open below and the entries come back empty.
    base_test::TempFile book("", false);
    // The 3 is the least number of games in which a move must have been played from its position
    // to be kept; many expected values below depend on it.
    BookMakeSettings settings{source.path.c_str(), book.path.c_str(), max_ply, 3, 0};
    testing::internal::CaptureStdout();
    bool ok = book_make_with(&settings);
    std::string printed = testing::internal::GetCapturedStdout();
    if (output != nullptr) *output = printed;
    entries->clear();
    // The file is read directly and not through book_open, so the adapter's open book is left
    // alone. A last piece shorter than one entry would end the loop unseen.
    std::FILE* in = std::fopen(book.path.c_str(), "rb");
    if (in == nullptr) return ok;
    unsigned char bytes[BookEntrySize];
    while (std::fread(bytes, 1, sizeof bytes, in) == sizeof bytes) {
      BookEntry entry;
      book_entry_unpack(&entry, bytes);
      entries->push_back(entry);
    }
    std::fclose(in);
    return ok;
  }
  static std::string repeat(const std::string& game, int times) {
    std::string text;
    for (int i = 0; i < times; i++) text += game + "\n\n";
    return text;
  }
  // Each move is read against the board left by the moves before it, so it must be applied before
  // the next one is read. An empty list gives the start position.
  static AdapterBoard after(const std::vector<std::string>& moves) {
    AdapterBoard board;
    board_set_initial(&board);
    for (const std::string& text : moves) board_apply(&board, move_read_coord(text.c_str(), &board));
    return board;
  }
  // Built from the two squares alone, without a board, so the result can be compared with the raw
  // move of an entry.
  static Move coord(const char* text) { return move_encode(cell_from_text(text), cell_from_text(text + 2)); }
};

// A win is worth two points to the winner's moves, so three wins give e4 the weight 6. The reply
// e5 was also played three times but has no points, which is why one of the two entries is
// filtered out.
TEST_F(BookMakeTest, ThreeWinsGiveOneEntry) {
  std::vector<BookEntry> entries;
  std::string output;
  ASSERT_TRUE(make(repeat("[Result \"1-0\"]\n1. e4 e5 1-0", 3), &entries, 1024, &output));
  ASSERT_EQ(entries.size(), 1u);
  // The key of the start position, also used below to pick out its entries. If key computation
  // changed, this would fail, and books made earlier would no longer match their positions.
  EXPECT_EQ(entries[0].key, 0x463B96181691FC9CULL);
  EXPECT_EQ(entries[0].move, coord("e2e4"));
  EXPECT_EQ(entries[0].weight, 6);
  EXPECT_EQ(entries[0].learn_nb, 0);
  EXPECT_EQ(entries[0].learn_sum, 0);
  EXPECT_EQ(output,
            "inserting games ...\n3 games.\n2 entries.\nfiltering entries ...\n1 entries.\n"
            "kept 1 of 2 entries: a move is kept when it was played from its position in 3 games or more "
            "and did not lose all of them\n"
            "sorting entries ...\nsaving entries ...\nall done!\n");
  // A file of fewer games than the rule asks for says so.
  ASSERT_FALSE(make("1. e4 *\n", &entries, 1024, &output));
  EXPECT_NE(output.find("kept 0 of 1 entries: a move is kept when it was played from its position in 3 games or "
                        "more and did not lose all of them; the file has only 1 game\n"),
            std::string::npos) << output;
}

// d4 gets 2 for the win, 1 for the draw and 0 for the loss, so 3. c4 has points as well, but was
// played in only two games and is dropped.
TEST_F(BookMakeTest, WeightsFollowTheResults) {
  std::vector<BookEntry> entries;
  ASSERT_TRUE(make("[Result \"1-0\"]\n1. d4 1-0\n[Result \"1/2-1/2\"]\n1. d4 1/2-1/2\n"
                   "[Result \"0-1\"]\n1. d4 0-1\n[Result \"1-0\"]\n1. c4 1-0\n1. c4 *\n",
                   &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].move, coord("d2d4"));
  EXPECT_EQ(entries[0].weight, 3);
}

// The plural starts at two, so none is "0 game.". The result of make is ignored because fewer than
// three games keep no entry and the run returns false. The newline before the count ties the match
// to the start of a line.
TEST_F(BookMakeTest, GameCountLine) {
  struct Case {
    int games;
    const char* line;
  };
  for (const Case& c : {Case{0, "0 game.\n"}, Case{1, "1 game.\n"}, Case{2, "2 games.\n"}}) {
    std::vector<BookEntry> entries;
    std::string output;
    make(repeat("1. e4 *", c.games), &entries, 1024, &output);  // no move reaches the book
    EXPECT_NE(output.find(std::string("\n") + c.line), std::string::npos) << output;
  }
}

TEST_F(BookMakeTest, BookIsSortedAndEveryPositionIsFound) {
  std::string games = repeat("[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 1-0", 3) +
                      repeat("[Result \"0-1\"]\n1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 0-1", 4) +
                      repeat("[Result \"1/2-1/2\"]\n1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 1/2-1/2", 5);
  // The run is set up here and not through make, whose book file is deleted on return; this one
  // must still be there for book_open.
  base_test::TempFile source(games);
  base_test::TempFile book("", false);
  BookMakeSettings settings{source.path.c_str(), book.path.c_str(), 1024, 3, 0};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(book_make_with(&settings));
  testing::internal::GetCapturedStdout();
  book_open(book.path.c_str(), false);
  BookEntry previous{}, entry{};
  for (int64_t i = 0; i < book_entry_count(); i++) {
    ASSERT_TRUE(read_entry(&entry, i));
    if (i > 0) {
      // Lookup by key needs the keys in rising order; among entries of one position the heavier
      // move comes first.
      EXPECT_LE(previous.key, entry.key);
      if (previous.key == entry.key) {
        EXPECT_GE(previous.weight, entry.weight);
      }
    }
    previous = entry;
  }
  AdapterBoard start = after({});
  EXPECT_EQ(book_top_move(&start), coord("e2e4"));  // e4: 3 wins and 4 losses, 6 points; d4: 5
  AdapterBoard sicilian = after({"e2e4", "c7c5", "g1f3"});
  EXPECT_EQ(book_top_move(&sicilian), coord("d7d6"));
  AdapterBoard indian = after({"d2d4", "g8f6", "c2c4", "e7e6"});
  EXPECT_EQ(book_top_move(&indian), coord("b1c3"));
  AdapterBoard ruy = after({"e2e4", "e7e5", "g1f3"});
  EXPECT_EQ(book_top_move(&ruy), NoMove) << "Black lost every game: no points";
}

TEST_F(BookMakeTest, OnlyTheFirstPliesCount) {
  // 1024 plies of knight moves lead back to the start position; the 1025th move is not counted,
  // and the games after the long ones are still read.
  std::string shuffle;
  const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < 1024; i++) {
    // Only White's plies, the even ones, carry a number: i = 0 gives "1. " and i = 1022 gives
    // "512. ", so the move added after the loop is number 513.
    if (i % 2 == 0) shuffle.append(std::to_string(i / 2 + 1)).append(". ");
    shuffle.append(cycle[i % 4]).append(" ");
  }
  std::string long_game = "[Result \"1-0\"]\n" + shuffle + "513. e4 1-0";
  std::vector<BookEntry> entries;
  ASSERT_TRUE(make(repeat(long_game, 3) + repeat("[Result \"1-0\"]\n1. d4 1-0", 3), &entries));
  std::vector<std::pair<Move, int>> start_moves;
  for (const BookEntry& entry : entries) {
    if (entry.key == 0x463B96181691FC9CULL) start_moves.emplace_back(entry.move, entry.weight);
  }
  // Each long game passes the start position 256 times with Nf3, and each pass scores 2 for the
  // win: 3 * 256 * 2 = 1536. e4 also won three games but lies beyond the ply limit, so it must be
  // absent.
  EXPECT_EQ(start_moves, (std::vector<std::pair<Move, int>>{{coord("g1f3"), 3 * 256 * 2}, {coord("d2d4"), 6}}));
}

TEST_F(BookMakeTest, CountsAreHalvedPastTheLimit) {
  // 64 games of 256 Nf3 each push its count past 16383; the halving also halves e4's count.
  std::string shuffle;
  const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < 1024; i++) shuffle += std::string(cycle[i % 4]) + " ";
  // The e4 games come first, so that e4 already has its count of 3 when the halving happens. The
  // long games have no result and score one point for each move, as a draw does: 64 * 256 = 16384
  // plays and as many points, halved to the 8192 expected below.
  std::string games = repeat("[Result \"1-0\"]\n1. e4 1-0", 3) + repeat(shuffle + "*", 64);
  std::vector<BookEntry> entries;
  ASSERT_TRUE(make(games, &entries));
  std::vector<BookEntry> start;
  for (const BookEntry& entry : entries) {
    if (entry.key == 0x463B96181691FC9CULL) start.push_back(entry);
  }
  ASSERT_EQ(start.size(), 1u) << "e4 fell to 2 games and left the book";
  EXPECT_EQ(start[0].move, coord("g1f3"));
  EXPECT_EQ(start[0].weight, 8192);
}

TEST_F(BookMakeTest, FailuresAreReportedAndTheProgramGoesOn) {
  struct Case {
    std::string pgn;
    std::string error;
  };
  // A game with a move that is not legal is skipped, named by its place in the file; a file cut
  // off inside its last game keeps the games before it. Each file also holds three good games.
  const std::string good = repeat("[Result \"1-0\"]\n1. d4 1-0", 3);
  // Kd2 would be legal on the board of the FEN tag, yet it is refused: the moves are not played
  // from that board. A game that is skipped does not count among the "3 games."; a broken comment
  // ends the reading, but what was read before is still saved and the run succeeds.
  const Case cases[] = {
      {"[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n1. Kd2 *\n\n" + good,
       "book_insert(): illegal move \"Kd2\" at line 2, column 3: game 1 skipped\n"},
      {good + "1. e4 e5\n2. Ke3 *", "book_insert(): illegal move \"Ke3\" at line 11, column 3: game 4 skipped\n"},
      {good + "1. e4 e5\n2. Zz9 *", "book_insert(): illegal move \"Zz9\" at line 11, column 3: game 4 skipped\n"},
      {good + "1. e4 {\n",
       "pgn_skip_blanks(): EOF in comment at line 10, column 6\n"
       "book_insert(): reading stops there; 3 games before it counted\n"},
  };
  for (const Case& c : cases) {
    std::vector<BookEntry> entries;
    std::string output;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(make(c.pgn, &entries, 1024, &output));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    ASSERT_EQ(entries.size(), 1u) << output;
    EXPECT_EQ(entries[0].move, coord("d2d4"));
    EXPECT_NE(output.find("3 games.\n"), std::string::npos) << output;
    const bool skipped = c.error.find("skipped") != std::string::npos;
    EXPECT_EQ(output.find("1 game with an illegal move skipped.\n") != std::string::npos, skipped) << output;
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(book_make("/nonexistent/games.pgn"));
  EXPECT_FALSE(book_make(""));
  EXPECT_FALSE(book_make(nullptr));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pgn_open(): can't open file \"/nonexistent/games.pgn\": No such file or directory\n"
            "book_make(): no PGN file given\nbook_make(): no PGN file given\n");
  // Three unfinished games are enough for e4 to be kept. With fewer there would be no entry to
  // save, and the run would fail before it tried to open the book for writing.
  base_test::TempFile source(repeat("1. e4 *", 3));
  BookMakeSettings settings{source.path.c_str(), "/nonexistent/dir/book.bin", 1024, 3, 0};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(book_make_with(&settings));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "book_save(): can't open file \"/nonexistent/dir/book.bin\" for writing: No such file or directory\n");
}

TEST_F(BookMakeTest, RemakingTheOpenBookLeavesItReadable) {
  base_test::TempFile first(repeat("[Result \"1-0\"]\n1. e4 1-0", 3));
  base_test::TempFile second(repeat("[Result \"1-0\"]\n1. d4 1-0", 3) + repeat("[Result \"1-0\"]\n1. c4 1-0", 3));
  base_test::TempFile book("", false);
  BookMakeSettings settings{first.path.c_str(), book.path.c_str(), 1024, 3, 0};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(book_make_with(&settings));
  // The book is open while the second run writes to the same name. The reader must keep the one
  // entry it opened, so the new book has to arrive as a new file and not be written over the old
  // bytes; only a fresh book_open sees the two new entries.
  book_open(book.path.c_str(), true);
  settings.pgn_file = second.path.c_str();
  ASSERT_TRUE(book_make_with(&settings));
  testing::internal::GetCapturedStdout();
  AdapterBoard start = after({});
  EXPECT_EQ(book_entry_count(), 1);
  EXPECT_EQ(book_top_move(&start), coord("e2e4")) << "the open book is the one made first";
  book_open(book.path.c_str(), false);
  EXPECT_EQ(book_entry_count(), 2);
  // d4 and c4 both weigh 6, so the test does not say which of them comes first.
  EXPECT_NE(book_top_move(&start), coord("e2e4"));
  // Nothing is left beside the book.
  const std::string stem = std::filesystem::path(book.path).filename().string() + ".";
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(book.path).parent_path()))
    EXPECT_NE(entry.path().filename().string().rfind(stem, 0), 0u) << entry.path();
}

// A run that keeps no entry leaves the book there as it was: an empty book could not be opened.
TEST_F(BookMakeTest, NoEntryKeepsTheExistingBook) {
  base_test::TempFile good(repeat("[Result \"1-0\"]\n1. e4 1-0", 3));
  // Two games are one short of the three a move needs, so this run has nothing to keep.
  base_test::TempFile thin(repeat("[Result \"1-0\"]\n1. d4 1-0", 2));
  base_test::TempFile book("", false);
  BookMakeSettings settings{good.path.c_str(), book.path.c_str(), 1024, 3, 0};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(book_make_with(&settings));
  testing::internal::GetCapturedStdout();
  const std::string before = book.read();
  settings.pgn_file = thin.path.c_str();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(book_make_with(&settings));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "book_make(): no entry to save: \"" + book.path + "\" is left as it was\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("all done!"), std::string::npos);
  EXPECT_EQ(book.read(), before);
  // One whole entry, which shows that the comparison above was not between two empty files.
  EXPECT_EQ(before.size(), static_cast<std::size_t>(BookEntrySize));
}

// A link planted at the book's name is replaced by the new book, never written through, and a
// book rewritten keeps its permissions.
TEST_F(BookMakeTest, PlantedLinkIsReplacedAndTheModeKept) {
  base_test::TempFile source(repeat("[Result \"1-0\"]\n1. e4 1-0", 3));
  base_test::TempFile victim("precious\n");
  base_test::TempFile book("", false);
  ASSERT_EQ(symlink(victim.path.c_str(), book.path.c_str()), 0);
  BookMakeSettings settings{source.path.c_str(), book.path.c_str(), 1024, 3, 0};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(book_make_with(&settings));
  EXPECT_EQ(victim.read(), "precious\n");
  struct stat status;
  // lstat looks at the name itself; stat would follow a link and report on the file behind it.
  ASSERT_EQ(lstat(book.path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, BookEntrySize);
  // The second run replaces the file, and a new file would not have this mode by itself, so it
  // must be carried over from the old one. The mask below removes the file type bits from st_mode.
  ASSERT_EQ(chmod(book.path.c_str(), 0640), 0);
  ASSERT_TRUE(book_make_with(&settings));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(stat(book.path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A pipe (or device) named as the book is written into, never replaced by a regular file.
TEST_F(BookMakeTest, ABookNamedByAPipeIsWrittenIntoIt) {
  base_test::TempFile source(repeat("[Result \"1-0\"]\n1. e4 e5 1-0", 3));
  std::string fifo = source.path + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until the other end is opened too, so the reading needs its own thread.
  // It ends when the writer closes its end, and the join makes the received bytes ready to be
  // looked at without a lock.
  std::thread reader([&] {
    std::FILE* in = std::fopen(fifo.c_str(), "rb");
    if (in == nullptr) return;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) received.append(buffer, n);
    std::fclose(in);
  });
  BookMakeSettings settings{source.path.c_str(), fifo.c_str(), 1024, 3, 0};
  testing::internal::CaptureStdout();
  bool ok = book_make_with(&settings);
  testing::internal::GetCapturedStdout();
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(received.size(), static_cast<std::size_t>(BookEntrySize));
  struct stat status;
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  // No TempFile owns this name, so it is removed by hand.
  unlink(fifo.c_str());
}

}  // namespace

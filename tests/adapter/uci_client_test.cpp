// The engine line reader and the UCI commands of the adapter's engine link.
#include "adapter/uci_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "adapter/notation.h"
#include "base_support.h"

namespace adapter {
namespace {

using base_test::AdapterExit;
using base_test::Pipe;
using base_test::TempFile;

// A move that cannot be written on this board gives "?", so the expectation that follows fails
// with readable text. Returning the array builds the string before the array goes out of scope.
std::string move_text(Move move, const AdapterBoard* board) {
  char buffer[MoveTextSize];
  if (!move_to_can(move, board, buffer, sizeof buffer)) return "?";
  return buffer;
}

// The moves of a 0-terminated line in coordinate notation, played from `board`.
std::string line_text(const Move* line, AdapterBoard board) {
  std::string text;
  // The board arrives by value, so playing the line here leaves the caller's search_board as it
  // was. Each move is written before it is applied, because its text belongs to the position it is
  // played from.
  for (int i = 0; line[i] != 0; i++) {
    if (!text.empty()) text += ' ';
    text += move_text(line[i], &board);
    board_apply(&board, line[i]);
  }
  return text;
}

// The test plays the engine through two pipes: from_engine carries what the adapter reads,
// to_engine what it writes. Many tests skip the first pipe and hand a line straight to
// engine_parse_line.
class UciClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::fresh_adapter();
    board_tables_init();
    channel_open(engine_channel(), from_engine.read_end, to_engine.write_end, "ENGINE");
    link = new EngineLink();
    text_assign(&link->engine_name, "<empty>");
    text_assign(&link->engine_author, "<empty>");
    link->link_channel = engine_channel();
    board_set_initial(&link->search_board);
    engine_clear_info(link);
  }
  void TearDown() override {
    log_close();
    set_exit_hook(nullptr);
    text_free(&link->engine_name);
    text_free(&link->engine_author);
    // Just the first option_count entries hold texts to release. They are freed before the link,
    // which owns the array they sit in.
    for (int i = 0; i < link->option_count; i++) {
      text_free(&link->options[i].opt_name);
      text_free(&link->options[i].opt_value);
      text_free(&link->options[i].opt_default);
      text_free(&link->options[i].opt_vars);
    }
    delete link;
  }

  // A search started as the search states start one.
  void start_search() {
    // Both fields are needed: the count says how many answers are outstanding, the flag that the
    // newest search still runs. Nothing is written to the pipe, so no "go" appears in sent().
    link->bestmove_due++;
    link->engine_searching = true;
  }

  // Lines the adapter sent to the engine so far.
  std::vector<std::string> sent() {
    // Closing the write end lets the read loop reach end of file; with it open, read() would block
    // once the pipe is empty. Call this once, as the last step of a test, since the adapter cannot
    // send afterwards.
    to_engine.close_write();
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(to_engine.read_end, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    std::vector<std::string> lines;
    size_t start = 0, nl;
    // Text after the last newline is dropped, so a command counts as sent when its newline is
    // there. For "uci\nisready\n" the first newline is at 3, giving "uci", and the next line
    // starts at 4.
    while ((nl = text.find('\n', start)) != std::string::npos) {
      lines.push_back(text.substr(start, nl - start));
      start = nl + 1;
    }
    return lines;
  }

  // Returns what the adapter printed before it tried to exit, or an empty string if it did not
  // exit. The exit arrives as an AdapterExit exception, so the test process survives it.
  std::string fatal_of(const char* line) {
    testing::internal::CaptureStderr();
    try {
      engine_parse_line(link, line);
    } catch (const AdapterExit&) {
      return testing::internal::GetCapturedStderr();
    }
    // The capture has to be ended on this path too, because a second capture cannot start while
    // one is active. The text itself is discarded.
    testing::internal::GetCapturedStderr();
    return "";
  }

  Pipe to_engine;
  Pipe from_engine;
  EngineLink* link = nullptr;
};

TEST_F(UciClientTest, InfoLineWithMateScoreAndPv) {
  start_search();
  // Starting from depth 11 makes the 12 in the line a rise, which is what raises the depth event.
  link->info_depth = 11;
  link->info_seldepth = 9;
  int events = engine_parse_line(link, "info depth 12 seldepth 20 score mate -2 nodes 12345678901 pv e2e4");
  EXPECT_EQ(events, UCI_EV_PV | UCI_EV_DEPTH);
  // A mate against the engine in 2 moves is 4 half-moves away: -10000 + 2 * 2 = -9996.
  EXPECT_EQ(link->info_score, -10000 + 4);
  EXPECT_EQ(link->info_depth, 12);
  // The count is larger than 32 bits can hold, so a narrower field or parser would fail here.
  EXPECT_EQ(link->info_nodes, 12345678901LL);
  EXPECT_EQ(link->pv_score, -10000 + 4);
  EXPECT_EQ(link->pv_depth, 12);
  EXPECT_EQ(link->pv_seldepth, 20);
  EXPECT_EQ(line_text(link->pv_line, link->search_board), "e2e4");
  // The same depth again does not raise the depth event.
  EXPECT_EQ(engine_parse_line(link, "info depth 12 pv d2d4"), UCI_EV_PV);
}

// A mate in N moves for the engine is 2N - 1 half-moves away, one against it 2N. With the mate
// score 10000, "mate 3" gives 9995 and "mate -3" gives -9994. Bound words before or after the
// value do not change it.
TEST_F(UciClientTest, MateScoreConversion) {
  start_search();
  struct Case {
    const char* score;
    int expected;
  } cases[] = {
      {"mate 3", 10000 - 5}, {"mate -3", -10000 + 6}, {"mate 1", 10000 - 1},
      {"mate 0", 0},         {"cp -35", -35},         {"cp 20 lowerbound", 20},
      {"upperbound cp 7", 7},
      // Extreme counts are held inside int instead of overflowing.
      {"mate 2147483647", -0x3fffffff}, {"mate -2147483648", 0x3fffffff},
  };
  for (const Case& c : cases) {
    engine_parse_line(link, (std::string("info score ") + c.score).c_str());
    EXPECT_EQ(link->info_score, c.expected) << c.score;
  }
  // The option is consulted when a score is converted, so a new value counts from the next line
  // on: 30000 - 3 = 29997.
  option_put("MateScore", "30000");
  engine_parse_line(link, "info score mate 2");
  EXPECT_EQ(link->info_score, 30000 - 3);
}

// The info_ fields follow each line, while the pv_ fields are a snapshot taken when a line carries
// a pv. That keeps a shown line together with the score and depth it was reported with, here 31 at
// depth 5, although -80 at depth 6 came later.
TEST_F(UciClientTest, InfoWithoutPvLeavesThePvCopiesAlone) {
  start_search();
  engine_parse_line(link, "info depth 5 seldepth 7 score cp 31 pv e2e4 e7e5");
  int events = engine_parse_line(link, "info depth 6 seldepth 9 score cp -80 currmove d2d4");
  EXPECT_EQ(events, UCI_EV_DEPTH);
  EXPECT_EQ(link->info_score, -80);
  EXPECT_EQ(link->pv_score, 31);
  EXPECT_EQ(link->pv_depth, 5);
  EXPECT_EQ(link->pv_seldepth, 7);
  EXPECT_EQ(line_text(link->pv_line, link->search_board), "e2e4 e7e5");
  EXPECT_EQ(move_text(link->info_currmove, &link->search_board), "d2d4");
}

TEST_F(UciClientTest, PvStopsAtTheFirstIllegalMove) {
  start_search();
  // After e2e4 e7e5 the pawn on e4 cannot reach e6, so the line ends there. g1f3 would be legal in
  // that position but is dropped as well, which keeps the stored line playable from the root.
  EXPECT_EQ(engine_parse_line(link, "info pv e2e4 e7e5 e4e6 g1f3"), UCI_EV_PV);
  EXPECT_EQ(line_text(link->info_pv, link->search_board), "e2e4 e7e5");
  // A refutation fills the same line without the pv event.
  EXPECT_EQ(engine_parse_line(link, "info refutation d2d4 d7d5"), 0);
  EXPECT_EQ(line_text(link->info_pv, link->search_board), "d2d4 d7d5");
  // pv_line is a copy, so the refutation that overwrote info_pv has not touched it.
  EXPECT_EQ(line_text(link->pv_line, link->search_board), "e2e4 e7e5");
}

TEST_F(UciClientTest, InfoFieldsAndOutOfRangeValues) {
  start_search();
  engine_parse_line(link,
                    "info time 1500 nps 250000 hashfull 500 cpuload 990 currmovenumber 3 "
                    "tbhits 7 multipv 1 string depth 40 is a keyword currline g1f3 b8c6");
  // Milliseconds become seconds, and the per-mille values of hashfull and cpuload become
  // fractions, so 500 is stored as 0.5.
  EXPECT_DOUBLE_EQ(link->info_time, 1.5);
  EXPECT_DOUBLE_EQ(link->info_nps, 250000.0);
  EXPECT_DOUBLE_EQ(link->info_hashfull, 0.5);
  EXPECT_DOUBLE_EQ(link->info_cpuload, 0.99);
  // The engine counts root moves from 1, the index from 0.
  EXPECT_EQ(link->info_currmove_index, 2);
  EXPECT_EQ(link->info_depth, 40);  // a keyword inside a string is taken as a keyword
  EXPECT_EQ(line_text(link->info_currline, link->search_board), "g1f3 b8c6");
  // The initial position has 20 legal moves, which is the upper limit for currmovenumber in the
  // checks below.
  ASSERT_EQ(link->root_legal_count, 20);
  // Negative values and a move number above 20 are skipped one by one, leaving the earlier values
  // in place.
  engine_parse_line(link,
                    "info depth -1 time -5 nodes -9 nps -1 hashfull -1 cpuload -1 seldepth -2 "
                    "currmovenumber 21");
  EXPECT_EQ(link->info_depth, 40);
  EXPECT_DOUBLE_EQ(link->info_time, 1.5);
  EXPECT_DOUBLE_EQ(link->info_nps, 250000.0);
  EXPECT_DOUBLE_EQ(link->info_hashfull, 0.5);
  EXPECT_EQ(link->info_currmove_index, 2);
  engine_parse_line(link, "info currmovenumber 0");
  EXPECT_EQ(link->info_currmove_index, 2);
  // The highest number accepted maps to the last index, 19.
  engine_parse_line(link, "info currmovenumber 20");
  EXPECT_EQ(link->info_currmove_index, 19);
}

// Information is taken when a search runs and exactly one answer is due. With two due, the line
// may still belong to the older search, so it is ignored whole.
TEST_F(UciClientTest, InfoIgnoredUnlessTheCurrentSearchRuns) {
  EXPECT_EQ(engine_parse_line(link, "info depth 9 pv e2e4"), 0);
  EXPECT_EQ(link->info_depth, 0);
  start_search();
  start_search();  // an older search's answer is still due
  EXPECT_EQ(engine_parse_line(link, "info depth 9 pv e2e4"), 0);
  EXPECT_EQ(link->info_depth, 0);
}

TEST_F(UciClientTest, UnknownKeywordsAreLogged) {
  TempFile log("", false);
  ASSERT_TRUE(log_open(log.path.c_str()));
  start_search();
  // Parsing goes on word by word after an unknown keyword, so its argument "3" is reported as
  // well, and depth is then read normally. Inside score, "wdl" and "1" are skipped the same way
  // until cp.
  engine_parse_line(link, "info bogus 3 depth 4 score wdl 1 cp 5");
  engine_parse_line(link, "id version 2");
  engine_parse_line(link, "option bogus name X type check default true");
  // The log is closed before it is read back, so no text is left waiting in a buffer.
  log_close();
  EXPECT_EQ(log.read(),
            "VESKAR unknown option \"bogus\" for command \"info\"\n"
            "VESKAR unknown option \"3\" for command \"info\"\n"
            "VESKAR unknown option \"wdl\" for command \"score\"\n"
            "VESKAR unknown option \"1\" for command \"score\"\n"
            "VESKAR unknown option \"version\" for command \"id\"\n"
            "VESKAR unknown option \"2\" for command \"id\"\n"
            "VESKAR unknown option \"bogus\" for command \"option\"\n");
  EXPECT_EQ(link->info_depth, 4);
  EXPECT_EQ(link->info_score, 5);
}

TEST_F(UciClientTest, BestmoveOfTheCurrentSearch) {
  start_search();
  EXPECT_EQ(engine_parse_line(link, "bestmove e2e4 ponder e7e5"), UCI_EV_BESTMOVE);
  EXPECT_FALSE(link->engine_searching);
  EXPECT_EQ(link->bestmove_due, 0);
  EXPECT_EQ(move_text(link->found_move, &link->search_board), "e2e4");
  // The ponder move is the opponent's reply, so its text has to be made on the board after the
  // best move. A copy is used because search_board must stay at the root.
  AdapterBoard after = link->search_board;
  board_apply(&after, link->found_move);
  EXPECT_EQ(move_text(link->found_ponder, &after), "e7e5");
  // An unreadable ponder move gives none.
  start_search();
  EXPECT_EQ(engine_parse_line(link, "bestmove d2d4 ponder (none)"), UCI_EV_BESTMOVE);
  // The e7e5 stored by the previous answer must not remain, or it would be paired with d2d4.
  EXPECT_EQ(link->found_ponder, 0);
}

TEST_F(UciClientTest, BestmoveAfterStopOrOfAnOlderSearch) {
  start_search();
  engine_parse_line(link, "bestmove e2e4");
  Move before = link->found_move;
  start_search();
  // After a stop the answer is still due, but it comes back as the stopped event and its move is
  // not stored.
  engine_stop(link);
  EXPECT_EQ(engine_parse_line(link, "bestmove d2d4"), UCI_EV_STOPPED);
  EXPECT_EQ(link->found_move, before);
  EXPECT_EQ(engine_parse_line(link, "bestmove d2d4"), 0);  // nothing outstanding: ignored

  // Two "go" in a row: the first answer only lowers the count, the second is delivered.
  start_search();
  start_search();
  EXPECT_EQ(engine_parse_line(link, "bestmove g1f3"), 0);
  EXPECT_EQ(link->bestmove_due, 1);
  EXPECT_EQ(engine_parse_line(link, "bestmove b1c3"), UCI_EV_BESTMOVE);
  EXPECT_EQ(move_text(link->found_move, &link->search_board), "b1c3");
  EXPECT_EQ(sent(), (std::vector<std::string>{"stop"}));
}

TEST_F(UciClientTest, BestmoveWithoutAUsableMoveIsFatal) {
  start_search();
  EXPECT_EQ(fatal_of("bestmove"), "parse_bestmove(): missing argument\n");
  base_test::fresh_adapter();
  start_search();
  // A readable ponder move does not make up for an unreadable best move.
  EXPECT_EQ(fatal_of("bestmove xyz ponder e7e5"), "parse_bestmove(): not a move \"xyz\"\n");
}

TEST_F(UciClientTest, OptionLines) {
  // Names and values may hold several words; each runs up to the next keyword, so "Fail High" ends
  // at var. Every var is stored with a newline after it.
  engine_parse_line(link, "option name NullMove Pruning type combo default Fail High var Always var Never");
  engine_parse_line(link, "option name UCI_Opponent type string");
  engine_parse_line(link, "option name Hash type spin default 32 min 4 max 1024");
  engine_parse_line(link, "option default 64 name Hash type spin");
  // A repeated name is not merged: the two Hash lines take an entry each.
  ASSERT_EQ(link->option_count, 4);
  EXPECT_STREQ(link->options[0].opt_name, "NullMove Pruning");
  EXPECT_STREQ(link->options[0].opt_value, "Fail High");
  EXPECT_STREQ(link->options[0].opt_default, "Fail High");
  EXPECT_STREQ(link->options[0].opt_vars, "Always\nNever\n");
  EXPECT_STREQ(link->options[1].opt_value, "<empty>");
  // Only the line that names Hash before its default sets the hash size.
  EXPECT_EQ(hash_size(), 32);
  EXPECT_STREQ(link->options[3].opt_value, "64");
  // Option names are compared without regard to case.
  EXPECT_TRUE(engine_has_option(link, "nullmove pruning"));
  EXPECT_FALSE(engine_has_option(link, "Ponder"));
  // The start value is read once, so the loop sends MaxEngineOptions + 1 lines for
  // MaxEngineOptions - 4 free entries. The five surplus ones must be dropped without writing past
  // the array.
  for (int i = link->option_count; i < MaxEngineOptions + 5; i++) {
    engine_parse_line(link, "option name Extra type check default false");
  }
  EXPECT_EQ(link->option_count, MaxEngineOptions);
}

// The options asked for again (after "memory") keep the size set since; their range still holds.
TEST_F(UciClientTest, HashDeclaredAgainKeepsTheSizeSetSince) {
  engine_parse_line(link, "option name Hash type spin default 16 min 1 max 1024");
  // 4096 lies above the declared maximum, so the next declaration brings it down to 1024 and not
  // back to the default 16. The narrower range after that lowers it again, to 256.
  set_hash_size(4096);
  engine_parse_line(link, "option name Hash type spin default 16 min 1 max 1024");
  EXPECT_EQ(hash_size(), 1024);
  engine_parse_line(link, "option name Hash type spin default 16 min 1 max 256");
  EXPECT_EQ(hash_size(), 256);
}

// The value is compared with the one held for the option, which starts as the declared default and
// becomes the value last sent. Of five calls, two therefore reach the engine.
TEST_F(UciClientTest, SetOptionOnlyWhenDeclaredAndChanged) {
  engine_parse_line(link, "option name Hash type spin default 16 min 4 max 1024");
  engine_parse_line(link, "option name Ponder type check default false");
  engine_set_option(link, "Hash", "%d", 16);      // the declared default
  engine_set_option(link, "Hash", "%d", 64);
  engine_set_option(link, "Hash", "%d", 64);      // the value last sent
  // The lookup ignores case, but the command carries the name as the caller spelled it, hence
  // "ponder" in the expected line.
  engine_set_option(link, "ponder", "%s", "true");
  engine_set_option(link, "UCI_Chess960", "%s", "true");  // never declared
  EXPECT_EQ(sent(), (std::vector<std::string>{"setoption name Hash value 64",
                                              "setoption name ponder value true"}));
}

TEST_F(UciClientTest, HandshakeReadinessAndNewGame) {
  // All replies are queued first, because one thread plays both sides and a read from an empty
  // pipe would wait forever. Opening the link reads up to uciok and leaves both readyok lines for
  // the test.
  from_engine.put("id name Scripted\nid author Someone Else\noption name Hash type spin default 8\n"
                  "uciok\nreadyok\nreadyok\n");
  engine_link_open(link, engine_channel());
  EXPECT_STREQ(link->engine_name, "Scripted");
  EXPECT_STREQ(link->engine_author, "Someone Else");
  EXPECT_EQ(hash_size(), 8);
  engine_isready(link);
  engine_isready(link);
  char line[LineSize];
  engine_read(line, sizeof line);
  EXPECT_EQ(engine_parse_line(link, line), 0);
  engine_read(line, sizeof line);
  // Two isready commands are outstanding, so the first readyok just lowers the count and the
  // second one reports readiness.
  EXPECT_EQ(engine_parse_line(link, line), UCI_EV_READYOK);
  EXPECT_EQ(engine_parse_line(link, "readyok"), 0);  // none outstanding
  engine_newgame(link);
  option_put("UCIVersion", "1");
  // With UCIVersion set to 1 no ucinewgame is sent, so the two calls leave a single one in the
  // expected list.
  engine_newgame(link);
  EXPECT_EQ(sent(), (std::vector<std::string>{"uci", "isready", "isready", "ucinewgame"}));
}

TEST_F(UciClientTest, StopWaitReadsUntilTheStoppedAnswer) {
  start_search();
  from_engine.put("info depth 3 pv e2e4\nbestmove e2e4\n");
  engine_stop_wait(link);
  EXPECT_FALSE(link->engine_searching);
  EXPECT_EQ(link->bestmove_due, 0);
  EXPECT_EQ(link->info_depth, 0);  // the stopped search's information is dropped
  engine_stop_wait(link);           // nothing outstanding: returns without waiting
  // The second call still writes "stop" although no answer is due; it is the waiting that is
  // skipped.
  EXPECT_EQ(sent(), (std::vector<std::string>{"stop", "stop"}));
}

TEST_F(UciClientTest, EndOfEngineOutputEndsTheAdapter) {
  from_engine.close_write();
  char line[LineSize];
  // -1 stands for no exit at all, so a return from engine_read cannot pass as status 0.
  int status = -1;
  try {
    engine_read(line, sizeof line);
  } catch (const AdapterExit& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
}

// words_next takes any word, a stop word included, while words_until_stop takes the text before
// the next stop word and leaves that word unread. Calling them in turn splits a line into keywords
// and values.
TEST(WordReader, WordsAndKeywordStops) {
  WordReader reader;
  words_begin(&reader, "option  name NullMove   Pruning type combo default  ");
  words_add_stop(&reader, "name");
  words_add_stop(&reader, "type");
  words_add_stop(&reader, "default");
  char buffer[64];
  ASSERT_TRUE(words_next(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "option");
  ASSERT_TRUE(words_next(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "name");
  ASSERT_TRUE(words_until_stop(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "NullMove   Pruning");  // the spaces between the words are kept
  ASSERT_TRUE(words_next(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "type");
  ASSERT_TRUE(words_until_stop(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "combo");
  ASSERT_TRUE(words_next(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "default");
  // Just spaces are left after the last keyword. The call fails and also empties the buffer, so
  // the earlier "default" cannot be mistaken for a value.
  EXPECT_FALSE(words_until_stop(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(words_next(&reader, buffer, sizeof buffer));
  words_end(&reader);
}

TEST(WordReader, ResultsAreBoundedByTheBuffer) {
  WordReader reader;
  words_begin(&reader, "abcdefgh ijkl mnop stop tail");
  words_add_stop(&reader, "stop");
  // Room for five characters and the terminator.
  char buffer[6];
  ASSERT_TRUE(words_next(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abcde");  // the rest of a long word is skipped, not read as a word
  ASSERT_TRUE(words_until_stop(&reader, buffer, sizeof buffer));
  // The first five characters of "ijkl mnop" are "ijkl " with a space at the end, which is
  // trimmed. "mnop" is consumed too, so the next word is the stop word.
  EXPECT_STREQ(buffer, "ijkl");  // cut to the buffer, without a trailing space
  ASSERT_TRUE(words_next(&reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "stop");
  // One stop word is already set, so the count starts at 1. The same word added again takes a new
  // place each time, until the table is full and further calls change nothing.
  for (int i = 1; i < MaxStopWords + 10; i++) words_add_stop(&reader, "more");
  EXPECT_EQ(reader.stop_count, MaxStopWords);
  words_end(&reader);
}

}  // namespace
}  // namespace adapter

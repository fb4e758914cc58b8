// PGN files: the writer's tags, move text and result; the reader's tokens, tags, comments and
// errors; round trips; the numbered log and game files; hostile files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board_fixture.h"
#include "frontend/commands.h"
#include "frontend/display.h"
#include "frontend/pgn_reader.h"
#include "frontend/session.h"

namespace frontend {
namespace {

// Each test runs inside a temporary directory of its own, which lets it use short relative file
// names and keeps the numbered log and game files of one test from being counted by another.
class Pgn : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/tarvik-pgn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    old_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    // The opponent's name and both ratings end up in the written tags. They are cleared here so
    // that the expected texts do not depend on an earlier test.
    session().opponent_name[0] = '\0';
    session().computer_rating = session().opponent_rating = 0;
  }

  void TearDown() override {
    // A test that stops before FinishGameLog leaves its log file open; it is closed here, and
    // log_stream must not keep pointing at a closed file.
    if (log_stream != stdout) std::fclose(log_stream);
    log_stream = stdout;
    // The process leaves the temporary directory before that directory is deleted.
    std::filesystem::current_path(old_directory_);
    std::filesystem::remove_all(directory_);
  }

  // Binary mode and a std::string write the bytes exactly as given, NUL bytes included. The
  // temporary stream closes the file at the end of the statement, so it is complete when the
  // reader opens it.
  static void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }

  static std::string ReadFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Loads a file holding `text`; returns what the load printed.
  static std::string Load(const std::string& text, int replay = 0) {
    // The file is replaced at each call, so a test may load several texts in turn, also one it has
    // just read back from out.pgn.
    WriteFile("in.pgn", text);
    CapturedOutput output;
    LoadPgnGame("in.pgn", replay);
    return output.Text();
  }

  static std::string Sans() {
    std::string text;
    // last_ply is an index, so the bound is inclusive; a game without moves gives an empty string.
    for (int i = 0; i <= game_record.last_ply; ++i) {
      if (i) text += ' ';
      // For a loaded game this is the spelling found in the file: castling typed as 0-0 comes back
      // as 0-0, not O-O.
      text += game_record.plies[i].san;
    }
    return text;
  }

  // The file as the writer leaves it, without its Date line.
  static std::string Saved(const char* result = "") {
    // WritePgn appends to an existing file, so without this a second call in the same test would
    // return both games.
    std::filesystem::remove("out.pgn");
    WritePgn("out.pgn", result);
    std::string text = ReadFile("out.pgn");
    const std::size_t date = text.find("[Date \"");
    // The Date line can change with the day the test runs. The count takes in the newline, so no
    // empty line is left among the tags.
    if (date != std::string::npos) text.erase(date, text.find('\n', date) - date + 1);
    return text;
  }

  std::filesystem::path directory_, old_directory_;
};

TEST_F(Pgn, WriterTagsAndMoveText) {
  for (const char* move : {"e4", "e5", "Nf3"}) Play(move);
  std::snprintf(session().opponent_name, sizeof session().opponent_name, "%s", "Smith");
  // computer_side decides which colour gets which name and rating. With the computer Black, Smith
  // and 1800 go to White; the switch to WHITE further down must swap names and ratings together.
  session().computer_side = BLACK;
  session().computer_rating = 2100;
  session().opponent_rating = 1800;
  EXPECT_EQ(Saved("1-0 {White wins}"),
            "[Event \"\"]\n[Site \"\"]\n[Round \"\"]\n[White \"Smith\"]\n"
            "[Black \"Tarvik Chess 6.2.1\"]\n[WhiteELO \"1800\"]\n[BlackELO \"2100\"]\n"
            "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 {White wins} 1-0\n\n");
  // No result is passed this time and the game is still going on, so the Result tag must be "*".
  session().computer_side = WHITE;
  const std::string text = Saved();
  EXPECT_NE(text.find("[White \"Tarvik Chess 6.2.1\"]\n[Black \"Smith\"]\n"
                      "[WhiteELO \"2100\"]\n[BlackELO \"1800\"]\n[Result \"*\"]\n"),
            std::string::npos)
      << text;
}

// The reason given with a result is written as one comment before the marker, whatever the
// braces typed: a brace inside it would end the comment early.
TEST_F(Pgn, WriterPutsTheResultsReasonInOneComment) {
  Play("e4");
  struct Case {
    const char* result;
    const char* ending;
  };
  // Braces are dropped wherever they stand and one new pair is put around what is left: "{a} b}
  // {c" becomes "{a b c}". A reason of blanks alone gives no comment at all.
  const Case cases[] = {
      {"0-1 {White resigns}", "1. e4 {White resigns} 0-1\n\n"},
      {"1/2-1/2 agreed draw", "1. e4 {agreed draw} 1/2-1/2\n\n"},
      {"1-0 {a} b} {c", "1. e4 {a b c} 1-0\n\n"},
      {"1-0 {  }", "1. e4 1-0\n\n"},
      {"1-0", "1. e4 1-0\n\n"},
  };
  for (const Case& c : cases) {
    const std::string text = Saved(c.result);
    const std::string ending = c.ending;
    // The subtraction below is unsigned: a text shorter than the ending would wrap around and make
    // substr throw, so the row stops here first.
    ASSERT_GE(text.size(), ending.size()) << c.result;
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << c.result;
  }
}

// Without a result given, a game that stands mated or stalemated is saved with that result.
TEST_F(Pgn, WriterTakesTheResultOfAMateOnTheBoard) {
  for (const char* move : {"f3", "e5", "g4", "Qh4#"}) Play(move);
  std::string text = Saved();
  EXPECT_NE(text.find("[Result \"0-1\"]"), std::string::npos) << text;
  // The ending is 16 characters long: 14 for the moves and the result, and two newlines.
  EXPECT_EQ(text.substr(text.size() - 16), "2. g4 Qh4# 0-1\n\n") << text;
}

TEST_F(Pgn, WriterDatesTodayAndAppendsGames) {
  WritePgn("two.pgn", "");
  WritePgn("two.pgn", "");
  const std::string text = ReadFile("two.pgn");
  char today[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "[Date \"%Y.%m.%d\"]\n", std::localtime(&now));
  EXPECT_NE(text.find(today), std::string::npos) << text;
  // An empty game: the tags, the empty line, the marker of a game going on and two newlines;
  // twice.
  const std::string game = text.substr(0, text.size() / 2);
  // The same empty game is written twice, so the file must be its first half repeated; the second
  // write neither replaced the first nor joined onto its last line.
  EXPECT_EQ(text, game + game);
  EXPECT_EQ(game.substr(game.size() - 17), "[Result \"*\"]\n\n*\n\n");
}

TEST_F(Pgn, WriterWrapsLongGamesAt79Characters) {
  const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  // The four knight moves lead back to the same placement, so the cycle can be played as often as
  // needed. 120 plies make 60 numbered moves, about 711 characters.
  for (int i = 0; i < 120; ++i) Play(shuffle[i % 4]);
  const std::string text = Saved("1/2-1/2");
  // The tags end at the first empty line; the limit is checked only on the move text after it.
  std::istringstream lines(text.substr(text.find("\n\n") + 2));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++count;
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_NE(line.back(), ' ') << line;
  }
  // About 711 characters at 79 a line need at least nine lines, so a count above five shows that
  // the loop really saw the move text.
  EXPECT_GT(count, 5);
}

TEST_F(Pgn, GameBeyondTheRecordIsReportedAsTooLong) {
  std::string text;
  // With room for 2000 plies this makes 501 rounds of four, or 2004 moves. The first one that does
  // not fit is the 2001st, which opens a new round, hence Nf3 in the message.
  for (int n = 0; n < MAX_GAME_PLIES / 4 + 1; ++n) text += "Nf3 Nf6 Ng1 Ng8 ";
  const std::string printed = Load(text + "*\n");
  EXPECT_NE(printed.find("Error: game too long (more than 2000 plies): stopped before Nf3\n"),
            std::string::npos) << printed.substr(0, 200);
  // Nf3 is legal on the board, so the full record must not be reported as a bad move.
  EXPECT_EQ(printed.find("Invalid move"), std::string::npos);
  EXPECT_EQ(game_record.last_ply + 1, MAX_GAME_PLIES);
}

TEST_F(Pgn, CannotWriteReportsTheFile) {
  CapturedOutput output;
  WritePgn("no-such-dir/x.pgn", "");
  EXPECT_EQ(output.Text(), "Cannot write to file no-such-dir/x.pgn\n");
}

TEST_F(Pgn, RoundTripKeepsMovesTagsAndComments) {
  // Tag names are matched without regard to case: "event" and "WhiteElo" fill the known tags, and
  // the ratings are written back as WhiteELO and BlackELO. Tags the program has no field for are
  // kept as whole lines.
  const std::string game =
      "[event \"Club\"]\n[Site \"Here\"]\n[Date \"2001.02.03\"]\n[Round \"4\"]\n"
      "[White \"A\"]\n[Black \"B\"]\n[Result \"0-1\"]\n[WhiteElo \"2000\"]\n"
      "[BlackElo \"2100\"]\n[Annotator \"Me\"]\n[WhiteTitle \"GM\"]\n\n"
      "{Before} 1. e4 {first} e5 2. Nf3 Nc6 3. Bb5 $1 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5\n"
      "7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7\n"
      "14. Bg5 b4 15. Nb1 h6 16. Bh4 c5 17. dxe5 Nxe4 18. Bxe7 Qxe7 19. exd6 Qf6\n"
      "20. Nbd2 Nxd6 21. Nc4 Nxc4 22. Bxc4 Nb6 23. Ne5 Rae8 24. Bxf7+ Rxf7 25. Nxf7 Rxe1+\n"
      "26. Qxe1 Kxf7 27. Qe3 Qg5 28. Qxg5 hxg5 29. b3 Ke6 30. a3 Kd6 31. axb4 cxb4\n"
      "32. Ra5 Nd5 33. f3 Bc8 34. Kf2 Bf5 35. Ra7 g6 36. Ra6+ Kc5 37. Ke1 Nf4 38. g3\n"
      "Nxh3 39. Kd2 Kb5 40. Rd6 Kc5 41. Ra6 Nf2 42. g4 Bd3 43. Re6 0-1\n";
  Load(game);
  const std::string moves = Sans();
  // The game ends with White's 43rd move, ply 85, which has index 84.
  EXPECT_EQ(game_record.last_ply, 84);
  EXPECT_EQ(pgn_tags.event, "Club");
  EXPECT_EQ(pgn_tags.white_elo, "2000");
  EXPECT_EQ(pgn_tags.leading_comment, "{Before}");
  EXPECT_EQ(game_record.plies[0].comment, "{first}");
  // Bb5 is the fifth ply. Its numeric annotation is kept as a comment, without braces.
  EXPECT_EQ(game_record.plies[4].comment, "$1");
  EXPECT_EQ(pgn_tags.other_tags, "[Annotator \"Me\"]\n[WhiteTitle \"GM\"]\n");
  const std::string first = Saved("0-1");
  // One blank line ends the tags; none inside the move text, where readers take one as the end.
  EXPECT_NE(first.find("[Result \"0-1\"]\n[Annotator \"Me\"]\n[WhiteTitle \"GM\"]\n\n{Before}\n1. e4"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("[WhiteELO \"2000\"]\n[BlackELO \"2100\"]\n"), std::string::npos);

  // Saved deletes out.pgn before it writes, so the second load works from a copy.
  std::filesystem::copy_file("out.pgn", "again.pgn");
  CapturedOutput output;
  LoadPgnGame("again.pgn", 0);
  EXPECT_EQ(output.Text().find("Invalid"), std::string::npos);
  EXPECT_EQ(Sans(), moves);
  EXPECT_EQ(game_record.plies[0].comment, "{first}");
  // Writing, reading and writing again must give the same text, so repeated saves do not change a
  // game.
  EXPECT_EQ(Saved("0-1"), first);
}

TEST_F(Pgn, EngineMovesRoundTripInSan) {
  const char* moves[] = {"e4", "d5", "exd5", "Qxd5", "Nc3", "Qa5", "d4", "c6", "Nf3", "Bg4",
                         "Bc4", "e6", "O-O", "Nd7", "Bf4", "O-O-O"};
  for (const char* move : moves) Play(move);
  const std::string sans = Sans();
  Saved("*");
  Load(ReadFile("out.pgn"));
  EXPECT_EQ(Sans(), sans);
  // White castled short and Black long, so replaying the loaded moves must have used up the rights
  // of both sides.
  EXPECT_EQ(board.castle_rights, 0);
}

// An error ends the load but keeps the moves before it: "1. e4 & e5" leaves e4 on the board and
// drops e5. Move numbers and dots are not checked against the side to move, so "1... e4" is still
// White's move.
TEST_F(Pgn, ReaderCasesFromTheRules) {
  struct Case {
    const char* name;
    const char* text;
    const char* moves;
    const char* message;  // a line the load prints, or ""
  } cases[] = {
      {"two games", "[Event \"1\"]\n\n1. e4 e5 *\n\n[Event \"2\"]\n\n1. d4 d5 *\n", "e4 e5", ""},
      {"second game's bracket ends the first",
       "1. e4 e5\n[Event \"2\"]\n1. d4 d5\n", "e4 e5", ""},
      {"no result", "1. e4 e5 2. Nf3", "e4 e5 Nf3", ""},
      {"separator", "[Event\"x\"]\n1. e4 *\n", "", "Bad character as tag separator: \"\n"},
      {"annotated move", "1. e4! e5 *\n", "", "Invalid move: e4!\n"},
      {"illegal move", "1. e4 e4 *\n", "e4", "Invalid move: e4\n"},
      {"bad character", "1. e4 & e5\n", "e4", "Invalid character & in input stream.\n"},
      {"long token", "1. e4 Nf3toolong\n", "e4", "Error: move too long: Nf3toolong\n"},
      {"bad tag name", "[&x \"y\"]\n", "", "Bad character as tag name: &\n"},
      {"escape line", "% 1. d4\n1. e4 ; comment d4\ne5 1-0", "e4 e5", ""},
      {"black to move numbers", "1. e4 1... e5 2. Nf3 2...Nc6 *", "e4 e5 Nf3 Nc6", ""},
      {"empty tag", "[]\n[Event \"\"]\n1. e4 1/2-1/2 junk", "e4", ""},
      {"dots before White's move", "1... e4 e5 *", "e4 e5", ""},
      {"castling with zeros", "1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0 *",
       "e4 e5 Nf3 Nf6 Bc4 Bc5 0-0 0-0", ""},
  };
  for (const Case& c : cases) {
    const std::string printed = Load(c.text);
    EXPECT_EQ(Sans(), c.moves) << c.name;
    EXPECT_TRUE(PositionIsSound()) << c.name;
    // Rows with no expected message only have to be free of "Invalid"; other output would not fail
    // them.
    if (*c.message)
      EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ": " << printed;
    else
      EXPECT_EQ(printed.find("Invalid"), std::string::npos) << c.name << ": " << printed;
  }
}

TEST_F(Pgn, VariationBecomesACommentOfTheMoveBefore) {
  Load("1. e4 e5 2. Nf3 {main} (2. Nc3 (2. f4) Nc6) Nc6 *");
  EXPECT_EQ(Sans(), "e4 e5 Nf3 Nc6");
  // The variation is kept as raw text with its inner parentheses and follows the existing comment
  // without a blank. None of its moves is played, so after four plies it is White's turn.
  EXPECT_EQ(game_record.plies[2].comment, "{main}(2. Nc3 (2. f4) Nc6)");
  EXPECT_EQ(board.side, WHITE);
}

TEST_F(Pgn, ScannerResults) {
  struct Case {
    const char* text;
    // By the rows, 0 is a game closed by its marker, 1 a game that stops at a bad move or at the
    // end of the file, and 2 a text without any game.
    int result;
  } cases[] = {{"1. e4 *", 0}, {"1. e4 e4", 1}, {"1. e4", 1}, {"  \n", 2}, {"", 2}};
  for (const Case& c : cases) {
    // The scanner is called here without LoadPgnGame around it, so the test itself gives each row
    // a fresh game.
    StartNewGame();
    WriteFile("s.pgn", c.text);
    std::FILE* file = std::fopen("s.pgn", "r");
    CapturedOutput output;
    EXPECT_EQ(PgnScanner(file), c.result) << c.text;
    std::fclose(file);
  }
}

TEST_F(Pgn, FenTagSetsUpTheBoardAndIsWrittenBack) {
  Load("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n\n1... Kd7 2. e4 *\n");
  EXPECT_EQ(Sans(), "Kd7 e4");
  EXPECT_EQ(board.piece_on[Square("e4")], PAWN);
  const std::string text = Saved("*");
  // The tag must hold the position the game started from, not the one reached after Kd7 and e4;
  // otherwise the moves could not be replayed from it.
  EXPECT_NE(text.find("[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n"),
            std::string::npos)
      << text;
  const std::string long_fen = "[FEN \"" + std::string(83, '8') + "\"]\n1. e4 *";
  EXPECT_NE(Load(long_fen).find("Error: FEN too long: "), std::string::npos);
  // This placement has four ranks instead of eight.
  EXPECT_NE(Load("[FEN \"8/8/8/8 w - - 0 1\"]\n1. e4 *").find("Error: bad FEN"),
            std::string::npos);
  // After the refused FEN all four castling rights are back, as in the normal start position; the
  // position loaded at the top of this test had none.
  EXPECT_EQ(board.castle_rights, 15);
}

TEST_F(Pgn, ReplaySummaryBox) {
  // Only three tags are given; the values that are missing must print as Unknown and not as empty
  // text.
  const std::string printed =
      Load("[White \"A\"]\n[Black \"B\"]\n[WhiteElo \"2000\"]\n1. e4 *\n", 1);
  EXPECT_NE(printed.find("\n--------------------------------------------------\n"
                         "A (2000) x B (Unknown) - Unknown\nSite: Unknown\nDate: Unknown\n"
                         "--------------------------------------------------\n"),
            std::string::npos)
      << printed;
}

TEST_F(Pgn, MissingFileLeavesTheBoard) {
  Play("e4");
  CapturedOutput output;
  LoadPgnGame("missing.pgn", 0);
  EXPECT_EQ(output.Text(), "Cannot open file missing.pgn\n");
  EXPECT_EQ(Sans(), "e4");
}

TEST_F(Pgn, HostileFilesNeverOverrun) {
  std::string binary;
  // 37 is odd, so 256 steps in a row give each byte value once. The 4096 bytes hold all of them 16
  // times, NUL and the control characters included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  std::string huge_name(1, '[');
  huge_name.append(100000, 'N').append(" \"v\"]\n1. e4 *");
  const std::string huge_value = "[Event \"" + std::string(200000, 'v') + "\"]\n1. e4 *";
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "[Event \"g\"]\n1. e4 e5 *\n\n";
  const std::string cases[] = {
      binary,
      huge_name,
      huge_value,
      "1. e4 {never closed " + std::string(100000, 'x'),
      "1. e4 (1. d4 ((",
      "[Event \"unclosed",
      "[Event",
      "1. e4 " + std::string(50000, 'e'),
      "1. e4 $" + std::string(50000, '1'),
      many,
      std::string(3000, '.') + std::string(3000, '1'),
  };
  for (const std::string& text : cases) {
    Load(text);
    // What these texts print, or which moves they leave, is not checked here: each load has to
    // return and leave a sound position.
    EXPECT_TRUE(PositionIsSound());
  }
  EXPECT_EQ(Load(huge_name).find("Error, tagname too long: NNN"), 0u);
  Load(many);
  // Of the 3000 games in the file only the first is loaded.
  EXPECT_EQ(Sans(), "e4 e5");
  // A file that ends inside a comment or a variation gives a closed one, so that the game
  // written back does not swallow the games appended after it.
  Load("1. e4 {never closed");
  EXPECT_EQ(Sans(), "e4");
  EXPECT_EQ(game_record.plies[0].comment, "{never closed}");
  // Three parentheses are open when the file ends, so three closing ones are added after c4.
  Load("1. e4 (1. d4 ((1. c4");
  EXPECT_EQ(game_record.plies[0].comment, "(1. d4 ((1. c4)))");
  WritePgn("twice.pgn", "*");
  WritePgn("twice.pgn", "*");
  Load(ReadFile("twice.pgn"));
  EXPECT_EQ(Sans(), "e4");
  EXPECT_EQ(game_record.plies[0].comment, "(1. d4 ((1. c4)))");
}

// NUL bytes in a tag, the FEN tag's line or a comment: the game written back keeps every tag
// and its start position, closes the comment, and loads again with the same moves.
TEST_F(Pgn, NulBytesDoNotCutTheGameWrittenBack) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of each literal; built from a plain character pointer, the
  // strings would end at the first NUL.
  const std::string cases[] = {
      "[Annotator \"a\0b\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 *\n"s,
      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 {a\0b} Kd7 2. Kd2 *\n"s,
      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n{lead\0ing} 1. e4 Kd7 *\n"s,
  };
  for (const std::string& text : cases) {
    Load(text);
    const std::string moves = Sans();
    // Two empty move lists would compare equal below, so the first load must have played
    // something.
    EXPECT_NE(moves, "") << text;
    const std::string saved = Saved("*");
    Load(saved);
    EXPECT_EQ(Sans(), moves) << saved;
  }
}

TEST_F(Pgn, NumberedLogAndGameFiles) {
  WriteFile("log.000", "");
  WriteFile("log.001", "");
  std::snprintf(session().opponent_name, sizeof session().opponent_name, "%s", "Jones");
  // Numbers 000 and 001 are taken, so the next free one is 002, and the game file gets the same
  // number as the log.
  OpenNextLogFile();
  EXPECT_STREQ(log_file_name, "log.002");
  EXPECT_STREQ(game_file_name, "game.002");
  ASSERT_NE(log_stream, stdout);
  Play("e4");
  PrintBoard();
  EXPECT_TRUE(FinishGameLog("1-0"));
  EXPECT_EQ(log_stream, stdout);
  // The first call closed the log and set log_stream back to stdout, so a second call has nothing
  // to finish and must say so.
  EXPECT_FALSE(FinishGameLog("1-0"));
  // The log is read only after FinishGameLog has closed it, when all buffered text is in the file.
  const std::string log = ReadFile("log.002");
  EXPECT_NE(log.find("black  KQkq  e3\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 12), "result: 1-0\n");
  const std::string game = ReadFile("game.002");
  EXPECT_NE(game.find("[White \"Jones\"]"), std::string::npos);
  EXPECT_EQ(game.substr(game.size() - 13), "\n\n1. e4 1-0\n\n");
}

}  // namespace
}  // namespace frontend

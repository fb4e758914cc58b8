// The board display in both looks, move lists with exchange values, and the game listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "frontend/display.h"

namespace frontend {
namespace {

using Display = BoardTest;

// Calls PrintBoard without its argument, so the result is empty when the xboard flag is set and a
// log is open; the log test below relies on that.
std::string Board() {
  CapturedOutput output;
  PrintBoard();
  return output.Text();
}

TEST_F(Display, ClassicLookOfTheOpeningPosition) {
  EXPECT_EQ(Board(),
            "\nwhite  KQkq\n"
            "r n b q k b n r \n"
            "p p p p p p p p \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            "P P P P P P P P \n"
            "R N B Q K B N R \n");
}

// With no castling rights the header still keeps the two spaces after the side, as in "white  ",
// and an en passant square adds two more spaces and its name.
TEST_F(Display, HeaderShowsSideRightsAndEnPassantSquare) {
  struct Case {
    const char* fen;
    const char* header;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "\nblack  KQkq  e3\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "\nwhite  \n"},
      {"4k2r/8/8/8/8/8/8/R3K3 b Qk - 0 1", "\nblack  Qk\n"},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    // rfind with position 0 can only match at the very start, so this is a prefix test. The
    // newline closing each header makes sure nothing follows the last field, such as a stray
    // square name.
    EXPECT_EQ(Board().rfind(c.header, 0), 0u) << c.fen;
  }
}

TEST_F(Display, GraphicLookUsesSymbolsOnColouredSquares) {
  graphic_mode = 1;
  SetFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  const std::string text = Board();
  const std::string light = "\033[7;37m", dark = "\033[7;35m", reset = "\033[0m";
  // Builds rank 8 by hand. File 0 is a8, a light square, so even files are light, and the king on
  // file 4 (e8) stands on light too. A square is two characters wide, a symbol and a space or two
  // spaces, and ends with its own reset.
  std::string rank8 = "8 " + reset;
  for (int file = 0; file < 8; ++file)
    rank8 += (file % 2 == 0 ? light : dark) + (file == 4 ? "\u265A " : "  ") + reset;
  EXPECT_EQ(text.rfind("\n  white  \n" + rank8 + "\n7 ", 0), 0u) << text;
  // The tail starts at the white king on e1, a dark square, so f1, g1 and h1 follow as light,
  // dark, light. The colour code before the king is not part of the comparison.
  const std::string tail = "\u2654 " + reset + light + "  " + reset + dark + "  " + reset + light +
                           "  " + reset + "\n" + reset + "  a b c d e f g h \n";
  // Must be an assertion that stops the test: with a shorter text the unsigned subtraction below
  // would wrap around and substr would throw.
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// With a log open each board goes to it and to the screen; in xboard mode to the log only, unless
// the board was asked for.
TEST_F(Display, BoardGoesToTheLogAndTheScreen) {
  std::FILE* file = std::tmpfile();
  log_stream = file;
  const std::string screen = Board();
  // The first 13 characters are the whole header: two newlines around the 11 characters of "white
  // KQkq".
  EXPECT_EQ(screen.substr(0, 13), "\nwhite  KQkq\n");
  flags = XBOARD;
  EXPECT_EQ(Board(), "");
  CapturedOutput output;
  PrintBoard(true);
  EXPECT_EQ(output.Text(), screen);
  flags = 0;
  // A stream that was written needs a repositioning call before it is read, and reading has to
  // start at the first board.
  std::rewind(file);
  std::string logged;
  for (char line[64]; std::fgets(line, sizeof line, file) != nullptr;) logged += line;
  // Three copies: the plain board, the one hidden from the screen in xboard mode, and the one
  // asked for with true.
  EXPECT_EQ(logged, screen + screen + screen);
  // Put back before the file is closed, so that log_stream never points to a closed stream.
  log_stream = stdout;
  std::fclose(file);
}

TEST_F(Display, MoveListPrintsFivePerLine) {
  SetFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  ListLegalMoves(1);
  // The moves of ply 1 run from ply_list[1] up to ply_list[2]. Moving the end to seven entries
  // cuts the 15 legal moves down to one full row of five and a short row of two, which must end
  // with a newline as well.
  ply_list[1 + 1] = ply_list[1] + 7;
  CapturedOutput output;
  PrintMoveList(1);
  const std::string text = output.Text();
  EXPECT_EQ(text, "  Kd1   0\t  Kf1   0\t  Kd2   0\t  Ke2   0\t  Kf2   0\t\n  Rb1   0\t  Rc1   0\t\n");
}

TEST_F(Display, MoveListShowsExchangeValues) {
  SetFen("4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1");
  // Start and end of ply 1 coincide here, so the list is empty before the captures go in.
  ply_list[2] = ply_list[1];
  ListCaptures(1);
  RemoveIllegalMoves(1);
  CapturedOutput output;
  PrintMoveList(1);
  // The pawn wins the knight on d5 and is lost to the recapture by the c6 pawn, so 250 is the
  // knight's value less a pawn's. The quiet moves in the test above show 0.
  EXPECT_EQ(output.Text(), " exd5 250\t\n");
}

// When Black moves first, White's column stays blank in the first row. The number goes up with
// White's next move: from move 23 in the FEN, Kd7 is listed under 23 and e4 under 24. A game
// without moves prints nothing, not even the heading.
TEST_F(Display, GameListing) {
  struct Case {
    const char* fen;
    std::vector<const char*> moves;
    const char* listing;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       {"e4", "e5", "Nf3"},
       "      White   Black\n  1.  e4      e5     \n  2.  Nf3            \n\n"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       {"e5", "Nf3", "Nc6"},
       "      White   Black\n  1.          e5     \n  2.  Nf3     Nc6    \n\n"},
      {"4k3/8/8/8/8/8/4P3/4K3 b - - 3 23",  // numbered from the FEN's move
       {"Kd7", "e4"},
       "      White   Black\n 23.          Kd7    \n 24.  e4             \n\n"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}, ""},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    for (const char* move : c.moves) Play(move);
    CapturedOutput output;
    PrintGameListing();
    EXPECT_EQ(output.Text(), c.listing);
  }
}

// The adapter's thinking and status lines as the console shows them: the score turned to White's
// side, mates named, result lines and other text left alone.
TEST(ConsoleText, ThinkingAndStatusLinesReadAsLabelledFields) {
  // The numbers in a line are depth, score, time and nodes, with score and time in hundredths:
  // 1234 reads as 12.34 s. A score_side of 1 means the score is Black's, so its sign is turned:
  // -120 becomes +1.20 for White. Scores just beyond 100000 are mates, the excess being the number
  // of moves: +100003 for Black is "Black mates in 3".
  struct Case {
    const char* line;
    int score_side;
    const char* shown;  // nullptr: not such a line
  };
  const Case cases[] = {
      {"5 +35 17 17498 d5 exd5 Nf6\n", 0,
       "depth 5  score +0.35 for White  time 0.17 s  nodes 17498  line d5 exd5 Nf6\n"},
      {"5 +35 1234 9 d5\n", 1, "depth 5  score -0.35 for White  time 12.34 s  nodes 9  line d5\n"},
      {"7 -120 5 100 Kh1\n", 1, "depth 7  score +1.20 for White  time 0.05 s  nodes 100  line Kh1\n"},
      {"3 +5 0 77 (Nc3) Nf6\n", 0, "depth 3  score +0.05 for White  time 0.00 s  nodes 77  line (Nc3) Nf6\n"},
      {"9 +100003 4 50 Qh7+\n", 1, "depth 9  score Black mates in 3  time 0.04 s  nodes 50  line Qh7+\n"},
      {"9 -100002 4 50 Kg8\n", 1, "depth 9  score White mates in 2  time 0.04 s  nodes 50  line Kg8\n"},
      {"1-0 {White mates}\n", 0, nullptr},
      {"1/2-1/2 {Stalemate}\n", 0, nullptr},
      {"0-1 {Black mates}\n", 0, nullptr},
      {"12 abc\n", 0, nullptr},
      {"Hint: Nf3\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    // The filler shows that a refused line leaves the caller's buffer as it was.
    char out[256] = "untouched";
    const bool read = FormatThinkingLine(c.line, c.score_side, out, sizeof out);
    EXPECT_EQ(read, c.shown != nullptr) << c.line;
    EXPECT_EQ(std::string(out), c.shown != nullptr ? c.shown : "untouched") << c.line;
  }
  char out[256];
  // The fields are time, nodes, depth, moves still to search and moves in all, so 5 left of 20 is
  // shown as move 15 of 20.
  ASSERT_TRUE(FormatStatusLine("stat01: 1234 56789 10 5 20 Nf3\n", out, sizeof out));
  EXPECT_EQ(std::string(out),
            "Analysis: depth 10, time 12.34 s, nodes 56789, move 15 of 20 (Nf3)\n");
  // With a total of 0 and no move named, the part about the move is left out.
  ASSERT_TRUE(FormatStatusLine("stat01: 7 8 1 0 0\n", out, sizeof out));
  EXPECT_EQ(std::string(out), "Analysis: depth 1, time 0.07 s, nodes 8\n");
  EXPECT_FALSE(FormatStatusLine("stat01: x\n", out, sizeof out));
}

}  // namespace
}  // namespace frontend

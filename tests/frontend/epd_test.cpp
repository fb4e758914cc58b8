// EPD positions: set-up from text, reading files position by position, saving, and the
// commands built on them.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "console_fixture.h"
#include "frontend/board.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/startup.h"

namespace frontend {
namespace {

using EpdTest = ConsoleTest;

constexpr const char* kStartEpd =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n";

std::string Saved() {
  // The array is declared here, so sizeof passes its real length of 160 to FormatEpd.
  char line[160];
  FormatEpd(line, sizeof line);
  return line;
}

// Here 0 means the text was accepted and 1 that it was refused. "w - -" is enough: the move
// counters may be missing, but the castling and en passant fields may not.
TEST_F(EpdTest, FieldsParseOrFail) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0},
      {"4k3/8/8/8/8/8/8/44P w - -", 1},          // nine squares in a rank
      {"4k3/8/8/8/8/8/8/4K3/8 w - -", 1},        // nine ranks
      {"4k3/8/8/8/8/8/8/4K3K w - -", 1},         // a full rank followed by a piece
      {"4k3/8/8/8/8/8/8/4K3 w KQ", 1},           // the text ends after the castling field
      {"4k3/8/8/8/8/8/8/4K3 x - -", 1},
      {"4k3/8/8/8/8/8/8/4K3 w KX -", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - e4", 1},
      {"4k3/8/8/8/8/8/8/4K3 w -", 1},
      {"", 1},
      {"4k3", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadEpdFields(c.text), c.result) << c.text;
}

TEST_F(EpdTest, FenSetsSideCastlingAndEnPassant) {
  ASSERT_EQ(ReadEpdFields("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 1"), 0);
  EXPECT_EQ(board.side, BLACK);
  EXPECT_EQ(board.castle_rights, WHITE_KING_SIDE | BLACK_QUEEN_SIDE);
  EXPECT_EQ(board.ep_square, 20);
  EXPECT_EQ(board.piece_on[28], PAWN);
  EXPECT_EQ(board.king_square[WHITE], E1);
  EXPECT_EQ(board.king_square[BLACK], E8);
  EXPECT_TRUE(PositionIsPlayable());
  EXPECT_EQ(Saved(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b Kq e3\n");
}

TEST_F(EpdTest, OperationsBestMoveAndId) {
  ASSERT_EQ(ReadEpdFields("4k3/8/8/8/8/8/8/4K2R w K - bm O-O Rh8+; id \"castle.1\";"), 0);
  EXPECT_STREQ(epd_read().epd_best_moves, "O-O Rh8+");
  EXPECT_STREQ(epd_read().epd_id, "\"castle.1\"");
  ASSERT_EQ(ReadEpdFields("4k3/8/8/8/8/8/8/4K3 w - -"), 0);
  EXPECT_STREQ(epd_read().epd_best_moves, "");
  EXPECT_STREQ(epd_read().epd_id, "");
  ASSERT_EQ(ReadEpdFields(("4k3/8/8/8/8/8/8/4K3 w - - bm " + std::string(200, 'N') + ";").c_str()), 0);
  EXPECT_EQ(std::string(epd_read().epd_best_moves), std::string(63, 'N'));
  // An opcode is a word of its own: "bm" inside another operation is none.
  ASSERT_EQ(ReadEpdFields("4k3/8/8/8/8/8/8/4K3 w - - c0 \"abm x\"; id \"void\"; am Kd2;"), 0);
  EXPECT_STREQ(epd_read().epd_best_moves, "");
  EXPECT_STREQ(epd_read().epd_id, "\"void\"");
}

TEST_F(EpdTest, UnplayablePositionsAreRecognised) {
  const char* cases[] = {
      "8/8/8/8/8/8/8/K6K w - -",         // two white kings, none black
      "4k3/8/8/8/8/8/8/P3K3 w - -",      // a pawn on the first rank
      "4k3/8/8/8/8/8/8/5K2 w K -",       // castling right without king and rook
      "4k3/4R3/8/8/8/8/8/4K3 w - -",     // the side not to move is in check
  };
  for (const char* text : cases) {
    // The return value is ignored because the check under test looks at the board that the read
    // leaves behind.
    ReadEpdFields(text);
    EXPECT_FALSE(PositionIsPlayable()) << text;
  }
}

TEST_F(EpdTest, StartPositionIsSavedAsOneLine) {
  EXPECT_EQ(Saved(), kStartEpd);
  Run("epdsave out.epd");
  Run("save out.epd ignored words");
  EXPECT_EQ(ReadFile("out.epd"), std::string(kStartEpd) + kStartEpd);
  EXPECT_EQ(Printed("save"), "save: a file name is needed\n");
}

// A saved position loads back as it was; one loaded from a test file keeps its best moves and id
// while it is the position on the board, and a position without them is saved without them.
TEST_F(EpdTest, SavedPositionsLoadBackWithTheirOperations) {
  WriteFile("in.epd",
            "r1b1k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - bm O-O Kf8; id \"wac.9\";\n"
            "4k3/8/8/8/8/8/8/4K3 w - -\n");
  flags = XBOARD;
  Run("epdload in.epd");
  Run("epdsave out.epd");
  Run("e8g8");
  Run("epdsave out.epd");
  Run("undo");
  Run("epdsave out.epd");
  Run("epdload in.epd 2");
  Run("epdsave out.epd");
  const std::string saved = ReadFile("out.epd");
  EXPECT_EQ(saved,
            "r1b1k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - bm O-O Kf8; id \"wac.9\";\n"
            "r1b2rk1/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w KQ -\n"
            "r1b1k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - bm O-O Kf8; id \"wac.9\";\n"
            "4k3/8/8/8/8/8/8/4K3 w - -\n");
  EXPECT_EQ(saved.find("bm 1"), std::string::npos);
  // Each saved line loads back to the position saved, its best moves shown or their absence said.
  std::istringstream lines(saved);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    SCOPED_TRACE(line);
    const std::string printed = Printed("epdload out.epd " + std::to_string(n));
    EXPECT_NE(printed.find(n % 2 == 1 ? "\n\"wac.9\" : Best move = O-O Kf8\n" : "\nNo best move given\n"),
              std::string::npos)
        << printed;
    const std::string fields = Saved();
    EXPECT_EQ(line.rfind(fields.substr(0, fields.size() - 1), 0), 0u) << fields;
  }
}

TEST_F(EpdTest, LoadTakesTheNumberedPositionSkippingComments) {
  WriteFile("set.epd",
            "   # a comment line\n"
            "4k3/8/8/8/8/8/8/4K3 w - - id \"one\";\n"
            "this line is malformed\n"
            "4k3/8/8/8/8/8/8/3K4 w - - id \"two\";\n"
            "4k3/8/8/8/8/8/8/2K5 b - - id \"three\";\n");
  flags = XBOARD;
  std::string printed = Printed("epdload set.epd 3");
  EXPECT_NE(printed.find("\n\"three\" : No best move given\n"), std::string::npos) << printed;
  EXPECT_EQ(board.king_square[WHITE], C1);
  EXPECT_EQ(board.side, BLACK);
  EXPECT_EQ(std::string(channel().command_for_adapter), "setboard 4k3/8/8/8/8/8/8/2K5 b - - id \"three\";");
  EXPECT_EQ(channel().auto_go, 1);

  Run("load set.epd");
  EXPECT_EQ(board.king_square[WHITE], E1);
  Run("load next");
  EXPECT_EQ(board.king_square[WHITE], D1);
  EXPECT_STREQ(epd_read().epd_id, "\"two\"");
}

TEST_F(EpdTest, FailedLoadsKeepTheGame) {
  WriteFile("bad.epd", "nothing here\nnor here\n");
  WriteFile("one.epd", "4k3/8/8/8/8/8/8/4K3 w - -\n");
  flags = XBOARD;
  Run("e4");
  EXPECT_EQ(Printed("load bad.epd"), "File position exceeded\n");
  EXPECT_EQ(Printed("load one.epd 2"), "File position exceeded\n");
  EXPECT_EQ(Printed("load one.epd 3"), "File position exceeded\n");
  EXPECT_EQ(Printed("load missing.epd"), "Error opening file missing.epd\n");
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
  EXPECT_EQ(game_record.last_ply, 0);
  EXPECT_EQ(board.piece_on[28], PAWN);
  EXPECT_EQ(Saved(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\n");

  WriteFile("wrong.epd", "8/8/8/8/8/8/8/K6K w - -\n");
  EXPECT_NE(Printed("load wrong.epd").find("tellusererror Illegal position\n"), std::string::npos);
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
  EXPECT_EQ(game_record.last_ply, 0);  // neither board changes
  EXPECT_EQ(board.piece_on[28], PAWN);
}

TEST_F(EpdTest, ArbitraryTextNeverOverrunsOrCrashes) {
  // The fixed seed produces the same texts in each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "pnbrqkPNBRQK12345678/ -wbKQkqa3h6bmid;\"#\t\n\x01\xff";
  std::string file;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // Lengths run from 0 to 299, beyond the 160 bytes that Saved offers. The results are not
    // compared: the test passes if the calls return.
    int length = static_cast<int>(random() % 300);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    ReadEpdFields(text.c_str());
    PositionIsPlayable();
    Saved();
    file += text + "\n";
  }
  WriteFile("random.epd", file);
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  Run("load random.epd 50");
  Run("load next");
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace frontend

// Move notation: every form the move reader accepts or refuses, its ambiguity messages, and the
// SAN and coordinate writers.
#include <gtest/gtest.h>

#include <string>

#include "board_fixture.h"

namespace frontend {
namespace {

using Notation = BoardTest;

// The coordinates of the move a text denotes, or "none".
std::string Read(const char* text) {
  // ReadMove returns a null pointer for a text it refuses, so null becomes "none" here and the
  // tables below can state refusals as plain strings.
  MoveEntry* entry = ReadMove(text);
  return entry ? MoveToCoordinates(entry->move) : "none";
}

// Accepted spellings stand beside near misses: "e2-e4" is read but "e-4" is not, and a promotion
// without its piece, "e8" or "e7e8", is refused. A lower-case letter may name a piece, as in
// "nf3", but b is taken as a file. So "bc3" is refused when only the bishop on d4 could go to c3,
// and gives b2c3 when the pawn has a knight to take there.
TEST_F(Notation, MoveFormsInPositions) {
  struct Case {
    const char* fen;
    const char* text;
    // Expected result of Read: coordinates with an upper-case promotion letter whatever case was
    // typed, or "none" for a refusal.
    const char* move;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Pe4", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e3", "e2e3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2-e4", "e2e4"},  // the spellings people type
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1-f3", "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2-e5", "none"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e-4", "none"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4!", "none"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e3?", "none"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3", "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "nf3", "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "nc3", "b1c3"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "kd2", "e1d2"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "ra7", "a1a7"},
      {"4k3/8/8/8/3B4/8/1P6/4K3 w - - 0 1", "bc3", "none"},  // b is a file: the pawn's capture
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", "none"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "none"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "+x=", "none"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e5", "e7e5"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "Nc6", "b8c6"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ed5", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ed", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ef", "none"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "ed", "e5d6"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
      {"4k3/8/8/8/8/2n5/1P6/4K3 w - - 0 1", "bc3", "b2c3"},
      {"4k3/8/8/8/8/2n5/1P6/4K3 w - - 0 1", "bxc3", "b2c3"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N+", "e7e8N"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", "none"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", "none"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=R", "e7d8R"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "ed8B", "e7d8B"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "edQ", "e7d8Q"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O+", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O#", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1", "O-O", "none"},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nbd2", "b1d2"},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfd2", "f1d2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Kd2", "e1d2"},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    // Capture starts after the position is set up and is new for each row, so the text compared
    // below comes from reading this one move.
    CapturedOutput output;
    EXPECT_EQ(Read(c.text), c.move) << c.fen << " " << c.text;
    // Refusals must be silent too: the rows that expect "none" also have to print nothing.
    EXPECT_EQ(output.Text(), "") << c.text;
  }
}

// When two moves fit the text, the reader must choose neither. In the pawn rows White has pawns on
// e4 and e2 and Black on d5 and d3, so "ed" fits both e4d5 and e2d3.
TEST_F(Notation, AmbiguousTextsPrintBothFormsAndTheBoard) {
  struct Case {
    const char* fen;
    const char* text;
    // The message gives the text as typed, then the reduced form without blanks and the capture
    // sign: "e x d" is reported as "e x d ed". For "Nd2" the two are the same.
    const char* line;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", "Ambiguous move: Nd2 Nd2\n"},
      {"4k3/8/8/3p4/4P3/3p4/4P3/4K3 w - - 0 1", "ed", "Ambiguous move: ed ed\n"},
      {"4k3/8/8/3p4/4P3/3p4/4P3/4K3 w - - 0 1", "e x d", "Ambiguous move: e x d ed\n"},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    CapturedOutput output;
    EXPECT_EQ(Read(c.text), "none");
    const std::string text = output.Text();
    // Searching backwards from position 0 can match only at the start, so this requires the
    // message to be the first thing printed.
    EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
    // No row has castling rights or an en passant square, so the line under the board holds just
    // the side to move and two blanks.
    EXPECT_NE(text.find("\nwhite  \n"), std::string::npos) << text;
  }
}

// The pairs tried are a trace for debugging, not shown to the person who typed the move.
TEST_F(Notation, PieceTakesPieceFindsTheOneCaptureQuietly) {
  // Black has bishops on c3 and h1, but the knight on b1 reaches only c3, so "NxB" names one move
  // although two bishops stand on the board.
  SetFen("4k3/8/8/8/8/2b5/8/1N2K2b w - - 0 1");
  CapturedOutput output;
  EXPECT_EQ(Read("NxB"), "b1c3");
  EXPECT_EQ(output.Text(), "");
}

// The origin is added only where it is needed: by file for knights on b1 and f1 (Nbd2), by rank
// for two rooks on the a-file (R1a3), and not at all for Ng3, which the b1 knight cannot reach.
TEST_F(Notation, SanWriterMarksChecksMatesAndDisambiguates) {
  struct Case {
    const char* fen;
    const char* move;  // as read
    const char* san;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", "O-O"},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", "O-O-O"},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "f1g3", "Ng3"},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    MoveEntry* entry = ReadMove(c.move);
    ASSERT_NE(entry, nullptr) << c.move;
    // Whatever the writer does to find out about check or mate, it must leave the board as it was.
    // The byte comparison below covers every field of this copy.
    const FrontBoard before = board;
    EXPECT_STREQ(MoveToSan(entry->move, 1), c.san) << c.fen;
    EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
    // What the writer writes, the reader reads back as the same move.
    const int move = entry->move;
    // The move and its text are copied before the second ReadMove, so the comparison does not
    // depend on entry or san_text staying unchanged during that call.
    const std::string san = san_text;
    MoveEntry* again = ReadMove(san.c_str());
    ASSERT_NE(again, nullptr) << san;
    EXPECT_EQ(again->move, move) << san;
  }
}

// The moves are built directly from squares, so no position is needed to write them.
TEST_F(Notation, CoordinatesUseLowerCasePromotionInXboardMode) {
  const int move = MakeMove(Square("e7"), Square("e8"), QUEEN);
  EXPECT_STREQ(MoveToCoordinates(move), "e7e8Q");
  // Only the case of the promotion letter changes in this mode; the knight move below has the same
  // text as in the default mode.
  flags |= XBOARD;
  EXPECT_STREQ(MoveToCoordinates(move), "e7e8q");
  EXPECT_STREQ(MoveToCoordinates(MakeMove(Square("g1"), Square("f3"))), "g1f3");
}

TEST_F(Notation, OverlongTextIsCutNotOverrun) {
  const std::string text(5000, 'a');
  EXPECT_EQ(Read(text.c_str()), "none");
  // The digit stands at index 3001, behind 3000 blanks. The text must still read as e4, so the
  // blanks may not use up the room and push the digit out.
  std::string spaced(1, 'e');
  spaced.append(3000, ' ').append(1, '4');
  EXPECT_EQ(Read(spaced.c_str()), "e2e4");
}

TEST_F(Notation, FullGameRecordRefusesMoves) {
  // last_ply is the index of the last move played, so MAX_GAME_PLIES - 1 means that the last slot
  // is taken. The board itself is untouched and e4 would otherwise be legal.
  game_record.last_ply = MAX_GAME_PLIES - 1;
  CapturedOutput output;
  EXPECT_EQ(Read("e4"), "none");
  EXPECT_NE(output.Text().find("game record is full"), std::string::npos);
  // One slot is free again, so the same text is accepted: the limit is exact.
  game_record.last_ply = MAX_GAME_PLIES - 2;
  EXPECT_EQ(Read("e4"), "e2e4");
}

}  // namespace
}  // namespace frontend

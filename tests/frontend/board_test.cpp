// The front-end board: tables, making and taking back moves, attack tests and the validity test.
#include <gtest/gtest.h>

#include <cstring>

#include "board_fixture.h"

namespace frontend {
namespace {

using Board = BoardTest;

TEST_F(Board, BitTablesFindFirstSquareAndCount) {
  EXPECT_EQ(SquareBit[A1], Bitboard{1} << 63);
  EXPECT_EQ(SquareBit[H8], Bitboard{1});
  for (int s : {0, 7, 15, 16, 31, 32, 47, 48, 63}) {
    EXPECT_EQ(FirstSquare(SquareBit[s] | SquareBit[63]), s);
    EXPECT_EQ(LastSquare(SquareBit[s] | SquareBit[0]), s);
  }
  EXPECT_EQ(FirstSquare(0), -1);
  EXPECT_EQ(BitCount(board.occupied), 32);
  EXPECT_EQ(BitCount(RankMask[3] | FileMask[3]), 15);
}

TEST_F(Board, SliderAttacksStopAtTheFirstManOnEveryLine) {
  SetFen("4k3/8/1p3n2/8/3Q4/8/1P6/4K3 w - - 0 1");
  const int d4 = Square("d4");
  // Walk each direction on the board and compare with the rotated look-ups.
  Bitboard expected = 0;
  const int df[8] = {1, -1, 1, -1, 0, 0, 1, -1}, dr[8] = {1, 1, -1, -1, 1, -1, 0, 0};
  for (int d = 0; d < 8; ++d) {
    int f = FileOf(d4) + df[d], r = RankOf(d4) + dr[d];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      expected |= SquareBit[SquareOf(f, r)];
      if (board.occupied & SquareBit[SquareOf(f, r)]) break;
      f += df[d];
      r += dr[d];
    }
  }
  EXPECT_EQ(QueenAttacks(d4), expected);
  EXPECT_TRUE(QueenAttacks(d4) & SquareBit[Square("b6")]);
  EXPECT_FALSE(QueenAttacks(d4) & SquareBit[Square("a7")]);
  EXPECT_TRUE(QueenAttacks(d4) & SquareBit[Square("f6")]);
  EXPECT_TRUE(QueenAttacks(d4) & SquareBit[Square("b2")]);
  EXPECT_FALSE(QueenAttacks(d4) & SquareBit[Square("a1")]);
}

TEST_F(Board, DoubleStepSetsTheEnPassantSquare) {
  Play("e2e4");
  EXPECT_EQ(board.ep_square, Square("e3"));
  EXPECT_EQ(board.side, BLACK);
  EXPECT_TRUE(PositionIsSound());
  // The same square without the pawn beyond it is not a sound position.
  board.pieces[WHITE][PAWN] &= SquareMask[Square("e4")];
  board.pieces[WHITE][PAWN] |= SquareBit[Square("e2")];
  RefreshOccupancy();
  RefreshPieceSquares();
  RefreshRotatedBoards();
  EXPECT_FALSE(PositionIsSound());
}

TEST_F(Board, CastlingMovesTheRookAndTakingBackRestoresRights) {
  SetFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const FrontBoard before = board;
  Play("O-O");
  EXPECT_EQ(board.piece_on[F1], ROOK);
  EXPECT_EQ(board.piece_on[H1], EMPTY);
  EXPECT_EQ(board.king_square[WHITE], G1);
  EXPECT_EQ(board.castle_rights, BLACK_KING_SIDE | BLACK_QUEEN_SIDE);
  TakeBackMove(board.side);
  EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
  EXPECT_EQ(game_record.last_ply, -1);
}

TEST_F(Board, CapturingACornerRookClearsThatRight) {
  SetFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  Play("Rxh8+");
  EXPECT_EQ(board.castle_rights, WHITE_QUEEN_SIDE | BLACK_QUEEN_SIDE);
  EXPECT_EQ(MoveCaptured(game_record.plies[0].move), ROOK);
}

// Every kind of move, made and taken back, leaves the board exactly as it was.
TEST_F(Board, TakeBackRestoresEveryKindOfMoveExactly) {
  struct Case {
    const char* fen;
    const char* move;
  } cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=N"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "bxa8=Q+"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3"},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    const FrontBoard before = board;
    Play(c.move);
    EXPECT_NE(std::memcmp(&board, &before, sizeof board), 0) << c.move;
    TakeBackMove(board.side);
    EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0) << c.move;
  }
}

TEST_F(Board, AttackTestsAndPins) {
  SetFen("4k3/8/8/8/1b6/8/3N4/4K2R w K - 0 1");
  EXPECT_TRUE(IsPinned(Square("d2"), WHITE));
  EXPECT_FALSE(IsPinned(H1, WHITE));
  EXPECT_TRUE(IsSquareAttacked(Square("c3"), BLACK));
  EXPECT_FALSE(IsSquareAttacked(Square("e1"), BLACK));
  EXPECT_EQ(AttackersOf(F1, WHITE), SquareBit[E1] | SquareBit[H1] | SquareBit[Square("d2")]);
  EXPECT_EQ(AttackersOf(Square("c3"), BLACK), SquareBit[Square("b4")]);
}

TEST_F(Board, UnsoundPositionsAreRefused) {
  const char* unsound[] = {
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",       // two white kings
      "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",      // the side not to move is in check
      "4k3/8/8/8/8/8/8/5K1R w K - 0 1",       // king-side right with the king on f1
      "4k3/8/8/8/8/8/8/8 w - - 0 1",          // no white king
  };
  for (const char* fen : unsound) {
    ReadEpdFields(fen);
    EXPECT_FALSE(PositionIsSound()) << fen;
  }
}

// Replaying a game moves along its record: the same move made again keeps its SAN and comment,
// another move in its place starts afresh; trial moves never touch the record.
TEST_F(Board, RecordKeepsReplayedMovesAndForgetsReplacedOnes) {
  Play("e4");
  Play("e5");
  game_record.plies[1].comment = "{main}";
  TakeBackMove(board.side);
  ListLegalMoves(1);
  RemoveIllegalMoves(1);
  MoveToSan(ply_list[1]->move, 1);
  EXPECT_EQ(game_record.plies[1].comment, "{main}");
  MoveEntry same{game_record.plies[1].move, 0};
  PlayMove(board.side, &same);
  EXPECT_STREQ(game_record.plies[1].san, "e5");
  EXPECT_EQ(game_record.plies[1].comment, "{main}");
  TakeBackMove(board.side);
  Play("c5");
  EXPECT_STREQ(game_record.plies[1].san, "c5");
  EXPECT_TRUE(game_record.plies[1].comment.empty());
}

TEST_F(Board, NewGameResetsTheFrontEnd) {
  Play("e4");
  pgn_tags.event.assign(3, 'x');
  StartNewGame();
  EXPECT_EQ(game_record.last_ply, -1);
  EXPECT_EQ(board.castle_rights, 15);
  EXPECT_EQ(board.ep_square, -1);
  EXPECT_TRUE(pgn_tags.event.empty());
  EXPECT_EQ(game_record.plies[0].san[0], '\0');
}

}  // namespace
}  // namespace frontend

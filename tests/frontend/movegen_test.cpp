// Front-end move generation: the generators' order, check evasions, the illegal-move filter, the
// exchange value, and move-path counts against the reference table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace frontend {
namespace {

using MoveGen = BoardTest;

std::vector<int> Moves(int ply) {
  std::vector<int> moves;
  for (MoveEntry* e = ply_list[ply]; e < ply_list[ply + 1]; ++e) moves.push_back(e->move);
  std::sort(moves.begin(), moves.end());
  return moves;
}

void Fresh(int ply) { ply_list[ply + 1] = ply_list[ply]; }

TEST_F(MoveGen, StartPositionOrder) {
  Fresh(1);
  ListAllMoves(1);
  EXPECT_EQ(ListText(1),
            "b1a3 b1c3 g1f3 g1h3 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 "
            "a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4");
}

TEST_F(MoveGen, CapturesListPromotionsFirstInQueenKnightRookBishopOrder) {
  SetFen("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
  Fresh(1);
  ListCaptures(1);
  EXPECT_EQ(ListText(1), "e7e8Q e7e8N e7e8R e7e8B e7d8Q e7d8N e7d8R e7d8B");
}

TEST_F(MoveGen, QuietMovesEndWithCastlingKingSideFirst) {
  SetFen("4k3/8/8/8/8/8/7P/R3K2R w KQ - 0 1");
  Fresh(1);
  ListQuietMoves(1);
  const std::string text = ListText(1);
  const std::string tail = "h2h3 h2h4 e1g1 e1c1";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(MoveGen, PawnCapturesByDiagonalThenEnPassant) {
  // Black's pawn on d5 has just passed d6; the e5 pawn takes it en passant.
  SetFen("4k3/8/5n2/3pP3/8/8/8/4K3 w - d6 0 1");
  Fresh(1);
  ListCaptures(1);
  EXPECT_EQ(ListText(1), "e5d6 e5f6");
  EXPECT_TRUE(ply_list[1]->move & EN_PASSANT_MOVE);
}

TEST_F(MoveGen, DoubleCheckGivesKingMovesOnly) {
  SetFen("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1");
  Fresh(1);
  ListCheckEvasions(1);
  EXPECT_EQ(ListText(1), "e1e2 e1f2");
}

TEST_F(MoveGen, KingCannotRetreatAlongTheCheckingLine) {
  SetFen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
  Fresh(1);
  ListCheckEvasions(1);
  EXPECT_EQ(ListText(1), "e1d2 e1e2 e1f2");
}

TEST_F(MoveGen, EvasionsCaptureInterposeThenMoveTheKing) {
  SetFen("4k3/8/8/8/Rb6/8/2P5/1N2K3 w - - 0 1");
  Fresh(1);
  ListCheckEvasions(1);
  EXPECT_EQ(ListText(1), "a4b4 b1d2 b1c3 c2c3 e1d1 e1f1 e1e2 e1f2");
}

// Taking the checking pawn en passant would open the bishop's diagonal onto the king.
TEST_F(MoveGen, EvasionsLeaveOutAnEnPassantCaptureThatExposesTheKing) {
  SetFen("4k3/8/2b5/3pP3/4K3/8/8/8 w - d6 0 1");
  ListLegalMoves(1);
  const std::vector<int> legal = Moves(1);
  ply_list[2] = ply_list[1];
  ListCheckEvasions(1);
  EXPECT_EQ(Moves(1), legal);
  EXPECT_EQ(ListText(1).find("e5d6"), std::string::npos) << ListText(1);
}

TEST_F(MoveGen, RemoveIllegalMovesDropsThePinnedKnightsMoves) {
  SetFen("4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1");
  Fresh(1);
  ListAllMoves(1);
  EXPECT_EQ(ListText(1), "e2c1 e2g1 e2c3 e2g3 e2d4 e2f4 e1d1 e1f1 e1d2 e1f2");
  RemoveIllegalMoves(1);
  // Each removed move is replaced by the last one of the list.
  EXPECT_EQ(ListText(1), "e1f2 e1d2 e1f1 e1d1");
}

TEST_F(MoveGen, ExchangeValues) {
  struct Case {
    const char* fen;
    const char* move;
    int value;
  } cases[] = {
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "exd5", 250},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "Qxd5", -1000},
      {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "Qxd5", 100},
      // The rooks behind the first ones join in: two rooks for a rook and a pawn.
      {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rxd5", -450},
      {"4k3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rxd5", 100},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", 1000},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", 100},
  };
  for (const Case& c : cases) {
    SetFen(c.fen);
    MoveEntry* entry = ReadMove(c.move);
    ASSERT_NE(entry, nullptr) << c.move;
    EXPECT_EQ(ExchangeValue(entry->move), c.value) << c.fen << " " << c.move;
  }
}

// Walks the tree with the game record, checking at every node that captures and quiet moves
// together give all moves, that evasions are the legal moves when in check, and that each
// move taken back restores the board exactly.
long long Perft(int depth, int ply) {
  ListLegalMoves(ply);
  if (depth == 1) return ply_list[ply + 1] - ply_list[ply];
  if (ply <= 2) {
    const std::vector<int> legal = Moves(ply);
    MoveEntry* saved_end = ply_list[ply + 1];
    ply_list[ply + 2] = ply_list[ply + 1];
    ListCaptures(ply + 1);
    ListQuietMoves(ply + 1);
    RemoveIllegalMoves(ply + 1);
    EXPECT_EQ(Moves(ply + 1), legal);
    ply_list[ply + 2] = ply_list[ply + 1];
    ListCheckEvasions(ply + 1);
    if (InCheck(board.side)) {
      EXPECT_EQ(Moves(ply + 1), legal);
    } else {
      EXPECT_TRUE(Moves(ply + 1).empty());
    }
    ply_list[ply + 1] = saved_end;
  }
  long long nodes = 0;
  for (MoveEntry* e = ply_list[ply]; e < ply_list[ply + 1]; ++e) {
    const FrontBoard before = board;
    PlayMove(board.side, e);
    nodes += Perft(depth - 1, ply + 1);
    TakeBackMove(board.side, e);
    if (std::memcmp(&board, &before, sizeof board) != 0) {
      ADD_FAILURE() << "take-back of " << MoveToCoordinates(e->move) << " differs";
      return -1;
    }
  }
  return nodes;
}

TEST_F(MoveGen, PerftMatchesTheReferenceCounts) {
  std::ifstream file(std::string(TARVIK_TEST_DATA) + "/perft.txt");
  ASSERT_TRUE(file.good());
  std::string line;
  int positions = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t semicolon = line.find(';');
    const std::string fen = line.substr(0, semicolon);
    std::istringstream counts(line.substr(semicolon + 1));
    SetFen(fen.c_str());
    long long expected;
    // CI walks three plies; TARVIK_DEEP_PERFT=N walks N (four takes a few seconds).
    const char* deep = std::getenv("TARVIK_DEEP_PERFT");
    const int max_depth = deep ? std::atoi(deep) : 3;
    for (int depth = 1; depth <= max_depth && counts >> expected; ++depth)
      EXPECT_EQ(Perft(depth, 1), expected) << fen << " depth " << depth;
    ++positions;
  }
  EXPECT_GT(positions, 0);
}

}  // namespace
}  // namespace frontend

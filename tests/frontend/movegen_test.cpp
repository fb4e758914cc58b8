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

// Standard chess and Chess960 (Shredder-FEN castling letters, castling as king takes rook).
TEST_F(MoveGen, PerftMatchesTheReferenceCounts) {
  for (const char* name : {"/perft.txt", "/perft960.txt"}) {
    std::ifstream file(std::string(TARVIK_TEST_DATA) + name);
    ASSERT_TRUE(file.good()) << name;
    std::string line;
    int positions = 0;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t semicolon = line.find(';');
      const std::string fen = line.substr(0, semicolon);
      std::istringstream counts(line.substr(semicolon + 1));
      StartNewGame();
      SetFen(fen.c_str());
      long long expected;
      // CI walks three plies; TARVIK_DEEP_PERFT=N walks N (four takes a few seconds).
      const char* deep = std::getenv("TARVIK_DEEP_PERFT");
      const int max_depth = deep ? std::atoi(deep) : 3;
      for (int depth = 1; depth <= max_depth && counts >> expected; ++depth)
        EXPECT_EQ(Perft(depth, 1), expected) << fen << " depth " << depth;
      ++positions;
    }
    EXPECT_GT(positions, 0) << name;
  }
}

// The position part of the board's EPD line: placement, side, castling, en passant.
std::string BoardFen() {
  char epd[160];
  FormatEpd(epd, sizeof epd);
  return std::string(epd, std::strcspn(epd, "\n"));
}

// Castling by the Chess960 rules: each row plays its moves from the FEN; `after` is the position
// reached, or nullptr when the last move must be refused.
TEST_F(MoveGen, Chess960CastlingCases) {
  struct Case {
    const char* fen;
    const char* moves;
    const char* after;
  } cases[] = {
      // King and rook side by side, each lands on the other's square.
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "O-O", "4k3/8/8/8/8/8/8/5RK1 b - -"},
      // The king already on its target: only the rook moves, also when written king takes rook.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "O-O", "4k3/8/8/8/8/8/8/5RK1 b - -"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - -"},
      // The rook passes the king's square and its target.
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "O-O-O", "4k3/8/8/8/8/8/8/2KR4 b - -"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "0-0-0", "4k3/8/8/8/8/8/8/2KR4 b - -"},
      // A second rook between the king and its target does not belong to the castling.
      {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "O-O", "4k3/8/8/8/8/8/8/5RKR b - -"},
      {"4k3/8/8/8/8/8/8/4KR1R w H - 0 1", "O-O", nullptr},
      // A square the king passes attacked; only the rook's path attacked is allowed.
      {"4kr2/8/8/8/8/8/8/4K2R w H - 0 1", "O-O", nullptr},
      {"1r2k3/8/8/8/8/8/8/R3K3 w A - 0 1", "O-O-O", "1r2k3/8/8/8/8/8/8/2KR4 b - -"},
      // In check, or a man on the rook's path: refused.
      {"4k3/8/8/8/8/8/4r3/4K2R w H - 0 1", "O-O", nullptr},
      {"4k3/8/8/8/8/8/8/RN2K3 w A - 0 1", "O-O-O", nullptr},
      // The rook leaving uncovers an attack on the king that stays put.
      {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "O-O-O", nullptr},
      // Rights lost by a rook's move (and not given back by its return), or by a capture on the
      // rook's square.
      {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", "h1h2 e8d8 h2h1 d8e8",
       "4k3/8/8/8/8/8/8/R3K2R w A -"},
      {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", "h1h2 e8d8 h2h1 d8e8 O-O", nullptr},
      {"4k3/8/8/8/8/8/6b1/R3K2R b HA - 0 1", "g2h1", "4k3/8/8/8/8/8/8/R3K2b w A -"},
      // Both FEN styles read alike: KQkq names the outermost rooks.
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", "O-O",
       "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b gb -"},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "O-O",
       "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b gb -"},
      {"rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", "b1a1", "rk5r/8/8/8/8/8/8/2KR3R b ha -"},
  };
  for (const Case& c : cases) {
    StartNewGame();
    ASSERT_EQ(ReadFen(c.fen), 0) << c.fen;
    ResetGameState();
    ASSERT_TRUE(PositionIsSound()) << c.fen;
    EXPECT_TRUE(board.chess960) << c.fen;
    std::istringstream moves(c.moves);
    std::string move, last;
    bool refused = false;
    while (moves >> move) {
      last = move;
      MoveEntry* entry = ReadMove(move.c_str());
      if (entry == nullptr) {
        refused = true;
        break;
      }
      PlayMove(board.side, entry);
    }
    if (c.after == nullptr) {
      EXPECT_TRUE(refused && moves.peek() == EOF) << c.fen << " " << c.moves;
    } else {
      EXPECT_FALSE(refused) << c.fen << " refused " << last;
      EXPECT_EQ(BoardFen(), c.after) << c.fen << " " << c.moves;
    }
  }
}

// A standard position keeps standard castling: written e1g1, the corner rooks only.
TEST_F(MoveGen, StandardCastlingIsUnchanged) {
  SetFen("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  EXPECT_FALSE(board.chess960);
  Play("O-O");
  EXPECT_EQ(game_record.plies[0].move, MakeMove(E1, G1) | CASTLE_MOVE);
  EXPECT_EQ(BoardFen(), "4k3/8/8/8/8/8/8/R4RK1 b - -");
  StartNewGame();
  // A right without its rook and king on the back rank makes no Chess960 game: the position is
  // standard chess, and wrong.
  EXPECT_EQ(ReadFen("4k3/8/8/8/8/8/3K4/7R w K - 0 1"), 0);
  EXPECT_FALSE(board.chess960);
  EXPECT_FALSE(PositionIsSound());
}

}  // namespace
}  // namespace frontend

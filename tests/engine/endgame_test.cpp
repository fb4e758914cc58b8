#include "engine/endgame.h"

#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

using engine_test::board_of;

struct DrawCase {
  const char* fen;
  bool drawn;
};

// Positions of at most four men, with what the search may take as a certain draw.
const DrawCase draw_cases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},                // KK
    {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", true},               // KNK
    {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false},              // KRK is no draw
    {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},             // KBKB, both bishops on dark squares
    {"4kb2/8/8/8/8/8/8/1B2K3 w - - 0 1", false},            // KBKB on opposite colours
    {"8/8/4k3/4P3/8/8/8/K7 w - - 0 1", true},               // king in front of a fifth-rank pawn
    {"8/8/4k3/4P3/8/8/8/K7 b - - 0 1", true},
    {"k7/8/8/8/4p3/4K3/8/8 b - - 0 1", true},               // the same for Black
    {"k7/8/PK6/8/8/8/8/8 w - - 0 1", true},                 // rook pawn, king in the corner
    {"2k5/8/2PK4/8/8/8/8/8 w - - 0 1", false},              // king beside the pawn, White to move
    {"2k5/8/2PK4/8/8/8/8/8 b - - 0 1", true},
    {"5k2/8/5PK1/8/8/8/8/8 b - - 0 1", true},               // the same mirrored to the f-file
    {"6k1/8/8/8/8/8/4B2P/4K3 w - - 0 1", true},             // wrong bishop for the h-pawn
    {"6k1/8/8/8/8/8/3B3P/4K3 w - - 0 1", false},            // bishop of h8's colour
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},             // KPK that can be won
    {"2k5/P7/8/8/8/8/8/K7 w - - 0 1", false},               // a7 queens past the king on c8
    {"2k5/8/P7/8/8/8/8/K7 w - - 0 1", true},                // a6 does not: Kb7 holds
    {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", false},            // five men
};

class RecognisedDraw : public ::testing::TestWithParam<DrawCase> {
 protected:
  void SetUp() override { engine_test::prepare_defaults(); }
};

TEST_P(RecognisedDraw, MatchesTheRules) {
  engine::Board board = board_of(GetParam().fen);
  EXPECT_EQ(engine::recognised_draw(&board), GetParam().drawn) << GetParam().fen;
}

INSTANTIATE_TEST_SUITE_P(Cases, RecognisedDraw, ::testing::ValuesIn(draw_cases));

struct ScaleCase {
  const char* fen;
  int mul_white;
  int mul_black;
};

const ScaleCase scale_cases[] = {
    // Queen against a rook pawn on a7 with its king on b7: drawn while the queen's king is far.
    {"8/PK6/8/8/5k2/8/7q/8 w - - 0 1", 1, 1},
    {"8/PK6/8/3k4/8/8/7q/8 w - - 0 1", 16, 16},
    // Queen against a pawn on c7: the king on c8 holds if the queen's king is more than 4 away
    // (5 with the queen's side to move).
    {"2K5/2P5/8/8/8/8/7q/7k w - - 0 1", 1, 1},
    {"2K5/2P5/8/8/3k4/8/7q/8 w - - 0 1", 16, 16},
    {"2K5/2P5/8/8/8/8/7q/7k b - - 0 1", 1, 1},
    // King on b7: the queen on e7 pins along the rank (t = 1), so a king 3 away catches it.
    {"8/1KP1q3/8/5k2/8/8/8/8 w - - 0 1", 16, 16},
    {"8/1KP5/8/5k2/8/8/7q/8 w - - 0 1", 1, 1},
    // Black's only pawn with White's king in front of it and Black's bishop not of that colour.
    {"4k3/8/4b3/8/3p4/8/3K4/N7 b - - 0 1", 0, 1},
    {"4k3/4b3/8/8/3p4/8/3K4/N7 b - - 0 1", 0, 4},
    // Rook pawn with the wrong bishop and the defending king in the corner.
    {"7k/8/8/8/8/8/4B2P/4K3 w - - 0 1", 0, 2},
    // Knight against pawn: the knight guards d8 on the pawn's path (a lone knight never wins: 0).
    {"8/8/2n5/8/3P4/8/4K3/k7 w - - 0 1", 1, 0},
    {"8/8/8/8/3P4/8/2n1K3/k7 w - - 0 1", 8, 0},
    // Rook against pawn: t = 3 + 3 - 1 (pawn side to move) = 5 against the rook's king 7 away
    // from c8; with that king on e7 (2 away) no draw.
    {"r7/8/8/2PK4/8/8/8/7k w - - 0 1", 1, 1},
    {"r7/4k3/8/2PK4/8/8/8/8 w - - 0 1", 8, 16},
    // Bishop against Black's pawn: a4 covers d1, a8 covers nothing of d3..d1.
    {"7K/8/8/8/B2p4/8/8/k7 b - - 0 1", 0, 1},
    {"B6K/8/8/8/3p4/8/8/k7 b - - 0 1", 0, 8},
    // Bishop and pawn against bishop: opposite colours with e8 covered, then same colours.
    {"8/8/2b5/8/4P3/8/8/k1B4K w - - 0 1", 1, 0},
    {"3b4/8/8/8/4P3/8/8/k1B4K w - - 0 1", 4, 0},
    // Rook and pawn against rook with the defending king on the queening square.
    {"3k4/8/8/3P4/8/8/R7/4K2r w - - 0 1", 1, 1},
};

class DrawScale : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override { engine_test::prepare_defaults(); }
};

TEST_P(DrawScale, AdjustsTheFactors) {
  engine::Board board = board_of(GetParam().fen);
  engine::MaterialInfo material;
  engine::PawnInfo pawns;
  engine::material_probe(&material, &board);
  engine::pawn_probe(&pawns, &board);
  int mul[2];
  engine::draw_scale_adjust(&board, &material, &pawns, mul);
  EXPECT_EQ(mul[engine::White], GetParam().mul_white) << GetParam().fen;
  EXPECT_EQ(mul[engine::Black], GetParam().mul_black) << GetParam().fen;
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawScale, ::testing::ValuesIn(scale_cases));

TEST(KingAndPawn, RookPawnRuleWithTheKingOnTheRookFile) {
  engine_test::prepare_defaults();
  auto sq = [](int file, int rank) { return (rank + 3) * 16 + file + 3; };
  // Pawn a5, kings a6 and c7: the defender on the c-file above the pawn holds the draw.
  EXPECT_TRUE(engine::kpk_is_drawn(sq(1, 5), sq(1, 6), sq(3, 7), true));
  // A pawn on its second rank counts as on its third: defender on c3 is not above it.
  EXPECT_FALSE(engine::kpk_is_drawn(sq(1, 2), sq(1, 4), sq(3, 3), true));
  EXPECT_TRUE(engine::kpk_is_drawn(sq(1, 2), sq(1, 4), sq(3, 4), true));
}

}  // namespace

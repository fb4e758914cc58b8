// The tuned evaluation's terms counted on small positions that show each one: the trace's count for
// White less Black's, as the tuner and the engine both see it.
#include <gtest/gtest.h>

#include "engine/eval_tuned.h"
#include "engine/eval_fixture.h"

namespace {

using engine::Board;
using engine_test::board_of;

class TunedTerms : public ::testing::Test {
 protected:
  void SetUp() override { engine_test::prepare_defaults(); }
};

int traced(const char* fen, int index) {
  Board board = board_of(fen);
  engine::EvalTrace trace;
  engine::evaluate_trace(&board, &trace);
  return trace.coeff[index];
}

// Own pawns on the bishop's square colour, and those of them that cannot move.
TEST_F(TunedTerms, BishopHemmedByItsOwnPawns) {
  const struct {
    const char* fen;
    int all, blocked;
  } cases[] = {
      // The dark c1 bishop with pawns on b2, d2 (dark) and c2 (light); d2 is blocked by d3.
      {"4k3/8/8/8/8/3n4/1PPP4/2B1K3 w - - 0 1", 2, 1},
      // The light f1 bishop: e2, g2 light, f2 dark; e3 blocks e2.
      {"4k3/8/8/8/8/4n3/4PPP1/4KB2 w - - 0 1", 2, 1},
      // Black's dark f8 bishop with pawns on e7, g7 (dark), both blocked by men in front.
      {"4kb2/4p1p1/4N1N1/8/8/8/8/4K3 w - - 0 1", -2, -2},
      // Two bishops each count their own colour: dark c1 with b2 and h2, light f1 with g2.
      {"4k3/8/8/8/8/8/1P4PP/2B1KB2 w - - 0 1", 3, 0},
      // No bishop, no count, whatever the pawns.
      {"4k3/8/8/8/8/8/1PPP4/4K3 w - - 0 1", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(traced(c.fen, engine::term::BishopPawns), c.all) << c.fen;
    EXPECT_EQ(traced(c.fen, engine::term::BishopPawns + 1), c.blocked) << c.fen;
  }
}

// Pawns and kings on files e..h count in the wing's table at their folded index as well as in the
// common one; those on a..d only in the common one.
TEST_F(TunedTerms, WingTablesForPawnsAndKings) {
  const struct {
    const char* fen;
    int pawn_index, pawn_count, king_index, king_count;
  } cases[] = {
      // White's g2 pawn is rank 1, folded file b (index 5); its king on g1 index 1; Black's on a8.
      {"k7/8/8/8/8/8/6P1/6K1 w - - 0 1", 5, 1, 1, 1},
      // The same men on the queen's wing: no wing count.
      {"7k/8/8/8/8/8/1P6/1K6 w - - 0 1", 5, 0, 1, 0},
      // Black's f7 pawn and g8 king mirror White's f2 and g1: the counts cancel.
      {"6k1/5p2/8/8/8/8/5P2/6K1 w - - 0 1", 6, 0, 1, 0},
      // Black alone on the wing: its f7 pawn (relative rank 1, folded c) and its g8 king.
      {"6k1/5p2/8/8/8/8/2P5/2K5 w - - 0 1", 6, -1, 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(traced(c.fen, engine::term::PawnWingPst + c.pawn_index), c.pawn_count) << c.fen;
    EXPECT_EQ(traced(c.fen, engine::term::KingWingPst + c.king_index), c.king_count) << c.fen;
  }
}

// A passed pawn's stop square held by an own man, counted at the pawn's relative rank; a pawn that
// is not passed counts nothing however well its stop square is held.
TEST_F(TunedTerms, PassedPawnStopSquareGuarded) {
  const struct {
    const char* fen;
    int rank, count;
  } cases[] = {
      {"k7/8/8/4P1N1/8/8/8/K7 w - - 0 1", 4, 1},    // the g5 knight holds e6
      {"k7/8/8/4P3/8/8/8/K7 w - - 0 1", 4, 0},      // nothing holds it
      {"k7/8/3K4/4P3/8/8/8/8 w - - 0 1", 4, 1},     // the king holds it
      {"k7/8/8/5b2/3p4/8/8/K7 w - - 0 1", 4, -1},   // Black's d4 pawn, its d3 held by the f5 bishop
      {"k7/3p4/8/4P1N1/8/8/8/K7 w - - 0 1", 4, 0},  // d7 can take on e6: not passed
  };
  for (const auto& c : cases) EXPECT_EQ(traced(c.fen, engine::term::PassedGuarded + c.rank), c.count) << c.fen;
}

}  // namespace

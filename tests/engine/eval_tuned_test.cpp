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

}  // namespace

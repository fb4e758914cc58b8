// Static exchange evaluation on small positions that show each rule of the exchange.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "engine/make_move.h"
#include "engine/movegen.h"
#include "engine/see.h"

namespace {

using namespace engine;

struct SeeCase {
  const char* name;
  const char* fen;
  const char* move;
  // Net material for the side making the move, in hundredths of a pawn; negative when the exchange
  // loses.
  int value;
};

TEST(See, ExchangeValues) {
  // The values imply queen 1000 and king 10000. The promotion wins a rook and turns a pawn into a
  // queen, 500 + 900, then loses that queen to the knight: 1400 - 1000 = 400.
  const SeeCase cases[] = {
      {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 325},
      {"queen takes rook defended by pawn", "4k3/8/2p5/3r4/8/8/8/3QK3 w - - 0 1", "d1d5", -500},
      {"doubled rook behind the capturer recaptures", "3r2k1/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
      {"bishop steps onto a pawn-guarded square", "4k3/8/8/2p5/8/4B3/8/4K3 w - - 0 1", "e3d4", -325},
      {"quiet move to an unguarded square", "4k3/8/8/2p5/8/4B3/8/4K3 w - - 0 1", "e3f4", 0},
      {"en passant with nothing else attacking", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
      {"king does not recapture into a guarded square", "4k3/4p3/8/8/8/8/4R3/4RK2 w - - 0 1", "e2e7", 100},
      {"capturing promotion met by a knight", "1r2k3/P2n4/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 400},
      {"rook behind the pawn taken en passant recaptures", "4k3/8/8/3pP3/8/8/8/3rK3 w - d6 0 1", "e5d6", 0},
      {"a king capture that is answered costs the king", "4k3/8/8/8/8/2p5/3p4/3K4 w - - 0 1", "d1d2", -9900},
  };
  for (const auto& c : cases) {
    const Board board = engine_test::board_of(c.fen);
    // The text must be accepted even when the move leaves the king attacked, as d1d2 does beside
    // the pawn on c3.
    const Move m = move_from_text(c.move, &board);
    // An unread move ends the whole test, while a wrong value lets the remaining cases run.
    ASSERT_NE(m, NoMove) << c.name;
    EXPECT_EQ(see_value(m, &board), c.value) << c.name;
  }
}

TEST(See, EqualAttackersTakeInTheOrderOfTheManList) {
  // Black's a-rook goes round to d6, so that it stays first of Black's rooks in the man list though
  // it now stands above the h4 rook. The later one in the list, h4, takes first and uncovers
  // nothing: the knight is lost (-225). Had the d6 rook taken first, the white rook and queen
  // behind it would have won the exchange (100).
  Board board = engine_test::board_of("3Q4/3R4/8/7k/r2p3r/5N2/8/2K5 b - - 0 1");
  UndoInfo undo[4];
  const char* moves[] = {"a4a6", "c1b1", "a6d6", "b1c1"};
  for (int i = 0; i < 4; i++) {
    const Move m = move_from_text(moves[i], &board);
    ASSERT_NE(m, NoMove) << moves[i];
    make_move(&board, m, &undo[i]);
  }
  EXPECT_EQ(see_value(move_from_text("f3d4", &board), &board), -225);
}

}  // namespace

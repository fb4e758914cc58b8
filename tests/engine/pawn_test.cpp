#include "engine/pawn.h"

#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

using engine::PawnInfo;
using engine_test::board_of;

struct PawnCase {
  const char* name;
  const char* fen;
  int opening;
  int endgame;
  int passed_white;
  int passed_black;
  int lone_white;
};

// Scores are White minus Black; each case is worked out pawn by pawn in its comment.
const PawnCase pawn_cases[] = {
    // d4: isolated and open (-20/-20), passed.
    {"LoneIsolatedPassedPawn", "4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", -20, -20, 0x08, 0, 7 * 16 + 7},
    // c3 doubled (-10/-20) and isolated open (-20/-20); c2 isolated, not open (-10/-20).
    {"DoubledAndIsolated", "4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1", -40, -60, 0x04, 0, 6 * 16 + 6},
    // a2 backward and open (-16/-10) because of the black pawn b4 (isolated, not open: -10/-20).
    {"BackwardAgainstEnemyPawnAhead", "4k3/8/8/8/1p6/1P6/P7/4K3 w - - 0 1", -6, 10, 0, 0, 0},
    // With the black pawn on b5 instead, a2 is not backward; b5 isolated, not open.
    {"NotBackwardWhenEnemyPawnIsFar", "4k3/8/8/1p6/8/1P6/P7/4K3 w - - 0 1", 10, 20, 0, 0, 0},
    // A black pawn on a3 blocks a2: backward, not open (-8/-10); b3 passed; a3 isolated (-10/-20).
    {"BackwardBehindABlocker", "4k3/8/8/8/8/pP6/P7/4K3 w - - 0 1", 2, 10, 0x02, 0, 0},
    // c4 is a candidate: +10/+20; b4 passed; d6 isolated and open (-20/-20).
    {"Candidate", "4k3/8/3p4/8/1PP5/8/8/4K3 w - - 0 1", 30, 40, 0x02, 0, 0},
    // The same structure seen from Black.
    {"CandidateMirrored", "4k3/8/8/1pp5/8/3P4/8/4K3 b - - 0 1", -30, -40, 0, 0x02, 0},
    // Start position: nothing to score, every pawn on its starting rank.
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 0, 0},
};

class PawnStructure : public ::testing::TestWithParam<PawnCase> {
 protected:
  void SetUp() override { engine_test::prepare_defaults(); }
};

TEST_P(PawnStructure, EntryMatchesTheRules) {
  const PawnCase& c = GetParam();
  engine::Board board = board_of(c.fen);
  PawnInfo info;
  engine::pawn_probe(&info, &board);
  EXPECT_EQ(info.opening, c.opening);
  EXPECT_EQ(info.endgame, c.endgame);
  EXPECT_EQ(info.passed_files[engine::White], c.passed_white);
  EXPECT_EQ(info.passed_files[engine::Black], c.passed_black);
  EXPECT_EQ(info.lone_pawn_file[engine::White], c.lone_white);
  EXPECT_EQ(info.lock, uint32_t(board.pawn_key >> 32));
}

INSTANTIATE_TEST_SUITE_P(Cases, PawnStructure, ::testing::ValuesIn(pawn_cases),
                         [](const ::testing::TestParamInfo<PawnCase>& test_info) { return std::string(test_info.param.name); });

TEST(PawnStructureFlags, StartingRankAndLonePawnBlockedByNeighbour) {
  engine_test::prepare_defaults();
  PawnInfo info;
  engine::Board start = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  engine::pawn_probe(&info, &start);
  EXPECT_EQ(info.flags[engine::White], 1);
  EXPECT_EQ(info.flags[engine::Black], 1);

  // All white pawns on the e-file, a black pawn on d5 above the rearmost one: no lone pawn.
  engine::Board blocked = board_of("4k3/8/8/3p4/4P3/4P3/8/4K3 w - - 0 1");
  engine::pawn_probe(&info, &blocked);
  EXPECT_EQ(info.lone_pawn_file[engine::White], 0);
  EXPECT_EQ(info.flags[engine::White], 0);
  // Black's only pawn d5 has the white pawns e4 and e3 in front of it from its side: none either.
  EXPECT_EQ(info.lone_pawn_file[engine::Black], 0);
}

TEST(PawnStructureWeight, ZeroWeightKeepsPassedAndLoneFiles) {
  engine::options_reset();
  engine::option_assign("Pawn Structure", "0");
  engine_test::prepare_evaluation();
  engine::Board board = board_of("4k3/8/8/8/3P4/8/8/4K3 w - - 0 1");
  PawnInfo info;
  engine::pawn_probe(&info, &board);
  EXPECT_EQ(info.opening, 0);
  EXPECT_EQ(info.endgame, 0);
  EXPECT_EQ(info.passed_files[engine::White], 0x08);
  EXPECT_EQ(info.lone_pawn_file[engine::White], 7 * 16 + 7);
  engine_test::prepare_defaults();
}

TEST(PawnRamp, GrowsFromThirdToSeventhRank) {
  engine_test::prepare_defaults();
  EXPECT_EQ(engine::rank_ramp_value(5, 55, 7), 10);
  EXPECT_EQ(engine::rank_ramp_value(10, 110, 7), 20);
  EXPECT_EQ(engine::rank_ramp_value(10, 70, 6), 10);
  EXPECT_EQ(engine::rank_ramp_value(10, 70, 10), 70);
}

TEST(PawnBits, TablesAgreeWithTheirDefinitions) {
  engine_test::prepare_defaults();
  EXPECT_EQ(engine::lowest_rank_of[0], 11);
  EXPECT_EQ(engine::highest_rank_of[0], 4);
  EXPECT_EQ(engine::ranks_flipped[0x01], 0x80);
  EXPECT_EQ(engine::ranks_next3[10], 0x80);  // only rank 11 lies on the board
  EXPECT_EQ(engine::ranks_above[7], 0xF0);
  EXPECT_EQ(engine::rank_count_of[0xFF], 8);
}

}  // namespace

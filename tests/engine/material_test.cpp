/*
 * Checks what material_probe writes into a MaterialInfo: an ending code, flags for the position
 * and for each colour, multipliers, a phase and a pair of scores. A table of positions drives one
 * parameterised test, which turns each FEN into a board, probes it and compares the fields that
 * the row does not leave open. Further tests follow the probe counters and the "Material" option.
 * Options and counters outlive a single test, so each one prepares the engine before it probes,
 * and those that change the option call prepare_defaults again at the end.
 */
#include "engine/material.h"

#include <gtest/gtest.h>

#include <cstring>

#include "eval_fixture.h"

namespace {

using engine::MaterialInfo;
using engine_test::board_of;

struct MaterialCase {
  const char* name;
  const char* fen;
  // 0 means that the material is not one of the recognised endings, as in the KQKR row.
  int code;
  int flags;           // -1: not checked
  // Index 0 is White and 1 is Black. The value 8 sits with the side facing the attackers: a white
  // queen and knight against a bare king give {0, 8}.
  int colour_flags[2]; // -1: not checked
  int mul[2];
  // Runs from 0 in the start position to 256 with bare kings; one rook each gives 213.
  int phase;           // -1: not checked
  int opening;         // -99999: not checked
  int endgame;
};

constexpr int Any = -1;
constexpr int AnyScore = -99999;

// Scores are White minus Black whoever is to move: in KKNP Black owns a knight (325) and a pawn
// (80 in the opening, 90 in the endgame), hence -405 and -415.
const MaterialCase material_cases[] = {
    {"KRKR", "4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", engine::EgKRKR, Any, {Any, Any}, {0, 0}, 213, 0, 0},
    {"KPK", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", engine::EgKPK, 1, {1, 0}, {16, 2}, 256, 80, 90},
    {"KK", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", engine::EgKK, 1, {Any, Any}, {2, 2}, 256, 0, 0},
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, Any, {8, 8}, {16, 16}, 0, 0, 0},
    {"KNNK", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, Any, {Any, Any}, {0, Any}, Any, AnyScore, AnyScore},
    {"KNNKP", "4k3/4p3/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, Any, {Any, Any}, {1, Any}, Any, AnyScore, AnyScore},
    {"KBBKN", "4k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, Any, {Any, Any}, {8, Any}, Any, AnyScore, AnyScore},
    {"KBKB", "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", engine::EgKBKB, 3, {Any, Any}, {0, 0}, Any, 0, 0},
    {"KQKR is no recognised ending", "4k2r/8/8/8/8/8/8/3QK3 w - - 0 1", 0, 0, {0, 0}, {16, 2}, Any, 500, 500},
    {"KRKN is no recognised ending", "4k1n1/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, {Any, Any}, {2, 0}, Any, AnyScore, AnyScore},
    {"KKNP", "4k1n1/4p3/8/8/8/8/8/4K3 b - - 0 1", engine::EgKKNP, 0, {0, 0}, {2, 16}, Any, -405, -415},
    {"KRKRP", "4k2r/4p3/8/8/8/8/8/R3K3 w - - 0 1", engine::EgKRKRP, 0, {0, 0}, {Any, Any}, Any, -80, -90},
    {"KBPKB", "4kb2/8/8/8/8/8/4P3/2B1K3 w - - 0 1", engine::EgKBPKB, 2, {3, 0}, {Any, Any}, Any, 80, 90},
    {"Bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, Any, {Any, Any}, {16, 2}, Any, 700, 700},
    {"Opposite bishops with pawns", "4kb2/pp6/8/8/8/8/PPPP4/2B1K3 w - - 0 1", 0, 2, {3, 3}, {16, 16}, Any, 160,
     180},
    {"King danger needs a queen and another piece", "4k3/8/8/8/8/8/8/3QK1N1 b - - 0 1", 0, 0, {0, 8}, {16, 2},
     Any, AnyScore, AnyScore},
};

class MaterialTable : public ::testing::TestWithParam<MaterialCase> {
 protected:
  void SetUp() override { engine_test::prepare_defaults(); }
};

TEST_P(MaterialTable, EntryMatchesTheRules) {
  const MaterialCase& c = GetParam();
  engine::Board board = board_of(c.fen);
  MaterialInfo info;
  engine::material_probe(&info, &board);
  EXPECT_EQ(info.endgame_code, c.code);
  if (c.flags != Any) {
    EXPECT_EQ(info.flags, c.flags);
  }
  for (int x = 0; x < 2; x++) {
    if (c.colour_flags[x] != Any) {
      EXPECT_EQ(info.colour_flags[x], c.colour_flags[x]) << "colour " << x;
    }
    if (c.mul[x] != Any) {
      EXPECT_EQ(info.mul[x], c.mul[x]) << "colour " << x;
    }
  }
  if (c.phase != Any) {
    EXPECT_EQ(info.phase, c.phase);
  }
  if (c.opening != AnyScore) {
    EXPECT_EQ(info.opening, c.opening);
  }
  if (c.endgame != AnyScore) {
    EXPECT_EQ(info.endgame, c.endgame);
  }
  // The lock is the upper half of the 64-bit material key, and it is checked for every row.
  EXPECT_EQ(info.lock, uint32_t(board.material_key >> 32));
}

INSTANTIATE_TEST_SUITE_P(Cases, MaterialTable, ::testing::ValuesIn(material_cases),
                         [](const ::testing::TestParamInfo<MaterialCase>& test_info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so each
                           // other character, such as a space, becomes an underscore.
                           for (const char* p = test_info.param.name; *p; p++) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(MaterialTableCache, SecondProbeHitsAndCountsAreKept) {
  engine_test::prepare_defaults();
  engine::Board start = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  engine::Board ending = board_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  MaterialInfo first, second, other;
  engine::material_probe(&first, &start);
  engine::material_probe(&other, &ending);
  engine::material_probe(&second, &start);
  const engine::MaterialStats& stats = engine::material_stats();
  // The first two probes miss and store their entries; the third repeats the start position and
  // hits. The exact counts need counters that stood at zero before the first probe.
  EXPECT_EQ(stats.probes, 3u);
  EXPECT_EQ(stats.hits, 1u);
  EXPECT_EQ(stats.stores, 2u);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  engine::material_table_wipe();
  EXPECT_EQ(engine::material_stats().probes, 0u);
}

TEST(MaterialWeight, HalfWeightTruncatesAKnight) {
  engine::options_reset();
  engine::option_assign("Material", "50");
  engine_test::prepare_evaluation();
  engine::Board board = board_of("4k3/8/8/8/8/8/8/4KN2 w - - 0 1");
  MaterialInfo info;
  engine::material_probe(&info, &board);
  // A knight counts 325, and 325 * 50 / 100 = 162.5 loses its fraction.
  EXPECT_EQ(info.opening, 162);
  EXPECT_EQ(info.endgame, 162);
  engine_test::prepare_defaults();
}

TEST(MaterialWeight, OutOfRangeOptionIsHeldToItsRange) {
  engine::options_reset();
  engine::option_assign("Material", "100000");
  engine_test::prepare_evaluation();
  engine::Board board = board_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  MaterialInfo info;
  engine::material_probe(&info, &board);
  // A queen counts 1000, so the cap gives 1000 * 4; unclamped, the option would give 1000000.
  EXPECT_EQ(info.opening, 4000);  // 400 % at most
  engine_test::prepare_defaults();
}

}  // namespace

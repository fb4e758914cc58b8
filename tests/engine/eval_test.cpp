#include "engine/eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/movegen.h"
#include "eval_fixture.h"

namespace {

using engine::Board;
using engine_test::board_of;
using engine_test::mirror_fen;

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class Evaluation : public ::testing::Test {
 protected:
  void SetUp() override { engine_test::prepare_defaults(); }
};

TEST_F(Evaluation, StartPositionIsLevelForEitherSide) {
  Board white = board_of(StartFen);
  Board black = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(engine::evaluate(&white), 0);
  EXPECT_EQ(engine::evaluate(&black), 0);
}

// Plays random legal games, preferring captures so that the material thins out, and checks that
// every position scores the same as its colour-mirrored twin.
TEST_F(Evaluation, MirroredPositionsScoreTheSame) {
  std::vector<std::string> seeds = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
      "2b1k3/p7/8/8/8/8/7P/4KB2 w - - 0 1",
      "4k3/8/8/8/8/8/1PP5/3RK3 w - - 0 1",
      // Small endings where the draw rules and scale factors come into play.
      "8/PK6/8/8/5k2/8/7q/8 w - - 0 1",
      "8/8/8/8/3P4/8/2n1K3/k7 w - - 0 1",
      "3k4/8/8/3P4/8/8/R7/4K2r w - - 0 1",
      "4kb2/8/8/8/8/8/4P3/2B1K3 w - - 0 1",
      "7k/8/8/8/8/8/4B2P/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/1p6/R3K3 w - - 0 1",
      "4k3/8/8/8/8/8/1p6/2B1K3 w - - 0 1",
      "4k3/P7/8/8/8/8/8/N3K3 w - - 0 1",
      "4k3/8/4b3/8/3p4/8/3K4/N7 b - - 0 1",
      "2k5/8/2PK4/8/8/8/8/8 w - - 0 1",
  };
  int positions = 0;
  for (const std::string& fen : engine_test::playout_fens(seeds, 72, 80, 20261220)) {
    Board board = board_of(fen);
    Board twin = board_of(mirror_fen(fen));
    ASSERT_EQ(engine::evaluate(&board), engine::evaluate(&twin)) << fen;
    positions++;
  }
  EXPECT_GT(positions, 1000);
}

// Scores added up by hand, term by term, in the comments.
TEST_F(Evaluation, SmallPositionsAddUpExactly) {
  struct Case {
    const char* fen;
    int score;
  };
  const Case cases[] = {
      // KPK, pawn e2: passed opening 10, endgame 20 (base 180, ramp 0 on the second rank);
      // material 80/90; piece-square 5/0; pawn structure -20/-20 (isolated, open). Phase 256:
      // endgame 20 + 90 - 20 = 90, White's factor 16.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 90},
      {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", -90},
      // KRK, rook a1: mobility 10 - 7 = 3 (6/12), open file 10/10; material 500/500;
      // piece-square -6/0. Opening 510, endgame 522, phase 235: (510 * 21 + 522 * 235) / 256.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 521},
      // Black queen d4 and rook e8 against White's king and three pawns. Pieces: queen mobility
      // 25 - 13 (12/24), rook 13 - 7 (12/24) and open file (10/10): -34/-58. King safety: the
      // queen alone reaches the zone (weight 0), shelter 11 twice halved: -11. Passed pawns:
      // f2, g2, h2 and a7 each 10 in the opening, 20 in the endgame: 20/40. Material
      // -1340/-1320, piece-square 2/16, pawn structure 20/20 (a7 isolated). Opening -1343,
      // endgame -1302, phase 192: (-1343 * 64 - 1302 * 192) / 256 = -1312.25.
      {"k3r3/p7/8/8/3q4/8/5PPP/6K1 w - - 0 1", -1312},
      // Bishop a7 trapped by b6 (-100/-100) and rook h1 shut in by the king on g1 (-50/0).
      // Pieces: rook mobility 0 and open file 10/10, bishop 2 - 6 (-20/-20). Passed b6 for
      // Black: 10/20. Material 745/735, piece-square 31/-36, pawn structure 20/20. Opening
      // 776 - 150, endgame 689 - 100, phase 224: (626 * 32 + 589 * 224) / 256 = 593.6.
      {"4k3/B7/1p6/8/8/8/8/6KR w - - 0 1", 593},
      // White queen, rook and knight against Black's king and three pawns. Pieces: queen 20 - 13
      // (7/14), rook 9 - 7 (4/8) with +20 for the black king on its file, knight 7 - 4
      // (12/12): 43/34. King safety for Black: rook and knight reach g7, (3 * 20) * 128 / 256
      // = 30, shelter 11: +41. Passed f7, g7, h7 (pushes safe by exchange): -30/-60. Material
      // 1585/1555, piece-square 22/-15. Opening 1661, endgame 1514, phase 181.
      {"6k1/5ppp/8/5N2/8/3Q2R1/8/K7 w - - 0 1", 1557},
  };
  for (const Case& c : cases) {
    Board board = board_of(c.fen);
    EXPECT_EQ(engine::evaluate(&board), c.score) << c.fen;
  }
}

// Men scattered at random, up to nine queens a side and pawns on the seventh: every legal
// placement scores within the evaluation's range and like its mirrored twin.
TEST_F(Evaluation, RandomPlacementsScoreLikeTheirTwins) {
  std::mt19937 random(4242);
  const char letters[] = "PPPPPPPPNNBBRRQQQQQQQQQ";
  int checked = 0;
  for (int attempt = 0; attempt < 6000 && checked < 1500; attempt++) {
    char cells[64];
    std::fill(cells, cells + 64, '.');
    cells[random() % 64] = 'K';
    int black_king;
    do black_king = random() % 64; while (cells[black_king] != '.');
    cells[black_king] = 'k';
    int men = random() % 24;
    for (int i = 0; i < men; i++) {
      int s = random() % 64;
      if (cells[s] != '.') continue;
      char c = letters[random() % (sizeof letters - 1)];
      if (c == 'P' && (s < 8 || s >= 56)) continue;
      cells[s] = (random() % 2) ? c : char(std::tolower(c));
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
      int empty = 0;
      for (int file = 0; file < 8; file++) {
        char c = cells[rank * 8 + file];
        if (c == '.') {
          empty++;
          continue;
        }
        if (empty) fen += char('0' + empty);
        empty = 0;
        fen += c;
      }
      if (empty) fen += char('0' + empty);
      if (rank) fen += '/';
    }
    fen += (random() % 2) ? " w - - 0 1" : " b - - 0 1";
    Board board;
    char error[128];
    if (!engine::board_try_fen(&board, fen.c_str(), error, sizeof error)) continue;
    Board twin = board_of(mirror_fen(fen));
    int score = engine::evaluate(&board);
    ASSERT_LE(std::abs(score), engine::ScoreEvalLimit) << fen;
    ASSERT_EQ(score, engine::evaluate(&twin)) << fen;
    checked++;
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(Evaluation, DeadDrawMaterialScoresZero) {
  for (const char* fen : {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", "3qk3/8/8/8/8/8/8/3QK3 b - - 0 1",
                          "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
                          "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1"}) {
    Board board = board_of(fen);
    EXPECT_EQ(engine::evaluate(&board), 0) << fen;
  }
}

TEST_F(Evaluation, ScoreIsFromTheSideToMove) {
  Board white = board_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  Board black = board_of("4k3/8/8/8/8/8/8/3QK3 b - - 0 1");
  EXPECT_GT(engine::evaluate(&white), 900);
  EXPECT_LT(engine::evaluate(&black), -900);
}

TEST_F(Evaluation, ShelterOfUnmovedPawnsIsEleven) {
  Board board = board_of("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1");
  EXPECT_EQ(engine::shelter(&board, engine::White, engine::G1), 11);
  // g2 gone: the own file counts twice, 2 x 36.
  Board open = board_of("4k3/8/8/8/8/8/5P1P/6K1 w - - 0 1");
  EXPECT_EQ(engine::shelter(&open, engine::White, engine::G1), 72);
  // g3 instead of g2 (2 x 11), and a black pawn storming on h4 (relative rank 8 for Black: +30).
  Board storm = board_of("4k3/8/8/8/7p/6P1/5P1P/6K1 w - - 0 1");
  EXPECT_EQ(engine::shelter(&storm, engine::White, engine::G1), 22 + 30);
  // Seen from Black, on the a-file only two files count.
  Board black = board_of("k7/pp6/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(engine::shelter(&black, engine::Black, engine::A8), 11);
}

TEST_F(Evaluation, UnstoppablePawnOutscoresACatchablePawn) {
  // Black to move: a6 is outside the square of the king on e1 (7 > 2 + 1), scored as a queen.
  Board far = board_of("8/8/P7/8/8/8/8/K3k3 b - - 0 1");
  Board near = board_of("1k6/8/P7/8/8/8/8/K7 b - - 0 1");
  EXPECT_LT(engine::evaluate(&far), engine::evaluate(&near) - 300);
}

TEST(EvaluationWeights, KingSafetyZeroRemovesShelterAndKingOpeningSquares) {
  engine::options_reset();
  engine::option_assign("King Safety", "0");
  engine_test::prepare_evaluation();
  EXPECT_EQ(engine::pst[10][6][0], 0);
  EXPECT_EQ(engine::pst[11][62][0], 0);
  // The hand-worked position with the king attack: opening 1661 loses the +41 of king safety
  // and the kings' opening squares (40 - 50), giving 1630; (1630 * 75 + 1514 * 181) / 256.
  Board attacked = board_of("6k1/5ppp/8/5N2/8/3Q2R1/8/K7 w - - 0 1");
  EXPECT_EQ(engine::evaluate(&attacked), 1547);
  engine_test::prepare_defaults();
  EXPECT_EQ(engine::pst[10][6][0], 50);
  attacked = board_of("6k1/5ppp/8/5N2/8/3Q2R1/8/K7 w - - 0 1");  // sums from the new table
  EXPECT_EQ(engine::evaluate(&attacked), 1557);
}

}  // namespace

// The tuned evaluation and its tuner: colour symmetry, the engine's sum against the tuner's trace,
// quiet-position selection from games, and the fit recovering weights it labelled positions with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/board.h"
#include "engine/eval_tuned.h"
#include "engine/movegen.h"
#include "engine/option.h"
#include "engine/make_move.h"
#include "engine/eval_fixture.h"
#include "tune/tune.h"

namespace {

using engine::Board;
using engine_test::board_of;
using engine_test::mirror_fen;

class Tuned : public ::testing::Test {
 protected:
  void SetUp() override { tune::tune_setup(); }
};

const char* const Seeds[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "2r2rk1/pp3ppp/2n1b3/3pP3/3P4/2NB1N2/PP3PPP/R4RK1 b - - 0 15",
    "6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/PK6/8/8/5k2/8/7q/8 w - - 0 1",
    "4kb2/8/8/8/8/8/4P3/2B1K3 w - - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P1BPPP/R1BQK2R w KQ - 0 10",
    // Bishops hemmed by blocked pawns of their colour; kings castled on opposite wings.
    "r1bqkbnr/pp3ppp/2n1p3/2ppP3/3P4/2P2N2/PP3PPP/RNBQKB1R w KQkq - 0 5",
    "r4rk1/ppp2ppp/2n1b3/3p4/3P4/2N1B3/PPP2PPP/2KR3R w - - 0 12",
    // A passed pawn whose stop square a knight holds.
    "6k1/5ppp/8/3P4/2N5/8/5PPP/6K1 w - - 0 1",
};

// Random games from the seeds: positions of every phase, with passed pawns, open files and kings
// under attack along the way.
std::vector<std::string> playout_fens(int games, int plies, unsigned seed) {
  return engine_test::playout_fens(std::vector<std::string>(std::begin(Seeds), std::end(Seeds)), games, plies, seed);
}

TEST_F(Tuned, MirroredPositionsScoreTheSameAndTraceNegated) {
  for (const std::string& fen : playout_fens(44, 70, 20270103)) {
    Board board = board_of(fen);
    Board twin = board_of(mirror_fen(fen));
    ASSERT_EQ(engine::evaluate_tuned(&board), engine::evaluate_tuned(&twin)) << fen;
    engine::EvalTrace a, b;
    engine::evaluate_trace(&board, &a);
    engine::evaluate_trace(&twin, &b);
    ASSERT_EQ(a.phase, b.phase) << fen;
    ASSERT_EQ(a.mul[0], b.mul[1]) << fen;
    for (int i = 0; i < engine::term::Count; i++) ASSERT_EQ(a.coeff[i], -b.coeff[i]) << fen << " term " << i;
  }
}

// The engine's weighted walk and the tuner's linear score of the trace agree to rounding, so the
// tuner fits the evaluation the engine plays with.
TEST_F(Tuned, EngineScoreIsTheTracedLinearScore) {
  tune::DataSet data;
  std::vector<int> engine_scores;
  for (const std::string& fen : playout_fens(22, 70, 7)) {
    Board board = board_of(fen);
    size_t before = data.samples.size();
    tune::add_position(&data, &board, 0.5f);
    if (data.samples.size() == before) {
      EXPECT_EQ(engine::evaluate_tuned(&board), 0) << fen;  // drawn whatever the weights
      continue;
    }
    int score = engine::evaluate_tuned(&board);
    engine_scores.push_back(board.turn == engine::White ? score : -score);
  }
  tune::Weights weights = tune::weights_of(engine::tuned_weights);
  ASSERT_EQ(engine_scores.size(), data.samples.size());
  for (size_t i = 0; i < data.samples.size(); i++) {
    double expected = tune::sample_score(data, data.samples[i], weights);
    // Whole-number steps in the engine (blend, scale) lose at most a couple of centipawns.
    EXPECT_NEAR(engine_scores[i], std::clamp(expected, double(-engine::ScoreEvalLimit), double(engine::ScoreEvalLimit)),
                3.0)
        << "sample " << i;
  }
}

// Each weight option scales its group of terms in the tuned evaluation, whatever the engine has
// cached of earlier positions.
TEST_F(Tuned, WeightOptionsScaleTheirGroups) {
  const struct {
    const char* option;
    engine::TermGroup group;
  } cases[] = {{"Material", engine::GroupMaterial},
               {"Piece Activity", engine::GroupActivity},
               {"King Safety", engine::GroupKing},
               {"Pawn Structure", engine::GroupPawns},
               {"Passed Pawns", engine::GroupPassed}};
  const std::vector<std::string> fens = playout_fens(8, 60, 11);
  for (const auto& c : cases) {
    tune::Weights weights = tune::weights_of(engine::tuned_weights);
    for (const engine::TermBlock& block : engine::term_blocks) {
      if (block.group != c.group) continue;
      for (int i = 2 * block.offset; i < 2 * (block.offset + block.size); i++) weights[i] /= 2;
    }
    engine::option_assign(c.option, "50");
    engine::tuned_evaluation_setup();
    for (const std::string& fen : fens) {
      Board board = board_of(fen);
      tune::DataSet data;
      tune::add_position(&data, &board, 0.5f);
      if (data.samples.empty()) continue;
      int score = engine::evaluate_tuned(&board);
      double expected = tune::sample_score(data, data.samples[0], weights);
      EXPECT_NEAR(board.turn == engine::White ? score : -score,
                  std::clamp(expected, double(-engine::ScoreEvalLimit), double(engine::ScoreEvalLimit)), 3.0)
          << c.option << " " << fen;
    }
    engine::options_reset();
    engine::tuned_evaluation_setup();
  }
}

TEST_F(Tuned, QuietMeansNoWinningCaptureAndNoCheck) {
  struct Case {
    const char* fen;
    bool quiet;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", true},     // exd5 Qxd5 is even
      {"rnb1kbnr/pppp1ppp/8/4p1q1/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 3", false},  // Bxg5 wins the queen
      {"rnbqkbnr/ppp2ppp/8/3pp3/4P3/5Q2/PPPP1PPP/RNB1KBNR w KQkq - 0 3", false},  // exd5: Qxd5 Qxd5
      {"rnbqkb1r/pppp1ppp/5n2/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 2 3", false},  // Qxe5+ or Qxf7 to come
      {"rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 3", true},
      {"rnbqk1nr/pppp1ppp/8/2b1p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3", true},
      {"rnbqkbnr/ppp1pppp/8/1B1p4/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 2", false},  // in check
  };
  for (const Case& c : cases) {
    Board board = board_of(c.fen);
    EXPECT_EQ(tune::position_is_quiet(&board), c.quiet) << c.fen;
  }
}

// Games with a result give their quiet positions after the skipped plies; a game without one gives
// none; an illegal move (3. Ke3) is reported with where it stands, and the positions before it stay.
TEST_F(Tuned, GamesGiveLabelledQuietPositions) {
  char path[] = "/tmp/tune_test_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string games =
      "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0\n\n"
      "[Result \"*\"]\n\n1. d4 d5 2. c4 e6 *\n\n"
      "[Result \"0-1\"]\n\n1. d4 Nf6 2. c4 g6 3. Nc3 Bg7 4. e4 d6 0-1\n\n"
      "[Result \"1/2-1/2\"]\n\n1. e4 c5 2. Nf3 d6 3. Ke3 Nf6 4. Kd5 1/2-1/2\n";
  ASSERT_EQ(write(fd, games.data(), games.size()), ssize_t(games.size()));
  close(fd);

  tune::DataSet data;
  std::string error;
  EXPECT_FALSE(tune::load_pgn(path, 4, &data, &error));
  EXPECT_NE(error.find("Ke3"), std::string::npos) << error;
  EXPECT_EQ(data.games, 3);  // the unfinished game is read, not used
  ASSERT_FALSE(data.samples.empty());
  int white_wins = 0, black_wins = 0;
  for (const tune::Sample& s : data.samples) {
    (s.result == 1.0f ? white_wins : s.result == 0.0f ? black_wins : white_wins) += 1;
    EXPECT_NE(s.result, 0.5f);
  }
  EXPECT_EQ(white_wins, 5);  // plies 4..9 of the first game but the last: ...Nxe4 wins a pawn
  EXPECT_GT(black_wins, 0);
  unlink(path);

  tune::DataSet none;
  EXPECT_FALSE(tune::load_pgn("/nonexistent/games.pgn", 0, &none, &error));
  EXPECT_FALSE(error.empty());
}

// Positions labelled by the logistic of known weights: the fit, started elsewhere, finds them
// again; and two runs give the same weights to the last bit whatever the threads.
TEST_F(Tuned, FitRecoversTheWeightsItLabelledWith) {
  tune::DataSet data;
  for (const std::string& fen : playout_fens(44, 60, 99)) {
    Board board = board_of(fen);
    tune::add_position(&data, &board, 0.5f);
  }
  ASSERT_GT(data.samples.size(), 1000u);

  using engine::term::Material;
  const int pawn = Material, knight = Material + 1, rook = Material + 3, pair = engine::term::BishopPair;
  const int doubled = engine::term::Doubled;
  tune::Weights truth = tune::start_weights();
  truth[2 * pawn] = 80, truth[2 * pawn + 1] = 120;
  truth[2 * knight] = 340, truth[2 * knight + 1] = 290;
  truth[2 * rook] = 460, truth[2 * rook + 1] = 560;
  truth[2 * pair] = 30, truth[2 * pair + 1] = 60;
  truth[2 * doubled] = -10, truth[2 * doubled + 1] = -40;
  const double k = 1.2;
  for (tune::Sample& s : data.samples) {
    double score = tune::sample_score(data, s, truth);
    s.result = float(1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)));
  }

  std::vector<bool> active(truth.size(), false);
  for (int t : {pawn, knight, rook, pair, doubled}) active[2 * t] = active[2 * t + 1] = true;
  tune::FitOptions options;
  options.epochs = 1500;
  options.rate = 2.0;
  options.active = active;
  tune::Weights found = tune::start_weights();
  tune::fit_weights(data, k, &found, options);
  for (int t : {pawn, knight, rook, pair, doubled}) {
    EXPECT_NEAR(found[2 * t], truth[2 * t], 6.0) << "term " << t << " middlegame";
    EXPECT_NEAR(found[2 * t + 1], truth[2 * t + 1], 6.0) << "term " << t << " endgame";
  }
  EXPECT_NEAR(tune::fit_scale(data, truth), k, 0.01);

  options.epochs = 50;
  options.threads = 3;
  tune::Weights again = tune::start_weights(), once = tune::start_weights();
  tune::fit_weights(data, k, &again, options);
  options.threads = 1;
  tune::fit_weights(data, k, &once, options);
  EXPECT_EQ(again, once);
}

// The squared-distance term holds a weight where the fit started when asked to, and near zero
// otherwise; the data alone would move it to the labels' value, and so would a weight marked
// unanchored with no pull of its own.
TEST_F(Tuned, L2HoldsTheWeightsNearTheStartOrNearZero) {
  tune::DataSet data;
  for (const std::string& fen : playout_fens(44, 60, 99)) {
    Board board = board_of(fen);
    tune::add_position(&data, &board, 0.5f);
  }
  const int doubled = engine::term::Doubled;
  tune::Weights start = tune::handset_weights();
  tune::Weights truth = start;
  truth[2 * doubled] = -60, truth[2 * doubled + 1] = -80;
  const double k = 1.2;
  for (tune::Sample& s : data.samples) {
    s.result = float(1.0 / (1.0 + std::pow(10.0, -k * tune::sample_score(data, s, truth) / 400.0)));
  }
  std::vector<bool> active(truth.size(), false);
  active[2 * doubled] = active[2 * doubled + 1] = true;
  struct Case {
    double l2;
    bool to_start;
    bool unanchored;  // with l2_unanchored 0
    double mg, eg;
  };
  // The hand-set start has -10 and -20.
  const Case cases[] = {{0, false, false, -60, -80},
                        {1e-2, true, false, -10, -20},
                        {1e-2, false, false, 0, 0},
                        {1e-2, true, true, -60, -80}};
  for (const Case& c : cases) {
    tune::FitOptions options;
    options.epochs = 1500;
    options.rate = 2.0;
    options.active = active;
    options.l2 = c.l2;
    options.l2_to_start = c.to_start;
    if (c.unanchored) options.unanchored = active;
    tune::Weights found = start;
    tune::fit_weights(data, k, &found, options);
    EXPECT_NEAR(found[2 * doubled], c.mg, 6.0) << "l2 " << c.l2 << (c.to_start ? " to start" : " to zero");
    EXPECT_NEAR(found[2 * doubled + 1], c.eg, 6.0) << "l2 " << c.l2 << (c.to_start ? " to start" : " to zero");
  }
}

// A file's weight counts its positions that many times: positions of weight 2 fit, and score in
// the error, as the same positions listed twice would, also against an L2 pull strong enough to
// show a wrong total; and the weight moves the fit toward those positions' labels.
TEST_F(Tuned, WeightedPositionsCountAsRepeatedOnes) {
  tune::DataSet positions;
  for (const std::string& fen : playout_fens(22, 60, 5)) {
    Board board = board_of(fen);
    tune::add_position(&positions, &board, 0.5f);
  }
  const int pair = engine::term::BishopPair;
  const double k = 1.2;
  // Each position twice, labelled by two values of the bishop pair, so that the weighting shows.
  tune::DataSet weighted, repeated, plain;
  for (int copy = 0; copy < 3; copy++) {
    tune::Weights truth = tune::start_weights();
    truth[2 * pair] = truth[2 * pair + 1] = copy == 2 ? -10 : -60;
    for (const tune::Sample& s : positions.samples) {
      tune::Sample labelled = s;
      labelled.result = float(1.0 / (1.0 + std::pow(10.0, -k * tune::sample_score(positions, s, truth) / 400.0)));
      repeated.samples.push_back(labelled);
      if (copy == 1) continue;
      plain.samples.push_back(labelled);
      labelled.weight = copy == 0 ? 2 : 1;
      weighted.samples.push_back(labelled);
    }
  }
  weighted.entries = repeated.entries = plain.entries = positions.entries;
  std::vector<bool> active(2 * engine::term::Count, false);
  active[2 * pair] = active[2 * pair + 1] = true;
  tune::FitOptions options;
  options.epochs = 800;
  options.rate = 2.0;
  options.active = active;
  options.l2 = 1e-8;
  tune::Weights a = tune::start_weights(), b = a, c = a;
  tune::fit_weights(weighted, k, &a, options);
  tune::fit_weights(repeated, k, &b, options);
  tune::fit_weights(plain, k, &c, options);
  for (int phase = 0; phase < 2; phase++) {
    EXPECT_NEAR(a[2 * pair + phase], b[2 * pair + phase], 0.01) << "phase " << phase;
    EXPECT_LT(a[2 * pair + phase], c[2 * pair + phase] - 1) << "phase " << phase;
  }
  EXPECT_NEAR(tune::mean_error(weighted, a, k), tune::mean_error(repeated, a, k), 1e-12);
}

// The held-out games cut by the ranges of game numbers their files had: every held-out position
// lands in exactly one range, in order, and scores as it did (its terms moved along with it).
TEST_F(Tuned, HeldOutGamesSplitByRangesKeepTheirTerms) {
  tune::DataSet data;
  for (const std::string& fen : playout_fens(22, 60, 11)) {
    Board board = board_of(fen);
    tune::add_position(&data, &board, 0.5f);
    if (data.samples.size() % 4 == 0) data.games++;
  }
  data.games++;
  tune::DataSet kept, held;
  tune::split_games(data, 3, &kept, &held);
  const tune::Weights w = tune::handset_weights();
  std::vector<double> scores;
  for (const tune::Sample& s : held.samples) scores.push_back(tune::sample_score(held, s, w));
  const long cuts[] = {0, 3, 4, 9, 21, data.games};  // 0, 3, 9 and 21 are held out
  size_t next = 0;
  for (int r = 0; r + 1 < int(std::size(cuts)); r++) {
    tune::DataSet part = tune::games_between(held, cuts[r], cuts[r + 1]);
    for (const tune::Sample& s : part.samples) {
      ASSERT_LT(next, scores.size());
      EXPECT_GE(long(s.game), cuts[r]);
      EXPECT_LT(long(s.game), cuts[r + 1]);
      EXPECT_EQ(s.game, held.samples[next].game);
      EXPECT_DOUBLE_EQ(tune::sample_score(part, s, w), scores[next]) << "position " << next;
      next++;
    }
  }
  EXPECT_EQ(next, held.samples.size());
}

}  // namespace

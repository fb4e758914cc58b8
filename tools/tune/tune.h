#pragma once
// The evaluation tuner: quiet positions from PGN games, each labelled with its game's result, and
// a fit of the tuned evaluation's weights to those results by the logistic error (the scaling
// constant first, then every weight by Adam on the exact gradient of the linear score).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/eval_tuned.h"

namespace engine {
struct Board;
}

namespace tune {

// One position: the result for White (1, 0.5, 0), the phase and draw scales, and its terms.
struct Sample {
  float result;
  uint8_t phase;
  uint8_t mul[2];
  uint32_t begin;  // first entry in DataSet::entries
  uint16_t size;
  uint32_t game;   // the number of its game in the set, from 0
  int16_t classic; // the hand-set evaluation's score for White, for comparison
  float weight = 1; // its share in the error against the others'
};

struct Entry {
  uint16_t index;
  int16_t coeff;
};

struct DataSet {
  std::vector<Sample> samples;
  std::vector<Entry> entries;
  long games = 0;
  long positions_seen = 0;
};

// Weights as the tuner holds them: middlegame at 2 * index, endgame at 2 * index + 1.
using Weights = std::vector<double>;

// The engine tables the evaluation reads; call once before anything below.
void tune_setup();

// The positions of the games of a PGN file from ply `skip_plies` on that are quiet (not in check,
// a capture search from them finds nothing, no mate in one, a move to play), added with their
// games' results. Games without a result are skipped. False with a message when the file cannot be
// read or a game cannot be followed; positions read until then stay in `data`.
bool load_pgn(const char* path, int skip_plies, DataSet* data, std::string* error);

// Whether the quiescence search from `board` leaves the material as it stands, with no check.
bool position_is_quiet(engine::Board* board);

void add_position(DataSet* data, const engine::Board* board, float result);

// The samples of every `every`-th game (by number) into `held`, the others into `kept`.
void split_games(const DataSet& data, int every, DataSet* kept, DataSet* held);

// The samples of the games numbered from `first` up to `end`.
DataSet games_between(const DataSet& data, long first, long end);

// Which weights the fit may move: those of the terms that at least `min_count` samples show;
// the others keep their starting values, as too few positions would fit them to noise.
std::vector<bool> seen_weights(const DataSet& data, long min_count);

// The weights the fit starts from: the material alone, fixed so that a run is repeatable.
Weights start_weights();
// The hand-set evaluation's values carried over to the terms they match (material, square tables,
// mobility lines, rooks' files, pawn structure, passed pawns, king shelter and attack, patterns);
// the terms it lacks start at zero. A fit from here, held near it, keeps rare terms sane.
Weights handset_weights();
// The weights of the terms the hand-set evaluation lacks (threats, hanging pieces, outposts, safe
// checks, connected pawns, the tempo): they start at zero with no sound value to be held near.
std::vector<bool> unanchored_weights();
Weights weights_of(const engine::TermPair* table);

// The linear score of a sample for White, as the engine computes it in whole numbers.
double sample_score(const DataSet& data, const Sample& sample, const Weights& weights);
// The mean squared error between the results and the logistic of K * score / 400 (base 10), each
// sample counted by its weight.
double mean_error(const DataSet& data, const Weights& weights, double k);
// The K of least error for the weights, searched to three decimals. Fitted for the start weights,
// whose pawn is the exchange evaluator's 100, and then held, it keeps the fit on that scale.
double fit_scale(const DataSet& data, const Weights& weights);
// The error of the hand-set evaluation on the same positions, at the K of least error for it.
double classic_error(const DataSet& data, double* k);

struct FitOptions {
  int epochs = 2000;
  double rate = 1.0;
  // Weights the fit may move (index as Weights); empty: all.
  std::vector<bool> active;
  int threads = 1;
  // The weight of the squared weights, all but the material's, added to the error: it holds the
  // entries few positions show near zero instead of letting them fit the noise of those few.
  double l2 = 0;
  // With it, the squares are of each weight's distance from where the fit started (its tables
  // centred), so that the fit stays near a sound start rather than near zero.
  bool l2_to_start = false;
  // The weight of the squares for the weights marked here instead of `l2` (index as Weights), so
  // that terms with no sound start can be pulled more weakly; empty: `l2` for every weight.
  std::vector<bool> unanchored;
  double l2_unanchored = 0;
  // Called every `report` epochs with the epoch and the error, when set.
  int report = 0;
  void (*progress)(int epoch, double error) = nullptr;
};

// Adam on the full set; deterministic: the gradient is summed in a fixed order whatever the threads.
void fit_weights(const DataSet& data, double k, Weights* weights, const FitOptions& options);

// The weights as the engine's source file, with `note` as the comment at its top.
std::string weights_source(const Weights& weights, const std::string& note);

}  // namespace tune

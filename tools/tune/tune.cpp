/*
 * Turns the positions of PGN games into samples for a linear evaluation and fits the evaluation's
 * weights to the game results. After tune_setup, load_pgn replays the games, filters out unsettled
 * positions and hands the rest to add_position, which stores the non-zero term coefficients in one
 * shared entries array that samples index by begin and size. sample_score rebuilds a score from
 * those entries, and the error, the scale search and the gradient all rest on it. A fit takes its
 * K as given, so fit_scale has to run first; fit_weights then changes the weights in place and
 * weights_source prints them as C++.
 */
#include "tune/tune.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "adapter/board.h"
#include "adapter/notation.h"
#include "adapter/pgn.h"
#include "engine/attack.h"
#include "engine/board.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/make_move.h"
#include "engine/material.h"
#include "engine/movegen.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/pst.h"
#include "engine/see.h"

namespace tune {

namespace {

using engine::Board;

// Plain material, the same for every run, so that which positions count as quiet never depends
// on the weights being fitted.
int material_for_mover(const Board* board) {
  // Counts sit in pairs, White's at 2 * kind and Black's right after. A rook against a knight
  // gives 500 - 325 = 175 with White to move and -175 with Black to move.
  static constexpr int Value[5] = {100, 325, 325, 500, 1000};
  int score = 0;
  for (int kind = 0; kind < 5; kind++) {
    score += Value[kind] * (board->kind_count[2 * kind] - board->kind_count[2 * kind + 1]);
  }
  return board->turn == engine::White ? score : -score;
}

// Negamax over captures alone, scored by plain material from the mover's side. The mover may
// always decline to capture, so the standing score is a lower bound on the result; with no better
// capture alpha comes back unchanged.
int capture_search(Board* board, int alpha, int beta) {
  int stand = material_for_mover(board);
  if (stand >= beta) return stand;
  if (stand > alpha) alpha = stand;
  engine::MoveList list;
  engine::generate_captures(&list, board);
  for (int i = 0; i < list.size; i++) {
    engine::Move m = list.move[i];
    // Captures that lose material by static exchange are skipped, which also keeps the tree small.
    // The list may hold moves that leave the king in check, so legality is tested before the move
    // is made.
    if (engine::see_value(m, board) < 0 || !engine::pseudo_move_is_legal(m, board)) continue;
    engine::UndoInfo undo;
    engine::make_move(board, m, &undo);
    // The opponent's window is ours negated and swapped: (50, 200) here becomes (-200, -50) one
    // level down, and the value returned is negated back.
    int value = -capture_search(board, -beta, -alpha);
    engine::unmake_move(board, m, &undo);
    // The comparison is strict, so an even trade does not raise alpha and a position offering one
    // can still count as quiet.
    if (value > alpha) {
      alpha = value;
      if (alpha >= beta) break;
    }
  }
  return alpha;
}

// The side to move has a move, and none of them mates.
bool playable_and_undecided(Board* board) {
  engine::MoveList list;
  engine::generate_legal_moves(&list, board);
  // An empty list is either mate or stalemate; in both the game is over and there is nothing to
  // evaluate.
  if (list.size == 0) return false;
  for (int i = 0; i < list.size; i++) {
    engine::UndoInfo undo;
    engine::make_move(board, list.move[i], &undo);
    bool mate = engine::board_in_check(board) && engine::is_checkmate(board);
    // The move is taken back before the mate test can return, so the caller gets its board back
    // unchanged on either way out.
    engine::unmake_move(board, list.move[i], &undo);
    if (mate) return false;
  }
  return true;
}

// Any other tag, such as "*" for an unfinished game, gives -1, which load_pgn tests for to replay
// the game without sampling it.
float result_of(const char* tag) {
  if (std::strcmp(tag, "1-0") == 0) return 1.0f;
  if (std::strcmp(tag, "0-1") == 0) return 0.0f;
  if (std::strcmp(tag, "1/2-1/2") == 0) return 0.5f;
  return -1.0f;
}

double total_weight(const DataSet& data) {
  double total = 0;
  for (const Sample& sample : data.samples) total += sample.weight;
  return total;
}

constexpr double Ln10 = 2.302585092994046;

// The score is in centipawns on the Elo-style curve: with k = 1 a score of 0 gives 0.5 and 400
// gives 1 / (1 + 0.1), about 0.909.
double logistic(double k, double score) { return 1.0 / (1.0 + std::exp(-k * Ln10 * score / 400.0)); }

// The fixed chunks that the error and the gradient are summed over, in this order.
constexpr int Chunks = 64;

// per_chunk can run on several threads at once, so it must write only to storage that belongs to
// its chunk number.
template <typename PerChunk>
void for_chunks(size_t count, int threads, PerChunk per_chunk) {
  // Chunks are dealt out by stride: with 4 threads, thread 1 takes 1, 5, 9 and so on up to 61.
  // Threads beyond the 64th find nothing to do.
  auto run = [&](int first, int step) {
    for (int chunk = first; chunk < Chunks; chunk += step) {
      // Neighbouring chunks share a bound, so no item is lost or taken twice. For 100 items the
      // first chunks are [0, 1), [1, 3) and [3, 4); with fewer than 64 items some chunks are
      // empty.
      per_chunk(chunk, count * chunk / Chunks, count * (chunk + 1) / Chunks);
    }
  };
  if (threads <= 1) {
    run(0, 1);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) pool.emplace_back(run, t, threads);
  // The threads hold references to this call's locals, so they must all be joined before it
  // returns.
  for (auto& thread : pool) thread.join();
}

}  // namespace

void tune_setup() {
  engine::options_reset();
  engine::pst_build();
  engine::pawn_setup();
  engine::pawn_table_create();
  engine::material_setup();
  engine::material_table_create();
  engine::evaluation_setup();
  engine::tuned_evaluation_setup();
  adapter::board_tables_init();
}

bool position_is_quiet(Board* board) {
  // The capture search assumes the mover may stand pat, which is not true in check, so such
  // positions are refused first.
  if (engine::board_in_check(board)) return false;
  int stand = material_for_mover(board);
  // With the full window the result is never below the standing score, so equality means that no
  // line of captures wins material for the mover.
  return capture_search(board, -engine::ScoreInfinite, engine::ScoreInfinite) == stand;
}

void add_position(DataSet* data, const Board* board, float result) {
  engine::EvalTrace trace;
  engine::evaluate_trace(board, &trace);
  if (trace.mul[0] == 0 && trace.mul[1] == 0) return;  // a draw whatever the weights
  // begin marks where this sample's entries will start; size stays 0 until they have been pushed.
  // weight is left out and so takes its default of 1.
  Sample sample{result, uint8_t(trace.phase), {uint8_t(trace.mul[0]), uint8_t(trace.mul[1])},
                uint32_t(data->entries.size()), 0, uint32_t(data->games), 0};
  int classic = engine::evaluate(board);
  // The sign is flipped for Black so that classic is from White's side, like result and
  // sample_score.
  sample.classic = int16_t(board->turn == engine::White ? classic : -classic);
  for (int i = 0; i < engine::term::Count; i++) {
    // A zero coefficient adds nothing to the score or the gradient, so leaving it out shortens
    // every later pass over the data.
    if (trace.coeff[i] != 0) data->entries.push_back({uint16_t(i), trace.coeff[i]});
  }
  sample.size = uint16_t(data->entries.size() - sample.begin);
  data->samples.push_back(sample);
}

// Games are numbered from data->games, so loading a second file into the same set continues the
// numbering of the first.
bool load_pgn(const char* path, int skip_plies, DataSet* data, std::string* error) {
  adapter::PgnReader reader;
  if (!adapter::pgn_open(&reader, path)) {
    *error = reader.error;
    return false;
  }
  bool ok = true;
  while (ok && adapter::pgn_next_game(&reader)) {
    float result = result_of(reader.tag_result);
    adapter::AdapterBoard game;
    // A game with a FEN tag starts from that position, and skip_plies then counts from there
    // rather than from the usual initial position.
    if (reader.tag_fen[0] != '\0') {
      if (!adapter::board_parse_fen(&game, reader.tag_fen, nullptr)) {
        *error = std::string("bad FEN tag \"") + reader.tag_fen + "\"";
        ok = false;
      }
    } else {
      adapter::board_set_initial(&game);
    }
    char text[adapter::PgnTextSize];
    for (int ply = 0; adapter::pgn_next_move(&reader, text, sizeof text); ply++) {
      // After an error the rest of the game is read but not played, and the outer loop then stops.
      // The message of the first error is thus the one kept.
      if (!ok) continue;
      adapter::Move move = adapter::move_read_san(text, &game);
      if (move == adapter::NoMove || !adapter::move_allowed(move, &game)) {
        char where[64];
        std::snprintf(where, sizeof where, " at line %d, column %d", reader.last_move_line, reader.last_move_column);
        *error = std::string("illegal move \"") + text + "\"" + where;
        ok = false;
        continue;
      }
      // The position is looked at before the move is played, so ply 0 is the starting position and
      // the one after the last move is not sampled.
      if (result >= 0 && ply >= skip_plies) {
        char fen[256], fen_error[128];
        Board board;
        data->positions_seen++;
        // The game is replayed on the adapter's board and judged on the engine's, with FEN text as
        // the bridge. The order matters: the last two tests need the board that board_try_fen has
        // filled.
        if (adapter::board_write_fen(&game, fen, sizeof fen) &&
            engine::board_try_fen(&board, fen, fen_error, sizeof fen_error) && position_is_quiet(&board) &&
            playable_and_undecided(&board)) {
          add_position(data, &board, result);
        }
      }
      adapter::board_apply(&game, move);
    }
    // Games without a usable result are counted too, so a game's number follows its place in the
    // input.
    if (ok) data->games++;
  }
  // pgn_next_game ends the loop both at the end of the input and on a failure; this flag tells
  // them apart.
  if (ok && reader.failed) {
    *error = reader.error;
    ok = false;
  }
  adapter::pgn_finish(&reader);
  return ok;
}

namespace {

// The entries move to a new place, so begin is set again from the target's end. The game number
// stays that of the source set. from and to must be different sets, as a vector cannot insert a
// range of itself.
void append_sample(const DataSet& from, const Sample& sample, DataSet* to) {
  Sample copy = sample;
  copy.begin = uint32_t(to->entries.size());
  to->entries.insert(to->entries.end(), from.entries.begin() + sample.begin,
                     from.entries.begin() + sample.begin + sample.size);
  to->samples.push_back(copy);
}

}  // namespace

// Samples are appended while the game counts are overwritten, so both targets should start empty.
// Splitting by game keeps positions of one game, which share a result, on the same side.
void split_games(const DataSet& data, int every, DataSet* kept, DataSet* held) {
  // Rounded up because game 0 is held: of 10 games with every = 4, games 0, 4 and 8 go to held,
  // and (10 + 3) / 4 = 3. Zero or less holds nothing.
  held->games = every > 0 ? (data.games + every - 1) / every : 0;
  kept->games = data.games - held->games;
  for (const Sample& sample : data.samples) {
    append_sample(data, sample, every > 0 && sample.game % unsigned(every) == 0 ? held : kept);
  }
}

DataSet games_between(const DataSet& data, long first, long end) {
  DataSet part;
  for (const Sample& sample : data.samples) {
    // The range is half-open, so consecutive ranges such as 0 to 100 and 100 to 200 do not
    // overlap. Samples keep their original game numbers.
    if (long(sample.game) >= first && long(sample.game) < end) append_sample(data, sample, &part);
  }
  return part;
}

std::vector<bool> seen_weights(const DataSet& data, long min_count) {
  std::vector<long> count(engine::term::Count, 0);
  // add_position writes a term at most once per sample, so counting entries counts the samples
  // that show the term.
  for (const Entry& entry : data.entries) count[entry.index]++;
  std::vector<bool> active(2 * engine::term::Count);
  for (int i = 0; i < engine::term::Count; i++) active[2 * i] = active[2 * i + 1] = count[i] >= min_count;
  return active;
}

Weights start_weights() {
  Weights weights(2 * engine::term::Count, 0.0);
  const double material[5] = {100, 300, 300, 500, 900};
  for (int kind = 0; kind < 5; kind++) {
    weights[2 * (engine::term::Material + kind)] = material[kind];
    weights[2 * (engine::term::Material + kind) + 1] = material[kind];
  }
  return weights;
}

Weights handset_weights() {
  namespace t = engine::term;
  // Everything starts at zero, so a term not set below stays there.
  Weights w(2 * t::Count, 0.0);
  auto set = [&](int index, double mg, double eg) {
    w[2 * index] = mg;
    w[2 * index + 1] = eg;
  };
  // A rook on a file with an own pawn loses 10, on an open file gains 10: here the rook is worth
  // 10 less and the files give 10 and 20.
  const double material[5][2] = {{80, 90}, {325, 325}, {325, 325}, {490, 490}, {1000, 1000}};
  for (int kind = 0; kind < 5; kind++) set(t::Material + kind, material[kind][0], material[kind][1]);
  set(t::BishopPair, 50, 50);
  // The square tables are symmetric by file: the a..d half is the whole of White's table.
  const int pst_offset[6] = {t::PawnPst, t::KnightPst, t::BishopPst, t::RookPst, t::QueenPst, t::KingPst};
  for (int kind = 0; kind < 6; kind++) {
    for (int rank = 0; rank < 8; rank++) {
      for (int file = 0; file < 4; file++) {
        // The engine's table has 8 files to a rank and the term block 4: rank 3, file 2 is read
        // from cell 26 and goes to term 14 of its block.
        const int16_t* cell = engine::pst[2 * kind][rank * 8 + file];
        set(pst_offset[kind] + rank * 4 + file, cell[engine::PhaseOpening], cell[engine::PhaseEndgame]);
      }
    }
  }
  // Mobility lines: per square beyond a centre count, as tables by count.
  struct Line {
    int offset, size, centre, mg, eg;
  };
  const Line lines[4] = {{t::KnightMobility, 9, 4, 4, 4},
                         {t::BishopMobility, 14, 6, 5, 5},
                         {t::RookMobility, 15, 7, 2, 4},
                         {t::QueenMobility, 28, 13, 1, 2}};
  for (const Line& line : lines) {
    // The line crosses zero at the centre count: a knight with 0 squares gets -16 and with 8
    // squares 16 in both phases.
    for (int n = 0; n < line.size; n++) set(line.offset + n, line.mg * (n - line.centre), line.eg * (n - line.centre));
  }
  set(t::RookOpenFile, 20, 20);
  set(t::RookSemiOpenFile, 10, 10);
  set(t::RookOnSeventh, 20, 40);
  // King attack: about the hand-set penalty for the same attackers, growing with the square of
  // the units, capped.
  for (int u = 0; u < 32; u++) set(t::KingDanger + u, -std::min(0.6 * u * u, 500.0), 0);
  // Shelter: the own pawn's rank ahead of the king (0 none) on the king's file counts twice.
  const int file_shelter[8] = {36, 0, 11, 20, 27, 32, 35, 36};
  // The first eight terms take the table once and the next eight twice: with no pawn, rank 0, the
  // penalties are 36 and 72.
  for (int rank = 0; rank < 8; rank++) {
    set(t::Shelter + rank, -file_shelter[rank], 0);
    set(t::Shelter + 8 + rank, -2 * file_shelter[rank], 0);
  }
  // Storm: an enemy pawn on its fourth, fifth or sixth rank, seen from the king's side.
  const int storm[8] = {0, 0, 60, 30, 10, 0, 0, 0};
  for (int rank = 0; rank < 8; rank++) {
    set(t::Storm + rank, -storm[rank], 0);
    set(t::Storm + 8 + rank, -storm[rank], 0);
  }
  set(t::Doubled, -10, -20);
  set(t::Isolated, -15, -20);
  set(t::Backward, -12, -10);
  // Passed pawns: the hand-set ramp by rank for the base, the free push and the king distances.
  const double share[8] = {0, 0, 0, 26 / 256.0, 77 / 256.0, 154 / 256.0, 1, 0};
  // share scales the bonus by rank: at rank index 6 it is 1, giving a base of 70 and 140, a free
  // push of 60 and king distance factors of -5 and 20. Fractions are kept here and rounded only in
  // weights_source.
  for (int rank = 0; rank < 8; rank++) {
    set(t::PassedRank + rank, 10 + 60 * share[rank], 20 + 120 * share[rank]);
    set(t::PassedFree + rank, 0, 60 * share[rank]);
    set(t::PassedOwnKing + rank, 0, -5 * share[rank]);
    set(t::PassedEnemyKing + rank, 0, 20 * share[rank]);
  }
  set(t::PassedUnstoppable, 0, 500);
  set(t::TrappedBishop, -100, -100);
  set(t::TrappedBishop + 1, -50, -50);
  set(t::BlockedBishop, -50, 0);
  set(t::BlockedRook, -50, 0);
  return w;
}

std::vector<bool> unanchored_weights() {
  namespace t = engine::term;
  // Each pair is a half-open range of term indices, so the first covers everything numbered from
  // Outpost through WeakPawn. Reordering the engine's terms changes what is marked.
  const std::pair<int, int> blocks[] = {{t::Outpost, t::WeakPawn + 1}, {t::SafeCheck, t::SafeCheck + 4},
                                        {t::Connected, t::Connected + 8}, {t::Tempo, t::Tempo + 1}};
  std::vector<bool> marked(2 * t::Count, false);
  for (auto [begin, end] : blocks) {
    for (int i = begin; i < end; i++) marked[2 * i] = marked[2 * i + 1] = true;
  }
  return marked;
}

// The table must hold term::Count pairs. Reading back a table printed by weights_source gives the
// rounded weights, not the fitted ones.
Weights weights_of(const engine::TermPair* table) {
  Weights weights(2 * engine::term::Count);
  for (int i = 0; i < engine::term::Count; i++) {
    weights[2 * i] = table[i].mg;
    weights[2 * i + 1] = table[i].eg;
  }
  return weights;
}

double sample_score(const DataSet& data, const Sample& sample, const Weights& weights) {
  double mg = 0, eg = 0;
  const Entry* entry = data.entries.data() + sample.begin;
  for (int i = 0; i < sample.size; i++) {
    mg += entry[i].coeff * weights[2 * entry[i].index];
    eg += entry[i].coeff * weights[2 * entry[i].index + 1];
  }
  // Phase 24 is pure middlegame and 0 pure endgame: mg 60 and eg 30 at phase 16 give (960 + 240) /
  // 24 = 50.
  double score = (mg * sample.phase + eg * (24 - sample.phase)) / 24.0;
  // The draw scale is that of the side ahead, in sixteenths: with mul[0] = 8 a score of 50 becomes
  // 25. At exactly zero the choice makes no difference.
  return score * sample.mul[score > 0 ? 0 : 1] / 16.0;
}

double mean_error(const DataSet& data, const Weights& weights, double k) {
  double weight = total_weight(data);
  // Without weight there is nothing to average, so the error is 0 instead of a division by zero;
  // written this way the test also catches NaN.
  if (!(weight > 0)) return 0;
  double sums[Chunks] = {};
  for_chunks(data.samples.size(), 1, [&](int chunk, size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      double diff = data.samples[i].result - logistic(k, sample_score(data, data.samples[i], weights));
      sums[chunk] += data.samples[i].weight * (diff * diff);
    }
  });
  double total = 0;
  for (double sum : sums) total += sum;
  return total / weight;
}

// Three passes narrow the step from 0.1 to 0.01 to 0.001, each trying ten steps either side of the
// last best: 1.3, then 1.27, then 1.268, say. Starting from 1, the result cannot exceed 2.11. On
// an empty set no error beats the first and 1 is returned.
double fit_scale(const DataSet& data, const Weights& weights) {
  double best = 1.0, best_error = mean_error(data, weights, best);
  // The small slack keeps the last pass: dividing 0.1 by 10 twice may land just under 0.001.
  for (double step = 0.1; step >= 0.001 - 1e-12; step /= 10) {
    // The centre is fixed for the pass, as best can change while the loop is still stepping around
    // it.
    double centre = best;
    for (int i = -10; i <= 10; i++) {
      double k = centre + i * step;
      // A K of zero makes every prediction 0.5, and a negative one would favour the side that is
      // behind.
      if (k <= 0) continue;
      double e = mean_error(data, weights, k);
      if (e < best_error) {
        best_error = e;
        best = k;
      }
    }
  }
  return best;
}

// The same search as fit_scale, over the stored classic scores. K is fitted separately so that the
// comparison does not punish an evaluation for having a different scale.
double classic_error(const DataSet& data, double* k) {
  const double weight = total_weight(data);
  auto error_at = [&](double scale) {
    double sum = 0;
    for (const Sample& s : data.samples) {
      double diff = s.result - logistic(scale, s.classic);
      sum += s.weight * (diff * diff);
    }
    return weight > 0 ? sum / weight : 0;
  };
  double best = 1.0, best_error = error_at(best);
  for (double step = 0.1; step >= 0.001 - 1e-12; step /= 10) {
    double centre = best;
    for (int i = -10; i <= 10; i++) {
      double scale = centre + i * step;
      if (scale <= 0) continue;
      double e = error_at(scale);
      if (e < best_error) {
        best_error = e;
        best = scale;
      }
    }
  }
  *k = best;
  return best_error;
}

namespace {

// A piece's value, its square table and its mobility table are counted once for each man, so a
// constant moved from the tables to the value changes no score: the tables are held at a mean of
// zero over the positions, which makes the material the average value of a man and gives the
// rarely seen entries the average instead of whatever the fit drifted to.
struct TableOfMan {
  int offset, size, material;  // material: the term that takes the mean; -1 for none
};
// The king has no material term to take the mean; each side has one king, so a constant taken off
// its whole table cancels out.
constexpr TableOfMan ManTables[] = {
    {engine::term::PawnPst, 32, engine::term::Material},
    {engine::term::KnightPst, 32, engine::term::Material + 1},
    {engine::term::BishopPst, 32, engine::term::Material + 2},
    {engine::term::RookPst, 32, engine::term::Material + 3},
    {engine::term::QueenPst, 32, engine::term::Material + 4},
    {engine::term::KingPst, 32, -1},
    {engine::term::KnightMobility, 9, engine::term::Material + 1},
    {engine::term::BishopMobility, 14, engine::term::Material + 2},
    {engine::term::RookMobility, 15, engine::term::Material + 3},
    {engine::term::QueenMobility, 28, engine::term::Material + 4},
};

// Each entry's weight counts by how often it was seen: entries at 8 and 4, seen 30 and 10 times,
// have mean 280 / 40 = 7, so they become 1 and -3 and the material gains 7.
void centre_tables(const std::vector<double>& seen, const std::vector<bool>& active, Weights* weights) {
  for (const TableOfMan& table : ManTables) {
    for (int phase = 0; phase < 2; phase++) {
      // A value held where it starts keeps its table as it is.
      if (table.material >= 0 && !active.empty() && !active[2 * table.material + phase]) continue;
      double sum = 0, count = 0;
      for (int i = table.offset; i < table.offset + table.size; i++) {
        sum += seen[i] * (*weights)[2 * i + phase];
        count += seen[i];
      }
      // A table no position showed has no mean, so it is left alone.
      if (count == 0) continue;
      double mean = sum / count;
      // The whole table shifts, entries no sample shows included; a partial shift would change
      // scores.
      for (int i = table.offset; i < table.offset + table.size; i++) (*weights)[2 * i + phase] -= mean;
      if (table.material >= 0) (*weights)[2 * table.material + phase] += mean;
    }
  }
}

}  // namespace

void fit_weights(const DataSet& data, double k, Weights* weights, const FitOptions& options) {
  const size_t n = weights->size();
  const double weight = total_weight(data);
  if (!(weight > 0)) return;
  std::vector<double> seen(engine::term::Count, 0.0);
  // Magnitudes are summed because signed coefficients of the two sides would cancel out.
  for (const Entry& entry : data.entries) seen[entry.index] += std::abs(entry.coeff);
  centre_tables(seen, options.active, weights);
  // Copied after the centring, so that l2_to_start measures from weights in the same centred form
  // that each epoch ends in.
  const Weights start = *weights;
  std::vector<double> m(n, 0.0), v(n, 0.0);
  std::vector<std::vector<double>> chunk_gradient(Chunks, std::vector<double>(n));
  const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
  // The constant part of the derivative of the mean squared error: -2 from the square, k * Ln10 /
  // 400 from the logistic, and the division by the total weight.
  const double factor = -2.0 * k * Ln10 / 400.0 / weight;
  for (int epoch = 1; epoch <= options.epochs; epoch++) {
    for_chunks(data.samples.size(), options.threads, [&](int chunk, size_t begin, size_t end) {
      std::vector<double>& g = chunk_gradient[chunk];
      // The buffers are reused from epoch to epoch, so the previous gradient has to be cleared.
      std::fill(g.begin(), g.end(), 0.0);
      for (size_t i = begin; i < end; i++) {
        const Sample& s = data.samples[i];
        double score = sample_score(data, s, *weights);
        double p = logistic(k, score);
        // This is the derivative by the tapered score before the draw scale. For a win predicted
        // at 0.5 the middle part is 0.5 * 0.5 * 0.5 = 0.125 and factor makes it negative, so the
        // step raises the score.
        double d = factor * s.weight * (s.result - p) * p * (1 - p) * s.mul[score > 0 ? 0 : 1] / 16.0;
        // The split by phase must mirror the blend in sample_score, or the gradient would no
        // longer belong to the error being measured.
        double dmg = d * s.phase / 24.0, deg = d * (24 - s.phase) / 24.0;
        const Entry* entry = data.entries.data() + s.begin;
        for (int j = 0; j < s.size; j++) {
          g[2 * entry[j].index] += dmg * entry[j].coeff;
          g[2 * entry[j].index + 1] += deg * entry[j].coeff;
        }
      }
    });
    // The averages start at zero and are too small at first. In epoch 1 the divisors are 0.1 and
    // 0.001, which makes the first step about options.rate in size, however large the gradient.
    const double correction1 = 1 - std::pow(beta1, epoch), correction2 = 1 - std::pow(beta2, epoch);
    for (size_t i = 0; i < n; i++) {
      if (!options.active.empty() && !options.active[i]) continue;
      double g = 0;
      for (int chunk = 0; chunk < Chunks; chunk++) g += chunk_gradient[chunk][i];
      // The material terms come before BishopPair in the numbering and are exempt from the
      // penalty, so a term placed ahead of it would escape too.
      if (i >= size_t(2 * engine::term::BishopPair)) {
        bool unanchored = i < options.unanchored.size() && options.unanchored[i];
        // The derivative of l2 * distance squared: a weight of 12 that started at 10, with l2 =
        // 0.001 and l2_to_start set, adds 2 * 0.001 * 2 = 0.004.
        g += 2 * (unanchored ? options.l2_unanchored : options.l2) *
             ((*weights)[i] - (options.l2_to_start ? start[i] : 0.0));
      }
      m[i] = beta1 * m[i] + (1 - beta1) * g;
      v[i] = beta2 * v[i] + (1 - beta2) * g * g;
      (*weights)[i] -= options.rate * (m[i] / correction1) / (std::sqrt(v[i] / correction2) + epsilon);
    }
    // The updates shift the table means again, so they are moved back into the material after
    // every epoch, before the error is reported.
    centre_tables(seen, options.active, weights);
    // report is tested before the modulo, which would otherwise divide by zero. The error passed
    // on leaves out the l2 penalty.
    if (options.progress != nullptr && options.report > 0 && epoch % options.report == 0) {
      options.progress(epoch, mean_error(data, *weights, k));
    }
  }
}

std::string weights_source(const Weights& weights, const std::string& note) {
  std::string out;
  size_t start = 0;
  // Every line of the note gets its own comment mark, so a note of several lines cannot spill into
  // the code. An empty note writes nothing.
  while (start < note.size()) {
    size_t end = note.find('\n', start);
    if (end == std::string::npos) end = note.size();
    out += "// " + note.substr(start, end - start) + "\n";
    start = end + 1;
  }
  out += "#include \"engine/eval_terms.h\"\n\nnamespace engine {\n\nconst TermPair tuned_weights[term::Count] = {\n";
  // The output array is positional, so the blocks must cover all terms in index order for each
  // pair to land on its own term.
  for (const engine::TermBlock& block : engine::term_blocks) {
    out += std::string("    // ") + block.name + "\n";
    std::string line = "   ";
    for (int i = block.offset; i < block.offset + block.size; i++) {
      char item[48];
      // Weights are rounded to the nearest whole number, halves away from zero: 2.5 prints as 3
      // and -0.5 as -1.
      std::snprintf(item, sizeof item, " {%ld, %ld},", std::lround(weights[2 * i]), std::lround(weights[2 * i + 1]));
      // Lines break before passing 110 characters. Each item brings its own leading space, which
      // with the three in line makes an indent of four.
      if (line.size() + std::strlen(item) > 110) {
        out += line + "\n";
        line = "   ";
      }
      line += item;
    }
    out += line + "\n";
  }
  out += "};\n\n}  // namespace engine\n";
  return out;
}

}  // namespace tune

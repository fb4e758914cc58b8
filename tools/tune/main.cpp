// tarvik_tune: fits the tuned evaluation's weights to the results of PGN games and writes them as
// the engine's source file.
//
//   tarvik_tune [--epochs N] [--rate R] [--l2 L] [--l2-to-start] [--l2-new L] [--min-count C]
//               [--fix-material] [--from-material] [--skip PLIES] [--validate N] [--threads T]
//               [--out FILE] [--weight W] GAMES.pgn...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tune/tune.h"

namespace {

// Goes to stderr and leaves the exit to the caller. The defaults in brackets are typed in by hand:
// those of --skip, --min-count and --weight repeat main's locals, those of --epochs and --rate
// stand for what tune::FitOptions starts with, so a changed default must be changed here as well.
void usage() {
  std::fprintf(stderr,
               "usage: tarvik_tune [--epochs N] [--rate R] [--l2 L] [--l2-to-start] [--l2-new L] [--min-count C]\n"
               "                   [--fix-material] [--from-material] [--skip PLIES]\n"
               "                   [--validate N] [--threads T] [--out FILE] [--weight W] GAMES.pgn...\n"
               "  fits the evaluation's weights to the games' results; writes them to FILE\n"
               "  (src/engine/eval_weights.cpp for the engine) or to standard output\n"
               "  --epochs N     passes of the gradient method (2000)\n"
               "  --rate R       its step (1)\n"
               "  --l2 L         weight of the squared weights in the error (0)\n"
               "  --l2-new L     the same weight for the terms the hand-set evaluation lacks (as --l2)\n"
               "  --min-count C  terms seen in fewer positions keep their start values (0)\n"
               "  --fix-material the piece values stay where they start\n"
               "  --from-material start from the piece values alone, not the hand-set evaluation's values\n"
               "  --l2-to-start  --l2 holds each weight near its start, not near zero\n"
               "  --skip PLIES   the opening plies of each game left out (16)\n"
               "  --validate N   every Nth game held out and its error reported\n"
               "  --threads T    threads for the gradient; the weights are the same for any T (1)\n"
               "  --weight W     the positions of the files after it count W times in the fit (1)\n");
}

// Handed to the fit as its progress callback. The flush makes each line appear at once even when
// stdout is a pipe or a file, which would otherwise be buffered in blocks.
void report(int epoch, double error) { std::printf("epoch %d: error %.6f\n", epoch, error), std::fflush(stdout); }

// Writes beside the target and renames over it: a link at the target is replaced, never followed.
bool write_file(const std::string& path, const std::string& text) {
  // mkstemp overwrites the six X in place, hence the writable data(). The temporary shares the
  // target's directory, so the rename stays within one file system and swaps the file in a single
  // step.
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  // write may take fewer bytes than offered, so each round goes on from what is already done. An
  // empty text skips the loop and gives an empty file.
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false; else done += size_t(n);
  }
  // mkstemp creates the file readable by its owner alone; this gives it the usual mode. The call
  // stands before "&& ok" here and in the next line so that it runs even after a failed write, and
  // the descriptor is closed on every path.
  ok = fchmod(fd, 0644) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // Reached only with the whole text written and closed, so after any earlier failure the old
  // target is still intact and only the temporary is removed.
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

// Accepts a whole decimal number within low..high and touches *value only then. Empty text and
// trailing characters such as "12x" are refused; a number too large for long is clamped by strtol
// to the end of its range, which lies outside the limits main passes.
bool number_arg(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) return false;
  *value = n;
  return true;
}

}  // namespace

// Reads the options, loads all games into one data set, optionally splits off held-out games, fits
// the scale K and then the weights, and reports errors before and after. The weights are written
// last. Returns 2 for a bad command line, 1 when loading or writing fails or no positions are
// found, otherwise 0.
int main(int argc, char** argv) {
  tune::FitOptions options;
  long skip = 16;
  int validate = 0;
  long min_count = 0;
  bool fix_material = false;
  bool from_material = false;
  // Negative means not given: the accepted values start at 0, so -1 can't collide with one.
  double l2_new = -1;
  std::string out;
  std::vector<std::pair<const char*, double>> files;
  // Applies to the files named after the option: "a.pgn --weight 3 b.pgn" gives a.pgn 1 and b.pgn
  // 3.
  double file_weight = 1;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    long n = 0;
    // A missing or refused value makes the condition false, and the option falls through the chain
    // to the final usage branch: "--threads 0" ends with status 2. On success the extra i++ steps
    // over the value, which would otherwise be taken for a file name.
    if (arg == "--epochs" && has_value && number_arg(argv[i + 1], 0, 1000000, &n)) {
      options.epochs = int(n);
      i++;
    } else if (arg == "--threads" && has_value && number_arg(argv[i + 1], 1, 64, &n)) {
      options.threads = int(n);
      i++;
    } else if (arg == "--skip" && has_value && number_arg(argv[i + 1], 0, 1000, &n)) {
      skip = n;
      i++;
    } else if (arg == "--validate" && has_value && number_arg(argv[i + 1], 2, 1000, &n)) {
      validate = int(n);
      i++;
    } else if (arg == "--min-count" && has_value && number_arg(argv[i + 1], 0, 100000000, &n)) {
      min_count = n;
      i++;
    } else if (arg == "--from-material") {
      from_material = true;
    } else if (arg == "--l2-to-start") {
      options.l2_to_start = true;
    } else if (arg == "--fix-material") {
      fix_material = true;
    } else if (arg == "--l2" && has_value) {
      char* end = nullptr;
      options.l2 = std::strtod(argv[++i], &end);
      // Written as a negated range so that "nan", which strtod accepts, is refused too: every
      // comparison with it is false.
      if (*end != '\0' || !(options.l2 >= 0 && options.l2 < 1)) {
        usage();
        return 2;
      }
    } else if (arg == "--l2-new" && has_value) {
      char* end = nullptr;
      l2_new = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(l2_new >= 0 && l2_new < 1)) {
        usage();
        return 2;
      }
    } else if (arg == "--rate" && has_value) {
      char* end = nullptr;
      options.rate = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(options.rate > 0 && options.rate < 1000)) {
        usage();
        return 2;
      }
    } else if (arg == "--weight" && has_value) {
      char* end = nullptr;
      file_weight = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(file_weight > 0 && file_weight <= 100)) {
        usage();
        return 2;
      }
    } else if (arg == "--out" && has_value) {
      out = argv[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      // The pointer into argv stays valid for the whole run, so the name needs no copy.
      files.emplace_back(argv[i], file_weight);
    } else {
      usage();
      return 2;
    }
  }
  if (files.empty()) {
    usage();
    return 2;
  }

  auto started = std::chrono::steady_clock::now();
  tune::tune_setup();
  tune::DataSet data;
  std::vector<long> first_game;  // the number of each file's first game
  for (auto [file, weight] : files) {
    std::string error;
    size_t before = data.samples.size();
    // Taken before loading, while the running total is still that of the earlier files: files of
    // 10 and 5 games get 0 and 10.
    first_game.push_back(data.games);
    if (!tune::load_pgn(file, int(skip), &data, &error)) {
      std::fprintf(stderr, "tarvik_tune: %s: %s\n", file, error.c_str());
      return 1;
    }
    // The samples from "before" onwards are the ones this file has just added; earlier files keep
    // their own weight.
    for (size_t i = before; i < data.samples.size(); i++) data.samples[i].weight = float(weight);
    std::printf("%s: %zu quiet positions", file, data.samples.size() - before);
    if (weight != 1) std::printf(", weight %g", weight);
    std::printf("\n");
  }
  if (data.samples.empty()) {
    std::fprintf(stderr, "tarvik_tune: no quiet positions in the games\n");
    return 1;
  }
  std::printf("%ld games, %ld positions after the first %ld plies, %zu quiet positions used\n", data.games,
              data.positions_seen, skip, data.samples.size());

  tune::DataSet held;
  if (validate > 0) {
    tune::DataSet kept;
    tune::split_games(data, validate, &kept, &held);
    // From here on data holds only the games kept for fitting, so K, the seen counts and the fit
    // don't draw on the held-out ones.
    data = std::move(kept);
    // Every held-out position counts once, so that fits of differently weighted files compare on
    // the same measure.
    for (tune::Sample& sample : held.samples) sample.weight = 1;
    std::printf("%zu positions of every %dth game held out to validate, %zu fitted\n", held.samples.size(),
                validate, data.samples.size());
  }

  // K is fitted for the material alone, whose pawn is the exchange evaluator's 100, and held.
  tune::Weights weights = tune::start_weights();
  double k = tune::fit_scale(data, weights);
  if (!from_material) weights = tune::handset_weights();
  // fit_weights changes weights in place; this copy serves the per-file "before" errors at the
  // end.
  const tune::Weights start = weights;
  double held_before = tune::mean_error(held, weights, k);
  double before = tune::mean_error(data, weights, k);
  double compiled = tune::mean_error(data, tune::weights_of(engine::tuned_weights), k);
  std::printf("K %.3f, error %.6f from the %s start weights (%.6f with the compiled ones)\n", k, before,
              from_material ? "material" : "hand-set", compiled);
  std::fflush(stdout);
  options.active = tune::seen_weights(data, min_count);
  if (l2_new >= 0) {
    options.unanchored = tune::unanchored_weights();
    options.l2_unanchored = l2_new;
  }
  if (fix_material) {
    // Switches off ten entries, five terms with two neighbouring weights each, starting at twice
    // the term's index.
    for (int i = 0; i < 2 * 5; i++) options.active[2 * engine::term::Material + i] = false;
  }
  long frozen = 0;
  for (bool active : options.active) frozen += active ? 0 : 1;
  if (frozen > 0) std::printf("%ld weights seen in fewer than %ld positions stay as they start\n", frozen, min_count);
  // Integer division: 2000 epochs give 200, 25 give 2, fewer than 10 give 0.
  options.report = options.epochs >= 10 ? options.epochs / 10 : 0;
  options.progress = report;
  tune::fit_weights(data, k, &weights, options);
  double after = tune::mean_error(data, weights, k);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("error %.6f after %d epochs, %.1f s\n", after, options.epochs, seconds);
  double classic_k = 0;
  // Measured on the same positions as the fit's final figure, but with its own K, which is printed
  // beside it.
  double classic = tune::classic_error(validate > 0 ? held : data, &classic_k);
  if (validate > 0) {
    std::printf("held-out error %.6f before, %.6f after; the hand-set evaluation's %.6f (K %.3f)\n", held_before,
                tune::mean_error(held, weights, k), classic, classic_k);
    // By file, so that a fit can be judged on the games most like the engine's own play.
    for (size_t f = 0; f < files.size(); f++) {
      // A file's games end where the next file's begin. The last one ends at the total, which
      // after the split is the sum of both parts: with 10 and 5 games the ranges are 0 to 10 and
      // 10 to 15.
      long end = f + 1 < files.size() ? first_game[f + 1] : data.games + held.games;
      tune::DataSet part = tune::games_between(held, first_game[f], end);
      // A short file may have no held-out positions, and then there is no error to average.
      if (part.samples.empty()) continue;
      std::printf("  %s: %zu held out, error %.6f before, %.6f after\n", files[f].first, part.samples.size(),
                  tune::mean_error(part, start, k), tune::mean_error(part, weights, k));
    }
  } else {
    std::printf("the hand-set evaluation's error %.6f (K %.3f)\n", classic, classic_k);
  }

  char note[512];
  std::snprintf(note, sizeof note,
                "The tuned evaluation's weights, written by tarvik_tune: run the tuner again rather than edit them.\n"
                "Fitted to %zu quiet positions of %ld games: K %.3f, error %.6f before and %.6f after %d epochs.",
                data.samples.size(), data.games, k, before, after, options.epochs);
  std::string source = tune::weights_source(weights, note);
  if (out.empty()) {
    std::fputs(source.c_str(), stdout);
  } else if (!write_file(out, source)) {
    std::fprintf(stderr, "tarvik_tune: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

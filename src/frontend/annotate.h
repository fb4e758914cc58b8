#pragma once
// Reviewing games: every position of a game searched by the engine (through the adapter, as
// text), each move given its evaluation, the poor ones graded with the better line beside them,
// a per-side summary and a graph; from the console or as a PGN filter on the command line.
#include <string>
#include <vector>

#include "frontend/eval_graph.h"

namespace frontend {

// How long each position is searched: `seconds`, or with `depth` > 0 until that depth is done
// (`seconds` is then a cap). `threads` 0 keeps the engine's setting.
struct ReviewLimits {
  double seconds = 1.0;
  int depth = 0;
  int threads = 0;
};

// Grades by the drop in the mover's expected score (0 to 1), the thresholds of README and help.
constexpr double kInaccuracyDrop = 0.05;
constexpr double kMistakeDrop = 0.10;
constexpr double kBlunderDrop = 0.15;

// The mover's expected score for an evaluation in centipawns from its side.
double ExpectedScore(int centipawns);
Grade GradeOfDrop(double drop);

// Long options of the command-line review, for the program's option table.
enum : int { kAnnotateOption = 1000, kGraphOption, kTimeOption, kThreadsOption, kDepthOption };
// Takes one of those options; false (with a message on standard error) for a bad value.
bool ReadAnnotateOption(int code, const char* value);
bool AnnotateRequested();
// The command-line review of every game of the file, PGN on standard output; run once the
// adapter has started. Returns the exit status.
int AnnotateFromCommandLine();

// The console's "annotate [FILE] [graph FILE.svg] [time SECONDS] [depth N]": reads the
// arguments; false, with the usage said, when they do not fit.
bool ReadAnnotateArguments(const char* args, std::string* file, std::string* graph,
                           ReviewLimits* limits);
// Reviews the game on the board: annotations into the game record's comments, the summary and
// the graph printed, the SVG written when `graph` names a file. Leaves the adapter on the game
// with its moves and `settings_after_new` (what it forgets at "new"); false when nothing was sent
// to it (a refusal, said).
bool ReviewConsoleGame(const std::string& graph, const ReviewLimits& limits,
                       const std::string& settings_after_new);

}  // namespace frontend

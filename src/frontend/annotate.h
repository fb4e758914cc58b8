#pragma once
// Reviewing games: every position of a game searched by the engine (through the adapter, as
// text), each move given its evaluation, the poor ones graded with the better line beside them,
// a per-side summary and a graph; from the console or as a PGN filter on the command line.
#include <string>
#include <vector>

namespace frontend {

// How long each position is searched: `seconds`, or with `depth` > 0 until that depth is done
// (`seconds` is then a cap). `threads` 0 keeps the engine's setting.
struct ReviewLimits {
  double seconds = 1.0;
  int depth = 0;
  int threads = 0;
};

// Grades by the drop in the mover's expected score (0 to 1), the thresholds of README and help.
enum class Grade { None, Inaccuracy, Mistake, Blunder };
constexpr double kInaccuracyDrop = 0.05;
constexpr double kMistakeDrop = 0.10;
constexpr double kBlunderDrop = 0.15;

// The mover's expected score for an evaluation in centipawns from its side.
double ExpectedScore(int centipawns);
Grade GradeOfDrop(double drop);

// One reviewed move, for the summary and the graph.
struct ReviewedMove {
  int move_number;
  bool white;
  std::string san;
  std::string best_san;       // the engine's move there, empty when it is the move played
  int eval_after;             // centipawns from White's side, mates as +-10000 (graph and loss)
  std::string eval_text;      // as in the [%eval] comment: "0.31", "#-3"
  int loss;                   // centipawns the move gave away, from the mover's side
  double drop = 0;            // of the mover's expected score, 0 to 1
  Grade grade;
};

struct GameReview {
  std::string title;  // "White - Black"
  std::vector<ReviewedMove> moves;
  long long depth_sum = 0;  // of the positions searched, for the average depth
  int searched = 0;
};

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
// with its moves; false when nothing was sent to it (a refusal, said).
bool ReviewConsoleGame(const std::string& graph, const ReviewLimits& limits);

}  // namespace frontend

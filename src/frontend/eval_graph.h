#pragma once
// The graph of a reviewed game: the advantage after each move, clipped at five pawns either way,
// with the graded moves marked; as text for the terminal and as an SVG picture.
#include <cstdio>
#include <string>
#include <vector>

namespace frontend {

// A move's grade by how much it lowered the mover's expected score.
enum class Grade { None, Inaccuracy, Mistake, Blunder };

// The grade as a reader writes it after a move: "?!", "?", "??", empty for none.
const char* GradeSymbol(Grade grade);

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

constexpr int kGraphClip = 500;  // centipawns

// The text graph, one line per string, at most `width` columns of moves.
std::vector<std::string> TextGraph(const GameReview& review, int width = 72);
// Writes one panel per game to `path`; false (and errno kept) when the file cannot be written.
bool WriteSvgGraph(const char* path, const std::vector<GameReview>& reviews);

}  // namespace frontend

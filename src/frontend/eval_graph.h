#pragma once
// The graph of a reviewed game: the advantage after each move, clipped at five pawns either way,
// with the graded moves marked; as text for the terminal and as an SVG picture.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/annotate.h"

namespace frontend {

constexpr int kGraphClip = 500;  // centipawns

// The text graph, one line per string, at most `width` columns of moves.
std::vector<std::string> TextGraph(const GameReview& review, int width = 72);
// Writes one panel per game to `path`; false (and errno kept) when the file cannot be written.
bool WriteSvgGraph(const char* path, const std::vector<GameReview>& reviews);

}  // namespace frontend

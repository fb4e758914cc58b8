#pragma once
// The default search's margins and weights that play has tuned: name, value, and the range a tuning
// build offers. A normal build makes each one a compile-time constant; a build configured with
// TARVIK_TUNE=ON makes each a UCI spin option of the same name, so that a tuner can set them per game.
//
// NullEvalDivisor: the null move reduces one ply more per this much of the static value above beta.
// ReverseFutilityMargin: per ply of depth. RazorBase: plus RazorMargin times the depth squared.
// SeeQuietMargin: times the reduced depth squared; SeeCaptureMargin and HistoryPruneMargin: times the
// depth. The history bonus is BonusQuad d^2 + BonusLinear d, at most BonusMax. The reduction table
// holds ReductionBase + log(depth) log(count) / ReductionDivisor, both in hundredths; a quiet move is
// reduced one ply less per ReductionHistory of its history.
#define MODERN_TUNABLES(X)                 \
  X(NullEvalDivisor, 200, 60, 500)         \
  X(ReverseFutilityMargin, 80, 30, 200)    \
  X(RazorBase, 300, 50, 800)               \
  X(RazorMargin, 250, 50, 600)             \
  X(FutilityBase, 100, 20, 300)            \
  X(FutilityPerDepth, 100, 30, 300)        \
  X(SeeQuietMargin, 40, 5, 120)            \
  X(SeeCaptureMargin, 100, 20, 300)        \
  X(HistoryPruneMargin, 3000, 500, 10000)  \
  X(QuiescenceDelta, 200, 40, 500)         \
  X(AspirationWindow, 20, 6, 60)           \
  X(BonusMax, 1800, 500, 5000)             \
  X(BonusQuad, 24, 4, 64)                  \
  X(BonusLinear, 100, 0, 300)              \
  X(ReductionBase, 75, 0, 200)             \
  X(ReductionDivisor, 200, 100, 400)       \
  X(ReductionHistory, 8192, 2000, 30000)

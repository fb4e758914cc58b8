#pragma once
// The default search's margins and weights that play has tuned: name, value, and the range a tuning
// build offers. A normal build makes each one a compile-time constant; a build configured with
// TARVIK_TUNE=ON makes each a UCI spin option of the same name, so that a tuner can set them per game.
#define MODERN_TUNABLES(X)                                                                        \
  X(NullEvalDivisor, 200, 60, 500)      /* null move: one ply more per this much above beta */    \
  X(ReverseFutilityMargin, 80, 30, 200) /* per ply of depth */                                     \
  X(RazorBase, 300, 50, 800)            /* plus RazorMargin times the depth squared */             \
  X(RazorMargin, 250, 50, 600)                                                                     \
  X(FutilityBase, 100, 20, 300)                                                                    \
  X(FutilityPerDepth, 100, 30, 300)                                                                \
  X(SeeQuietMargin, 40, 5, 120)     /* times the reduced depth squared */                          \
  X(SeeCaptureMargin, 100, 20, 300) /* times the depth */                                          \
  X(HistoryPruneMargin, 3000, 500, 10000) /* times the depth */                                    \
  X(QuiescenceDelta, 200, 40, 500)                                                                 \
  X(AspirationWindow, 20, 6, 60)                                                                   \
  X(BonusMax, 1800, 500, 5000)  /* the history bonus: BonusQuad d^2 + BonusLinear d, at most this */ \
  X(BonusQuad, 24, 4, 64)                                                                          \
  X(BonusLinear, 100, 0, 300)                                                                      \
  X(ReductionBase, 75, 0, 200)     /* the reduction table: base + log d log c / divisor, in 1/100 */ \
  X(ReductionDivisor, 200, 100, 400)                                                               \
  X(ReductionHistory, 8192, 2000, 30000) /* a quiet move reduced one ply less per this much history */

#pragma once
// The default search's move statistics: a history by colour and squares, continuation histories
// by the man and destination of the move one and two plies before, a capture history, killers and
// countermoves. Each search thread keeps its own; they last from one "go" to the next.
#include <cstdint>

#include "engine/board.h"
#include "engine/move.h"

namespace engine {

constexpr int HistoryLimit = 16384;  // every history entry stays within +-HistoryLimit
constexpr int PieceToCount = 12 * 64;
constexpr int HistoryHeights = 260;
constexpr int CorrectionSize = 16384;  // entries per colour of each static-value correction table
constexpr int CorrectionGrain = 256;   // a correction entry counts centipawns times this

// The entry of one colour's pieces and king in a correction table: the top bits of a key folded
// from their 64-bit sets by multiplications, as those depend on every square.
inline int piece_correction_index(const Board* board, int colour) {
  uint64_t key = 0;
  for (int kind = 1; kind < 6; kind++) key = (key ^ men64_of(board, kind, colour)) * 0x9E3779B97F4A7C15ull;
  static_assert(CorrectionSize == 1 << 14);
  return static_cast<int>(key >> (64 - 14));
}

// A man and its destination: index12 * 64 + the destination's 64-square index.
inline int piece_to_of(Move m, const Board* board) { return index12_of_piece[board->square[m.from()]] * 64 + m.to64(); }

struct Histories {
  int16_t quiet[2][64][64];                  // by colour, origin and destination
  int16_t continuation[PieceToCount + 1][PieceToCount];  // row PieceToCount: after a null move, never written
  int16_t capture[PieceToCount][6];          // by mover's destination and the victim's kind
  Move counter[PieceToCount + 1];            // the quiet reply that last refuted a move
  Move killers[HistoryHeights][2];
  int16_t correction[2][CorrectionSize];  // searched minus static value, learnt by pawn structure
  int16_t piece_correction[2][2][CorrectionSize];  // the same by the pieces and king of one colour
  int16_t material_correction[2][CorrectionSize];  // by the count of each kind of man
  int16_t continuation_correction[PieceToCount + 1][PieceToCount + 1];  // by the two moves before
};

constexpr int HelperHistorySlots = 64;

// The calling thread's statistics, made on first use; null only when memory ran out.
Histories* thread_histories();
// A helper thread takes the statistics of its slot (its helper number), which outlive the thread,
// so that a helper learns from one search to the next as the main thread does.
void histories_adopt(int slot);
// Clears every statistic of the calling thread and of every helper slot ("ucinewgame"); called
// only while no helper runs.
void histories_clear();
// Clears the killers only: they belong to heights of one search.
void killers_clear(Histories* h);

// Moves an entry towards +-HistoryLimit by `bonus`, the less the nearer it already is.
inline void history_update(int16_t& entry, int bonus) {
  const int b = bonus > HistoryLimit ? HistoryLimit : (bonus < -HistoryLimit ? -HistoryLimit : bonus);
  const int magnitude = b < 0 ? -b : b;
  entry = static_cast<int16_t>(entry + b - entry * magnitude / HistoryLimit);
}

}  // namespace engine

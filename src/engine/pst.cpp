// Piece-square tables built from per-file and per-rank patterns and three evaluation weights.
#include "engine/pst.h"

#include "engine/board.h"
#include "engine/option.h"

namespace engine {

// The first index is man kind times two, plus one for Black. Black's entries are stored negated,
// and all entries are zero until pst_build has run.
int16_t pst[12][64][2];

namespace {

// These patterns are in small units that pst_build multiplies by a step for each man. Index 0 is
// the a-file or White's first rank.
constexpr int PawnFile[8] = {-3, -1, 0, +1, +1, 0, -1, -3};
constexpr int KnightLine[8] = {-4, -2, 0, +1, +1, 0, -2, -4};
constexpr int KnightRank[8] = {-2, -1, 0, +1, +2, +3, +2, +1};
constexpr int BishopLine[8] = {-3, -1, 0, +1, +1, 0, -1, -3};
constexpr int RookFile[8] = {-2, -1, 0, +1, +1, 0, -1, -2};
constexpr int QueenLine[8] = {-3, -1, 0, +1, +1, 0, -1, -3};
constexpr int KingLine[8] = {-3, -1, 0, +1, +1, 0, -1, -3};
constexpr int KingFile[8] = {+3, +4, +2, 0, 0, +2, +4, +3};
constexpr int KingRank[8] = {+1, 0, -2, -3, -4, -5, -6, -7};

}  // namespace

// Each entry is assigned afresh from local arrays, so a rebuild after a weight change leaves
// nothing of the old values.
void pst_build() {
  const int activity = option_get_weight("Piece Activity");
  const int king_safety = option_get_weight("King Safety");
  const int pawn_structure = option_get_weight("Pawn Structure");

  int opening[6][64] = {};
  int endgame[6][64] = {};

  for (int s = 0; s < 64; ++s) {
    const int f = s % 8, r = s / 8;
    // Pawn (kind 0).
    opening[0][s] += PawnFile[f] * 5;
    // Knight (kind 1).
    opening[1][s] += KnightLine[f] * 5 + KnightLine[r] * 5;
    endgame[1][s] += KnightLine[f] * 5 + KnightLine[r] * 5;
    opening[1][s] += KnightRank[r] * 5;
    // Bishop (kind 2).
    opening[2][s] += BishopLine[f] * 2 + BishopLine[r] * 2;
    endgame[2][s] += BishopLine[f] * 3 + BishopLine[r] * 3;
    if (r == 0) opening[2][s] -= 10;
    // Both long diagonals earn extra: a bishop on d4 gets 2 + 2 + 4 = 8 before scaling.
    if (f == r) opening[2][s] += 4;
    if (f + r == 7) opening[2][s] += 4;
    // Rook (kind 3).
    opening[3][s] += RookFile[f] * 3;
    // Queen (kind 4).
    endgame[4][s] += QueenLine[f] * 4 + QueenLine[r] * 4;
    if (r == 0) opening[4][s] -= 5;
    // King (kind 5).
    endgame[5][s] += KingLine[f] * 12 + KingLine[r] * 12;
    // The opening king is drawn to the wings and its home rank: g1 gets 40 + 10 = 50, e1 only 0 +
    // 10.
    opening[5][s] += KingFile[f] * 10;
    opening[5][s] += KingRank[r] * 10;
  }
  opening[0][index64_of(D3)] += 10;
  opening[0][index64_of(E3)] += 10;
  opening[0][index64_of(D4)] += 20;
  opening[0][index64_of(E4)] += 20;
  opening[0][index64_of(D5)] += 10;
  opening[0][index64_of(E5)] += 10;
  // A knight in the far corners is easily trapped: -20 - 20 + 5 - 100 makes -135.
  opening[1][index64_of(A8)] -= 100;
  opening[1][index64_of(H8)] -= 100;

  for (int s = 0; s < 64; ++s) {
    // Scaling comes after all bonuses are summed. A weight of 256 keeps a value; 128 turns 25 into
    // 12, as division drops the fraction.
    opening[0][s] = opening[0][s] * pawn_structure / 256;
    endgame[0][s] = endgame[0][s] * pawn_structure / 256;
    for (int kind = 1; kind <= 4; ++kind) {
      opening[kind][s] = opening[kind][s] * activity / 256;
      endgame[kind][s] = endgame[kind][s] * activity / 256;
    }
    opening[5][s] = opening[5][s] * king_safety / 256;
    // The king's endgame value rewards centralisation, so it follows activity rather than king
    // safety.
    endgame[5][s] = endgame[5][s] * activity / 256;
  }

  for (int kind = 0; kind < 6; ++kind) {
    for (int s = 0; s < 64; ++s) {
      // Flips the rank and keeps the file: e2 (12) becomes e7 (52).
      const int mirror = (7 - s / 8) * 8 + s % 8;
      pst[kind * 2][s][PhaseOpening] = static_cast<int16_t>(opening[kind][s]);
      pst[kind * 2][s][PhaseEndgame] = static_cast<int16_t>(endgame[kind][s]);
      pst[kind * 2 + 1][mirror][PhaseOpening] = static_cast<int16_t>(-opening[kind][s]);
      pst[kind * 2 + 1][mirror][PhaseEndgame] = static_cast<int16_t>(-endgame[kind][s]);
    }
  }
}

namespace {

// Both lists end at a 0 entry. Black's values are already negative, so plain addition gives White
// minus Black.
int sum_phase(const Board* board, int phase) {
  int sum = 0;
  for (int colour = 0; colour < 2; ++colour) {
    for (const int* p = board->piece_list[colour]; *p != 0; ++p) {
      sum += pst[index12_of_piece[board->square[*p]]][index_of_square[*p]][phase];
    }
    for (const int* p = board->pawn_list[colour]; *p != 0; ++p) {
      sum += pst[index12_of_piece[board->square[*p]]][index_of_square[*p]][phase];
    }
  }
  return sum;
}

}  // namespace

int board_opening_sum(const Board* board) { return sum_phase(board, PhaseOpening); }
int board_endgame_sum(const Board* board) { return sum_phase(board, PhaseEndgame); }

}  // namespace engine

#include "engine/pawn.h"

#include <cstring>

#include "engine/board.h"
#include "engine/option.h"

namespace engine {

namespace {

constexpr int PawnTableSize = 16384;

struct PawnTable {
  int scale = 256;
};

PawnTable table;

// Each search thread keeps a cache of its own.
thread_local CacheTable<PawnInfo, PawnTableSize> cache;

// rank_ramp_value's share in 256ths by relative rank: none up to the third rank, all on the seventh.
constexpr std::array<int, 16> RampShare = [] {
  std::array<int, 16> share{};
  share[Rank4] = 26;
  share[Rank5] = 77;
  share[Rank6] = 154;
  share[Rank7] = 256;
  return share;
}();

// Structure weights in centipawns, opening then endgame; "open" means no pawn ahead on the file.
constexpr int DoubledOpening = 10, DoubledEndgame = 20;                  // a pawn behind its own
constexpr int IsolatedOpenOpening = 20, IsolatedOpening = 10;            // no own pawn beside it
constexpr int IsolatedEndgame = 20;
constexpr int BackwardOpenOpening = 16, BackwardOpening = 8;             // left behind its neighbours
constexpr int BackwardEndgame = 10;
constexpr int CandidateOpeningLow = 5, CandidateOpeningHigh = 55;        // may become passed: ramp
constexpr int CandidateEndgameLow = 10, CandidateEndgameHigh = 110;      // from rank 3 to rank 7

}  // namespace

void pawn_setup() {
  table.scale = option_get_weight("Pawn Structure");
  // Cached scores already contain the old weight, so they cannot outlive a change of it. This
  // reaches only the calling thread's cache.
  cache.release();
}

// For a = 5, b = 55 on the fifth rank: 5 + (50 * 77 + 128) / 256 = 20, where the 128 rounds to
// nearest.
int rank_ramp_value(int a, int b, int r) { return a + ((b - a) * RampShare[r & 15] + 128) / 256; }

namespace {

// A pawn's surroundings as rank sets seen from its own side: its file, the files beside it, the
// enemy's pawns beside it (flipped to the same view) and every pawn on its file.
struct PawnSurroundings {
  int own, left, right, adj, enemy_left, enemy_right, enemy_adj, file_all;
};

PawnSurroundings surroundings(const int* mine, const int* theirs, int f) {
  PawnSurroundings p;
  p.own = mine[f];
  p.left = mine[f - 1];
  p.right = mine[f + 1];
  p.adj = p.left | p.right;
  p.enemy_left = ranks_flipped[theirs[f - 1]];
  p.enemy_right = ranks_flipped[theirs[f + 1]];
  p.enemy_adj = p.enemy_left | p.enemy_right;
  p.file_all = p.own | ranks_flipped[theirs[f]];
  return p;
}

// Backward: no neighbour level or behind, and the step that would bring one level is stopped or
// under an enemy pawn's attack.
bool pawn_is_backward(const PawnSurroundings& p, int r) {
  if ((p.adj & ranks_up_to[r]) != 0) return false;
  if ((p.adj & ranks_next1[r]) != 0) {
    return (p.file_all & ranks_next1[r]) != 0 || (p.enemy_adj & ranks_next2[r]) != 0;
  }
  if (r == Rank2 && (p.adj & rank_bit[Rank4]) != 0) {
    return (p.file_all & ranks_next2[Rank2]) != 0 || (p.enemy_adj & ranks_next3[Rank2]) != 0;
  }
  return true;
}

// Candidate on an open file: at least as many own pawns behind or level on the files beside as
// enemy pawns ahead, and at least as many supporters as attackers right next to it.
bool pawn_is_candidate(const PawnSurroundings& p, int r) {
  int support = rank_count_of[p.left & ranks_up_to[r]] + rank_count_of[p.right & ranks_up_to[r]] -
                rank_count_of[p.enemy_left & ranks_above[r]] - rank_count_of[p.enemy_right & ranks_above[r]];
  int close = rank_count_of[p.left & rank_bit[r - 1]] + rank_count_of[p.right & rank_bit[r - 1]] -
              rank_count_of[p.enemy_left & rank_bit[r + 1]] - rank_count_of[p.enemy_right & rank_bit[r + 1]];
  return support >= 0 && close >= 0;
}

// A side whose pawns all stand on one file with no enemy pawn beside them ahead of the lowest:
// the cell of its most advanced pawn there.
void find_lone_pawn_files(PawnInfo* info, const Board* board, const int files_used[2]) {
  for (int x = 0; x < 2; x++) {
    int used = files_used[x];
    if (used == 0 || (used & (used - 1)) != 0) continue;  // no pawn, or several files
    int f = __builtin_ctz(unsigned(used));
    int own = board->pawn_files[x][f];
    const int* theirs = board->pawn_files[opposite(x)];
    int beside = ranks_flipped[theirs[f + 1]] | ranks_flipped[theirs[f - 1]];
    if ((ranks_above[lowest_rank_of[own]] & beside) == 0) {
      info->lone_pawn_file[x] = uint8_t(cell_of(f, highest_rank_of[own]));
    }
  }
}

}  // namespace

void pawn_compute(PawnInfo* info, const Board* board) {
  std::memset(info, 0, sizeof *info);
  int opening[2] = {0, 0};
  int endgame[2] = {0, 0};
  int files_used[2] = {0, 0};

  for (int x = 0; x < 2; x++) {
    for (const int* p = board->pawn_list[x]; *p != 0; p++) {
      int sq = *p;
      int f = file_of(sq);
      int r = relative_rank_of(x, sq);
      const PawnSurroundings near = surroundings(board->pawn_files[x], board->pawn_files[opposite(x)], f);

      if (r == Rank2) info->flags[x] |= PawnOnStartRank;
      files_used[x] |= 1 << f;

      bool doubled = (near.own & ranks_below[r]) != 0;
      bool isolated = near.adj == 0;
      bool backward = !isolated && pawn_is_backward(near, r);
      bool open = (near.file_all & ranks_above[r]) == 0;
      bool candidate = false;
      if (open) {
        if ((near.enemy_adj & ranks_above[r]) == 0) {
          info->passed_files[x] |= uint8_t(1 << (f - FileA));
        } else {
          candidate = pawn_is_candidate(near, r);
        }
      }

      if (doubled) {
        opening[x] -= DoubledOpening;
        endgame[x] -= DoubledEndgame;
      }
      if (isolated) {
        opening[x] -= open ? IsolatedOpenOpening : IsolatedOpening;
        endgame[x] -= IsolatedEndgame;
      }
      if (backward) {
        opening[x] -= open ? BackwardOpenOpening : BackwardOpening;
        endgame[x] -= BackwardEndgame;
      }
      if (candidate) {
        opening[x] += rank_ramp_value(CandidateOpeningLow, CandidateOpeningHigh, r);
        endgame[x] += rank_ramp_value(CandidateEndgameLow, CandidateEndgameHigh, r);
      }
    }
  }
  find_lone_pawn_files(info, board, files_used);

  info->opening = saturate16((opening[White] - opening[Black]) * table.scale / 256);
  info->endgame = saturate16((endgame[White] - endgame[Black]) * table.scale / 256);
  info->lock = uint32_t(board->pawn_key >> 32);
}

void pawn_table_create() { cache.create(); }
void pawn_table_release() { cache.release(); }

void pawn_probe(PawnInfo* info, const Board* board) { cache.probe(board->pawn_key, info, board, pawn_compute); }

}  // namespace engine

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

}  // namespace

void pawn_setup() {
  table.scale = option_get_weight("Pawn Structure");
  cache.release();
}

int rank_ramp_value(int a, int b, int r) { return a + ((b - a) * RampShare[r & 15] + 128) / 256; }

void pawn_compute(PawnInfo* info, const Board* board) {
  std::memset(info, 0, sizeof *info);
  int opening[2] = {0, 0};
  int endgame[2] = {0, 0};
  int files_used[2] = {0, 0};

  for (int x = 0; x < 2; x++) {
    int y = opposite(x);
    const int* mine = board->pawn_files[x];
    const int* theirs = board->pawn_files[y];
    for (const int* p = board->pawn_list[x]; *p != 0; p++) {
      int sq = *p;
      int f = file_of(sq);
      int r = relative_rank_of(x, sq);
      int own = mine[f];
      int left = mine[f - 1];
      int right = mine[f + 1];
      int adj = left | right;
      int enemy_left = ranks_flipped[theirs[f - 1]];
      int enemy_right = ranks_flipped[theirs[f + 1]];
      int enemy_adj = enemy_left | enemy_right;
      int file_all = own | ranks_flipped[theirs[f]];

      if (r == Rank2) info->flags[x] |= PawnOnStartRank;
      files_used[x] |= 1 << f;

      bool doubled = (own & ranks_below[r]) != 0;
      bool isolated = adj == 0;
      bool backward = false;
      if (!isolated) {
        if ((adj & ranks_up_to[r]) != 0) {
          backward = false;
        } else if ((adj & ranks_next1[r]) != 0) {
          backward = (file_all & ranks_next1[r]) != 0 || (enemy_adj & ranks_next2[r]) != 0;
        } else if (r == Rank2 && (adj & rank_bit[Rank4]) != 0) {
          backward = (file_all & ranks_next2[Rank2]) != 0 || (enemy_adj & ranks_next3[Rank2]) != 0;
        } else {
          backward = true;
        }
      }
      bool open = (file_all & ranks_above[r]) == 0;
      bool candidate = false;
      if (open) {
        if ((enemy_adj & ranks_above[r]) == 0) {
          info->passed_files[x] |= uint8_t(1 << (f - FileA));
        } else {
          int support = rank_count_of[left & ranks_up_to[r]] + rank_count_of[right & ranks_up_to[r]] -
                        rank_count_of[enemy_left & ranks_above[r]] -
                        rank_count_of[enemy_right & ranks_above[r]];
          int close = rank_count_of[left & rank_bit[r - 1]] + rank_count_of[right & rank_bit[r - 1]] -
                      rank_count_of[enemy_left & rank_bit[r + 1]] -
                      rank_count_of[enemy_right & rank_bit[r + 1]];
          candidate = support >= 0 && close >= 0;
        }
      }

      if (doubled) {
        opening[x] -= 10;
        endgame[x] -= 20;
      }
      if (isolated) {
        opening[x] -= open ? 20 : 10;
        endgame[x] -= 20;
      }
      if (backward) {
        opening[x] -= open ? 16 : 8;
        endgame[x] -= 10;
      }
      if (candidate) {
        opening[x] += rank_ramp_value(5, 55, r);
        endgame[x] += rank_ramp_value(10, 110, r);
      }
    }
  }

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

  info->opening = saturate16((opening[White] - opening[Black]) * table.scale / 256);
  info->endgame = saturate16((endgame[White] - endgame[Black]) * table.scale / 256);
  info->lock = uint32_t(board->pawn_key >> 32);
}

void pawn_table_create() { cache.create(); }
void pawn_table_release() { cache.release(); }

void pawn_probe(PawnInfo* info, const Board* board) { cache.probe(board->pawn_key, info, board, pawn_compute); }

}  // namespace engine

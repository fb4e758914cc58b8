/*
 * Turns the count of men into a material record: an endgame code, flags, a scale factor for each
 * side, a game phase and two sums, White minus Black. material_compute does this from kind_count,
 * and material_probe hands it to a cache that each thread keeps under the material key. That works
 * because the result depends only on the counts and on one weight that all threads share.
 * material_setup reads that weight and must run before the first probe that is to use it.
 */
#include "engine/material.h"

#include <cstring>

#include "engine/board.h"
#include "engine/option.h"

namespace engine {

namespace {

constexpr int MaterialTableSize = 256;

struct MaterialTable {
  int scale = 256;
};

MaterialTable table;

// Each search thread keeps a cache of its own.
thread_local CacheTable<MaterialInfo, MaterialTableSize> cache;

// Men of one colour as the rules count them.
struct Men {
  int p, n, b, r, q;
  // Kings are left out of Men, so a bare king has total 0.
  int total() const { return p + n + b + r + q; }
  int pieces() const { return n + b + r + q; }
  int minor_units() const { return n + b + 2 * r + 4 * q; }
  int heavy_units() const { return 2 * q + r; }
};

Men count_men(const Board* board, int colour) {
  const int* k = board->kind_count;
  return Men{k[0 + colour], k[2 + colour], k[4 + colour], k[6 + colour], k[8 + colour]};
}

// The one man of a side that has exactly one, as a letter index: 0 P, 1 N, 2 B, 3 R, 4 Q.
int single_man(const Men& m) {
  // Relies on the caller having found a total of 1; with more men the first kind in this order
  // would win, and with none it would return 4.
  if (m.p) return 0;
  if (m.n) return 1;
  if (m.b) return 2;
  if (m.r) return 3;
  return 4;
}

uint8_t endgame_code_of(const Men& w, const Men& b) {
  int tw = w.total(), tb = b.total();
  if (tw == 0 && tb == 0) return EgKK;
  if (tb == 0 && tw == 1) {
    static const uint8_t lone[5] = {EgKPK, EgKNK, EgKBK, EgNone, EgNone};
    return lone[single_man(w)];
  }
  if (tw == 0 && tb == 1) {
    static const uint8_t lone[5] = {EgKKP, EgKKN, EgKKB, EgNone, EgNone};
    return lone[single_man(b)];
  }
  if (tw == 1 && tb == 1) {
    // [white man][black man], letters P N B R Q.
    static const uint8_t one[5][5] = {
        {EgNone, EgKPKN, EgKPKB, EgKPKR, EgKPKQ},
        {EgKNKP, EgKNKN, EgNone, EgNone, EgNone},
        {EgKBKP, EgNone, EgKBKB, EgNone, EgNone},
        {EgKRKP, EgNone, EgNone, EgKRKR, EgNone},
        {EgKQKP, EgNone, EgNone, EgNone, EgKQKQ},
    };
    return one[single_man(w)][single_man(b)];
  }
  if (tw == 2 && tb == 0) {
    if (w.b == 1 && w.p == 1) return EgKBPK;
    if (w.n == 1 && w.p == 1) return EgKNPK;
  }
  if (tw == 0 && tb == 2) {
    if (b.b == 1 && b.p == 1) return EgKKBP;
    if (b.n == 1 && b.p == 1) return EgKKNP;
  }
  if (tw == 2 && tb == 1) {
    if (w.r == 1 && w.p == 1 && b.r == 1) return EgKRPKR;
    if (w.b == 1 && w.p == 1 && b.b == 1) return EgKBPKB;
  }
  if (tw == 1 && tb == 2) {
    if (b.r == 1 && b.p == 1 && w.r == 1) return EgKRKRP;
    if (b.b == 1 && b.p == 1 && w.b == 1) return EgKBKBP;
  }
  return EgNone;
}

uint8_t colour_flags_of(const Men& x, const Men& y) {
  uint8_t flags = 0;
  if (x.p >= 1 && x.n == 0 && x.r == 0 && x.q == 0) {
    flags |= LonePawnRule0;
    if (x.b <= 1 && y.pieces() >= 1) flags |= LonePawnRule1;
  }
  if (x.n == 1 && x.p == 1 && x.b == 0 && x.r == 0 && x.q == 0 && y.pieces() >= 1) {
    flags |= KnightPawnRule;
  }
  if (y.q >= 1 && y.pieces() >= 2) flags |= KingDanger;
  return flags;
}

// Scale factor for colour x when it is ahead, in sixteenths.
uint8_t mul_of(const Men& x, const Men& y) {
  int mx = x.minor_units(), my = y.minor_units();
  bool two_knights = x.n == 2 && mx == 2;
  // Without pawns a lead of more than one minor unit counts in full: queen against rook is 4 - 2 =
  // 2 and gives 16, while rook against bishop is 2 - 1 = 1 and gives 2.
  if (x.p == 0) {
    if (mx == 1) return 0;
    if (two_knights) return (y.pieces() == 0 && y.p > 0) ? 1 : 0;
    // The bishop pair against a knight, pawns aside, leads by one unit only and would otherwise
    // fall to 2 below.
    if (x.b == 2 && mx == 2 && my == 1 && y.n == 1) return 8;
    return (mx - my > 1 || x.heavy_units() > 2) ? 16 : 2;
  }
  if (x.p == 1) {
    int allowance;
    if (y.n + y.b > 0) {
      allowance = 1;
    } else if (y.r > 0) {
      allowance = 2;
    } else {
      return 16;
    }
    if (mx == 1 || two_knights) return 4;
    // The allowance lowers the opponent's side first: rook and pawn against rook gives 2 - (2 - 2)
    // = 2, so 16; against rook and bishop it gives 2 - (3 - 1) = 0, so 8.
    return (mx - (my - allowance) > 1 || x.heavy_units() > 2) ? 16 : 8;
  }
  return 16;
}

// Piece values in centipawns; a pawn is worth less in the opening than in the endgame.
constexpr int KnightValue = 325;
constexpr int BishopValue = 325;
constexpr int RookValue = 500;
constexpr int QueenValue = 1000;
constexpr int PawnValueOpening = 80;
constexpr int PawnValueEndgame = 90;
// Two bishops or more, in both phases.
constexpr int BishopPairBonus = 50;

int material_sum(const Men& m, int pawn_value) {
  return pawn_value * m.p + KnightValue * m.n + BishopValue * m.b + RookValue * m.r + QueenValue * m.q;
}

}  // namespace

void material_compute(MaterialInfo* info, const Board* board) {
  Men men[2] = {count_men(board, White), count_men(board, Black)};
  const Men& w = men[White];
  const Men& b = men[Black];
  std::memset(info, 0, sizeof *info);

  info->endgame_code = endgame_code_of(w, b);
  uint8_t code = info->endgame_code;

  bool no_heavy_or_pawns = w.p + w.r + w.q + b.p + b.r + b.q == 0;
  if (no_heavy_or_pawns) {
    if (code == EgKBKB || w.n + w.b + b.n + b.b < 2) info->flags |= DrawCheck;
  } else if (code == EgKPK || code == EgKKP || code == EgKBPK || code == EgKKBP) {
    info->flags |= DrawCheck;
  }
  if (w.b == 1 && b.b == 1 && w.n + w.r + w.q + b.n + b.r + b.q == 0 && w.p - b.p <= 2 &&
      b.p - w.p <= 2) {
    info->flags |= OppositeBishopsCandidate;
  }

  for (int x = 0; x < 2; x++) {
    info->colour_flags[x] = colour_flags_of(men[x], men[opposite(x)]);
    info->mul[x] = mul_of(men[x], men[opposite(x)]);
  }
  // Overrides mul_of, which gives 2 for these equal pairs.
  if (code == EgKRKR || code == EgKQKQ) info->mul[White] = info->mul[Black] = 0;

  // Runs from 0 with all the initial men on the board (24 - 8 - 8 - 8) to 256 when only kings and
  // pawns are left; with just the queens gone it is (8 * 256 + 12) / 24 = 85. Extra promoted
  // pieces could take it below 0, hence the clamp.
  int phase = 24 - (w.n + w.b + b.n + b.b) - 2 * (w.r + b.r) - 4 * (w.q + b.q);
  if (phase < 0) phase = 0;
  info->phase = int16_t((phase * 256 + 12) / 24);

  int pair = (w.b >= 2 ? BishopPairBonus : 0) - (b.b >= 2 ? BishopPairBonus : 0);
  int opening = material_sum(w, PawnValueOpening) - material_sum(b, PawnValueOpening) + pair;
  int endgame = material_sum(w, PawnValueEndgame) - material_sum(b, PawnValueEndgame) + pair;
  // A scale of 256 leaves the sum unchanged; at 128 an opening lead of one pawn, 80, becomes 40.
  info->opening = saturate16(opening * table.scale / 256);
  info->endgame = saturate16(endgame * table.scale / 256);
  info->lock = uint32_t(board->material_key >> 32);
}

void material_setup() {
  // Cached sums hold the old scale, so the calling thread's cache is dropped with it.
  table.scale = option_get_weight("Material");
  cache.release();
}

void material_table_create() { cache.create(); }
void material_table_release() { cache.release(); }
void material_table_wipe() { cache.wipe(); }

void material_probe(MaterialInfo* info, const Board* board) {
  cache.probe(board->material_key, info, board, material_compute);
}

const MaterialStats& material_stats() { return cache.stats; }

}  // namespace engine

#include "engine/eval.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/endgame.h"
#include "engine/material.h"
#include "engine/movegen.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/see.h"

namespace engine {

namespace {

// The weights that evaluation_setup reads from the options.
struct EvalWeights {
  // Weights are in 256ths: 256 leaves a term unchanged and 128 halves it.
  int activity = 256;
  int king = 256;
  int passed = 256;
};

EvalWeights weights;

// Mobility: the squares a man reaches less the count its value is centred on, times its weight
// per square in the opening and in the endgame.
struct MobilityWeight {
  int centre;
  int opening;
  int endgame;
};
constexpr MobilityWeight KnightMobility{4, 4, 4};
constexpr MobilityWeight BishopMobility{6, 5, 5};
constexpr MobilityWeight RookMobility{7, 2, 4};
constexpr MobilityWeight QueenMobility{13, 1, 2};

// A passed pawn's endgame bonus grows towards a base, less per step from its own king to the
// square ahead of it, more per step from the enemy king.
constexpr int PasserEndgameBonus = 20;      // every passed pawn, before the distances
constexpr int PasserOpeningLow = 10, PasserOpeningHigh = 70;  // opening bonus, ramped up to rank 7
constexpr int UnstoppablePasserBase = 920;  // the enemy king cannot catch it, or its king escorts it
constexpr int FreePasserBase = 180;         // the square ahead is empty and safe to push to
constexpr int BlockedPasserBase = 120;      // otherwise
constexpr int OwnKingDistanceWeight = 5;
constexpr int EnemyKingDistanceWeight = 20;

// A rook's file: a penalty (both phases) with an own pawn on it; without one, a bonus (both
// phases) when no enemy pawn is there either, and an opening bonus when the enemy king, in
// danger, stands on that file or the one beside it.
constexpr int RookOwnPawnFilePenalty = 10;
constexpr int RookOpenFileBonus = 10;
constexpr int RookKingFileBonus = 20;
constexpr int RookKingNextFileBonus = 10;

// A rook or queen on the seventh rank (as on_seventh tells): opening and endgame bonus.
struct PhaseBonus {
  int opening;
  int endgame;
};
constexpr PhaseBonus RookOnSeventh{20, 40};
constexpr PhaseBonus QueenOnSeventh{10, 20};

// The king-zone attack: the attackers' units times this weight, scaled by the attacker count's
// share in KingZoneWeight (of 256), is the opening penalty.
constexpr int KingAttackWeight = 20;

// 1 for an empty cell or an enemy man, 0 for an own man or the border: by colour and code.
constexpr std::array<std::array<int, 256>, 2> MobilityUnit = [] {
  std::array<std::array<int, 256>, 2> table{};
  for (int x = 0; x < 2; x++) {
    for (int code = 0; code < 256; code++) {
      // Used as an addend, so the mobility loops need no branch to tell a capture from a blocked
      // cell.
      table[x][code] = code == Empty || (piece_valid(code) && piece_colour(code) != x) ? 1 : 0;
    }
  }
  return table;
}();

// What a man that reaches the enemy king's zone adds to the attack, by code.
constexpr std::array<int, 256> KingZoneUnit = by_kind(0, 1, 1, 2, 4, 0, 0);

// [kind: knight, bishop, rook, queen][king - from + DeltaOffset]: for every delta from a man to a
// king, the steps of the man's kind to the first square next to the king along each of its
// directions, on a board without edges; 0-terminated.
using ZoneSteps = std::array<int8_t, 9>;
// One entry per direction is enough: a slider that cannot get to the nearest square beside the
// king cannot get past it either. A queen has eight directions, so nine entries leave room for the
// ending 0, and n starts at 1, so no real step is 0.
constexpr std::array<std::array<ZoneSteps, DeltaCount>, 4> ZoneReach = [] {
  std::array<std::array<ZoneSteps, DeltaCount>, 4> table{};
  const StepList* const directions[4] = {&KnightSteps, &BishopSteps, &RookSteps, &QueenSteps};
  // Splits a cell difference into files and ranks, with 16 cells to a rank. A delta of 15 gives
  // file part -1 and then rank part (15 + 1) / 16 = 1: one rank up, one file left.
  auto file_part = [](int cell_delta) { return ((cell_delta + 8) & 15) - 8; };
  auto gap = [](int a, int b) { return a > b ? a - b : b - a; };
  for (int kind = 0; kind < 4; kind++) {
    for (int delta = -DeltaOffset; delta <= DeltaOffset; delta++) {
      ZoneSteps& list = table[kind][delta + DeltaOffset];
      int size = 0;
      int kf = file_part(delta), kr = (delta - kf) / 16;
      if (kf < -7 || kf > 7 || kr < -7 || kr > 7) continue;
      for (int inc : *directions[kind]) {
        int df = file_part(inc), dr = (inc - df) / 16;
        int reach = kind == 0 ? 1 : 7;
        for (int n = 1; n <= reach; n++) {
          int tf = n * df, tr = n * dr;
          // Distance exactly 1 leaves out the king's own square. For a rook three files west of
          // the king, one step east is still 2 away and the second is 1 away, so 2 * East is
          // listed.
          if (std::max(gap(tf, kf), gap(tr, kr)) == 1) {
            list[size++] = int8_t(tr * North + tf * East);
            break;
          }
        }
      }
    }
  }
  return table;
}();

// Indexed by the number of attackers, in 256ths. A lone attacker weighs 0; a queen and a rook give
// 6 units at weight 128, so 6 * 20 * 128 / 256 = 60.
constexpr int KingZoneWeight[16] = {0, 0, 128, 192, 224, 240, 248, 252, 254, 255, 256, 256, 256, 256, 256, 256};

// An enemy pawn advanced to `rank` (its own relative rank) on a file of the king's shelter.
int storm_penalty(int rank) {
  // The caller passes the most advanced enemy pawn of a file, so one that has already reached the
  // seventh adds nothing here.
  switch (rank) {
    case Rank4: return 10;
    case Rank5: return 30;
    case Rank6: return 60;
    default: return 0;
  }
}

// Kinds as piece_kind_code gives them.
constexpr int KindKnight = 0, KindBishop = 1, KindRook = 2, KindQueen = 3;

int square_colour(int s) { return (file_of(s) + rank_of(s)) & 1; }
int dist(int a, int b) { return delta_distance(b - a); }

// Empty cells along each ray plus the unit of the cell that ends it.
inline int slider_mobility(const Board* board, int from, const StepList& steps, const int* unit) {
  int total = 0;
  for (int inc : steps) {
    int t = from + inc;
    // The border needs no test of its own: its cells are not Empty, so they end the ray and add 0.
    while (board->square[t] == Empty) {
      total++;
      t += inc;
    }
    total += unit[board->square[t]];
  }
  return total;
}

// The seventh-rank condition for rooks and queens of colour x.
bool on_seventh(const Board* board, const PawnInfo& pawns, int x, int sq) {
  if (relative_rank_of(x, sq) != Rank7) return false;
  int y = opposite(x);
  // The rank alone earns nothing: there must be enemy pawns still at home to attack, or an enemy
  // king held on its last rank.
  return (pawns.flags[y] & PawnOnStartRank) != 0 || relative_rank_of(x, king_square(board, y)) == Rank8;
}

void eval_pieces(const Board* board, const MaterialInfo& material, const PawnInfo& pawns, int* opening,
                 int* endgame) {
  int op[2] = {0, 0};
  int eg[2] = {0, 0};
  for (int x = 0; x < 2; x++) {
    int y = opposite(x);
    const int* unit = MobilityUnit[x].data();
    for (const int* p = board->piece_list[x] + 1; *p != 0; p++) {
      int from = *p;
      int piece = board->square[from];
      switch (piece_kind_code[piece]) {
      case KindKnight: {
        int m = -KnightMobility.centre;
        for (int inc : KnightSteps) m += unit[board->square[from + inc]];
        op[x] += KnightMobility.opening * m;
        eg[x] += KnightMobility.endgame * m;
        break;
      }
      case KindBishop: {
        int m = slider_mobility(board, from, BishopSteps, unit) - BishopMobility.centre;
        op[x] += BishopMobility.opening * m;
        eg[x] += BishopMobility.endgame * m;
        break;
      }
      case KindRook: {
        int m = slider_mobility(board, from, RookSteps, unit) - RookMobility.centre;
        op[x] += RookMobility.opening * m;
        eg[x] += RookMobility.endgame * m;
        int file = file_of(from);
        if (board->pawn_files[x][file] != 0) {
          op[x] -= RookOwnPawnFilePenalty;
          eg[x] -= RookOwnPawnFilePenalty;
        } else {
          if (board->pawn_files[y][file] == 0) {
            op[x] += RookOpenFileBonus;
            eg[x] += RookOpenFileBonus;
          }
          if ((material.colour_flags[y] & KingDanger) != 0) {
            int gap = file_of(king_square(board, y)) - file;
            if (gap == 0) {
              op[x] += RookKingFileBonus;
            } else if (gap == 1 || gap == -1) {
              op[x] += RookKingNextFileBonus;
            }
          }
        }
        if (on_seventh(board, pawns, x, from)) {
          op[x] += RookOnSeventh.opening;
          eg[x] += RookOnSeventh.endgame;
        }
        break;
      }
      case KindQueen: {
        int m = slider_mobility(board, from, QueenSteps, unit) - QueenMobility.centre;
        op[x] += QueenMobility.opening * m;
        eg[x] += QueenMobility.endgame * m;
        if (on_seventh(board, pawns, x, from)) {
          op[x] += QueenOnSeventh.opening;
          eg[x] += QueenOnSeventh.endgame;
        }
        break;
      }
      default:
        break;
      }
    }
  }
  *opening += (op[White] - op[Black]) * weights.activity / 256;
  *endgame += (eg[White] - eg[Black]) * weights.activity / 256;
}

}  // namespace

int shelter(const Board* board, int x, int s) {
  int y = opposite(x);
  int fs = file_of(s);
  int rs = relative_rank_of(x, s);
  auto file_shelter = [&](int f) {
    // Pawns behind the king's rank are masked out. A pawn on the second rank costs 36 - 36 = 0, on
    // the third 36 - 25 = 11, on the fourth 20, and a file without one the full 36.
    int p = lowest_rank_of[board->pawn_files[x][f] & ranks_from[rs]];  // Rank8 when none
    return 36 - (Rank8 - p) * (Rank8 - p);
  };
  int penalty = 2 * file_shelter(fs);
  if (fs > FileA) penalty += file_shelter(fs - 1);
  if (fs < FileH) penalty += file_shelter(fs + 1);
  // An untouched shelter is charged as much as one with a single side pawn on the third rank, so
  // keeping every pawn at home gains nothing over that one step. This comes before the storm
  // terms, which are added on top.
  if (penalty == 0) penalty = 11;
  for (int f = fs - 1; f <= fs + 1; f++) {
    if (f < FileA || f > FileH) continue;
    penalty += storm_penalty(highest_rank_of[board->pawn_files[y][f]]);
  }
  return penalty;
}

namespace {

// Whether the man on `from` attacks a square next to `king` (that square may be occupied): the
// steps to such squares, per kind and delta, are listed in full, so that a man beside a king on
// either edge of the board is seen alike.
bool attacks_king_zone(const Board* board, int piece, int from, int king) {
  const int8_t* step = ZoneReach[piece_kind_code[piece]][king - from + DeltaOffset].data();
  if (!piece_is_slider(piece)) {
    for (; *step != 0; step++) {
      // A man that does not slide needs no clear path, so a target on the board is enough.
      if (square_valid(from + *step)) return true;
    }
    return false;
  }
  for (; *step != 0; step++) {
    int target = from + *step;
    if (!square_valid(target)) continue;
    int inc = delta_line_step(*step);
    // The walk tests for the target before it tests for an empty cell, so an occupied target still
    // counts while a man in between stops it. A step that leads across the king fails in the same
    // way.
    int t = from + inc;
    while (t != target && board->square[t] == Empty) t += inc;
    if (t == target) return true;
  }
  return false;
}

void eval_king(const Board* board, const MaterialInfo& material, int* opening) {
  int op[2] = {0, 0};
  for (int x = 0; x < 2; x++) {
    if ((material.colour_flags[x] & KingDanger) == 0) continue;
    int y = opposite(x);
    int king = king_square(board, x);

    int count = 0, units = 0;
    for (const int* p = board->piece_list[y] + 1; *p != 0; p++) {
      int piece = board->square[*p];
      if (attacks_king_zone(board, piece, *p, king)) {
        count++;
        units += KingZoneUnit[piece];
      }
    }
    op[x] -= units * KingAttackWeight * KingZoneWeight[count & 15] / 256;

    int current = shelter(board, x, king);
    int best = current;
    int king_side = x == White ? CastleWhiteKing : CastleBlackKing;
    int queen_side = x == White ? CastleWhiteQueen : CastleBlackQueen;
    if ((board->castle_flags & king_side) != 0) {
      int v = shelter(board, x, x == White ? G1 : G8);
      if (v < best) best = v;
    }
    if ((board->castle_flags & queen_side) != 0) {
      int v = shelter(board, x, x == White ? B1 : B8);
      if (v < best) best = v;
    }
    op[x] -= (current + best) / 2;
  }
  *opening += (op[White] - op[Black]) * weights.king / 256;
}

// Whether one of colour x's men stands on the file of sq ahead of it.
bool own_man_ahead(const Board* board, int x, int sq) {
  int step = pawn_step[x];
  for (int t = sq + step; square_valid(t); t += step) {
    // Men of either kind count, pawns and pieces alike; enemy men in the way are not looked for.
    if ((board->square[t] & colour_flag(x)) != 0) return true;
  }
  return false;
}

void eval_passed(const Board* board, const PawnInfo& pawns, int* opening, int* endgame) {
  int op[2] = {0, 0};
  int eg[2] = {0, 0};
  for (int x = 0; x < 2; x++) {
    int y = opposite(x);
    int their_king = king_square(board, y);
    int my_king = king_square(board, x);
    for (int bits = pawns.passed_files[x]; bits != 0; bits &= bits - 1) {
      int file = __builtin_ctz(unsigned(bits)) + FileA;
      int r = highest_rank_of[board->pawn_files[x][file]];
      int sq = cell_of(file, relative_rank(x, r));
      int i = pawn_step[x];
      int f = sq + i;

      op[x] += rank_ramp_value(PasserOpeningLow, PasserOpeningHigh, r);

      int base = 0;
      if (board->piece_count[y] < 2) {
        int queening = cell_of(file, relative_rank(x, Rank8));
        int from = r == Rank2 ? sq + i : sq;
        int tempo = board->turn == y ? 1 : 0;
        if (!own_man_ahead(board, x, sq) && dist(queening, their_king) > dist(queening, from) + tempo) {
          base = UnstoppablePasserBase;
        } else if (dist(my_king, queening) <= 1 && dist(my_king, sq) <= 1 &&
                   !(file_of(my_king) == file && (file == FileA || file == FileH))) {
          base = UnstoppablePasserBase;
        }
      }
      if (base == 0) {
        Move push = Move::make(sq, f);
        base = (board->square[f] == Empty && see_value(push, board) >= 0) ? FreePasserBase : BlockedPasserBase;
      }

      eg[x] += PasserEndgameBonus;
      int d = base - OwnKingDistanceWeight * dist(f, my_king) + EnemyKingDistanceWeight * dist(f, their_king);
      if (d > 0) eg[x] += rank_ramp_value(0, d, r);
    }
  }
  *opening += (op[White] - op[Black]) * weights.passed / 256;
  *endgame += (eg[White] - eg[Black]) * weights.passed / 256;
}

// Trapped and blocked pieces on fixed squares, White's squares given; Black's are mirrored.
void eval_patterns(const Board* board, int* opening, int* endgame) {
  const int* sq = board->square;
  for (int x = 0; x < 2; x++) {
    // The patterns are penalties, so White's are subtracted from the White-minus-Black sums and
    // Black's added.
    int sign = x == White ? -1 : 1;
    int flip = x == White ? 0 : FlipRanks;
    auto at = [&](int s) { return sq[s ^ flip]; };
    int bishop = WhiteBishop + x, rook = WhiteRook + x, king = WhiteKing + x;
    int own_pawn = x == White ? WhitePawn : BlackPawn;
    int their_pawn = x == White ? BlackPawn : WhitePawn;
    int both = 0, op = 0;

    if ((at(A7) == bishop && at(B6) == their_pawn) || (at(B8) == bishop && at(C7) == their_pawn)) both += 100;
    if ((at(H7) == bishop && at(G6) == their_pawn) || (at(G8) == bishop && at(F7) == their_pawn)) both += 100;
    if (at(A6) == bishop && at(B5) == their_pawn) both += 50;
    if (at(H6) == bishop && at(G5) == their_pawn) both += 50;

    if (at(C1) == bishop && at(D2) == own_pawn && at(D3) != Empty) op += 50;
    if (at(F1) == bishop && at(E2) == own_pawn && at(E3) != Empty) op += 50;

    // The king stands between its rook and the centre; one penalty is charged however many of the
    // rook squares match.
    int k = at(C1) == king || at(B1) == king;
    if (k && (at(A1) == rook || at(A2) == rook || at(B1) == rook)) op += 50;
    k = at(F1) == king || at(G1) == king;
    if (k && (at(H1) == rook || at(H2) == rook || at(G1) == rook)) op += 50;

    *opening += sign * (both + op);
    *endgame += sign * both;
  }
}

}  // namespace

void evaluation_setup() {
  weights.activity = option_get_weight("Piece Activity");
  weights.king = option_get_weight("King Safety");
  weights.passed = option_get_weight("Passed Pawns");
}

int evaluate(const Board* board) {
  MaterialInfo material;
  PawnInfo pawns;
  material_probe(&material, board);
  pawn_probe(&pawns, board);
  int mul[2];
  draw_scale_adjust(board, &material, &pawns, mul);
  // Neither side can win, so the remaining work is skipped.
  if (mul[White] == 0 && mul[Black] == 0) return 0;

  int opening = 0, endgame = 0;
  eval_pieces(board, material, pawns, &opening, &endgame);
  eval_king(board, material, &opening);
  eval_passed(board, pawns, &opening, &endgame);
  opening += material.opening + board->pst_opening + pawns.opening;
  endgame += material.endgame + board->pst_endgame + pawns.endgame;
  eval_patterns(board, &opening, &endgame);

  int phase = material.phase;
  // Phase 0 is pure opening and 256 pure endgame. With opening 40, endgame 80 and phase 64: (40 *
  // 192 + 80 * 64) / 256 = 50.
  int score = (opening * (256 - phase) + endgame * phase) / 256;

  if ((material.flags & OppositeBishopsCandidate) != 0 &&
      square_colour(board->piece_list[White][1]) != square_colour(board->piece_list[Black][1])) {
    for (int& m : mul) {
      // Only an unreduced multiplier is halved; one already lowered by the draw rules keeps its
      // value.
      if (m == 16) m = 8;
    }
  }
  // The multiplier of the side that is ahead applies: +120 with mul[White] at 8 becomes 60,
  // whatever mul[Black] is.
  if (score > 0) {
    score = score * mul[White] / 16;
  } else if (score < 0) {
    score = score * mul[Black] / 16;
  }

  if (score > ScoreEvalLimit) score = ScoreEvalLimit;
  if (score < -ScoreEvalLimit) score = -ScoreEvalLimit;
  // The sums are from White's view; the caller expects the side to move's.
  return board->turn == White ? score : -score;
}

}  // namespace engine

// The tuned evaluation on 64-bit square sets built from the board's piece lists: attacks of every
// man first, then each term counted for both colours, summed by a sink that either weighs the
// terms (the engine) or records their counts (the tuner).
#include "engine/eval_tuned.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/board.h"
#include "engine/endgame.h"
#include "engine/material.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/sliders.h"

namespace engine {

const std::array<TermBlock, 43> term_blocks = {{
    {"Material", term::Material, 5, GroupMaterial},
    {"BishopPair", term::BishopPair, 1, GroupMaterial},
    {"PawnPst", term::PawnPst, 32, GroupPawns},
    {"KnightPst", term::KnightPst, 32, GroupActivity},
    {"BishopPst", term::BishopPst, 32, GroupActivity},
    {"RookPst", term::RookPst, 32, GroupActivity},
    {"QueenPst", term::QueenPst, 32, GroupActivity},
    {"KingPst", term::KingPst, 32, GroupKing},
    {"KnightMobility", term::KnightMobility, 9, GroupActivity},
    {"BishopMobility", term::BishopMobility, 14, GroupActivity},
    {"RookMobility", term::RookMobility, 15, GroupActivity},
    {"QueenMobility", term::QueenMobility, 28, GroupActivity},
    {"RookOpenFile", term::RookOpenFile, 1, GroupActivity},
    {"RookSemiOpenFile", term::RookSemiOpenFile, 1, GroupActivity},
    {"RookOnSeventh", term::RookOnSeventh, 1, GroupActivity},
    {"Outpost", term::Outpost, 4, GroupActivity},
    {"ThreatByPawn", term::ThreatByPawn, 4, GroupActivity},
    {"ThreatByMinor", term::ThreatByMinor, 5, GroupActivity},
    {"ThreatByRook", term::ThreatByRook, 5, GroupActivity},
    {"Hanging", term::Hanging, 1, GroupActivity},
    {"WeakPawn", term::WeakPawn, 1, GroupActivity},
    {"KingDanger", term::KingDanger, 32, GroupKing},
    {"SafeCheck", term::SafeCheck, 4, GroupKing},
    {"Shelter", term::Shelter, 16, GroupKing},
    {"Storm", term::Storm, 16, GroupKing},
    {"Doubled", term::Doubled, 1, GroupPawns},
    {"Isolated", term::Isolated, 1, GroupPawns},
    {"Backward", term::Backward, 1, GroupPawns},
    {"Connected", term::Connected, 8, GroupPawns},
    {"PassedRank", term::PassedRank, 8, GroupPassed},
    {"PassedFree", term::PassedFree, 8, GroupPassed},
    {"PassedOwnKing", term::PassedOwnKing, 8, GroupPassed},
    {"PassedEnemyKing", term::PassedEnemyKing, 8, GroupPassed},
    {"PassedSafePath", term::PassedSafePath, 1, GroupPassed},
    {"PassedUnstoppable", term::PassedUnstoppable, 1, GroupPassed},
    {"TrappedBishop", term::TrappedBishop, 2, GroupActivity},
    {"BlockedBishop", term::BlockedBishop, 1, GroupActivity},
    {"BlockedRook", term::BlockedRook, 1, GroupActivity},
    {"Tempo", term::Tempo, 1, GroupFixed},
    {"BishopPawns", term::BishopPawns, 2, GroupActivity},
    {"PawnWingPst", term::PawnWingPst, 32, GroupPawns},
    {"KingWingPst", term::KingWingPst, 32, GroupKing},
    {"PassedGuarded", term::PassedGuarded, 8, GroupPassed},
}};

namespace {

using Bits = uint64_t;

constexpr Bits bit(int s) { return Bits(1) << s; }
inline int popcount(Bits b) { return __builtin_popcountll(b); }
inline int lowest(Bits b) { return __builtin_ctzll(b); }
inline int highest(Bits b) { return 63 - __builtin_clzll(b); }

constexpr Bits FileABits = 0x0101010101010101ULL;
constexpr Bits FileHBits = FileABits << 7;

constexpr int sq_file(int s) { return s & 7; }
constexpr int sq_rank(int s) { return s >> 3; }
// The rank 0..7 as the colour sees it.
constexpr int rel_rank(int colour, int s) { return colour == White ? s >> 3 : 7 - (s >> 3); }
constexpr int chebyshev(int a, int b) {
  return std::max(std::abs(sq_file(a) - sq_file(b)), std::abs(sq_rank(a) - sq_rank(b)));
}

// Kinds in the order of the term tables.
enum Kind : int { Pawn, Knight, Bishop, Rook, Queen, King };

// The eight ray directions as (file, rank) steps.
constexpr int RayFile[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int RayRank[8] = {1, 1, 0, -1, -1, -1, 0, 1};  // N NE E SE S SW W NW

using SetTable = std::array<Bits, 64>;

constexpr const SetTable& KnightSet = knight_reach;
constexpr const SetTable& KingSet = king_reach;
constexpr const std::array<SetTable, 2>& PawnSet = pawn_reach;

inline constexpr std::array<SetTable, 8> RaySet = [] {
  std::array<SetTable, 8> table{};
  for (int d = 0; d < 8; d++) {
    for (int s = 0; s < 64; s++) {
      for (int f = sq_file(s) + RayFile[d], r = sq_rank(s) + RayRank[d]; f >= 0 && f < 8 && r >= 0 && r < 8;
           f += RayFile[d], r += RayRank[d]) {
        table[d][s] |= bit(r * 8 + f);
      }
    }
  }
  return table;
}();

// The squares ahead of a square on its file, and on its file and both beside, by colour.
inline constexpr std::array<SetTable, 2> FrontFile = {RaySet[0], RaySet[4]};
inline constexpr std::array<SetTable, 2> FrontSpan = [] {
  std::array<SetTable, 2> table{};
  for (int c = 0; c < 2; c++) {
    for (int s = 0; s < 64; s++) {
      Bits front = FrontFile[c][s];
      table[c][s] = front | ((front & ~FileHBits) << 1) | ((front & ~FileABits) >> 1);
    }
  }
  return table;
}();
inline constexpr SetTable FileSet = [] {
  SetTable table{};
  for (int s = 0; s < 64; s++) table[s] = FileABits << sq_file(s);
  return table;
}();
inline constexpr SetTable AdjacentFiles = [] {
  SetTable table{};
  for (int s = 0; s < 64; s++) table[s] = ((FileSet[s] & ~FileHBits) << 1) | ((FileSet[s] & ~FileABits) >> 1);
  return table;
}();

inline Bits bishop_attacks(int s, Bits occupied) { return bishop_reach(s, occupied); }
inline Bits rook_attacks(int s, Bits occupied) { return rook_reach(s, occupied); }

inline Bits pawn_attacks(int colour, Bits pawns) {
  return colour == White ? ((pawns & ~FileABits) << 7) | ((pawns & ~FileHBits) << 9)
                         : ((pawns & ~FileABits) >> 9) | ((pawns & ~FileHBits) >> 7);
}
inline Bits forward(int colour, Bits set) { return colour == White ? set << 8 : set >> 8; }
inline Bits backward(int colour, Bits set) { return colour == White ? set >> 8 : set << 8; }
constexpr Bits DarkSquares = 0xAA55AA55AA55AA55ULL;

// The piece-square index of a man of each colour on each square: its relative rank, its file
// folded onto a..d; a table, as every man's term reads it. Pawns and kings add a second table for
// files e..h, as the wings differ for them (castled kings, pawn storms).
inline constexpr std::array<std::array<uint8_t, 64>, 2> PstIndex = [] {
  std::array<std::array<uint8_t, 64>, 2> table{};
  for (int colour = 0; colour < 2; colour++) {
    for (int s = 0; s < 64; s++) {
      const int f = sq_file(s);
      table[colour][s] = static_cast<uint8_t>(rel_rank(colour, s) * 4 + (f < 4 ? f : 7 - f));
    }
  }
  return table;
}();
inline int pst_index(int colour, int s) { return PstIndex[colour][s]; }

constexpr int PstOffset[6] = {term::PawnPst, term::KnightPst, term::BishopPst, term::RookPst, term::QueenPst,
                              term::KingPst};
constexpr TermGroup PstGroup[6] = {GroupPawns, GroupActivity, GroupActivity, GroupActivity, GroupActivity,
                                   GroupKing};
// What a man adds to the attack units on a king's zone it reaches.
constexpr int AttackUnit[6] = {0, 2, 2, 3, 5, 0};

// The men of a position as sets, with the attacks the terms share.
struct Sets {
  Bits man[2][6];
  Bits colour[2];
  Bits all;
  int king[2];
  Bits attacked_by[2][6];
  Bits attacked[2];
  Bits zone[2];
  int zone_attackers[2];
  int zone_units[2];
};

void build_sets(const Board* board, Sets* sets) {
  // Every field is written here or, for the attacks, by eval_pieces: only the sums start at zero.
  for (int c = 0; c < 2; c++) {
    sets->colour[c] = 0;
    for (int kind = Pawn; kind <= King; kind++) sets->man[c][kind] = men64_of(board, kind, c);
    for (Bits b : sets->man[c]) sets->colour[c] |= b;
    sets->king[c] = lowest(sets->man[c][King]);
    for (int kind = Knight; kind <= Queen; kind++) sets->attacked_by[c][kind] = 0;
    sets->zone_attackers[c] = 0;
    sets->zone_units[c] = 0;
  }
  sets->all = sets->colour[White] | sets->colour[Black];
  for (int c = 0; c < 2; c++) {
    int k = sets->king[c];
    Bits ring = KingSet[k] | bit(k);
    sets->zone[c] = ring | forward(c, ring);
    sets->attacked_by[c][Pawn] = pawn_attacks(c, sets->man[c][Pawn]);
    sets->attacked_by[c][King] = KingSet[k];
  }
}

// Both weights of a term in one word, the middlegame's in the high half: a sum of such words
// (wrapping, unsigned) holds both sums as long as each stays within 16 bits, which a group's does.
inline constexpr uint32_t pack(int mg, int eg) { return (uint32_t(mg) << 16) + uint32_t(eg); }
inline int packed_eg(uint32_t p) { return int16_t(uint16_t(p & 0xFFFF)); }
inline int packed_mg(uint32_t p) { return int16_t(uint16_t((p + 0x8000) >> 16)); }

const std::array<uint32_t, term::Count> packed_weights = [] {
  std::array<uint32_t, term::Count> table{};
  for (int i = 0; i < term::Count; i++) table[i] = pack(tuned_weights[i].mg, tuned_weights[i].eg);
  return table;
}();

// The engine's sink: weighted sums per group; the tuner's: counts per term.
struct ScoreSink {
  uint32_t side[2][GroupCount] = {};  // each colour's own sums, White's less Black's taken at the end
  void add(TermGroup group, int index, int colour, int count) {
    side[colour][group] += uint32_t(count) * packed_weights[index];
  }
  uint32_t sum(int group) const { return side[White][group] - side[Black][group]; }
};

struct TraceSink {
  EvalTrace* trace;
  void add(TermGroup, int index, int colour, int count) {
    trace->coeff[index] = int16_t(trace->coeff[index] + (colour == White ? count : -count));
  }
};

// The men of one kind of colour c: piece-square, mobility, rooks' files, outposts; and their
// attacks for the later terms. Each kind is code of its own, so that its tables are constants.
template <int c, int kind, typename Sink>
void eval_kind(Sets& sets, Sink& sink, Bits area) {
  const int y = opposite(c);
  const Bits own_pawns = sets.man[c][Pawn], their_pawns = sets.man[y][Pawn];
  for (Bits b = sets.man[c][kind]; b != 0; b &= b - 1) {
    int s = lowest(b);
    sink.add(PstGroup[kind], PstOffset[kind] + pst_index(c, s), c, 1);
    Bits a;
    if constexpr (kind == Knight) {
      a = KnightSet[s];
    } else if constexpr (kind == Bishop) {
      a = bishop_attacks(s, sets.all);
    } else if constexpr (kind == Rook) {
      a = rook_attacks(s, sets.all);
    } else {
      a = bishop_attacks(s, sets.all) | rook_attacks(s, sets.all);
    }
    sets.attacked_by[c][kind] |= a;
    if ((a & sets.zone[y]) != 0) {
      sets.zone_attackers[y]++;
      sets.zone_units[y] += AttackUnit[kind];
    }
    int reach = popcount(a & area);
    static constexpr int MobilityOffset[5] = {0, term::KnightMobility, term::BishopMobility, term::RookMobility,
                                              term::QueenMobility};
    sink.add(GroupActivity, MobilityOffset[kind] + reach, c, 1);

    if constexpr (kind == Bishop) {
      // Own pawns on the bishop's colour hem it in, the more so when they cannot move.
      const Bits colour_squares = (bit(s) & DarkSquares) != 0 ? DarkSquares : ~DarkSquares;
      const Bits hemming = own_pawns & colour_squares;
      sink.add(GroupActivity, term::BishopPawns, c, popcount(hemming));
      sink.add(GroupActivity, term::BishopPawns + 1, c, popcount(hemming & backward(c, sets.all)));
    }
    if constexpr (kind == Knight || kind == Bishop) {
      int rr = rel_rank(c, s);
      if (rr >= 3 && rr <= 5 && (FrontSpan[c][s] & AdjacentFiles[s] & their_pawns) == 0) {
        bool defended = (sets.attacked_by[c][Pawn] & bit(s)) != 0;
        sink.add(GroupActivity, term::Outpost + (kind == Bishop ? 2 : 0) + (defended ? 1 : 0), c, 1);
      }
    } else if constexpr (kind == Rook) {
      if ((FileSet[s] & own_pawns) == 0) {
        sink.add(GroupActivity, (FileSet[s] & their_pawns) == 0 ? term::RookOpenFile : term::RookSemiOpenFile, c, 1);
      }
      if (rel_rank(c, s) == 6 &&
          ((their_pawns & (Bits(0xFF) << (c == White ? 48 : 8))) != 0 || rel_rank(c, sets.king[y]) == 7)) {
        sink.add(GroupActivity, term::RookOnSeventh, c, 1);
      }
    }
  }
}

// Pieces of colour c, kind by kind, then everything c attacks.
template <int c, typename Sink>
void eval_pieces(Sets& sets, Sink& sink) {
  const int y = opposite(c);
  const Bits area = ~(sets.man[c][Pawn] | sets.man[c][King] | sets.attacked_by[y][Pawn]);
  eval_kind<c, Knight>(sets, sink, area);
  eval_kind<c, Bishop>(sets, sink, area);
  eval_kind<c, Rook>(sets, sink, area);
  eval_kind<c, Queen>(sets, sink, area);
  sets.attacked[c] = sets.attacked_by[c][Pawn] | sets.attacked_by[c][King];
  for (int kind = Knight; kind <= Queen; kind++) sets.attacked[c] |= sets.attacked_by[c][kind];
}

// Threats of colour c on the enemy's men.
template <int c, typename Sink>
void eval_threats(const Sets& sets, Sink& sink) {
  const int y = opposite(c);
  const Bits minors = sets.attacked_by[c][Knight] | sets.attacked_by[c][Bishop];
  for (int kind = Pawn; kind <= Queen; kind++) {
    Bits targets = sets.man[y][kind];
    if (kind != Pawn) sink.add(GroupActivity, term::ThreatByPawn + kind - 1, c, popcount(targets & sets.attacked_by[c][Pawn]));
    sink.add(GroupActivity, term::ThreatByMinor + kind, c, popcount(targets & minors));
    sink.add(GroupActivity, term::ThreatByRook + kind, c, popcount(targets & sets.attacked_by[c][Rook]));
  }
  const Bits loose = sets.attacked[c] & ~sets.attacked[y];
  const Bits pieces = sets.colour[y] & ~sets.man[y][Pawn] & ~sets.man[y][King];
  sink.add(GroupActivity, term::Hanging, c, popcount(pieces & loose));
  sink.add(GroupActivity, term::WeakPawn, c, popcount(sets.man[y][Pawn] & loose));
}

// The closest pawn of `pawns` on s's file ahead of s for colour c, as c's relative rank; 0 none.
inline int nearest_ahead(int c, int s, Bits pawns) {
  Bits b = (FrontFile[c][s] | bit(s)) & pawns;
  if (b == 0) return 0;
  return rel_rank(c, c == White ? lowest(b) : highest(b));
}

// King safety of colour c: attack units on its zone, safe checks, pawn shelter and storm.
template <int c, typename Sink>
void eval_king(const Sets& sets, Sink& sink) {
  const int y = opposite(c);
  const int k = sets.king[c];
  sink.add(GroupKing, term::KingPst + pst_index(c, k), c, 1);
  if (sq_file(k) >= 4) sink.add(GroupKing, term::KingWingPst + pst_index(c, k), c, 1);

  const Bits safe = ~sets.attacked[c] & ~sets.colour[y];
  const Bits bishop_lines = bishop_attacks(k, sets.all), rook_lines = rook_attacks(k, sets.all);
  const int checks[4] = {popcount(KnightSet[k] & sets.attacked_by[y][Knight] & safe),
                         popcount(bishop_lines & sets.attacked_by[y][Bishop] & safe),
                         popcount(rook_lines & sets.attacked_by[y][Rook] & safe),
                         popcount((bishop_lines | rook_lines) & sets.attacked_by[y][Queen] & safe)};
  for (int i = 0; i < 4; i++) sink.add(GroupKing, term::SafeCheck + i, c, checks[i]);

  if (sets.zone_attackers[c] > 0) {
    Bits weak = sets.zone[c] & sets.attacked[y] & ~sets.attacked_by[c][Pawn];
    int units = sets.zone_units[c] + popcount(weak) + 2 * (checks[0] + checks[1] + checks[2] + checks[3]);
    if (sets.man[y][Queen] == 0) units /= 2;
    sink.add(GroupKing, term::KingDanger + std::min(units, 31), c, 1);
  }

  // The files around the king, the edge files counted as the next ones in.
  const int centre = std::clamp(sq_file(k), 1, 6);
  for (int f = centre - 1; f <= centre + 1; f++) {
    int s = sq_rank(k) * 8 + f;
    int own = nearest_ahead(c, s, sets.man[c][Pawn]);
    sink.add(GroupKing, term::Shelter + (f == sq_file(k) ? 8 : 0) + own, c, 1);
    int theirs = nearest_ahead(c, s, sets.man[y][Pawn]);
    bool blocked = theirs != 0 && own != 0 && own + 1 == theirs;
    sink.add(GroupKing, term::Storm + (blocked ? 8 : 0) + theirs, c, 1);
  }
}

// Pawn structure of colour c, which the pawns alone decide; returns c's passed pawns.
template <int c, typename Sink>
Bits eval_structure(const Sets& sets, Sink& sink) {
  const int y = opposite(c);
  const Bits own = sets.man[c][Pawn], theirs = sets.man[y][Pawn];
  Bits passed = 0;
  for (Bits b = own; b != 0; b &= b - 1) {
    int s = lowest(b);
    int rr = rel_rank(c, s);
    sink.add(GroupPawns, term::PawnPst + pst_index(c, s), c, 1);
    if (sq_file(s) >= 4) sink.add(GroupPawns, term::PawnWingPst + pst_index(c, s), c, 1);
    const Bits beside = AdjacentFiles[s] & own;
    const bool supported = (PawnSet[y][s] & own) != 0;
    const bool phalanx = (beside & (Bits(0xFF) << (sq_rank(s) * 8))) != 0;
    if ((FrontFile[c][s] & own) != 0) sink.add(GroupPawns, term::Doubled, c, 1);
    if (beside == 0) {
      sink.add(GroupPawns, term::Isolated, c, 1);
    } else if (supported || phalanx) {
      sink.add(GroupPawns, term::Connected + rr, c, 1);
    } else if ((beside & FrontSpan[y][s]) == 0) {
      // No pawn beside or behind can come up to defend it, and its stop square is held.
      int stop = c == White ? s + 8 : s - 8;
      if ((sets.attacked_by[y][Pawn] & bit(stop)) != 0) sink.add(GroupPawns, term::Backward, c, 1);
    }
    if ((FrontSpan[c][s] & theirs) == 0 && (FrontFile[c][s] & own) == 0) passed |= bit(s);
  }
  return passed;
}

// Passed pawns of colour c: by rank, free push and path, the stop square held, king distances, the
// pawn's square.
template <int c, typename Sink>
void eval_passed(const Board* board, const Sets& sets, Bits passed, Sink& sink) {
  const int y = opposite(c);
  const bool enemy_pieces = (sets.colour[y] & ~sets.man[y][Pawn] & ~sets.man[y][King]) != 0;
  for (Bits b = passed; b != 0; b &= b - 1) {
    int s = lowest(b);
    int rr = rel_rank(c, s);
    int stop = c == White ? s + 8 : s - 8;
    sink.add(GroupPassed, term::PassedRank + rr, c, 1);
    if ((bit(stop) & (sets.all | sets.attacked[y])) == 0) sink.add(GroupPassed, term::PassedFree + rr, c, 1);
    // A stop square the own side holds keeps a blocker from settling there.
    if ((bit(stop) & sets.attacked[c]) != 0) sink.add(GroupPassed, term::PassedGuarded + rr, c, 1);
    sink.add(GroupPassed, term::PassedOwnKing + rr, c, chebyshev(sets.king[c], stop));
    sink.add(GroupPassed, term::PassedEnemyKing + rr, c, chebyshev(sets.king[y], stop));
    if ((FrontFile[c][s] & (sets.all | sets.attacked[y])) == 0) sink.add(GroupPassed, term::PassedSafePath, c, 1);
    if (!enemy_pieces && (FrontFile[c][s] & sets.colour[c]) == 0) {
      int queening = c == White ? 56 + sq_file(s) : sq_file(s);
      int from = rr == 1 ? stop : s;
      int tempo = board->turn == y ? 1 : 0;
      if (chebyshev(sets.king[y], queening) - tempo > chebyshev(from, queening)) {
        sink.add(GroupPassed, term::PassedUnstoppable, c, 1);
      }
    }
  }
}

// Pieces shut in on fixed squares, given for White on either wing; Black's are the ranks mirrored.
template <int c, typename Sink>
void eval_patterns(const Sets& sets, Sink& sink) {
  const int flip = c == White ? 0 : 56;
  auto has = [&](Bits set, int s) { return (set & bit(s ^ flip)) != 0; };
  const Bits bishops = sets.man[c][Bishop], rooks = sets.man[c][Rook], king = sets.man[c][King];
  const Bits own_pawns = sets.man[c][Pawn], their_pawns = sets.man[opposite(c)][Pawn];
  // Squares a..h of ranks 1..8 as numbers: a1 0, b1 1, ..., h8 63.
  constexpr int A1 = 0, B1 = 1, C1 = 2, D2 = 11, E2 = 12, F1 = 5, G1 = 6, H1 = 7, A2 = 8, H2 = 15, D3 = 19,
                E3 = 20, B5 = 33, G5 = 38, A6 = 40, B6 = 41, G6 = 46, H6 = 47, A7 = 48, C7 = 50, F7 = 53, H7 = 55,
                B8 = 57, G8 = 62;
  int trapped = (has(bishops, A7) && has(their_pawns, B6)) + (has(bishops, B8) && has(their_pawns, C7)) +
                (has(bishops, H7) && has(their_pawns, G6)) + (has(bishops, G8) && has(their_pawns, F7));
  sink.add(GroupActivity, term::TrappedBishop, c, trapped);
  sink.add(GroupActivity, term::TrappedBishop + 1, c,
           (has(bishops, A6) && has(their_pawns, B5)) + (has(bishops, H6) && has(their_pawns, G5)));
  sink.add(GroupActivity, term::BlockedBishop, c,
           (has(bishops, C1) && has(own_pawns, D2) && has(sets.all, D3)) +
               (has(bishops, F1) && has(own_pawns, E2) && has(sets.all, E3)));
  bool queen_side = (has(king, C1) || has(king, B1)) && (has(rooks, A1) || has(rooks, A2) || has(rooks, B1));
  bool king_side = (has(king, F1) || has(king, G1)) && (has(rooks, H1) || has(rooks, H2) || has(rooks, G1));
  sink.add(GroupActivity, term::BlockedRook, c, int(queen_side) + int(king_side));
}

template <int c, typename Sink>
void eval_material(const Sets& sets, Sink& sink) {
  for (int kind = Pawn; kind <= Queen; kind++) sink.add(GroupMaterial, term::Material + kind, c, popcount(sets.man[c][kind]));
  if (popcount(sets.man[c][Bishop]) >= 2) sink.add(GroupMaterial, term::BishopPair, c, 1);
}

// The pawn structure of both sides for the tuner: counted every time.
void pawn_terms(const Board*, const Sets& sets, TraceSink& sink, Bits passed[2]) {
  passed[White] = eval_structure<White>(sets, sink);
  passed[Black] = eval_structure<Black>(sets, sink);
}

// The engine's: from a small cache of each thread by the pawns' key, as the pawns change far less
// often than the pieces.
struct PawnEntry {
  uint64_t key;
  Bits passed[2];
  uint32_t sum;  // the structure's packed weights, White's less Black's
  bool used;
};
constexpr size_t PawnEntries = 8192;
thread_local std::unique_ptr<PawnEntry[]> pawn_cache;

void pawn_terms(const Board* board, const Sets& sets, ScoreSink& sink, Bits passed[2]) {
  if (pawn_cache == nullptr) pawn_cache = std::make_unique<PawnEntry[]>(PawnEntries);
  PawnEntry& entry = pawn_cache[board->pawn_key & (PawnEntries - 1)];
  if (!entry.used || entry.key != board->pawn_key) {
    ScoreSink structure;
    entry.passed[White] = eval_structure<White>(sets, structure);
    entry.passed[Black] = eval_structure<Black>(sets, structure);
    entry.key = board->pawn_key;
    entry.sum = structure.sum(GroupPawns);
    entry.used = true;
  }
  sink.side[White][GroupPawns] += entry.sum;
  passed[White] = entry.passed[White];
  passed[Black] = entry.passed[Black];
}

// The terms of one colour that need both colours' attacks. Each colour's terms are code of its
// own, so that its squares, ranks and sums are constants.
template <int c, typename Sink>
void eval_side(const Sets& sets, Sink& sink) {
  eval_material<c>(sets, sink);
  eval_threats<c>(sets, sink);
  eval_king<c>(sets, sink);
  eval_patterns<c>(sets, sink);
}

template <typename Sink>
void eval_terms(const Board* board, Sink& sink) {
  Sets sets;
  build_sets(board, &sets);
  eval_pieces<White>(sets, sink);
  eval_pieces<Black>(sets, sink);
  eval_side<White>(sets, sink);
  eval_side<Black>(sets, sink);
  Bits passed[2];
  pawn_terms(board, sets, sink, passed);
  eval_passed<White>(board, sets, passed[White], sink);
  eval_passed<Black>(board, sets, passed[Black], sink);
  sink.add(GroupFixed, term::Tempo, board->turn, 1);
}

// The phase, 24 with every piece on the board down to 0 with none.
int game_phase(const Board* board) {
  const int* n = board->kind_count;
  int phase = n[2] + n[3] + n[4] + n[5] + 2 * (n[6] + n[7]) + 4 * (n[8] + n[9]);
  return std::min(phase, 24);
}

// The draw-scale sixteenths by the side ahead, from the material and pawn tables.
void draw_scale(const Board* board, int mul[2]) {
  MaterialInfo material;
  PawnInfo pawns{};
  material_probe(&material, board);
  // Only the lone-pawn rules read the pawn summary: most positions need no look at it.
  constexpr int PawnRules = LonePawnRule0 | LonePawnRule1 | KnightPawnRule;
  if (((material.colour_flags[White] | material.colour_flags[Black]) & PawnRules) != 0) pawn_probe(&pawns, board);
  draw_scale_adjust(board, &material, &pawns, mul);
  if ((material.flags & OppositeBishopsCandidate) != 0) {
    int w = board->piece_list[White][1], b = board->piece_list[Black][1];
    if (((file_of(w) + rank_of(w)) & 1) != ((file_of(b) + rank_of(b)) & 1)) {
      for (int i = 0; i < 2; i++) {
        if (mul[i] == 16) mul[i] = 8;
      }
    }
  }
}

int group_weight[GroupCount] = {256, 256, 256, 256, 256, 256};
bool group_weights_plain = true;  // every weight 256: the sums need no scaling

// The scores of recent positions of each thread by their full key: a search meets the same
// position again and again (re-searches, razoring's look at quiescence), and the score depends on
// the position and the weights alone. A change of weights starts a new epoch, which no stored
// entry matches.
struct ScoreEntry {
  uint64_t key;
  int32_t score;
  uint32_t epoch;  // 0: never written
};
constexpr size_t ScoreEntries = 16384;
std::atomic<uint32_t> score_epoch{1};
thread_local std::unique_ptr<ScoreEntry[]> score_cache;

std::array<int, 256> piece_values_of_weights() {
  std::array<int, 256> values{};
  for (int kind = Pawn; kind <= Queen; kind++) {
    const TermPair& w = tuned_weights[term::Material + kind];
    int v = (w.mg + w.eg) / 2;
    for (int colour = 0; colour < 2; colour++) {
      values[kind == Pawn ? pawn_of_colour[colour] : piece_of_index12[2 * kind + colour]] = v;
    }
  }
  values[WhiteKing] = values[BlackKing] = KingValue;
  return values;
}

}  // namespace

void tuned_evaluation_setup() {
  group_weight[GroupMaterial] = option_get_weight("Material");
  group_weight[GroupActivity] = option_get_weight("Piece Activity");
  group_weight[GroupKing] = option_get_weight("King Safety");
  group_weight[GroupPawns] = option_get_weight("Pawn Structure");
  group_weight[GroupPassed] = option_get_weight("Passed Pawns");
  group_weights_plain = std::all_of(std::begin(group_weight), std::end(group_weight), [](int w) { return w == 256; });
  score_epoch.fetch_add(1, std::memory_order_relaxed);
}

// The portable build has no bit-count instruction and calls the library's for every count; on
// processors that have one, a second copy of the evaluation, its helpers inlined, uses it (chosen
// once, at load).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define TARVIK_WITH_POPCOUNT __attribute__((target_clones("popcnt", "default"), flatten))
#else
#define TARVIK_WITH_POPCOUNT
#endif

namespace {

TARVIK_WITH_POPCOUNT int evaluate_uncached(const Board* board) {
  int mul[2] = {16, 16};
  draw_scale(board, mul);
  if (mul[White] == 0 && mul[Black] == 0) return 0;
  ScoreSink sink;
  eval_terms(board, sink);
  int mg = 0, eg = 0;
  for (int g = 0; g < GroupCount; g++) {
    if (group_weights_plain) {
      mg += packed_mg(sink.sum(g));
      eg += packed_eg(sink.sum(g));
    } else {
      mg += packed_mg(sink.sum(g)) * group_weight[g] / 256;
      eg += packed_eg(sink.sum(g)) * group_weight[g] / 256;
    }
  }
  int phase = game_phase(board);
  int score = (mg * phase + eg * (24 - phase)) / 24;
  score = score * mul[score > 0 ? White : Black] / 16;
  score = std::clamp(score, -ScoreEvalLimit, ScoreEvalLimit);
  return board->turn == White ? score : -score;
}

}  // namespace

int evaluate_tuned(const Board* board) {
  if (score_cache == nullptr) score_cache = std::make_unique<ScoreEntry[]>(ScoreEntries);
  ScoreEntry& entry = score_cache[board->key & (ScoreEntries - 1)];
  const uint32_t epoch = score_epoch.load(std::memory_order_relaxed);
  if (entry.epoch == epoch && entry.key == board->key) return entry.score;
  const int score = evaluate_uncached(board);
  entry = {board->key, score, epoch};
  return score;
}

void evaluate_trace(const Board* board, EvalTrace* trace) {
  std::memset(trace, 0, sizeof *trace);
  trace->mul[White] = trace->mul[Black] = 16;
  draw_scale(board, trace->mul);
  trace->phase = game_phase(board);
  TraceSink sink{trace};
  eval_terms(board, sink);
}

const std::array<int, 256>& tuned_piece_values() {
  static const std::array<int, 256> values = piece_values_of_weights();
  return values;
}

}  // namespace engine

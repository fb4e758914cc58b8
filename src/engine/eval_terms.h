#pragma once
// The tuned evaluation's vocabulary: its terms, their groups and offsets in the weight table, and
// the compiled table itself (eval_weights.cpp, written by the tuner).
#include <array>

namespace engine {

struct TermPair {
  int mg;
  int eg;
};

// The groups that the weight options scale, and the terms no option scales.
enum TermGroup : int { GroupMaterial, GroupActivity, GroupKing, GroupPawns, GroupPassed, GroupFixed, GroupCount };

// Offsets of the terms in the weight table; a block of N entries is indexed from its offset.
namespace term {
constexpr int Material = 0;                            // pawn, knight, bishop, rook, queen
constexpr int BishopPair = Material + 5;
constexpr int PawnPst = BishopPair + 1;                // 32 each: rank * 4 + file folded onto a..d
constexpr int KnightPst = PawnPst + 32;
constexpr int BishopPst = KnightPst + 32;
constexpr int RookPst = BishopPst + 32;
constexpr int QueenPst = RookPst + 32;
constexpr int KingPst = QueenPst + 32;
constexpr int KnightMobility = KingPst + 32;           // by the number of squares reached
constexpr int BishopMobility = KnightMobility + 9;
constexpr int RookMobility = BishopMobility + 14;
constexpr int QueenMobility = RookMobility + 15;
constexpr int RookOpenFile = QueenMobility + 28;
constexpr int RookSemiOpenFile = RookOpenFile + 1;
constexpr int RookOnSeventh = RookSemiOpenFile + 1;
constexpr int Outpost = RookOnSeventh + 1;             // knight, knight defended, bishop, bishop defended
constexpr int ThreatByPawn = Outpost + 4;              // on knight, bishop, rook, queen
constexpr int ThreatByMinor = ThreatByPawn + 4;        // on pawn .. queen
constexpr int ThreatByRook = ThreatByMinor + 5;        // on pawn .. queen
constexpr int Hanging = ThreatByRook + 5;              // an enemy piece attacked and undefended
constexpr int WeakPawn = Hanging + 1;                  // an enemy pawn attacked and undefended
constexpr int KingDanger = WeakPawn + 1;               // by attack units on the king's zone
constexpr int SafeCheck = KingDanger + 32;             // knight, bishop, rook, queen
constexpr int Shelter = SafeCheck + 4;                 // [king's file][rank of the own pawn, 0 none]
constexpr int Storm = Shelter + 16;                    // [blocked][rank of the enemy pawn, 0 none]
constexpr int Doubled = Storm + 16;
constexpr int Isolated = Doubled + 1;
constexpr int Backward = Isolated + 1;
constexpr int Connected = Backward + 1;                // by relative rank
constexpr int PassedRank = Connected + 8;              // by relative rank
constexpr int PassedFree = PassedRank + 8;             // the stop square empty and unattacked
constexpr int PassedOwnKing = PassedFree + 8;          // times the own king's distance to the stop square
constexpr int PassedEnemyKing = PassedOwnKing + 8;     // times the enemy king's distance to it
constexpr int PassedSafePath = PassedEnemyKing + 8;    // every square to the queening square free
constexpr int PassedUnstoppable = PassedSafePath + 1;  // the enemy king outside the pawn's square
constexpr int TrappedBishop = PassedUnstoppable + 1;  // on a7 (b8) by a pawn on b6 (c7), on a6 by one on b5
constexpr int BlockedBishop = TrappedBishop + 2;      // on c1 behind a pawn on d2 that cannot move
constexpr int BlockedRook = BlockedBishop + 1;        // shut in the corner by its own uncastled king
constexpr int Tempo = BlockedRook + 1;
constexpr int BishopPawns = Tempo + 1;            // own pawns on the bishop's colour, all and those blocked
constexpr int PawnWingPst = BishopPawns + 2;      // 32 each: added to the folded table on files e..h
constexpr int KingWingPst = PawnWingPst + 32;
constexpr int PassedGuarded = KingWingPst + 32;  // by relative rank: the stop square held by own men
constexpr int Count = PassedGuarded + 8;
}  // namespace term

struct TermBlock {
  const char* name;
  int offset;
  int size;
  TermGroup group;
};

// The blocks of the weight table in order, as the tuner writes them.
extern const std::array<TermBlock, 43> term_blocks;
// The compiled weights (eval_weights.cpp, written by the tuner).
extern const TermPair tuned_weights[term::Count];

}  // namespace engine

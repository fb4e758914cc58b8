#pragma once
// The engine's move: 16 bits holding the destination (bits 0..5) and the origin (6..11) as
// 64-square indices, the promotion piece (12..13) and the kind (14..15). The value 0 is NoMove;
// NullMove (a1 to d2, which no man can play) stands for a null move in a principal variation.
#include <cstdint>

#include "engine/board.h"

namespace engine {

// Move kinds, as they stand in bits 14..15.
constexpr int MoveKindMask = 0xC000;
constexpr int MoveNormal = 0x0000;
constexpr int MoveCastle = 0x4000;
constexpr int MovePromote = 0x8000;
constexpr int MoveEnPassant = 0xC000;
// A promotion move's kind and piece together.
constexpr int PromoteKnight = MovePromote | 0x0000;
constexpr int PromoteBishop = MovePromote | 0x1000;
constexpr int PromoteRook = MovePromote | 0x2000;
constexpr int PromoteQueen = MovePromote | 0x3000;

class Move {
 public:
  // Trivial, so that move lists and principal variations cost nothing to declare.
  Move() = default;
  constexpr explicit Move(uint16_t bits) : bits_(bits) {}

  // A move between two cells of the 16 x 16 board; `kind` is one of the kinds above.
  static Move make(int from, int to, int kind = MoveNormal) {
    return Move(uint16_t(kind | (index_of_square[from] << 6) | index_of_square[to]));
  }

  int from() const { return square_of_index[from64()]; }
  int to() const { return square_of_index[to64()]; }
  constexpr int from64() const { return (bits_ >> 6) & 63; }
  constexpr int to64() const { return bits_ & 63; }
  constexpr int kind() const { return bits_ & MoveKindMask; }
  constexpr bool is_castle() const { return kind() == MoveCastle; }
  constexpr bool is_promotion() const { return kind() == MovePromote; }
  constexpr bool is_en_passant() const { return kind() == MoveEnPassant; }
  // Promotions and en-passant captures: the two kinds that change material whatever the target.
  constexpr bool changes_material() const { return (bits_ & MovePromote) != 0; }
  // The promoted piece without its colour (KnightBit, BishopBit, RookBit or QueenBits).
  constexpr int promotion() const { return PromotionPieces[promotion_index()]; }
  // 0 knight, 1 bishop, 2 rook, 3 queen.
  constexpr int promotion_index() const { return (bits_ >> 12) & 3; }
  // Origin and destination alone, as the opening-book format stores a move.
  constexpr int squares() const { return bits_ & 0xFFF; }
  constexpr uint16_t bits() const { return bits_; }

  constexpr bool operator==(const Move& other) const = default;

 private:
  static constexpr int PromotionPieces[4] = {KnightBit, BishopBit, RookBit, QueenBits};
  uint16_t bits_;
};
static_assert(sizeof(Move) == 2);

constexpr Move NoMove = Move(uint16_t(0));
constexpr Move NullMove = Move(uint16_t(11));

// Neither NoMove nor NullMove.
constexpr bool move_valid(Move m) { return m != NoMove && m != NullMove; }

// The promoted man with its colour: a promotion to the eighth rank is White's.
inline int move_promote_piece(Move m) { return m.promotion() | (rank_of(m.to()) == Rank8 ? WhiteBit : BlackBit); }

}  // namespace engine

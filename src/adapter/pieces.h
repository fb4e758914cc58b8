#pragma once
// Colour and piece coding of the adapter's board, shared with the position-key table.
#include <cstdint>

namespace adapter {

// Colours; the opponent of a colour is colour ^ 3. Value 0 belongs to the board edge only.
constexpr int Black = 1;
constexpr int White = 2;

// Piece flags: colour bits 1 and 2, then the kind bits.
constexpr uint8_t BlackPawnFlag = 4;
constexpr uint8_t WhitePawnFlag = 8;
constexpr uint8_t KnightFlag = 16;
constexpr uint8_t BishopFlag = 32;
constexpr uint8_t RookFlag = 64;
constexpr uint8_t QueenFlag = 96;  // bishop and rook together
constexpr uint8_t KingFlag = 128;

constexpr uint8_t Empty = 0;
constexpr uint8_t Edge = 16;  // knight flag without colour: neither own nor enemy
constexpr uint8_t BlackPawn = 5;
constexpr uint8_t WhitePawn = 10;
constexpr uint8_t BlackKnight = 17;
constexpr uint8_t WhiteKnight = 18;
constexpr uint8_t BlackBishop = 33;
constexpr uint8_t WhiteBishop = 34;
constexpr uint8_t BlackRook = 65;
constexpr uint8_t WhiteRook = 66;
constexpr uint8_t BlackQueen = 97;
constexpr uint8_t WhiteQueen = 98;
constexpr uint8_t BlackKing = 129;
constexpr uint8_t WhiteKing = 130;

}  // namespace adapter

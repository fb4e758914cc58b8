#pragma once
// The position key table shared with the opening-book format, and the part keys built from it.
#include <array>
#include <cstdint>

#include "engine/board.h"

namespace engine {

inline constexpr uint64_t KeyRandom[781] = {
#include "common/key_random.inc"
};

constexpr int KeyCastleBase = 768;
constexpr int KeyEnPassantBase = 772;
constexpr int KeyWhiteToMove = 780;

constexpr int KeyMaterialSlots = 16;  // material keys: one entry per kind and count, 0..15

// XOR of the castling entries for each four-bit combination of rights.
inline constexpr std::array<uint64_t, 16> castle_keys = [] {
  std::array<uint64_t, 16> table{};
  for (int rights = 0; rights < 16; ++rights) {
    for (int bit = 0; bit < 4; ++bit) {
      if (rights & (1 << bit)) table[rights] ^= KeyRandom[KeyCastleBase + bit];
    }
  }
  return table;
}();

// Book piece index: black pawn 0, white pawn 1, black knight 2, ... white king 11; square a1 = 0.
inline uint64_t key_for_piece(int piece_index, int square64) { return KeyRandom[piece_index * 64 + square64]; }
inline uint64_t key_for_castling(int rights) { return castle_keys[rights & 15]; }
// The en-passant entry of a file of the 16 x 16 board (FileA..FileH).
inline uint64_t key_for_en_passant(int file) { return KeyRandom[KeyEnPassantBase + file - FileA]; }
inline uint64_t key_for_side(int colour) { return colour == White ? KeyRandom[KeyWhiteToMove] : 0; }
// The material entry of the `count`-th man (from 0) of a kind (12-index).
inline uint64_t key_for_material(int index12, int count) { return KeyRandom[KeyMaterialSlots * index12 + count]; }

}  // namespace engine

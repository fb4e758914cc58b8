// Position keys on the adapter's board, from the shared table of 781 random numbers.
#include "adapter/key.h"

#include <array>

namespace adapter {

namespace {

// Builds a position key by XORing one table number for each feature present: piece on square,
// castling right, en-passant file and White to move. Since XOR undoes itself, a key can also be
// updated piecewise with the same helpers that the full computation uses. The values and their
// order must stay fixed, or keys stop matching those in the book files.
constexpr uint64_t KeyRandom[781] = {
#include "common/key_random.inc"
};

// Twelve piece kinds times 64 squares fill entries 0 to 767, so castling starts at 768.
constexpr int CastleBase = 768;
constexpr int EnPassantBase = 772;
constexpr int TurnEntry = 780;

// XOR of the castling entries for each of the sixteen combinations of rights.
constexpr std::array<uint64_t, 16> castle_keys = [] {
  std::array<uint64_t, 16> table{};
  for (int rights = 0; rights < 16; rights++) {
    for (int bit = 0; bit < 4; bit++) {
      // Rights 5, bits 0 and 2, gives entry 768 XOR entry 770.
      if (rights & (1 << bit)) table[rights] ^= KeyRandom[CastleBase + bit];
    }
  }
  return table;
}();

}  // namespace

uint64_t key_for_piece(int piece_index, int square) { return KeyRandom[piece_index * 64 + square]; }

uint64_t key_for_castling(int rights) { return castle_keys[rights & 15]; }

uint64_t key_for_en_passant(int file) { return KeyRandom[EnPassantBase + file]; }

uint64_t key_for_side(int colour) { return colour == White ? KeyRandom[TurnEntry] : 0; }

}  // namespace adapter

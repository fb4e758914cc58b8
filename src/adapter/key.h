#pragma once
// Position keys: the 781-entry random table and its layout (pieces by index and square, the four
// castling rights, the en-passant file, White to move), shared in value with the book files.
#include <cstdint>

#include "adapter/pieces.h"

namespace adapter {

uint64_t key_for_piece(int piece_index, int square);
uint64_t key_for_castling(int rights);  // bit 0 White king-side, 1 White queen-side, 2 and 3 Black
uint64_t key_for_en_passant(int file);
uint64_t key_for_side(int colour);

}  // namespace adapter

#pragma once
// Reading and writing positions as FEN text.

#include "engine/board.h"

namespace engine {

constexpr int FenBufferSize = 92;

// Fills `board` from `text`; a malformed text or an illegal position ends the process.
void board_from_fen(Board* board, const char* text);
// The same without ending the process: false and a description in `error` (at least 64 bytes)
// when the text is malformed or the position illegal; `board` is then left unspecified.
bool board_try_fen(Board* board, const char* text, char* error, int error_size);
bool fen_from_board(const Board* board, char* buf, int size);

}  // namespace engine

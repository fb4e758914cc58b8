#pragma once
// Moves as text: coordinate notation (e2e4, e7e8q) and SAN, and move lines (0-terminated arrays).
#include "adapter/board.h"

namespace adapter {

constexpr int MoveTextSize = 8;  // buffer size enough for any move in either notation

// Coordinate notation; 0 when the text is not a move of that form (legality not tested).
Move move_read_coord(const char* text, const AdapterBoard* board);
// False when size is below 6.
bool move_to_can(Move move, const AdapterBoard* board, char* buffer, int size);
// False when size is below 8.
bool move_to_san(Move move, const AdapterBoard* board, char* buffer, int size);
// SAN (coordinate notation accepted too); 0 when unreadable. Legality is not tested: callers test
// the result with move_allowed.
Move move_read_san(const char* text, const AdapterBoard* board);

// Reads words split at spaces as legal coordinate moves played in turn, stopping at the first
// word that is not one; at most size-1 moves, 0-terminated. Returns the number read.
int line_read_coord(Move* line, const AdapterBoard* board, const char* text, int size);
// The moves in SAN separated by single spaces, played in turn on a copy of the board, stopping
// before the first illegal move; false when size is below 1024.
bool line_write_san(const Move* line, const AdapterBoard* board, char* buffer, int size);

}  // namespace adapter

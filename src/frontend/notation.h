#pragma once
// Reading moves in every notation the front end accepts, and writing them in SAN and in
// coordinate notation.

#include "frontend/board.h"

namespace frontend {

// SAN of the last move converted by MoveToSan.
extern char san_text[8];
// Set when the last ReadMove that found no move printed why (an ambiguous move, a full record).
extern bool move_refusal_shown;

// The legal move of the current position that `text` denotes (the list of ply 1 is rebuilt), or
// nullptr. Refuses every move once the game record is full, with a message.
MoveEntry* ReadMove(const char* text);
// First entry of ply's list from `from` to `to` whose promotion letter is `promotion` (compared
// in upper case; a blank for none).
MoveEntry* FindListMove(int ply, int from, int to, char promotion);
// Writes the SAN of `move` (in ply's list, the position before the move) to san_text.
const char* MoveToSan(int move, int ply);
// Origin, destination and promotion letter (lower case in xboard mode or when asked), e.g.
// "e7e8Q".
const char* MoveToCoordinates(int move, bool lower_case = false);

}  // namespace frontend

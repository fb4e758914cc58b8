#pragma once
// Static exchange evaluation: the material balance, for the side making a move, of the captures
// on its destination that the move starts, each side recapturing with its least valuable man.
#include "engine/movegen.h"

namespace engine {

int see_value(Move m, const Board* board);

}  // namespace engine

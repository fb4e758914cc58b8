#pragma once
// The game record: the starting position, the moves played with the key before each, the
// current position and its status (mate, stalemate or one of the three draws).
#include <cstdint>

#include "adapter/board.h"

namespace adapter {

constexpr int GameCapacity = 4096;

enum GameStatus : uint8_t {
  GAME_ON = 0,
  GAME_MATE_BY_WHITE = 1,  // Black is mated
  GAME_MATE_BY_BLACK = 2,  // White is mated
  GAME_STALEMATE = 3,
  GAME_NO_MATERIAL = 4,
  GAME_FIFTY_MOVES = 5,
  GAME_THREEFOLD = 6,
};

struct Game {
  AdapterBoard initial_board;
  AdapterBoard current;
  uint16_t stored;
  uint16_t played;
  uint8_t outcome;
  Move moves[GameCapacity];
  uint64_t keys[GameCapacity];  // key of the position before each move
};

// Starts the game from the FEN; a bad FEN is fatal.
void game_setup(Game* game, const char* fen);
// The same without ending the program: false (game unchanged) when board_parse_fen rejects it.
bool game_try_setup(Game* game, const char* fen);
void game_reset(Game* game);
int game_outcome(const Game* game);
int game_stored(const Game* game);
int game_played(const Game* game);
Move game_move_at(const Game* game, int index);
int game_to_move(const Game* game);
int game_fullmoves(const Game* game);
// Appends the move at `played` (dropping the moves after it); a full record is fatal.
void game_add_move(Game* game, Move move);
void game_seek(Game* game, int ply);
void game_drop_last(Game* game);
// The position after `ply` moves; -1 for the current position.
void game_board_at(const Game* game, AdapterBoard* out, int ply);
// The status of a position given the keys before it (used by the record after every change).
int game_status_of(const Game* game);

}  // namespace adapter

#pragma once
// Making and unmaking moves with incremental lists, sums and keys; null moves; the derived
// fields and keys from scratch; the legality check of a set-up position.
#include <array>
#include <cstdint>

#include "engine/board.h"
#include "engine/move.h"

namespace engine {

struct UndoInfo {
  bool captured;
  int capture_cell;
  int captured_piece;
  int captured_index;
  int pawn_index;
  Colour turn;
  int castle_flags;
  int ep_square;
  int halfmove_clock;
  int capture_square;
  int pst_opening;
  int pst_endgame;
  uint64_t key;
  uint64_t pawn_key;
  uint64_t material_key;
};

// castle_flags &= castle_keep_mask[from] & castle_keep_mask[to]: a move from or to a king's or a
// rook's first cell ends the rights that need that man. The standard cells unless a Chess960 game
// has set its own (castle_masks_for).
extern std::array<int, 256> castle_keep_mask;
// The masks for the game of `board`: the standard ones, or under Chess960 rules the ones of its
// castling rooks and kings. Called whenever a position is set up.
void castle_masks_for(const Board* board);
// The cells a castling move takes its king and rook from and to: in standard chess the move
// names the king's target, in Chess960 the rook's cell (king takes rook).
struct CastleCells {
  int king_from, king_to, rook_from, rook_to;
};
CastleCells castle_cells(Move m);

void make_move(Board* board, Move m, UndoInfo* undo);
void unmake_move(Board* board, Move m, const UndoInfo* undo);
void make_null_move(Board* board, UndoInfo* undo);
void unmake_null_move(Board* board, const UndoInfo* undo);

// Rebuilds every derived field from the cells, turn, rights, en-passant square and clock.
// Ends the process on an illegal position (see board_check for the non-fatal test).
void board_init_list(Board* board);
// The same checks as board_init_list without touching the board: null when the position is
// legal, else a short description of what is wrong.
const char* board_check(const Board* board);

uint64_t compute_key(const Board* board);
uint64_t compute_pawn_key(const Board* board);
uint64_t compute_material_key(const Board* board);

// Drops keys that the repetition test can no longer reach, so that a long game keeps room on the
// key stack for the search. Called between the moves of a game, never inside a search.
void board_trim_key_stack(Board* board);

}  // namespace engine

#pragma once
// Shared set-up for the engine's position-core tests: the piece-square tables built once, and
// boards read from FEN text.
#include <ostream>
#include <string>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/key.h"
#include "engine/make_move.h"
#include "engine/fen.h"
#include "engine/movegen.h"
#include "engine/pst.h"

namespace engine {

// Moves in test messages and failed comparisons as their text ("e2e4", "null").
inline std::ostream& operator<<(std::ostream& out, Move m) {
  char text[8];
  return out << (move_to_text(m, text, sizeof text) ? text : "?") << " (" << m.bits() << ")";
}
inline void PrintTo(Move m, std::ostream* out) { *out << m; }

}  // namespace engine

namespace engine_test {

// The default piece-square tables, built before main so that every test in the binary finds
// them, whichever fixture's helpers it calls. Touches no option.
inline const bool core_tables_built = (engine::pst_build(), true);

inline engine::Board board_of(const std::string& fen) {
  engine::Board board;
  engine::board_from_fen(&board, fen.c_str());
  return board;
}

}  // namespace engine_test

#include <cstring>
#include <sstream>

#include "engine/make_move.h"

namespace engine_test {

// Every derived field agrees with the cells: lists and their indices, counts, pawn file sets,
// piece-square sums and the three keys. Returns an empty text when all hold.
inline std::string board_problems(const engine::Board& b) {
  using namespace engine;
  std::ostringstream out;
  int kinds[12] = {};
  uint64_t men64[12] = {};
  int total = 0;
  int pawn_files[2][16] = {};
  for (int i = 0; i < 64; ++i) {
    const int s = square_of_index[i];
    const int piece = b.square[s];
    if (piece == Empty) {
      if (b.list_index[s] != -1) out << "stale index on " << s << "; ";
      continue;
    }
    const int colour = piece_colour(piece);
    ++kinds[index12_of_piece[piece]];
    men64[index12_of_piece[piece]] |= uint64_t(1) << i;
    ++total;
    const int index = b.list_index[s];
    const int* list = piece_is_pawn(piece) ? b.pawn_list[colour] : b.piece_list[colour];
    if (index < 0 || list[index] != s) out << "list entry of " << s << " wrong; ";
    if (piece_is_pawn(piece)) pawn_files[colour][file_of(s)] |= 1 << (relative_rank_of(colour, s) - Rank1);
  }
  for (int colour = 0; colour < 2; ++colour) {
    if (b.piece_list[colour][b.piece_count[colour]] != 0) out << "piece list not ended; ";
    if (b.pawn_list[colour][b.pawn_count[colour]] != 0) out << "pawn list not ended; ";
    if (b.square[b.piece_list[colour][0]] != WhiteKing + colour) out << "king not first; ";
    for (int f = 0; f < 16; ++f) {
      if (pawn_files[colour][f] != b.pawn_files[colour][f]) out << "pawn files of " << f << " wrong; ";
    }
  }
  if (total != b.total_count) out << "total count; ";
  for (int i = 0; i < 12; ++i) {
    if (kinds[i] != b.kind_count[i]) out << "kind count " << i << "; ";
    if (men64[i] != b.men64[i]) out << "square set " << i << "; ";
  }
  if (b.key != compute_key(&b)) out << "key; ";
  if (b.pawn_key != compute_pawn_key(&b)) out << "pawn key; ";
  if (b.material_key != compute_material_key(&b)) out << "material key; ";
  if (b.pst_opening != board_opening_sum(&b)) out << "opening sum; ";
  if (b.pst_endgame != board_endgame_sum(&b)) out << "endgame sum; ";
  return out.str();
}

// Two boards are the same position record: every field, and the live part of the key stack.
inline bool boards_equal(const engine::Board& a, const engine::Board& b) {
  const std::size_t fixed = offsetof(engine::Board, key_stack);
  if (std::memcmp(&a, &b, fixed) != 0) return false;
  return std::memcmp(a.key_stack, b.key_stack, sizeof(uint64_t) * a.key_stack_size) == 0;
}

}  // namespace engine_test

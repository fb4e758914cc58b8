// Making and unmaking moves: men move between cells and lists with incremental piece-square sums
// and keys; unmaking restores the saved sums and keys instead of recomputing them.
#include "engine/make_move.h"

#include <array>

#include "engine/key.h"
#include "engine/pst.h"

namespace engine {

namespace {

// All but six cells keep every right, so make_move can AND the masks of both cells without testing
// what moved. A rook capturing from H1 on H8 passes through two masks and drops the king-side
// right of both colours in one step.
constexpr std::array<int, 256> standard_castle_keep_mask = [] {
  std::array<int, 256> table{};
  for (int& entry : table) entry = CastleAll;
  table[A1] = CastleAll & ~CastleWhiteQueen;
  table[E1] = CastleAll & ~CastleWhite;
  table[H1] = CastleAll & ~CastleWhiteKing;
  table[A8] = CastleAll & ~CastleBlackQueen;
  table[E8] = CastleAll & ~CastleBlack;
  table[H8] = CastleAll & ~CastleBlackKing;
  return table;
}();

}  // namespace

// A single writable table shared by all boards: it has to match the game whose moves are being
// made, as make_move takes the new rights from it alone.
std::array<int, 256> castle_keep_mask = standard_castle_keep_mask;

namespace {

// Position-key piece index: the book layout puts black men at even numbers.
inline uint64_t piece_key(int index12, int cell) { return key_for_piece(index12 ^ 1, index_of_square[cell]); }

// Takes entry `index` out of a zero-ended men list that keeps `size` entries afterwards, closing
// the gap in order.
inline void list_remove(Board* board, int* list, int index, int size) {
  // `size` is the count after the removal. With a, b, c and the closing 0, taking out index 0
  // comes with size 2: b and c slide to entries 0 and 1, their list_index follows, and entry 2
  // becomes the new end. Removing the last entry skips the loop.
  for (int i = index; i < size; ++i) {
    list[i] = list[i + 1];
    board->list_index[list[i]] = i;
  }
  list[size] = 0;
}

// Puts `cell` at entry `index` of a zero-ended men list of `size` entries, moving the rest up.
inline void list_insert(Board* board, int* list, int index, int size, int cell) {
  // Runs from the top down so that each entry is copied before it is overwritten. The list needs
  // room for size + 2 entries, the new man and the closing 0; list_index of `cell` itself is left
  // to square_set.
  for (int i = size; i > index; --i) {
    list[i] = list[i - 1];
    board->list_index[list[i]] = i;
  }
  list[index] = cell;
  list[size + 1] = 0;
}

// Takes a man off the board, its list and the counts. `update` governs only the sums and keys:
// unmake_move passes false because it copies those back from the undo record, while lists, counts
// and pawn_files are always maintained here.
inline void square_clear(Board* board, int cell, int piece, bool update) {
  const int colour = piece_colour(piece);
  const int index = board->list_index[cell];
  const int index12 = index12_of_piece[piece];
  board->list_index[cell] = -1;
  if (piece_is_pawn(piece)) {
    list_remove(board, board->pawn_list[colour], index, --board->pawn_count[colour]);
    // One bit per pawn, toggled by XOR, so square_set uses the same expression to put the pawn
    // back.
    board->pawn_files[colour][file_of(cell)] ^= pawn_set_bit(relative_rank_of(colour, cell));
    if (update) board->pawn_key ^= piece_key(index12, cell);
  } else {
    list_remove(board, board->piece_list[colour], index, --board->piece_count[colour]);
  }
  board->square[cell] = Empty;
  board->total_count--;
  // The material key holds entries 0 to n-1 of a kind with n men. Going from 3 men to 2 must
  // therefore cancel entry 2, which is the count after the decrement.
  const int count = --board->kind_count[index12];
  if (update) {
    const int s64 = index_of_square[cell];
    board->pst_opening -= pst[index12][s64][PhaseOpening];
    board->pst_endgame -= pst[index12][s64][PhaseEndgame];
    board->key ^= piece_key(index12, cell);
    board->material_key ^= key_for_material(index12, count);
  }
}

// Puts a man on an empty cell at a chosen list entry. A man still standing there would be
// overwritten on the board but stay in its list and counts, so callers clear the cell first.
inline void square_set(Board* board, int cell, int piece, int index, bool update) {
  const int colour = piece_colour(piece);
  const int index12 = index12_of_piece[piece];
  if (piece_is_pawn(piece)) {
    list_insert(board, board->pawn_list[colour], index, board->pawn_count[colour]++, cell);
    board->pawn_files[colour][file_of(cell)] ^= pawn_set_bit(relative_rank_of(colour, cell));
    if (update) board->pawn_key ^= piece_key(index12, cell);
  } else {
    list_insert(board, board->piece_list[colour], index, board->piece_count[colour]++, cell);
  }
  board->list_index[cell] = index;
  board->square[cell] = piece;
  board->total_count++;
  // The count before the increment: going from 2 men to 3 adds entry 2, the very one square_clear
  // cancels on the way back.
  const int count = board->kind_count[index12]++;
  if (update) {
    const int s64 = index_of_square[cell];
    board->pst_opening += pst[index12][s64][PhaseOpening];
    board->pst_endgame += pst[index12][s64][PhaseEndgame];
    board->key ^= piece_key(index12, cell);
    board->material_key ^= key_for_material(index12, count);
  }
}

// Relocates a man within its own list entry, so list order, counts and the material key stay as
// they are. `to` has to be empty already; make_move removes a captured man beforehand.
inline void square_move(Board* board, int from, int to, int piece, bool update) {
  const int colour = piece_colour(piece);
  const int index = board->list_index[from];
  board->list_index[from] = -1;
  board->list_index[to] = index;
  board->square[from] = Empty;
  board->square[to] = piece;
  const int index12 = index12_of_piece[piece];
  if (piece_is_pawn(piece)) {
    board->pawn_list[colour][index] = to;
    board->pawn_files[colour][file_of(from)] ^= pawn_set_bit(relative_rank_of(colour, from));
    board->pawn_files[colour][file_of(to)] ^= pawn_set_bit(relative_rank_of(colour, to));
    if (update) board->pawn_key ^= piece_key(index12, from) ^ piece_key(index12, to);
  } else {
    board->piece_list[colour][index] = to;
  }
  if (update) {
    const int f64 = index_of_square[from], t64 = index_of_square[to];
    board->pst_opening += pst[index12][t64][PhaseOpening] - pst[index12][f64][PhaseOpening];
    board->pst_endgame += pst[index12][t64][PhaseEndgame] - pst[index12][f64][PhaseEndgame];
    board->key ^= piece_key(index12, from) ^ piece_key(index12, to);
  }
}

// The rook's move for a castling king move to `king_to`.
inline void castle_rook_cells(int king_to, int* rook_from, int* rook_to) {
  switch (king_to) {
    case G1: *rook_from = H1; *rook_to = F1; break;
    case C1: *rook_from = A1; *rook_to = D1; break;
    case G8: *rook_from = H8; *rook_to = F8; break;
    default: *rook_from = A8; *rook_to = D8; break;
  }
}

// Moves the king and the rook of a castling at once: lifted first, both put down then, as in
// Chess960 either may land on the other's cell. Out of line: castling is rare.
[[gnu::noinline]] void castle_move(Board* board, const CastleCells& c, bool update) {
  // Men and list entries are read before anything is cleared. Both list entries keep their place
  // and only the cells in them change. unmake_move calls this with from and to swapped and
  // `update` false.
  const int king = board->square[c.king_from], rook = board->square[c.rook_from];
  const int colour = piece_colour(king);
  const int king_index = board->list_index[c.king_from], rook_index = board->list_index[c.rook_from];
  board->square[c.king_from] = board->square[c.rook_from] = Empty;
  board->list_index[c.king_from] = board->list_index[c.rook_from] = -1;
  board->square[c.king_to] = king;
  board->square[c.rook_to] = rook;
  board->list_index[c.king_to] = king_index;
  board->list_index[c.rook_to] = rook_index;
  board->piece_list[colour][king_index] = c.king_to;
  board->piece_list[colour][rook_index] = c.rook_to;
  if (!update) return;
  for (const auto& [piece, from, to] : {std::array<int, 3>{king, c.king_from, c.king_to},
                                        std::array<int, 3>{rook, c.rook_from, c.rook_to}}) {
    const int index12 = index12_of_piece[piece];
    const int f64 = index_of_square[from], t64 = index_of_square[to];
    board->pst_opening += pst[index12][t64][PhaseOpening] - pst[index12][f64][PhaseOpening];
    board->pst_endgame += pst[index12][t64][PhaseEndgame] - pst[index12][f64][PhaseEndgame];
    board->key ^= piece_key(index12, from) ^ piece_key(index12, to);
  }
}

}  // namespace

// Depends on the global chess960_rules, so the setting must be the same when a castling is made
// and when it is unmade.
CastleCells castle_cells(Move m) {
  const int from = m.from(), to = m.to();
  if (!chess960_rules) {
    int rook_from, rook_to;
    castle_rook_cells(to, &rook_from, &rook_to);
    return {from, to, rook_from, rook_to};
  }
  // In Chess960 `to` is the rook's cell, and its side of the king decides the wing. The king ends
  // on the G or C file and the rook on F or D, wherever on the rank they started.
  const int rank = rank_of(from);
  const bool king_side = to > from;
  return {from, cell_of(king_side ? FileG : FileC, rank), to, cell_of(king_side ? FileF : FileD, rank)};
}

void castle_masks_for(const Board* board) {
  castle_keep_mask = standard_castle_keep_mask;
  if (!chess960_rules) return;
  // The standard cells lose their special masks first, since in Chess960 other men may start there
  // and their moves must not end any rights.
  for (int s : {A1, E1, H1, A8, E8, H8}) castle_keep_mask[s] = CastleAll;
  for (int colour = White; colour <= Black; ++colour) {
    const int rights = colour == White ? CastleWhite : CastleBlack;
    // A colour without rights has nothing to lose, so its king and castling rooks are not looked
    // up.
    if ((board->castle_flags & rights) == 0) continue;
    castle_keep_mask[king_square(board, colour)] &= ~rights;
    // The king's cell ends both rights of its colour, a rook's cell just its own bit. Bits no
    // longer held are skipped, so their castle_rook entry is never used as an index.
    for (int bit = 0; bit < 4; ++bit) {
      if ((rights & board->castle_flags & (1 << bit)) != 0) castle_keep_mask[board->castle_rook[bit]] &= ~(1 << bit);
    }
  }
}

void make_move(Board* board, Move m, UndoInfo* undo) {
  // Everything that cannot be worked back from the move is saved before the board changes.
  // `captured` starts false and is set only once a man is really removed; the other capture fields
  // hold nothing valid until then.
  undo->captured = false;
  undo->turn = board->turn;
  undo->castle_flags = board->castle_flags;
  undo->ep_square = board->ep_square;
  undo->halfmove_clock = board->halfmove_clock;
  undo->capture_square = board->capture_square;
  undo->pst_opening = board->pst_opening;
  undo->pst_endgame = board->pst_endgame;
  undo->key = board->key;
  undo->pawn_key = board->pawn_key;
  undo->material_key = board->material_key;

  const int from = m.from();
  const int to = m.to();
  const int piece = board->square[from];
  // Stores the key of the position being left, so after the move the top entry is one ply old.
  // board_is_rule_draw counts back on that basis.
  board->key_stack[board->key_stack_size++] = board->key;

  const int old_flags = board->castle_flags;
  const int new_flags = old_flags & castle_keep_mask[from] & castle_keep_mask[to];
  board->turn = opposite(board->turn);
  board->castle_flags = new_flags;
  // Castling keys are XORs of single-bit entries, so the entry for the rights that differ turns
  // the old key part into the new one. Unchanged rights give index 0, whose key is 0.
  board->key ^= KeyRandom[KeyWhiteToMove] ^ castle_keys[old_flags ^ new_flags];

  // The old en-passant entry leaves the key before a new one may be set below; the chance to
  // capture lasts one move.
  if (board->ep_square != 0) {
    board->key ^= key_for_en_passant(file_of(board->ep_square));
    board->ep_square = 0;
  }

  if (piece_is_pawn(piece)) {
    const int delta = to - from;
    if (delta == 2 * North || delta == 2 * South) {
      // The turn has already been switched, so this is a pawn of the side that will reply. The
      // en-passant cell is recorded only if such a pawn stands beside the target; otherwise the
      // same position reached by another route would get a different key and repetitions would be
      // missed.
      const int enemy_pawn = pawn_of_colour[board->turn];
      if (board->square[to + West] == enemy_pawn || board->square[to + East] == enemy_pawn) {
        board->ep_square = (from + to) / 2;
        board->key ^= key_for_en_passant(file_of(to));
      }
    }
    board->halfmove_clock = 0;
  } else {
    board->halfmove_clock++;
  }

  board->capture_square = 0;

  // En passant is the one capture whose victim is not on the target cell.
  const int capture_cell = m.is_en_passant() ? en_passant_victim(to) : to;
  const int captured = board->square[capture_cell];
  if (captured != Empty) {
    // Chess960 castling, the one move onto an own man: the king takes its own rook.
    if (m.is_castle()) {
      // `undo->captured` stays false here, so unmake_move does not try to put a captured man back.
      // The turn, rights, key stack and clock are already done at this point.
      castle_move(board, castle_cells(m), true);
      return;
    }
    undo->captured = true;
    undo->capture_cell = capture_cell;
    undo->captured_piece = captured;
    // The list entry is saved so that unmaking restores the men lists in exactly their former
    // order.
    undo->captured_index = board->list_index[capture_cell];
    square_clear(board, capture_cell, captured, true);
    board->halfmove_clock = 0;
    // The mover's target, which for en passant differs from the cell of the captured pawn.
    board->capture_square = to;
  }

  if (!m.is_promotion()) {
    square_move(board, from, to, piece, true);
    if (m.is_castle()) {
      int rook_from, rook_to;
      // Reached only with standard rules, where the king's target is empty; Chess960 castling has
      // returned above.
      castle_rook_cells(to, &rook_from, &rook_to);
      square_move(board, rook_from, rook_to, board->square[rook_from], true);
    }
  } else {
    undo->pawn_index = board->list_index[from];
    square_clear(board, from, piece, true);
    const int promoted = move_promote_piece(m);
    const int colour = piece_colour(promoted);
    const int* list = board->piece_list[colour];
    // Searches from the end for the last piece whose code is not below the promoted one and
    // inserts after it, which keeps a list in descending piece code in that order.
    int index = board->piece_count[colour];
    while (index > 0 && board->square[list[index - 1]] < promoted) --index;
    square_set(board, to, promoted, index, true);
    board->capture_square = to;
  }
}

// Undoes the board changes in reverse: the mover leaves the target first, and only then does the
// captured man return, often to that same cell. Moves must be unmade in the opposite order of
// making, each with its own undo record.
void unmake_move(Board* board, Move m, const UndoInfo* undo) {
  const int from = m.from();
  const int to = m.to();
  if (m.is_castle()) {
    const CastleCells c = castle_cells(m);
    castle_move(board, {c.king_to, c.king_from, c.rook_to, c.rook_from}, false);
  } else if (m.is_promotion()) {
    square_clear(board, to, board->square[to], false);
    // `board->turn` still names the opponent here, so the pawn's colour comes from the saved turn.
    square_set(board, from, pawn_of_colour[undo->turn], undo->pawn_index, false);
  } else {
    square_move(board, to, from, board->square[to], false);
  }
  if (undo->captured) square_set(board, undo->capture_cell, undo->captured_piece, undo->captured_index, false);

  board->turn = undo->turn;
  board->castle_flags = undo->castle_flags;
  board->ep_square = undo->ep_square;
  board->halfmove_clock = undo->halfmove_clock;
  board->capture_square = undo->capture_square;
  board->pst_opening = undo->pst_opening;
  board->pst_endgame = undo->pst_endgame;
  board->key = undo->key;
  board->pawn_key = undo->pawn_key;
  board->material_key = undo->material_key;
  board->key_stack_size--;
}

// Saves only the fields it changes, so the record suits unmake_null_move but not unmake_move.
void make_null_move(Board* board, UndoInfo* undo) {
  undo->turn = board->turn;
  undo->ep_square = board->ep_square;
  undo->halfmove_clock = board->halfmove_clock;
  undo->capture_square = board->capture_square;
  undo->key = board->key;
  board->key_stack[board->key_stack_size++] = board->key;
  board->turn = opposite(board->turn);
  board->key ^= KeyRandom[KeyWhiteToMove];
  if (board->ep_square != 0) {
    board->key ^= key_for_en_passant(file_of(board->ep_square));
    board->ep_square = 0;
  }
  // With the clock at 0, the repetition test does not look back across the null move.
  board->halfmove_clock = 0;
  board->capture_square = 0;
}

void unmake_null_move(Board* board, const UndoInfo* undo) {
  board->turn = undo->turn;
  board->ep_square = undo->ep_square;
  board->halfmove_clock = undo->halfmove_clock;
  board->capture_square = undo->capture_square;
  board->key = undo->key;
  board->key_stack_size--;
}

// Rebuilds from the board alone what make_move maintains step by step, so both must use the same
// entries; the en-passant part follows ep_square as it stands.
uint64_t compute_key(const Board* board) {
  uint64_t key = 0;
  for (int i = 0; i < 64; ++i) {
    const int cell = square_of_index[i];
    const int piece = board->square[cell];
    if (piece != Empty) key ^= piece_key(index12_of_piece[piece], cell);
  }
  key ^= key_for_castling(board->castle_flags);
  if (board->ep_square != 0) key ^= key_for_en_passant(file_of(board->ep_square));
  key ^= key_for_side(board->turn);
  return key;
}

uint64_t compute_pawn_key(const Board* board) {
  uint64_t key = 0;
  for (int i = 0; i < 64; ++i) {
    const int cell = square_of_index[i];
    const int piece = board->square[cell];
    if (piece != Empty && piece_is_pawn(piece)) key ^= piece_key(index12_of_piece[piece], cell);
  }
  return key;
}

uint64_t compute_material_key(const Board* board) {
  uint64_t key = 0;
  for (int i = 0; i < 12; ++i) {
    for (int n = 0; n < board->kind_count[i]; ++n) key ^= key_for_material(i, n);
  }
  return key;
}

bool board_is_rule_draw(const Board* board) {
  const int h = board->halfmove_clock;
  // A position cannot recur in fewer than four plies: each side needs a move out and a move back.
  if (h < 4) return false;
  if (h < 100) {
    const int s = board->key_stack_size;
    // Steps of two keep the same side to move, and entry s - i is the position i plies ago. The
    // clock stops the search at the last capture or pawn move, the stack size where the clock
    // started above zero. One earlier occurrence is enough.
    for (int i = 4; i <= h && i <= s; i += 2) {
      if (board->key == board->key_stack[s - i]) return true;
    }
    return false;
  }
  // A mate delivered by the move that brings the clock to 100 counts before the draw.
  if (h == 100) return !is_checkmate(board);
  return true;
}

void board_trim_key_stack(Board* board) {
  constexpr int Threshold = KeyStackSize - 1024;  // leave room for the deepest search
  if (board->key_stack_size <= Threshold) return;
  const int keep = KeyHistoryLimit;
  const int drop = board->key_stack_size - keep;
  // The newest keys move to the bottom. Copying upwards is right although the ranges may overlap,
  // because each source lies above its target. The repetition test looks back at most 98 plies, so
  // old entries are the ones to drop.
  for (int i = 0; i < keep; ++i) board->key_stack[i] = board->key_stack[drop + i];
  board->key_stack_size = keep;
}

}  // namespace engine

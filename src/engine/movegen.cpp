// Moves as text and numbers, move lists, principal variations, the generators in the order the
// search relies on, and the pseudo-legality, legality and check tests.
#include "engine/movegen.h"

#include <algorithm>
#include <cstring>

#include "engine/make_move.h"
#include "engine/sliders.h"

namespace engine {

namespace {

// Turns a board into lists of moves and answers whether a single move obeys the rules. The
// generators reset the list, walk the board's zero-ended piece and pawn lists, and step over cells
// until something other than Empty stops them. What generate produces is only pseudo-legal;
// generate_legal_moves either asks for evasions, when the king is in check, or filters the full
// list through legal_move. Where the cells alone cannot settle a question, the move is made on the
// board and unmade again, so those functions need a Board they may change for a moment.
inline void push(MoveList* list, Move m) { list->move[list->size++] = m; }

// A pawn move to the last rank becomes the four promotions, queen first.
inline void add_pawn_move(MoveList* list, int from, int to) {
  if (is_promotion_square[to]) {
    push(list, Move::make(from, to, PromoteQueen));
    push(list, Move::make(from, to, PromoteKnight));
    push(list, Move::make(from, to, PromoteRook));
    push(list, Move::make(from, to, PromoteBishop));
  } else {
    push(list, Move::make(from, to));
  }
}

void append_en_passant_captures(MoveList* list, const Board* board) {
  // Zero stands for no en-passant cell. The capturing pawns are found backwards from the target:
  // for a target on e6 White's can only stand on d5 or f5. Whether the capture exposes the king is
  // left to legal_move.
  const int ep = board->ep_square;
  if (ep == 0) return;
  const int pawn = pawn_of_colour[board->turn];
  const int step = pawn_step[board->turn];
  if (board->square[ep - step + East] == pawn) push(list, Move::make(ep - step + East, ep, MoveEnPassant));
  if (board->square[ep - step + West] == pawn) push(list, Move::make(ep - step + West, ep, MoveEnPassant));
}

// Chess960 castling, legal moves only: for each right, every cell the king or its rook passes or
// lands on is empty but for those two, no cell of the king's way (its own included) is attacked,
// and the rook's leaving opens no line along the back rank onto the king's target.
[[gnu::noinline]] void append_castles_960(MoveList* list, const Board* board) {
  const int colour = board->turn;
  const int enemy = opposite(colour);
  const int* cell = board->square;
  const int king = king_square(board, colour);
  const int rank = relative_rank(colour, Rank1);
  for (int side = 0; side < 2; ++side) {
    // Bits 0 and 1 are White's rights and 2 and 3 Black's, king side first; the same index selects
    // the rook's starting cell.
    const int bit = (colour == White ? 0 : 2) + side;
    if ((board->castle_flags & (1 << bit)) == 0) continue;
    const int rook = board->castle_rook[bit];
    const int king_to = cell_of(side == 0 ? FileG : FileC, rank);
    const int rook_to = cell_of(side == 0 ? FileF : FileD, rank);
    bool free = true;
    // King and rook are exempt from the emptiness test because each may stand in the other's way:
    // with the king on f1 and the rook on g1 they simply change places. Both ends are included, so
    // a king that is in check fails on its own cell.
    for (int s = std::min(king, king_to); s <= std::max(king, king_to) && free; ++s) {
      free = (s == king || s == rook || cell[s] == Empty) && !square_attacked_by(board, s, enemy);
    }
    // The rook's way must be empty but may be attacked, so there is no attack test here.
    for (int s = std::min(rook, rook_to); s <= std::max(rook, rook_to) && free; ++s) {
      free = s == king || s == rook || cell[s] == Empty;
    }
    if (!free) continue;
    // Beyond the king's target, away from the rook's: the first man but the two castling ones.
    const int away = side == 0 ? East : West;
    // The attack test above still saw the rook on its old cell. Take a king on d1, its rook on b1
    // and an enemy rook on a1: c1 looks unattacked, yet once the rook goes to d1 the line from a1
    // to c1 is open. The walk goes from b1, skipped as the castling rook, to a1 and refuses the
    // move.
    int s = king_to + away;
    while (cell[s] != Edge && (s == king || s == rook || cell[s] == Empty)) s += away;
    const int man = cell[s];
    if (man != Edge && (man & colour_flag(enemy)) != 0 && (man & RookBit) != 0) continue;
    // The target is the rook's cell, not the king's, so code reading m.to() has to treat this kind
    // apart.
    push(list, Move::make(king, rook, MoveCastle));
  }
}

void append_castles(MoveList* list, const Board* board) {
  const int flags = board->castle_flags;
  if (flags == 0) return;
  if (chess960_rules) {
    append_castles_960(list, board);
    return;
  }
  // Under the normal rules only the cell the king crosses is tested for attack. The landing cell
  // is left to legal_move, and the king's own cell is not tested at all, so a list holding these
  // moves is meant for a side that is not in check.
  const int* cell = board->square;
  if (board->turn == White) {
    if ((flags & CastleWhiteKing) && cell[F1] == Empty && cell[G1] == Empty && !square_attacked_by(board, F1, Black)) {
      push(list, Move::make(E1, G1, MoveCastle));
    }
    // B1 has to be empty for the rook to pass, but an attack on it does not matter, as the king
    // never crosses it.
    if ((flags & CastleWhiteQueen) && cell[D1] == Empty && cell[C1] == Empty && cell[B1] == Empty &&
        !square_attacked_by(board, D1, Black)) {
      push(list, Move::make(E1, C1, MoveCastle));
    }
  } else {
    if ((flags & CastleBlackKing) && cell[F8] == Empty && cell[G8] == Empty && !square_attacked_by(board, F8, White)) {
      push(list, Move::make(E8, G8, MoveCastle));
    }
    if ((flags & CastleBlackQueen) && cell[D8] == Empty && cell[C8] == Empty && cell[B8] == Empty &&
        !square_attacked_by(board, D8, White)) {
      push(list, Move::make(E8, C8, MoveCastle));
    }
  }
}

// Non-king men of the side to move that reach `to` in one move; with stop_at_first, answers
// whether there is one instead of adding.
bool append_piece_moves_to(MoveList* list, const Board* board, int to, bool legal_only, bool stop_at_first) {
  const int colour = board->turn;
  // Entry 0 of the piece list is the king, hence the + 1. Pawns have a list of their own and are
  // handled by the callers.
  for (const int* p = board->piece_list[colour] + 1; *p != 0; ++p) {
    const int from = *p;
    const int piece = board->square[from];
    // A cheap filter first: delta_pieces gives the kinds of men that could span this distance on
    // an empty board, and only for those is the ray between the cells walked.
    if ((delta_pieces(to - from) & piece) == 0) continue;
    if (!ray_is_clear(board, from, to)) continue;
    // Used only when answering a check, where a pinned man can neither take the checker nor step
    // between, since its pin lies on another line; so no test of the direction is needed.
    if (legal_only && shields_king(board, from, colour)) continue;
    if (stop_at_first) return true;
    push(list, Move::make(from, to));
  }
  return false;
}

// The evasion steps shared by generate_evasions and evasion_exists.
bool evasions(MoveList* list, const Board* board, const CheckInfo* info, bool legal_only, bool stop_at_first) {
  // Order of the answers: king moves, pawn captures of the checker, en passant, piece captures,
  // then blocks cell by cell from the king outwards. With stop_at_first every path returns before
  // it adds, which is why evasion_exists may pass a null list.
  const int colour = board->turn;
  const int enemy = opposite(colour);
  const int enemy_flag = colour_flag(enemy);
  const int king = king_square(board, colour);
  const int* cell = board->square;

  for (int s : KingSteps) {
    // inc points from the king to a sliding checker, so -inc is the step straight away from it.
    // That cell stays on the checker's line, but the king, still on the board, would hide it from
    // square_attacked_by; the step must therefore be dropped here. The second entry is read only
    // when there are two checkers.
    if (s == -info->inc[0] || (info->count > 1 && s == -info->inc[1])) continue;
    const int to = king + s;
    const int target = cell[to];
    if (target != Empty && (target & enemy_flag) == 0) continue;
    if (legal_only && square_attacked_by(board, to, enemy)) continue;
    if (stop_at_first) return true;
    push(list, Move::make(king, to));
  }
  // Against two checkers no single capture or block is enough, so only the king's moves count.
  if (info->count > 1) return false;

  const int z = info->square[0];
  const int step = pawn_step[colour];
  const int pawn = pawn_of_colour[colour];
  // The two cells from which a pawn of this side captures on z: for White and a checker on e5, d4
  // and f4.
  const int capturers[2] = {z - step + East, z - step + West};
  for (int from : capturers) {
    if (cell[from] != pawn) continue;
    if (legal_only && shields_king(board, from, colour)) continue;
    if (stop_at_first) return true;
    add_pawn_move(list, from, z);
  }
  const int ep = board->ep_square;
  // En passant answers the check only if the pawn it removes is the checker itself.
  if (ep != 0 && z == en_passant_victim(ep)) {
    const int ep_capturers[2] = {ep - step + East, ep - step + West};
    for (int from : ep_capturers) {
      if (cell[from] != pawn) continue;
      if (legal_only && shields_king(board, from, colour)) continue;
      if (stop_at_first) return true;
      push(list, Move::make(from, ep, MoveEnPassant));
    }
  }
  if (append_piece_moves_to(list, board, z, legal_only, stop_at_first)) return true;

  const int inc = info->inc[0];
  // Without a line step there is nothing to step between. For a slider next to the king the loop
  // below ends at once, as its first cell is already z.
  if (inc != 0) {
    for (int t = king + inc; t != z; t += inc) {
      // The cells between king and checker are empty, so a pawn can reach them only by a push. The
      // search runs backwards from t: a pawn one step behind pushes once, and if that cell is
      // empty a pawn two behind may come by a double push, which always ends on its side's fourth
      // rank.
      if (cell[t - step] == pawn) {
        if (!(legal_only && shields_king(board, t - step, colour))) {
          if (stop_at_first) return true;
          add_pawn_move(list, t - step, t);
        }
      } else if (cell[t - step] == Empty && relative_rank_of(colour, t) == Rank4 && cell[t - 2 * step] == pawn) {
        if (!(legal_only && shields_king(board, t - 2 * step, colour))) {
          if (stop_at_first) return true;
          push(list, Move::make(t - 2 * step, t));
        }
      }
      if (append_piece_moves_to(list, board, t, legal_only, stop_at_first)) return true;
    }
  }
  return false;
}

// The legality of a pseudo-legal move of the side to move, shared by pseudo_move_is_legal and the
// filter of generate_legal_moves. `pinned(from)` is the pin test of a man other than the king: a
// pinned man may move only along the line of its pin. Callers testing many moves of one man cache it.
// Kept out of line: the rare moves that make and unmake would otherwise make every caller save
// all its registers.
[[gnu::noinline]] bool en_passant_is_legal(Move m, Board* board) {
  // Both pawns leave their cells: make the move and look; unmaking restores the board exactly.
  const int colour = board->turn;
  UndoInfo undo;
  make_move(board, m, &undo);
  const bool legal = !square_attacked_by(board, king_square(board, colour), opposite(colour));
  unmake_move(board, m, &undo);
  return legal;
}

template <typename PinTest>
inline bool legal_move(Move m, Board* board, PinTest pinned) {
  const int colour = board->turn;
  if (m.is_en_passant()) return en_passant_is_legal(m, board);
  const int from = m.from();
  const int to = m.to();
  const int king = king_square(board, colour);
  // Chess960 castling is generated legal; its target is the rook's cell.
  if (from == king) return (m.is_castle() && chess960_rules) || !square_attacked_by(board, to, opposite(colour));
  return !pinned(from) || delta_line_step(king - from) == delta_line_step(king - to);
}

}  // namespace

bool move_to_text(Move m, char* buf, int size) {
  // Six characters hold the longest text: two cells, a promotion letter and the terminator, as in
  // "e7e8q".
  if (buf == nullptr || size < 6) return false;
  if (m == NullMove) {
    std::strcpy(buf, "null");
    return true;
  }
  square_name(m.from(), buf, 3);
  // Writes over the terminator left by the first cell name, which joins the two.
  square_name(m.to(), buf + 2, 3);
  if (m.is_promotion()) {
    // Indexed by promotion_index, whose order is not the one in which add_pawn_move lists the
    // promotions.
    constexpr char letters[4] = {'n', 'b', 'r', 'q'};
    buf[4] = letters[m.promotion_index()];
    buf[5] = '\0';
  }
  return true;
}

Move move_from_text(const char* text, const Board* board) {
  // Stops at the first terminator, so a text shorter than four characters is never read past its
  // end.
  for (int i = 0; i < 4; ++i) {
    if (text[i] == '\0') return NoMove;
  }
  const char from_text[3] = {text[0], text[1], '\0'};
  const char to_text[3] = {text[2], text[3], '\0'};
  const int from = square_parse(from_text);
  const int to = square_parse(to_text);
  if (from == 0 || to == 0) return NoMove;
  int kind = MoveNormal;
  switch (text[4]) {
    case '\0': break;
    case 'n': kind = PromoteKnight; break;
    case 'b': kind = PromoteBishop; break;
    case 'r': kind = PromoteRook; break;
    case 'q': kind = PromoteQueen; break;
    default: return NoMove;
  }
  const int piece = board->square[from];
  // The text does not tell en passant or castling from a plain move, so the kind is inferred from
  // the board. No rule is checked beyond that; a caller wanting a playable move must test the
  // result.
  if (kind == MoveNormal) {
    // A plain push cannot be mistaken for this: the pawn to be captured stands on the cell
    // directly before the en-passant cell.
    if (piece_is_pawn(piece) && to == board->ep_square && board->ep_square != 0) kind = MoveEnPassant;
    if (chess960_rules) {
      // Castling is the king taking its own rook.
      if ((piece & KingBit) && (board->square[to] & RookBit) && piece_colour(board->square[to]) == piece_colour(piece)) {
        kind = MoveCastle;
      }
    } else if ((piece & KingBit) && (to - from == 2 || to - from == -2)) {
      kind = MoveCastle;
    }
  }
  return Move::make(from, to, kind);
}

void list_clear(MoveList* list) { list->size = 0; }

// The caller keeps size below MoveListCapacity and value within 16 bits; neither is tested.
void list_add(MoveList* list, Move m, int value) {
  list->move[list->size] = m;
  list->value[list->size] = static_cast<int16_t>(value);
  ++list->size;
}

// Every value must be set beforehand, as the generators fill in only the moves.
void list_order(MoveList* list) {
  // Stable insertion sort by falling value.
  for (int i = 1; i < list->size; ++i) {
    const Move m = list->move[i];
    const int16_t v = list->value[i];
    int j = i;
    // The strict comparison keeps moves of equal value in their generated order: values 5, 9, 5
    // become 9, 5, 5 with the first 5 still ahead of the other.
    while (j > 0 && list->value[j - 1] < v) {
      list->move[j] = list->move[j - 1];
      list->value[j] = list->value[j - 1];
      --j;
    }
    list->move[j] = m;
    list->value[j] = v;
  }
}

bool list_contains(const MoveList* list, Move m) {
  for (int i = 0; i < list->size; ++i) {
    if (list->move[i] == m) return true;
  }
  return false;
}

// Only the entries in use are copied. The two lists must be different objects, because memcpy does
// not allow overlap.
void list_duplicate(MoveList* dst, const MoveList* src) {
  dst->size = src->size;
  std::memcpy(dst->move, src->move, sizeof(Move) * src->size);
  std::memcpy(dst->value, src->value, sizeof(int16_t) * src->size);
}

// Negated because list_order sorts by falling value: the lowest index then comes first.
void list_set_order_values(MoveList* list) {
  for (int i = 0; i < list->size; ++i) list->value[i] = static_cast<int16_t>(-move_order_index(list->move[i]));
}

// Copies the ending NoMove too, so dst needs room for one entry more than src has moves.
void pv_duplicate(Move* dst, const Move* src) {
  while ((*dst++ = *src++) != NoMove) {
  }
}

// dst needs room for the moves of src plus two, and must not be src itself: each write would land
// on the entry to be read next, and the ending NoMove would be lost before it was reached.
void pv_prepend(Move* dst, Move m, const Move* src) {
  *dst++ = m;
  pv_duplicate(dst, src);
}

bool pv_to_text(const Move* pv, char* buf, int size) {
  if (buf == nullptr || size < 512) return false;
  int length = 0;
  buf[0] = '\0';
  for (; *pv != NoMove; ++pv) {
    char text[8];
    move_to_text(*pv, text, sizeof text);
    const int text_length = static_cast<int>(std::strlen(text));
    const int separator = length > 0 ? 1 : 0;
    // Equality also stops, since the terminator needs a place. In a buffer of 512, a length of 506
    // plus a blank and four letters gives 511 and fits; from 507 it would be 512 and does not.
    if (length + separator + text_length >= size) break;  // keep the moves that fit
    if (separator) buf[length++] = ' ';
    std::memcpy(buf + length, text, text_length + 1);
    length += text_length;
  }
  return true;
}

template <GenKind Kind>
void generate(MoveList* list, const Board* board) {
  constexpr bool captures = Kind != GenQuiet;
  constexpr bool quiets = Kind != GenCaptures;
  list->size = 0;
  const int colour = board->turn;
  const int enemy_flag = colour_flag(opposite(colour));
  const int* cell = board->square;
  // Captures alone: a slider's targets come from its attack set, most often empty, and then
  // per line in the order of its steps, as the walk below would find them.
  uint64_t enemies = 0, occupied = 0;
  if constexpr (Kind == GenCaptures) {
    enemies = colour_men64(board, opposite(colour));
    occupied = colour_men64(board, colour) | enemies;
  }

  for (const int* p = board->piece_list[colour]; *p != 0; ++p) {
    const int from = *p;
    const int piece = cell[from];
    if (Kind == GenCaptures && piece_is_slider(piece)) {
      const int s = index64_of(from);
      uint64_t reach = 0;
      if ((piece & BishopBit) != 0) reach |= bishop_reach(s, occupied);
      if ((piece & RookBit) != 0) reach |= rook_reach(s, occupied);
      const uint64_t targets = reach & enemies;
      if (targets == 0) continue;
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        const uint64_t target = targets & line_beyond[*inc - SouthWest][s];
        if (target != 0) push(list, Move::make(from, square_of_index[__builtin_ctzll(target)]));
      }
    } else if (piece_is_slider(piece)) {
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        int to = from + *inc;
        for (; cell[to] == Empty; to += *inc) {
          if (quiets) push(list, Move::make(from, to));
        }
        if (captures && (cell[to] & enemy_flag)) push(list, Move::make(from, to));
      }
    } else {
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        const int to = from + *inc;
        if ((quiets && cell[to] == Empty) || (captures && (cell[to] & enemy_flag))) push(list, Move::make(from, to));
      }
    }
  }

  // Captures, then the push (promotions count as captures), then the double push.
  const int step = pawn_step[colour];
  for (const int* p = board->pawn_list[colour]; *p != 0; ++p) {
    const int from = *p;
    if (captures) {
      if (cell[from + step + West] & enemy_flag) add_pawn_move(list, from, from + step + West);
      if (cell[from + step + East] & enemy_flag) add_pawn_move(list, from, from + step + East);
    }
    if (cell[from + step] != Empty) continue;
    const bool promotes = relative_rank_of(colour, from) == Rank7;
    if (Kind == GenAll || (Kind == GenCaptures && promotes) || (Kind == GenQuiet && !promotes)) {
      add_pawn_move(list, from, from + step);
    }
    if (quiets && relative_rank_of(colour, from) == Rank2 && cell[from + 2 * step] == Empty) {
      push(list, Move::make(from, from + 2 * step));
    }
  }

  if (captures) append_en_passant_captures(list, board);
  if (quiets) append_castles(list, board);
}

template void generate<GenAll>(MoveList* list, const Board* board);
template void generate<GenCaptures>(MoveList* list, const Board* board);
template void generate<GenQuiet>(MoveList* list, const Board* board);

void generate_all_moves(MoveList* list, const Board* board) { generate<GenAll>(list, board); }
void generate_captures(MoveList* list, const Board* board) { generate<GenCaptures>(list, board); }
void generate_quiet_moves(MoveList* list, const Board* board) { generate<GenQuiet>(list, board); }

void generate_evasions(MoveList* list, const Board* board, const CheckInfo* info, bool legal_only) {
  list->size = 0;
  evasions(list, board, info, legal_only, false);
}

// Asks for legal answers only and stops at the first one.
bool evasion_exists(const Board* board, const CheckInfo* info) {
  return evasions(nullptr, board, info, true, true);
}

namespace {

// The quiet checks' steps below add moves of the side to move against the enemy king's cell.

// Discovered-check candidates: own men between an own slider and the enemy king; returns how
// many went into `candidates` (16 at most).
inline int find_discovery_candidates(const Board* board, int enemy_king, int candidates[16]) {
  const int own_flag = colour_flag(board->turn);
  const int* cell = board->square;
  int count = 0;
  for (const int* p = board->piece_list[board->turn] + 1; *p != 0; ++p) {
    const int from = *p;
    const int piece = cell[from];
    if ((delta_pieces(enemy_king - from) & piece) == 0 || !piece_is_slider(piece)) continue;
    const int inc = delta_line_step(enemy_king - from);
    int b = from + inc;
    while (cell[b] == Empty) b += inc;
    if ((cell[b] & own_flag) == 0) continue;
    int t = b + inc;
    while (cell[t] == Empty) t += inc;
    if (t == enemy_king && count < 16) candidates[count++] = b;
  }
  return count;
}

// Quiet moves of the candidates that leave the line to the king and so uncover the check.
inline void add_discovered_checks(MoveList* list, const Board* board, int enemy_king, const int* candidates,
                                  int candidate_count) {
  const int colour = board->turn;
  const int* cell = board->square;
  const int step = pawn_step[colour];
  for (int c = 0; c < candidate_count; ++c) {
    const int b = candidates[c];
    const int piece = cell[b];
    const int line = delta_line_step(b - enemy_king);
    if (piece_is_pawn(piece)) {
      const int t = b + step;
      if (relative_rank_of(colour, b) != Rank7 && cell[t] == Empty && delta_line_step(t - enemy_king) != line) {
        push(list, Move::make(b, t));
        if (relative_rank_of(colour, b) == Rank2 && cell[b + 2 * step] == Empty) push(list, Move::make(b, b + 2 * step));
      }
    } else if (piece_is_slider(piece)) {
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        for (int t = b + *inc; cell[t] == Empty; t += *inc) push(list, Move::make(b, t));
      }
    } else if ((piece & KingBit) == 0) {
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        const int t = b + *inc;
        if (cell[t] == Empty && delta_line_step(t - enemy_king) != line) push(list, Move::make(b, t));
      }
    }
  }
}

// Quiet moves of the other men (pawns apart) to a cell from which they attack the king.
inline void add_direct_checks(MoveList* list, const Board* board, int enemy_king, const int* candidates,
                              int candidate_count) {
  const int* cell = board->square;
  // The empty cells from which each kind of slider would check: a slider none of whose reach
  // falls on them has no such move, found without walking its lines.
  const uint64_t occupied = occupied64(board);
  const int k = index64_of(enemy_king);
  const uint64_t diagonal_checks = bishop_reach(k, occupied) & ~occupied;
  const uint64_t straight_checks = rook_reach(k, occupied) & ~occupied;
  for (const int* p = board->piece_list[board->turn] + 1; *p != 0; ++p) {
    const int from = *p;
    bool candidate = false;
    for (int c = 0; c < candidate_count; ++c) candidate |= candidates[c] == from;
    if (candidate) continue;
    const int piece = cell[from];
    if (piece_is_slider(piece)) {
      const int s = index64_of(from);
      uint64_t reach = 0, checks = 0;  // a queen may check along a rank from a diagonal step
      if ((piece & BishopBit) != 0) {
        reach |= bishop_reach(s, occupied);
        checks |= diagonal_checks;
      }
      if ((piece & RookBit) != 0) {
        reach |= rook_reach(s, occupied);
        checks |= straight_checks;
      }
      if ((reach & checks) == 0) continue;
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        for (int t = from + *inc; cell[t] == Empty; t += *inc) {
          if ((delta_pieces(enemy_king - t) & piece) && ray_is_clear(board, t, enemy_king)) push(list, Move::make(from, t));
        }
      }
    } else {
      for (const int* inc = piece_incs[piece]; *inc != 0; ++inc) {
        const int t = from + *inc;
        if (cell[t] == Empty && (delta_pieces(enemy_king - t) & piece)) push(list, Move::make(from, t));
      }
    }
  }
}

// Pawn steps and double steps onto the two cells from which a pawn attacks the king.
inline void add_pawn_checks(MoveList* list, const Board* board, int enemy_king) {
  const int colour = board->turn;
  const int* cell = board->square;
  const int step = pawn_step[colour];
  const int pawn = pawn_of_colour[colour];
  const int attack_cells[2] = {enemy_king - step + East, enemy_king - step + West};
  for (int a : attack_cells) {
    if (cell[a] != Empty) continue;
    if (cell[a - step] == pawn) {
      push(list, Move::make(a - step, a));
    } else if (cell[a - step] == Empty && cell[a - 2 * step] == pawn && relative_rank_of(colour, a - 2 * step) == Rank2) {
      push(list, Move::make(a - 2 * step, a));
    }
  }
}

}  // namespace

void generate_quiet_checks(MoveList* list, Board* board) {
  list->size = 0;
  const int enemy_king = king_square(board, opposite(board->turn));
  int candidates[16];
  const int candidate_count = find_discovery_candidates(board, enemy_king, candidates);
  add_discovered_checks(list, board, enemy_king, candidates, candidate_count);
  add_direct_checks(list, board, enemy_king, candidates, candidate_count);
  add_pawn_checks(list, board, enemy_king);

  MoveList castles;
  castles.size = 0;
  append_castles(&castles, board);
  for (int i = 0; i < castles.size; ++i) {
    if (move_gives_check(castles.move[i], board)) push(list, castles.move[i]);
  }
}

void generate_legal_moves(MoveList* list, Board* board) {
  CheckInfo info;
  find_checkers(board, &info);
  if (info.count > 0) {
    generate_evasions(list, board, &info, true);
  } else {
    generate_all_moves(list, board);
    // The pin test is made once per moving man: its moves are consecutive in the list.
    int last_from = -1;
    bool pinned = false;
    auto pin_test = [&](int from) {
      if (from != last_from) {
        last_from = from;
        pinned = shields_king(board, from, board->turn);
      }
      return pinned;
    };
    int size = 0;
    // Filters in place: size never exceeds i, so no move is overwritten before it has been read.
    for (int i = 0; i < list->size; ++i) {
      const Move m = list->move[i];
      if (legal_move(m, board, pin_test)) list->move[size++] = m;
    }
    list->size = size;
  }
}

unsigned long long perft_count(Board* board, int depth) {
  MoveList list;
  generate_legal_moves(&list, board);
  // At depth 1 the legal moves are counted without being made, which saves the whole last ply.
  // From the starting position depth 1 gives 20 and depth 2 gives 400; depth 0 gives 1, the
  // position itself.
  if (depth <= 1) return depth == 1 ? list.size : 1;
  unsigned long long total = 0;
  for (int i = 0; i < list.size; ++i) {
    UndoInfo undo;
    make_move(board, list.move[i], &undo);
    total += perft_count(board, depth - 1);
    unmake_move(board, list.move[i], &undo);
  }
  return total;
}

bool pseudo_move_is_legal(Move m, Board* board) {
  return legal_move(m, board, [board](int from) { return shields_king(board, from, board->turn); });
}

bool move_in_generated_list(Move m, const Board* board) {
  MoveList list;
  generate_all_moves(&list, board);
  return list_contains(&list, m);
}

bool move_is_pseudo_legal(Move m, const Board* board) {
  if (!move_valid(m)) return false;
  // Castling, en passant and promotions have too many conditions to repeat here, so the full list
  // is generated and searched. Plain moves take the short way below.
  if (m.kind() != MoveNormal) return move_in_generated_list(m, board);
  const int from = m.from();
  const int to = m.to();
  const int colour = board->turn;
  const int* cell = board->square;
  const int piece = cell[from];
  if ((piece & colour_flag(colour)) == 0) return false;
  if (cell[to] & colour_flag(colour)) return false;
  if (!piece_is_pawn(piece)) return (delta_pieces(to - from) & piece) && ray_is_clear(board, from, to);
  // A pawn reaching the last rank must carry a promotion kind, so a plain move there is no move at
  // all.
  if (is_promotion_square[to]) return false;
  const int step = pawn_step[colour];
  const int delta = to - from;
  // Own men on the target were refused above, so a target that is not empty holds an enemy. An
  // empty one would be en passant, which has its own kind.
  if (delta == step + West || delta == step + East) return cell[to] != Empty;
  if (delta == step) return cell[to] == Empty;
  if (delta == 2 * step) return relative_rank_of(colour, from) == Rank2 && cell[from + step] == Empty && cell[to] == Empty;
  return false;
}

bool quiet_move_is_pseudo_legal(Move m, const Board* board) {
  if (!move_valid(m)) return false;
  // Castling is asked first because it is quiet, yet in Chess960 its target holds the rook and
  // would fail the test for an empty cell below.
  if (m.is_castle()) return move_in_generated_list(m, board);
  if (m.changes_material()) return false;
  const int from = m.from();
  const int to = m.to();
  const int colour = board->turn;
  const int* cell = board->square;
  const int piece = cell[from];
  if ((piece & colour_flag(colour)) == 0 || cell[to] != Empty) return false;
  if (!piece_is_pawn(piece)) return (delta_pieces(to - from) & piece) && ray_is_clear(board, from, to);
  if (is_promotion_square[to]) return false;
  const int step = pawn_step[colour];
  // The target is already known to be empty, so a single push needs no further test and a double
  // push only the cell between.
  if (to - from == step) return true;
  return to - from == 2 * step && relative_rank_of(colour, from) == Rank2 && cell[from + step] == Empty;
}

namespace {

// Castling, promotions and en passant move or remove a second man: make the move and look. Out
// of line, as en_passant_is_legal.
[[gnu::noinline]] bool special_move_gives_check(Move m, Board* board) {
  const int colour = board->turn;
  const int enemy_king = king_square(board, opposite(colour));
  UndoInfo undo;
  make_move(board, m, &undo);
  const bool check = square_attacked_by(board, enemy_king, colour);
  unmake_move(board, m, &undo);
  return check;
}

}  // namespace

bool move_gives_check(Move m, Board* board) {
  if (m.kind() != MoveNormal) return special_move_gives_check(m, board);
  const int colour = board->turn;
  const int enemy_king = king_square(board, opposite(colour));
  const int from = m.from();
  const int to = m.to();
  const int piece = board->square[from];
  if ((delta_pieces(enemy_king - to) & piece) && ray_is_clear(board, to, enemy_king)) return true;
  return shields_king(board, from, opposite(colour)) && delta_line_step(enemy_king - from) != delta_line_step(enemy_king - to);
}

bool is_checkmate(const Board* board) {
  CheckInfo info;
  find_checkers(board, &info);
  return info.count > 0 && !evasion_exists(board, &info);
}

bool is_stalemate(Board* board) {
  // Must come first: pseudo_move_is_legal does not notice a standing check, and a side in check is
  // never stalemated.
  if (board_in_check(board)) return false;
  MoveList list;
  generate_all_moves(&list, board);
  for (int i = 0; i < list.size; ++i) {
    if (pseudo_move_is_legal(list.move[i], board)) return false;
  }
  return true;
}

bool board_is_rule_draw(const Board* board) {
  const int h = board->halfmove_clock;
  if (h < 4) return false;
  if (h < 100) {
    const int s = board->key_stack_size;
    for (int i = 4; i <= h && i <= s; i += 2) {
      if (board->key == board->key_stack[s - i]) return true;
    }
    return false;
  }
  if (h == 100) return !is_checkmate(board);
  return true;
}

}  // namespace engine

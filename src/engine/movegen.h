#pragma once
// Move lists and principal variations, the move generators the search uses at its stages, and
// the pseudo-legality, legality and check tests.
#include <cstdint>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/move.h"

namespace engine {

// Room for every pseudo-legal move of any position the engine accepts (the FEN reader refuses more
// promoted men than missing pawns, which bounds the count at 327).
constexpr int MoveListCapacity = 384;

struct MoveList {
  int size;
  Move move[MoveListCapacity];
  int16_t value[MoveListCapacity];
};

constexpr int PvCapacity = 256;  // a principal variation: moves ended by NoMove

// Moves in the order of their bits below the kind: the root list's first order.
inline int move_order_index(Move m) { return (m.squares() << 2) | m.promotion_index(); }

// Inline: the search asks these of nearly every move it meets.
inline bool is_capture(Move m, const Board* board) {
  // A Chess960 castling move lands on its own rook.
  return m.is_en_passant() || (board->square[m.to()] != Empty && !m.is_castle());
}
inline bool is_tactical(Move m, const Board* board) { return m.changes_material() || is_capture(m, board); }
inline bool move_is_under_promotion(Move m) { return m.is_promotion() && m.promotion() != QueenBits; }
bool move_to_text(Move m, char* buf, int size);
Move move_from_text(const char* text, const Board* board);

void list_clear(MoveList* list);
void list_add(MoveList* list, Move m, int value = 0);
void list_order(MoveList* list);
bool list_contains(const MoveList* list, Move m);
void list_duplicate(MoveList* dst, const MoveList* src);
void list_set_order_values(MoveList* list);

void pv_duplicate(Move* dst, const Move* src);
void pv_prepend(Move* dst, Move m, const Move* src);
bool pv_to_text(const Move* pv, char* buf, int size);

// Pseudo-legal moves of one kind, in a fixed order: the pieces' moves in list order, then the
// pawns', then en-passant captures and castling. Captures include promotions by a push.
enum GenKind : int { GenAll, GenCaptures, GenQuiet };
template <GenKind Kind>
void generate(MoveList* list, const Board* board);

void generate_all_moves(MoveList* list, const Board* board);
void generate_captures(MoveList* list, const Board* board);
void generate_quiet_moves(MoveList* list, const Board* board);
void generate_evasions(MoveList* list, const Board* board, const CheckInfo* info, bool legal_only);
bool evasion_exists(const Board* board, const CheckInfo* info);
void generate_quiet_checks(MoveList* list, Board* board);  // makes castling moves to test them
void generate_legal_moves(MoveList* list, Board* board);
// Number of move paths of `depth` plies from the position (leaves of the last ply counted from
// the legal move list).
unsigned long long perft_count(Board* board, int depth);

bool move_is_pseudo_legal(Move m, const Board* board);
bool quiet_move_is_pseudo_legal(Move m, const Board* board);
bool move_in_generated_list(Move m, const Board* board);
// These make and unmake the move where a second man moves or leaves (castling, en passant,
// promotion), and is_stalemate through them: the board comes back exactly as it was.
bool pseudo_move_is_legal(Move m, Board* board);
bool move_gives_check(Move m, Board* board);
bool is_stalemate(Board* board);
bool is_checkmate(const Board* board);

// A draw by repetition since the last irreversible move, or by the fifty-move rule unless the
// hundredth half-move mates.
bool board_is_rule_draw(const Board* board);

}  // namespace engine

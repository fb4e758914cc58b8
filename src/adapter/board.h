#pragma once
// The adapter's own board on a 16 x 12 array: square coding (pieces in pieces.h), the 16-bit move, FEN
// reading and writing, making moves with an incremental position key, attack tests and the
// pseudo-legal and legal move lists (Chess960 castling included).
#include <cstdint>

#include "adapter/pieces.h"

namespace adapter {

constexpr int CellCount = 192;
constexpr uint8_t NoSquare = 255;
constexpr int MaxMoves = 256;
constexpr int FenSize = 92;  // smallest buffer board_write_fen accepts

// Move: destination (0-63) in bits 0-5, origin in bits 6-11, promotion in bits 12-14
// (0 none, 1 knight, 2 bishop, 3 rook, 4 queen). Castling is the king moving onto its own rook.
using Move = uint16_t;
constexpr Move NoMove = 0;

struct AdapterBoard {
  uint8_t cells[CellCount];       // piece code per cell; edge cells hold Edge
  uint8_t cell_slot[CellCount];   // index into the colour's piece list, 255 for none
  uint8_t piece_list[3][32];      // per colour: cells of its pieces, king first, 0-terminated
  uint8_t piece_list_len[3];
  uint8_t kind_count[12];         // pieces per piece index
  uint8_t to_move;
  uint8_t castle_rook[3][2];      // per colour: [0] king-side rook cell, [1] queen-side; 0 = none
  uint8_t en_passant;             // target cell, 0 for none
  uint16_t halfmove_clock;
  uint16_t fullmoves_done;
  uint64_t hash_key;
};

struct MoveBuffer {
  uint16_t count;
  Move moves[MaxMoves];
  uint16_t values[MaxMoves];
};

// --- Squares and pieces ---

// The square, piece and attack tables are built at compile time; this start-up step is kept so
// that callers need not know it.
void board_tables_init();

// Cell of a 0-63 square; square (0-63) of a cell, or NoSquare off the board.
int cell_from_square(int square);
int square_from_cell(int cell);
int cell_at(int file, int rank);  // file and rank 0-7
int cell_file(int cell);          // 0-7 on the board
int cell_rank(int cell);
// "e4" form into buffer (at least 3 bytes); false for a cell off the board.
bool cell_to_text(int cell, char* buffer);
// A cell from "e4"-style text (two characters read), or 0.
int cell_from_text(const char* text);

int piece_index(uint8_t piece);      // 0-11 in the order "pPnNbBrRqQkK", -1 for none
char piece_letter(uint8_t piece);    // FEN letter, '-' for empty
uint8_t piece_from_letter(char letter);  // 0 for an unknown letter
inline bool piece_is_slider(uint8_t piece) { return (piece & (BishopFlag | RookFlag)) != 0; }
inline bool piece_is_pawn(uint8_t piece) { return (piece & (BlackPawnFlag | WhitePawnFlag)) != 0; }
inline int piece_colour(uint8_t piece) { return piece & 3; }

// --- Board ---

void board_wipe(AdapterBoard* board);
void board_set_initial(AdapterBoard* board);
inline void board_clone(AdapterBoard* to, const AdapterBoard* from) { *to = *from; }
// Reads a FEN text; a bad text is fatal ("board_from_fen(): bad FEN (pos=%d)").
bool board_from_fen(AdapterBoard* board, const char* fen);
// The same reading without ending the program: false for a bad text or a position that cannot be
// played (not one king per side, more than 16 pieces of a side, the side not to move in check);
// the board is then unchanged. `error_pos` (may be null) receives the character position.
bool board_parse_fen(AdapterBoard* board, const char* fen, int* error_pos);
// Writes the FEN text; false (nothing written) when size is below FenSize.
bool board_write_fen(const AdapterBoard* board, char* buffer, int size);
// Rebuilds lists, counts and the key from the cells.
void board_rebuild(AdapterBoard* board);
bool board_same(const AdapterBoard* a, const AdapterBoard* b);
// Writes the board to the adapter log.
void board_dump_log(const AdapterBoard* board);

// --- Keys ---

// Castling-right bits of the board (a right counts as set when its castling cell is set), in the
// key table's order.
int key_castling_rights(const AdapterBoard* board);
// The key computed from scratch.
uint64_t key_compute(const AdapterBoard* board);

// --- Moves ---

Move move_encode(int from_cell, int to_cell);
Move move_make(int from_cell, int to_cell, int promotion_code);  // code 0-4 as in the move
int move_origin(Move move);  // cell
int move_target(Move move);  // cell
uint8_t move_promotion(Move move);  // the promotion piece's kind flag (16, 32, 64, 96) or 0
bool move_has_promotion(Move move);
bool move_castles(Move move, const AdapterBoard* board);
bool move_captures(Move move, const AdapterBoard* board);
bool move_takes_en_passant(Move move, const AdapterBoard* board);
uint8_t move_mover(Move move, const AdapterBoard* board);

// Makes the move (no legality test) and keeps the key up to date.
void board_apply(AdapterBoard* board, Move move);

// --- Attacks ---

bool piece_hits(const AdapterBoard* board, uint8_t piece, int from, int to);
bool square_hit_by(const AdapterBoard* board, int cell, int colour);
bool king_hit(const AdapterBoard* board, int colour);
inline int king_cell(const AdapterBoard* board, int colour) { return board->piece_list[colour][0]; }

// --- Move lists ---

void list_candidate_moves(MoveBuffer* list, const AdapterBoard* board);
void list_legal_moves(MoveBuffer* list, const AdapterBoard* board);
bool move_is_candidate(Move move, const AdapterBoard* board);
bool move_leaves_king_safe(Move move, const AdapterBoard* board);
bool move_allowed(Move move, const AdapterBoard* board);
bool board_can_move(const AdapterBoard* board);
int board_count_moves(const AdapterBoard* board);
bool board_side_in_check(const AdapterBoard* board);

}  // namespace adapter

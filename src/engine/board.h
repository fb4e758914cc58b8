#pragma once
// The engine's position: a 16 x 16 cell board with a four-cell border, piece and pawn lists,
// counts, pawn file sets, piece-square sums and three position keys; squares, piece codes, piece
// values and the score scale.
#include <cstdint>

namespace engine {

enum Colour : int { White = 0, Black = 1 };

// Cell contents and piece flags.
constexpr int Empty = 0;
constexpr int Edge = 16;
constexpr int WhiteBit = 1;
constexpr int BlackBit = 2;
constexpr int WhitePawnBit = 4;
constexpr int BlackPawnBit = 8;
constexpr int KnightBit = 16;
constexpr int BishopBit = 32;
constexpr int RookBit = 64;
constexpr int KingBit = 128;
constexpr int QueenBits = BishopBit | RookBit;

constexpr int WhitePawn = 5, BlackPawn = 10;
constexpr int WhiteKnight = 17, BlackKnight = 18;
constexpr int WhiteBishop = 33, BlackBishop = 34;
constexpr int WhiteRook = 65, BlackRook = 66;
constexpr int WhiteQueen = 97, BlackQueen = 98;
constexpr int WhiteKing = 129, BlackKing = 130;

constexpr int PawnValue = 100;
constexpr int KnightValue = 325;
constexpr int BishopValue = 325;
constexpr int RookValue = 500;
constexpr int QueenValue = 1000;
constexpr int KingValue = 10000;

// Score scale shared by search and evaluation.
constexpr int ScoreInfinite = 30000;
constexpr int ScoreEvalLimit = 29744;

// Cells of the real board: file16 4..11 (a..h), rank16 4..11 (1..8).
constexpr int A1 = 68, B1 = 69, C1 = 70, D1 = 71, E1 = 72, F1 = 73, G1 = 74, H1 = 75;
constexpr int A8 = 180, B8 = 181, C8 = 182, D8 = 183, E8 = 184, F8 = 185, G8 = 186, H8 = 187;

constexpr int DeltaOffset = 119;  // tables indexed by delta are stored at delta + 119
constexpr int DeltaCount = 239;
constexpr int KeyStackSize = 4096;
// The repetition test never looks back further than this many plies.
constexpr int KeyHistoryLimit = 100;

// Castling-right bits of Board::castle_flags.
constexpr int CastleWhiteKing = 1;
constexpr int CastleWhiteQueen = 2;
constexpr int CastleBlackKing = 4;
constexpr int CastleBlackQueen = 8;

struct Board {
  int square[256];
  int list_index[256];
  int piece_list[2][32];
  int piece_count[2];
  int pawn_list[2][16];
  int pawn_count[2];
  int total_count;
  int kind_count[12];
  int pawn_files[2][16];
  int turn;
  int castle_flags;
  int ep_square;
  int halfmove_clock;
  int key_stack_size;
  int capture_square;
  int pst_opening;
  int pst_endgame;
  uint64_t key;
  uint64_t pawn_key;
  uint64_t material_key;
  uint64_t key_stack[KeyStackSize];
};

// Constant tables, built once by squares_setup, pieces_setup and values_setup.
extern int square_of_index[64];
extern int index_of_square[256];
extern bool is_promotion_square[256];
extern int piece_of_index12[14];       // the twelve codes, then the pawn codes 5, 10
constexpr int pawn_of_colour[2] = {WhitePawn, BlackPawn};
extern int index12_of_piece[256];
extern int piece_slot_order[256];
constexpr char piece_letters[13] = "PpNnBbRrQqKk";
extern const int* piece_incs[256];     // 0-terminated step lists; empty for non-pieces
constexpr int pawn_step[2] = {16, -16};
extern int piece_value[256];

void squares_setup();
void pieces_setup();
void values_setup();

inline int file_of(int s) { return s & 15; }
inline int rank_of(int s) { return s >> 4; }
inline bool square_valid(int s) { return ((s - 68) & ~0x77) == 0; }
inline int relative_rank(int s, int colour) { return colour == White ? rank_of(s) : (rank_of(s) ^ 15); }
inline int colour_flag(int colour) { return colour + 1; }
inline int piece_colour(int piece) { return (piece & 3) - 1; }
inline bool piece_is_pawn(int piece) { return (piece & 0x0C) != 0; }
inline bool piece_is_slider(int piece) { return (piece & 0x60) != 0; }
inline bool piece_valid(int piece) { return piece >= 0 && piece <= 255 && index12_of_piece[piece] != -1; }
inline int king_square(const Board* board, int colour) { return board->piece_list[colour][0]; }

inline int file_parse(int ch) { return ch - 93; }
inline int rank_parse(int ch) { return ch - 45; }
inline int file_letter(int file) { return file + 93; }
inline int rank_digit(int rank) { return rank + 45; }

bool square_name(int s, char* buf, int size);
int square_parse(const char* text);
char piece_letter(int piece);
int piece_parse(int ch);

void board_reset_cells(Board* board);
void board_duplicate(Board* dst, const Board* src);
// Rebuilds every derived field from the cells, turn, rights, en-passant square and clock.
// Ends the process on an illegal position (see board_check for the non-fatal test).
void board_init_list(Board* board);
// The same checks as board_init_list without touching the board: null when the position is
// legal, else a short description of what is wrong.
const char* board_check(const Board* board);
int board_opening_sum(const Board* board);
int board_endgame_sum(const Board* board);

int score_to_table(int value, int height);
int score_from_table(int value, int height);
int score_to_mate(int value);

}  // namespace engine

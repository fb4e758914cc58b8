#pragma once
// The engine's position: a 16 x 16 cell board with a four-cell border, piece and pawn lists,
// counts, pawn file sets, piece-square sums and three position keys; squares, piece codes, piece
// values and the score scale.
#include <array>
#include <cstdint>

namespace engine {

enum Colour : int { White = 0, Black = 1 };

// The other side; takes a plain int so that loops over both colours can use it.
constexpr Colour opposite(int colour) { return Colour(colour ^ 1); }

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

// Score scale shared by search and evaluation: a mate is worth ScoreInfinite less its distance in
// plies from the root, and every evaluation stays within ScoreEvalLimit.
constexpr int ScoreInfinite = 30000;
constexpr int ScoreEvalLimit = 29744;
constexpr int mate_in(int ply) { return ScoreInfinite - ply; }
constexpr int mated_in(int ply) { return ply - ScoreInfinite; }

// The 16 x 16 board: the real board's files a..h and ranks 1..8 are 4..11, with a border of four
// Edge cells on every side, so that one knight or king step from a real cell never leaves the array.
enum File : int { FileA = 4, FileB, FileC, FileD, FileE, FileF, FileG, FileH };
enum Rank : int { Rank1 = 4, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8 };

constexpr int cell_of(int file, int rank) { return rank * 16 + file; }
// The 64-square index of a real cell (a1 = 0, b1 = 1, ..., h8 = 63), as tables of 64 entries use.
constexpr int index64_of(int cell) { return ((cell >> 4) - Rank1) * 8 + (cell & 15) - FileA; }
constexpr uint64_t bit64_of(int cell) { return uint64_t(1) << index64_of(cell); }

// clang-format off
enum Square : int {
  A1 = cell_of(FileA, Rank1), B1, C1, D1, E1, F1, G1, H1,
  A2 = cell_of(FileA, Rank2), B2, C2, D2, E2, F2, G2, H2,
  A3 = cell_of(FileA, Rank3), B3, C3, D3, E3, F3, G3, H3,
  A4 = cell_of(FileA, Rank4), B4, C4, D4, E4, F4, G4, H4,
  A5 = cell_of(FileA, Rank5), B5, C5, D5, E5, F5, G5, H5,
  A6 = cell_of(FileA, Rank6), B6, C6, D6, E6, F6, G6, H6,
  A7 = cell_of(FileA, Rank7), B7, C7, D7, E7, F7, G7, H7,
  A8 = cell_of(FileA, Rank8), B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

constexpr int file_of(int s) { return s & 15; }
constexpr int rank_of(int s) { return s >> 4; }
constexpr bool square_valid(int s) { return ((s - A1) & ~0x77) == 0; }
// The rank as the colour sees it: Black's first rank is Rank1 for Black.
constexpr int relative_rank(int colour, int rank) { return colour == White ? rank : rank ^ 15; }
constexpr int relative_rank_of(int colour, int s) { return relative_rank(colour, rank_of(s)); }
// The bit of a relative rank in a pawn set (Board::pawn_files): Rank1 is bit 0.
constexpr int pawn_set_bit(int rank) { return 1 << (rank - Rank1); }

// Directions as cell deltas, and the step lists of the men. Each list ends with 0, so that a
// generator can walk it by pointer, and has begin()/end() over the steps for range loops.
constexpr int North = 16, South = -16, East = 1, West = -1;
constexpr int NorthEast = North + East, NorthWest = North + West;
constexpr int SouthEast = South + East, SouthWest = South + West;

// The pawn an en-passant capture onto `ep` takes: one rank behind it from the capturer's side.
constexpr int en_passant_victim(int ep) { return ep ^ North; }

struct StepList {
  int step[9];
  int count;
  constexpr const int* begin() const { return step; }
  constexpr const int* end() const { return step + count; }
};

inline constexpr StepList KnightSteps = {{2 * South + West, 2 * South + East, South + 2 * West, South + 2 * East,
                                   North + 2 * West, North + 2 * East, 2 * North + West, 2 * North + East, 0},
                                  8};
inline constexpr StepList BishopSteps = {{SouthWest, SouthEast, NorthWest, NorthEast, 0}, 4};
inline constexpr StepList RookSteps = {{South, West, East, North, 0}, 4};
// The queen's and the king's directions alike.
inline constexpr StepList QueenSteps = {{SouthWest, South, SouthEast, West, East, NorthWest, North, NorthEast, 0}, 8};
inline constexpr const StepList& KingSteps = QueenSteps;

// Mirrors: a cell xor FlipRanks is the same file on the rank seen from the other side, xor
// FlipFiles the same rank on the file seen from the other wing.
constexpr int FlipRanks = 0xF0;
constexpr int FlipFiles = 0x0F;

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
constexpr int CastleWhite = CastleWhiteKing | CastleWhiteQueen;
constexpr int CastleBlack = CastleBlackKing | CastleBlackQueen;
constexpr int CastleAll = CastleWhite | CastleBlack;

struct Board {
  int square[256];
  int list_index[256];
  int piece_list[2][32];
  int piece_count[2];
  int pawn_list[2][16];
  int pawn_count[2];
  int total_count;
  int kind_count[12];
  // The cells of each man as a 64-bit set by its index12 (a1 = bit 0), for the evaluation.
  uint64_t men64[12];
  int pawn_files[2][16];
  Colour turn;
  int castle_flags;
  // Cells of the rooks that the four castling rights move, in the order of their bits: h1, a1,
  // h8 and a8 in standard chess, anywhere on the back rank in Chess960.
  int castle_rook[4];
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

// Constant tables, built at compile time.

// A table of N entries, each `value`.
template <typename T, std::size_t N>
constexpr std::array<T, N> filled(T value) {
  std::array<T, N> table{};
  table.fill(value);
  return table;
}

inline constexpr std::array<int, 64> square_of_index = [] {
  std::array<int, 64> table{};
  for (int i = 0; i < 64; ++i) table[i] = cell_of(FileA + i % 8, Rank1 + i / 8);
  return table;
}();
inline constexpr std::array<int, 256> index_of_square = [] {  // -1 off the board
  auto table = filled<int, 256>(-1);
  for (int i = 0; i < 64; ++i) table[square_of_index[i]] = i;
  return table;
}();
inline constexpr std::array<bool, 256> is_promotion_square = [] {
  auto table = filled<bool, 256>(false);
  for (int s : square_of_index) table[s] = rank_of(s) == Rank1 || rank_of(s) == Rank8;
  return table;
}();

// The twelve codes, then the pawn codes again.
inline constexpr int piece_of_index12[14] = {WhitePawn,   BlackPawn, WhiteKnight, BlackKnight, WhiteBishop,
                                             BlackBishop, WhiteRook, BlackRook,   WhiteQueen,  BlackQueen,
                                             WhiteKing,   BlackKing, WhitePawn,   BlackPawn};
constexpr int pawn_of_colour[2] = {WhitePawn, BlackPawn};
constexpr char piece_letters[13] = "PpNnBbRrQqKk";
constexpr int pawn_step[2] = {North, South};

// A table by piece code: each man's entry by its kind, whatever its colour; `others` elsewhere.
template <typename T>
constexpr std::array<T, 256> by_kind(T pawn, T knight, T bishop, T rook, T queen, T king, T others) {
  auto table = filled<T, 256>(others);
  for (int colour = 0; colour < 2; ++colour) {
    table[pawn_of_colour[colour]] = pawn;
    table[WhiteKnight + colour] = knight;
    table[WhiteBishop + colour] = bishop;
    table[WhiteRook + colour] = rook;
    table[WhiteQueen + colour] = queen;
    table[WhiteKing + colour] = king;
  }
  return table;
}

inline constexpr std::array<int, 256> index12_of_piece = [] {  // -1 for codes that are no man
  auto table = filled<int, 256>(-1);
  for (int i = 0; i < 12; ++i) table[piece_of_index12[i]] = i;
  return table;
}();
// Pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5; -1 for codes that are no man.
inline constexpr std::array<int, 256> piece_slot_order = by_kind(0, 1, 2, 3, 4, 5, -1);
inline constexpr int NoSteps[1] = {0};
// 0-terminated step lists; empty for non-pieces and pawns.
inline constexpr std::array<const int*, 256> piece_incs =
    by_kind<const int*>(NoSteps, KnightSteps.step, BishopSteps.step, RookSteps.step, QueenSteps.step,
                        KingSteps.step, NoSteps);
inline constexpr std::array<int, 256> piece_value =
    by_kind(PawnValue, KnightValue, BishopValue, RookValue, QueenValue, KingValue, 0);

constexpr int colour_flag(int colour) { return colour + 1; }
constexpr int piece_colour(int piece) { return (piece & 3) - 1; }
constexpr bool piece_is_pawn(int piece) { return (piece & 0x0C) != 0; }
constexpr bool piece_is_slider(int piece) { return (piece & 0x60) != 0; }
constexpr bool piece_valid(int piece) { return piece >= 0 && piece <= 255 && index12_of_piece[piece] != -1; }
inline int king_square(const Board* board, int colour) { return board->piece_list[colour][0]; }
// The 64-bit sets of the men: of one kind (0 pawn .. 5 king) and colour, of one colour, of both.
inline uint64_t men64_of(const Board* board, int kind, int colour) { return board->men64[2 * kind + colour]; }
inline uint64_t colour_men64(const Board* board, int colour) {
  const uint64_t* m = board->men64 + colour;
  return m[0] | m[2] | m[4] | m[6] | m[8] | m[10];
}
inline uint64_t occupied64(const Board* board) { return colour_men64(board, White) | colour_men64(board, Black); }

inline int file_parse(int ch) { return ch - 'a' + FileA; }
inline int rank_parse(int ch) { return ch - '1' + Rank1; }
inline int file_letter(int file) { return file - FileA + 'a'; }
inline int rank_digit(int rank) { return rank - Rank1 + '1'; }

bool square_name(int s, char* buf, int size);
int square_parse(const char* text);
char piece_letter(int piece);
int piece_parse(int ch);

// Chess960 rules, from the UCI_Chess960 option: castling rights name their rooks (either FEN
// style), castling is the king taking its own rook, and the king and rook end on the usual cells.
extern bool chess960_rules;

void board_reset_cells(Board* board);
void board_duplicate(Board* dst, const Board* src);

int score_to_table(int value, int height);
int score_from_table(int value, int height);
int score_to_mate(int value);

}  // namespace engine

#pragma once
// The front end's own position: a bitboard board with three rotated occupancies, the constant
// tables built at start, the move code, making and taking back moves, the attack tests, the
// position validity test and the record of the game played.
#include <cstdint>
#include <string>

namespace frontend {

// Square s is the bit of value 2^(63 - s): a1 is the most significant bit, h8 the least.
using Bitboard = uint64_t;

enum Side : int { WHITE = 0, BLACK = 1 };
enum PieceCode : int { EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Square numbers used by name.
enum : int { A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7,
             A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63 };

// Castling rights bits.
enum : int { WHITE_KING_SIDE = 1, WHITE_QUEEN_SIDE = 2, BLACK_KING_SIDE = 4, BLACK_QUEEN_SIDE = 8 };

// Move code: bits 0-5 destination, 6-11 origin, 12-14 promotion piece, 15-17 captured piece
// (filled in by PlayMove), bit 21 castling, bit 22 en-passant capture.
constexpr int CASTLE_MOVE = 1 << 21;
constexpr int EN_PASSANT_MOVE = 1 << 22;
constexpr int MoveTo(int move) { return move & 63; }
constexpr int MoveFrom(int move) { return (move >> 6) & 63; }
constexpr int MovePromotion(int move) { return (move >> 12) & 7; }
constexpr int MoveCaptured(int move) { return (move >> 15) & 7; }
constexpr int MakeMove(int from, int to, int promotion = 0) {
  return to | (from << 6) | (promotion << 12);
}

constexpr int SquareOf(int file, int rank) { return rank * 8 + file; }
constexpr int FileOf(int square) { return square & 7; }
constexpr int RankOf(int square) { return square >> 3; }

struct FrontBoard {
  Bitboard pieces[2][7];
  Bitboard occupied_by[2];
  Bitboard occupied;
  Bitboard occupied_files;
  Bitboard occupied_diag_a1h8;
  Bitboard occupied_diag_a8h1;
  int16_t ep_square;  // -1 for none
  int16_t castle_rights;
  int16_t side;
  int16_t king_square[2];
  int piece_on[64];
  // The rook each castling right moves, by right (white king side, white queen side, black king
  // side, black queen side); h1, a1, h8 and a8 in standard chess.
  int8_t castle_rook[4];
  // Chess960 rules: castling is written as the king taking its own rook, and the king and rooks
  // may start anywhere on the back rank.
  bool chess960;
};

// Index into castle_rook of a castling rights bit.
constexpr int CastleIndex(int right) { return right == 1 ? 0 : right == 2 ? 1 : right == 4 ? 2 : 3; }
// The castling rights bit of `side`'s king-side (or queen-side) castling.
constexpr int CastleRight(int side, bool king_side) {
  return side == WHITE ? (king_side ? 1 : 2) : (king_side ? 4 : 8);
}

// One move of the game record.
struct GamePly {
  int move;  // with its captured-piece bits
  int16_t ep_before;
  int16_t castle_before;
  char san[8];          // the move's SAN, or the token as written in a PGN file
  std::string comment;  // comments, annotations and variations that follow the move
  float seconds;        // time the move took
};

// Moves the record can hold; ReadMove refuses a move once the game has this many.
constexpr int MAX_GAME_PLIES = 2000;

struct GameRecord {
  // A few spare entries beyond the limit take the trial moves of the legality tests.
  GamePly plies[MAX_GAME_PLIES + 8];
  int last_ply;  // index of the last move played, -1 for none
  int first_move_number = 1;  // of the first ply, as the set-up position gave it
  int first_side = WHITE;     // the side that makes the first ply
  // The result that ended the game ("1-0 {White mates}"), empty while the game goes on.
  char result[64] = "";
  // The end was written to the named opponent's files; a take-back past it reopens them.
  bool end_recorded = false;
};

// Tags of the last PGN game read; an empty text stands for an absent tag.
struct PgnTags {
  std::string event, site, date, round, white, black, result, white_elo, black_elo;
  std::string other_tags;       // the other tag lines, as they will be written back
  std::string leading_comment;  // what stood before the first move
};

extern FrontBoard board;
extern GameRecord game_record;
extern PgnTags pgn_tags;
void ClearPgnTags();

// A generated move and its ordering score.
struct MoveEntry {
  int move;
  int score;
};

constexpr int MOVE_ENTRIES = 2000;
constexpr int MAX_PLY_LISTS = 80;

// One array shared by all plies; ply's list runs from ply_list[ply] to ply_list[ply + 1].
extern MoveEntry move_entries[MOVE_ENTRIES];
extern MoveEntry* ply_list[MAX_PLY_LISTS];

constexpr char PieceLetterUpper[] = " PNBRQK";
constexpr char PieceLetterLower[] = " pnbrqk";
extern const char* const SquareName[64];

// The move number of ply index `ply`, counted from the position the game started from.
inline int MoveNumberOfPly(int ply) {
  return game_record.first_move_number + (ply + game_record.first_side) / 2;
}

// Constant tables, built by InitBoardTables.
extern Bitboard SquareBit[64];
extern Bitboard SquareMask[64];
extern uint8_t FirstBitTable[65536];
extern uint8_t BitCountTable[65536];
extern Bitboard EmptyBoardAttacks[8][64];  // 1 white pawn captures, 2..6 pieces, 7 black pawn
extern Bitboard RayTable[64][8];           // four diagonal directions, then four orthogonal
extern int8_t LineDirection[64][64];
extern Bitboard PathTo[64][64];
extern Bitboard RankMask[8];
extern Bitboard FileMask[8];
extern const int RotFile[64];
extern const int RotDiagA1H8[64];
extern const int RotDiagA8H1[64];
extern Bitboard RankAttacks[64][256];
extern Bitboard FileAttacks[64][256];
extern Bitboard DiagA1H8Attacks[64][256];
extern Bitboard DiagA8H1Attacks[64][256];

// The lowest (FirstSquare) or highest (LastSquare) square number of a set; -1 for the empty set.
int FirstSquare(Bitboard set);
int LastSquare(Bitboard set);
int BitCount(Bitboard set);

Bitboard RookAttacks(int square);
Bitboard BishopAttacks(int square);
inline Bitboard QueenAttacks(int square) { return RookAttacks(square) | BishopAttacks(square); }

void InitBoardTables();
// The initial position and the front end's new-game resets (standard chess).
void StartNewGame();
// Sets the board up as Chess960 start position `number` (0-959, 518 the standard array), White
// to move with all four castling rights; the game record is left alone.
void SetChess960Position(int number);
// The standard rook squares for the castling rights.
void ResetCastleRooks();
// Empties the game record without touching the position (after a position is set up); the
// record's moves are numbered from `first_move_number`, its first ply the side to move.
void ResetGameState(int first_move_number = 1);
void RefreshOccupancy();
void RefreshPieceSquares();
// Rebuilds the three rotated occupancies from `pieces`.
void RefreshRotatedBoards();

// The castling field of the current position: "KQkq" letters in standard chess, the rooks' file
// letters (Shredder-FEN) in Chess960, "-" for none; `out` holds at least 5 characters.
void FormatCastling(char* out);

// Ends the game with `result`; a new game, a set-up position or a move taken back reopens it.
void EndGame(const char* result);
bool GameIsOver();

// True when the game record holds as many moves as it can.
bool GameRecordFull();

// Makes the move of a generated entry for `side` and records it; adds the captured-piece bits.
void PlayMove(int side, MoveEntry* entry);
// Undoes the last move of the game record; `side` is the side to move after it.
void TakeBackMove(int side, MoveEntry* entry = nullptr);

// A move made and taken back without touching the game record, for legality and check tests.
struct TrialUndo {
  int move;  // with its captured-piece bits
  int ep_before;
  int castle_before;
};
int PlayTrialMove(int side, int move, TrialUndo* undo);
void TakeBackTrialMove(int side, const TrialUndo& undo);  // `side`: the side that moved

bool IsSquareAttacked(int square, int side);
Bitboard AttackersOf(int square, int side);
bool IsPinned(int square, int side);
// True when the king of `side` is attacked.
bool InCheck(int side);
bool PositionIsSound();

}  // namespace frontend

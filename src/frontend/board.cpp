/*
 * Keeps one global chess position and its game record, together with lookup tables for the squares
 * that men attack. InitBoardTables must run first, because set-up and attack queries read the
 * tables it fills. Moves pass through MakeOnBoard, which keeps the piece bitboards, the
 * square-to-piece array, the occupancy and three rotated occupancy boards in step; UnmakeOnBoard
 * reverses it from the saved en passant square and castling rights. PlayMove stores that undo data
 * in the game record, while PlayTrialMove hands it to the caller. Sliding attacks are read by
 * cutting a line's occupancy out of the matching board and using it as a table index.
 */
#include "frontend/board.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "frontend/flags.h"
#include "frontend/session.h"

namespace frontend {

FrontBoard board;
GameRecord game_record;
PgnTags pgn_tags;
MoveEntry move_entries[MOVE_ENTRIES];
MoveEntry* ply_list[MAX_PLY_LISTS] = {move_entries, move_entries};

const char* const SquareName[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8",
};

// Square 0 (a1) is the most significant bit and square 63 (h8) the least, so a lower square number
// means a higher bit. FirstSquare, LastSquare and every shift below depend on this.
Bitboard SquareBit[64];
Bitboard SquareMask[64];
// Leading zeros of a 16-bit value, so the index of its first square within a 16-square chunk:
// 0x8000 gives 0, 1 gives 15.
uint8_t FirstBitTable[65536];
uint8_t BitCountTable[65536];
// Indexed by piece code, then square. Row 1 holds the captures of a white pawn and row 7 those of
// a black one, so a pawn lookup has to choose its row by colour.
Bitboard EmptyBoardAttacks[8][64];
Bitboard RayTable[64][8];
// Direction index 0 to 7 leading from the first square to the second, or -1 when they share no
// rank, file or diagonal, or are the same square.
int8_t LineDirection[64][64];
// Squares from the first (exclusive) to the second (inclusive), empty when they are not in line.
// Mask out the target to get the squares strictly between.
Bitboard PathTo[64][64];
Bitboard RankMask[8];
Bitboard FileMask[8];
// Attacks along one line, indexed by square and by the occupancy pattern of that line. The first
// man met in each direction is included whatever its colour, so callers mask the result with the
// men they care about.
Bitboard RankAttacks[64][256];
Bitboard FileAttacks[64][256];
Bitboard DiagA1H8Attacks[64][256];
Bitboard DiagA8H1Attacks[64][256];

// Each square's bit position in the rotated boards (position p is the bit of value 2^(63 - p)).
const int RotFile[64] = {
    56, 48, 40, 32, 24, 16,  8,  0,
    57, 49, 41, 33, 25, 17,  9,  1,
    58, 50, 42, 34, 26, 18, 10,  2,
    59, 51, 43, 35, 27, 19, 11,  3,
    60, 52, 44, 36, 28, 20, 12,  4,
    61, 53, 45, 37, 29, 21, 13,  5,
    62, 54, 46, 38, 30, 22, 14,  6,
    63, 55, 47, 39, 31, 23, 15,  7,
};
// Numbers the squares diagonal by diagonal, so that each a1-h8 diagonal occupies adjacent bits: a1
// is position 28 and h8 position 35, which are bits 35 down to 28.
const int RotDiagA1H8[64] = {
    28, 21, 15, 10,  6,  3,  1,  0,
    36, 29, 22, 16, 11,  7,  4,  2,
    43, 37, 30, 23, 17, 12,  8,  5,
    49, 44, 38, 31, 24, 18, 13,  9,
    54, 50, 45, 39, 32, 25, 19, 14,
    58, 55, 51, 46, 40, 33, 26, 20,
    61, 59, 56, 52, 47, 41, 34, 27,
    63, 62, 60, 57, 53, 48, 42, 35,
};
// The same idea for the other diagonals, numbered by ascending file: a8 is position 28 and h1
// position 35.
const int RotDiagA8H1[64] = {
     0,  2,  5,  9, 14, 20, 27, 35,
     1,  4,  8, 13, 19, 26, 34, 42,
     3,  7, 12, 18, 25, 33, 41, 48,
     6, 11, 17, 24, 32, 40, 47, 53,
    10, 16, 23, 31, 39, 46, 52, 57,
    15, 22, 30, 38, 45, 51, 56, 60,
    21, 29, 37, 44, 50, 55, 59, 62,
    28, 36, 43, 49, 54, 58, 61, 63,
};

namespace {

// Per square: the shift that brings its diagonal to the low bits, and the mask of its length.
constexpr int kShiftA1H8[64] = {
    28, 36, 43, 49, 54, 58, 61, 63,
    21, 28, 36, 43, 49, 54, 58, 61,
    15, 21, 28, 36, 43, 49, 54, 58,
    10, 15, 21, 28, 36, 43, 49, 54,
     6, 10, 15, 21, 28, 36, 43, 49,
     3,  6, 10, 15, 21, 28, 36, 43,
     1,  3,  6, 10, 15, 21, 28, 36,
     0,  1,  3,  6, 10, 15, 21, 28,
};
// The mask is 2^length - 1. The diagonal b1-h7 has 7 squares at positions 21 to 27, bits 42 down
// to 36, hence shift 36 and mask 127 for b1.
constexpr int kMaskA1H8[64] = {
    255, 127, 63, 31, 15,  7,  3,  1,
    127, 255, 127, 63, 31, 15,  7,  3,
    63, 127, 255, 127, 63, 31, 15,  7,
    31, 63, 127, 255, 127, 63, 31, 15,
    15, 31, 63, 127, 255, 127, 63, 31,
     7, 15, 31, 63, 127, 255, 127, 63,
     3,  7, 15, 31, 63, 127, 255, 127,
     1,  3,  7, 15, 31, 63, 127, 255,
};
// For example a2-b1 holds positions 1 and 2, bits 62 and 61, hence shift 61 and mask 3 for both
// squares.
constexpr int kShiftA8H1[64] = {
    63, 61, 58, 54, 49, 43, 36, 28,
    61, 58, 54, 49, 43, 36, 28, 21,
    58, 54, 49, 43, 36, 28, 21, 15,
    54, 49, 43, 36, 28, 21, 15, 10,
    49, 43, 36, 28, 21, 15, 10,  6,
    43, 36, 28, 21, 15, 10,  6,  3,
    36, 28, 21, 15, 10,  6,  3,  1,
    28, 21, 15, 10,  6,  3,  1,  0,
};
constexpr int kMaskA8H1[64] = {
     1,  3,  7, 15, 31, 63, 127, 255,
     3,  7, 15, 31, 63, 127, 255, 127,
     7, 15, 31, 63, 127, 255, 127, 63,
    15, 31, 63, 127, 255, 127, 63, 31,
    31, 63, 127, 255, 127, 63, 31, 15,
    63, 127, 255, 127, 63, 31, 15,  7,
    127, 255, 127, 63, 31, 15,  7,  3,
    255, 127, 63, 31, 15,  7,  3,  1,
};

}  // namespace

namespace {

// Direction steps as (file, rank) deltas: the four diagonal ones, then the four orthogonal ones.
constexpr int kDirFile[8] = {1, -1, 1, -1, 0, 0, 1, -1};
// The order matters beyond this table: IsPinned takes d < 4 as diagonal, and FirstManOnRay lists
// the directions that raise the square number.
constexpr int kDirRank[8] = {1, 1, -1, -1, 1, -1, 0, 0};

// Same bit order as SquareBit, applied to a rotated position instead of a square.
constexpr Bitboard RotBit(int position) { return Bitboard{1} << (63 - position); }

bool OnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

void BuildBitTables() {
  for (int s = 0; s < 64; ++s) {
    SquareBit[s] = Bitboard{1} << (63 - s);
    SquareMask[s] = ~SquareBit[s];
  }
  // No bit is set, so the count of leading zeros is the full 16; the loop below could not find a
  // high bit for 0.
  FirstBitTable[0] = 16;
  BitCountTable[0] = 0;
  for (int v = 1; v < 65536; ++v) {
    int high = 15;
    while (!(v & (1 << high))) --high;
    FirstBitTable[v] = static_cast<uint8_t>(15 - high);
    // The count for v >> 1 is already in the table because v rises, so one lookup plus the low bit
    // is enough: 6 takes the count of 3, which is 2, and adds 0.
    BitCountTable[v] = static_cast<uint8_t>(BitCountTable[v >> 1] + (v & 1));
  }
  for (int i = 0; i < 8; ++i) {
    RankMask[i] = FileMask[i] = 0;
    for (int j = 0; j < 8; ++j) {
      RankMask[i] |= SquareBit[SquareOf(j, i)];
      FileMask[i] |= SquareBit[SquareOf(i, j)];
    }
  }
}

// Walks the 10 x 12 mailbox board with each piece's steps; sliders repeat a step to the edge.
void BuildEmptyBoardAttacks() {
  static const int kSteps[8][9] = {
      {0},
      {9, 11, 0},
      {-21, -19, -12, -8, 8, 12, 19, 21, 0},
      {-11, -9, 9, 11, 0},
      {-10, -1, 1, 10, 0},
      {-11, -10, -9, -1, 1, 9, 10, 11, 0},
      {-11, -10, -9, -1, 1, 9, 10, 11, 0},
      {-11, -9, 0},
  };
  int mailbox[120];
  for (int& cell : mailbox) cell = -1;
  // The board sits inside a border of -1 cells, two rows deep above and below. The border columns
  // 9 and 0 of neighbouring rows touch, so a knight step over the side also lands on -1: h1 is
  // cell 28, and +12 gives 40, a border cell.
  for (int s = 0; s < 64; ++s) mailbox[21 + FileOf(s) + RankOf(s) * 10] = s;
  for (int piece = 1; piece < 8; ++piece) {
    const bool slides = piece == BISHOP || piece == ROOK || piece == QUEEN;
    for (int s = 0; s < 64; ++s) {
      Bitboard set = 0;
      for (const int* step = kSteps[piece]; *step != 0; ++step) {
        int cell = 21 + FileOf(s) + RankOf(s) * 10 + *step;
        // Leaving the board ends the walk, and men that do not slide stop after one step.
        while (mailbox[cell] >= 0) {
          set |= SquareBit[mailbox[cell]];
          if (!slides) break;
          cell += *step;
        }
      }
      EmptyBoardAttacks[piece][s] = set;
    }
  }
}

void BuildRays() {
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      LineDirection[a][b] = -1;
      PathTo[a][b] = 0;
    }
  for (int s = 0; s < 64; ++s) {
    for (int d = 0; d < 8; ++d) {
      Bitboard ray = 0;
      int file = FileOf(s) + kDirFile[d], rank = RankOf(s) + kDirRank[d];
      while (OnBoard(file, rank)) {
        const int t = SquareOf(file, rank);
        ray |= SquareBit[t];
        LineDirection[s][t] = static_cast<int8_t>(d);
        // Stored while the ray is still growing, so each target gets just the part of the ray up
        // to and including itself.
        PathTo[s][t] = ray;
        file += kDirFile[d];
        rank += kDirRank[d];
      }
      RayTable[s][d] = ray;
    }
  }
}

// Fills table[s][pattern] for one line through s: `line` lists its squares in the order of their
// bits in the rotated board, so that line[i] is pattern bit (length - 1 - i).
void BuildLineAttacks(Bitboard (*table)[256], int s, const int* line, int length) {
  int at = 0;
  while (line[at] != s) ++at;
  // All 256 patterns are filled even for short diagonals. Bits above the length are never tested
  // here, and the masks in BishopAttacks keep such patterns from being looked up.
  for (int pattern = 0; pattern < 256; ++pattern) {
    Bitboard set = 0;
    // The square is added before the blocker test, so the blocker itself counts as attacked. With
    // s at line[0], length 8 and pattern 32 (bit 5, which is line[2]), the result is line[1] and
    // line[2].
    for (int i = at + 1; i < length; ++i) {
      set |= SquareBit[line[i]];
      if (pattern & (1 << (length - 1 - i))) break;
    }
    for (int i = at - 1; i >= 0; --i) {
      set |= SquareBit[line[i]];
      if (pattern & (1 << (length - 1 - i))) break;
    }
    table[s][pattern] = set;
  }
}

void BuildSliderTables() {
  for (int s = 0; s < 64; ++s) {
    int line[8], length;
    for (int i = 0; i < 8; ++i) line[i] = SquareOf(i, RankOf(s));
    BuildLineAttacks(RankAttacks, s, line, 8);
    for (int i = 0; i < 8; ++i) line[i] = SquareOf(FileOf(s), i);
    BuildLineAttacks(FileAttacks, s, line, 8);
    // Diagonal squares in ascending order of their rotated positions.
    length = 0;
    for (int t = 0; t < 64; ++t)
      if (FileOf(t) - RankOf(t) == FileOf(s) - RankOf(s)) line[length++] = t;
    BuildLineAttacks(DiagA1H8Attacks, s, line, length);
    length = 0;
    for (int t = 0; t < 64; ++t)
      if (FileOf(t) + RankOf(t) == FileOf(s) + RankOf(s)) line[length++] = t;
    // Ascending square order along an a8-h1 diagonal runs from its high-rank end; the rotated
    // numbering runs by ascending file, which is the reverse.
    for (int i = 0; i < length / 2; ++i) std::swap(line[i], line[length - 1 - i]);
    BuildLineAttacks(DiagA8H1Attacks, s, line, length);
  }
}

// Updates the three rotated boards but not board.occupied, so a change of men must be followed by
// RefreshOccupancy or rank attacks will disagree with file and diagonal ones.
void SetRotated(int s) {
  board.occupied_files |= RotBit(RotFile[s]);
  board.occupied_diag_a1h8 |= RotBit(RotDiagA1H8[s]);
  board.occupied_diag_a8h1 |= RotBit(RotDiagA8H1[s]);
}

void ClearRotated(int s) {
  board.occupied_files &= ~RotBit(RotFile[s]);
  board.occupied_diag_a1h8 &= ~RotBit(RotDiagA1H8[s]);
  board.occupied_diag_a8h1 &= ~RotBit(RotDiagA8H1[s]);
}

void PutMan(int side, int piece, int s) {
  board.pieces[side][piece] |= SquareBit[s];
  board.piece_on[s] = piece;
  SetRotated(s);
}

void TakeMan(int side, int piece, int s) {
  board.pieces[side][piece] &= SquareMask[s];
  board.piece_on[s] = EMPTY;
  ClearRotated(s);
}

// Castling rights lost when a man leaves or arrives on square s: the rights of a castling rook
// standing there (a king move loses its side's rights on its own).
int RightsTouchedBy(int s) {
  // Bit i of the castling rights belongs to castle_rook[i]. A right already lost may be reported
  // again, which does no harm because the caller clears bits.
  int lost = 0;
  for (int i = 0; i < 4; ++i)
    if (board.castle_rook[i] == s) lost |= 1 << i;
  return lost;
}

// Squares of a castling move of `side`: the king's origin, the rook's origin and both targets.
struct CastleSquares {
  int king_from, rook_from, king_to, rook_to;
};

// The move names the king's target (standard chess) or the castling rook (Chess960); either way
// a destination right of the origin is the king side.
CastleSquares CastleSquaresOf(int side, int move) {
  // Masking with 56 keeps the rank and drops the file, giving the square on the a-file. In
  // standard chess e1 to g1 is 4 to 6 with base 0, so the king goes to 6 and the rook to 5. In
  // Chess960 a king on b1 castling with the a1 rook has to = 0, the queen side, and ends on c1
  // with the rook on d1.
  const int from = MoveFrom(move), to = MoveTo(move), base = from & 56;
  const bool king_side = to > from;
  return {from, board.castle_rook[CastleIndex(CastleRight(side, king_side))],
          base + (king_side ? 6 : 2), base + (king_side ? 5 : 3)};
}

bool ValidSquare(int s) { return s >= 0 && s < 64; }

// The first man along direction d from s (exclusive), or -1.
int FirstManOnRay(int s, int d, Bitboard occupancy) {
  // The ray begins one step beyond s, so a man on s itself is never found.
  const Bitboard on_ray = RayTable[s][d] & occupancy;
  if (!on_ray) return -1;
  // Directions 0, 1, 4 and 6 lead to higher square numbers.
  return (d == 0 || d == 1 || d == 4 || d == 6) ? FirstSquare(on_ray) : LastSquare(on_ray);
}

// Makes `move` on the board for `side`; the captured-piece bits are returned in the code.
int MakeOnBoard(int side, int move) {
  const int from = MoveFrom(move), to = MoveTo(move), other = side ^ 1;
  if (move & CASTLE_MOVE) {
    // King and rook leave before either arrives: in Chess960 one may land where the other stood.
    const CastleSquares c = CastleSquaresOf(side, move);
    move &= ~(7 << 15);
    TakeMan(side, KING, c.king_from);
    TakeMan(side, ROOK, c.rook_from);
    PutMan(side, KING, c.king_to);
    PutMan(side, ROOK, c.rook_to);
    board.king_square[side] = static_cast<int16_t>(c.king_to);
    board.castle_rights = static_cast<int16_t>(
        board.castle_rights & ~(CastleRight(side, true) | CastleRight(side, false)));
    board.ep_square = -1;
    board.side = static_cast<int16_t>(other);
    RefreshOccupancy();
    return move;
  }
  const int man = board.piece_on[from], victim = board.piece_on[to];
  // A replayed entry may still carry the captured piece from an earlier play, so bits 15 to 17 are
  // cleared before the present victim is written in.
  move &= ~(7 << 15);
  board.pieces[side][man] &= SquareMask[from];
  board.piece_on[from] = EMPTY;
  ClearRotated(from);
  // The rotated bit of the target is left set, because the arriving man occupies the same square.
  if (victim != EMPTY) {
    board.pieces[other][victim] &= SquareMask[to];
    move |= victim << 15;
  }
  const int arriving = MovePromotion(move) ? MovePromotion(move) : man;
  board.pieces[side][arriving] |= SquareBit[to];
  board.piece_on[to] = arriving;
  SetRotated(to);
  // The target square was empty, so the captured bits stay 0 and the en passant flag alone tells
  // UnmakeOnBoard to restore the pawn. A white capture landing on e6 (44) removes the pawn on e5
  // (36).
  if (move & EN_PASSANT_MOVE) TakeMan(other, PAWN, side == WHITE ? to - 8 : to + 8);
  // The target counts too: capturing a rook on its castling square costs the opponent that right.
  int lost = RightsTouchedBy(from) | RightsTouchedBy(to);
  if (man == KING) {
    lost |= CastleRight(side, true) | CastleRight(side, false);
    board.king_square[side] = static_cast<int16_t>(to);
  }
  board.castle_rights = static_cast<int16_t>(board.castle_rights & ~lost);
  // Set after every double pawn step, whether or not an enemy pawn could capture: e2 to e4 is 12
  // to 28, which gives 20, e3. Any other move clears it to -1.
  board.ep_square = static_cast<int16_t>(man == PAWN && std::abs(to - from) == 16 ? (from + to) / 2 : -1);
  board.side = static_cast<int16_t>(other);
  RefreshOccupancy();
  return move;
}

// Reverses MakeOnBoard; `side` is the side that made the move.
void UnmakeOnBoard(int side, int move, int ep_before, int castle_before) {
  const int from = MoveFrom(move), to = MoveTo(move), other = side ^ 1;
  if (move & CASTLE_MOVE) {
    // The squares can be worked out again after castling because making a move clears rights but
    // leaves castle_rook unchanged. Both men are lifted before either is put back, for the same
    // reason as when castling.
    const CastleSquares c = CastleSquaresOf(side, move);
    TakeMan(side, KING, c.king_to);
    TakeMan(side, ROOK, c.rook_to);
    PutMan(side, KING, c.king_from);
    PutMan(side, ROOK, c.rook_from);
    board.king_square[side] = static_cast<int16_t>(c.king_from);
    board.side = static_cast<int16_t>(side);
    board.ep_square = static_cast<int16_t>(ep_before);
    board.castle_rights = static_cast<int16_t>(castle_before);
    RefreshOccupancy();
    return;
  }
  const int arrived = board.piece_on[to];
  // A promoted piece goes back to the origin as a pawn, while its bit on the target is cleared
  // under the piece it became.
  const int man = MovePromotion(move) ? PAWN : arrived;
  board.pieces[side][arrived] &= SquareMask[to];
  board.piece_on[to] = EMPTY;
  ClearRotated(to);
  PutMan(side, man, from);
  if (man == KING) board.king_square[side] = static_cast<int16_t>(from);
  // The captured man returns after the mover has left the square, since both use the same piece_on
  // cell and rotated bits.
  if (MoveCaptured(move)) PutMan(other, MoveCaptured(move), to);
  if (move & EN_PASSANT_MOVE) PutMan(other, PAWN, side == WHITE ? to - 8 : to + 8);
  board.side = static_cast<int16_t>(side);
  board.ep_square = static_cast<int16_t>(ep_before);
  board.castle_rights = static_cast<int16_t>(castle_before);
  RefreshOccupancy();
}

void ClearRecordFrom(int index) {
  // Covers the eight spare entries past MAX_GAME_PLIES as well, which PlayMove may fill.
  for (int i = index; i < MAX_GAME_PLIES + 8; ++i) {
    GamePly& ply = game_record.plies[i];
    ply.move = 0;
    ply.ep_before = -1;
    ply.castle_before = 0;
    ply.san[0] = '\0';
    ply.comment.clear();
    ply.seconds = 0;
  }
}

}  // namespace

// Lowest-numbered square of the set, or -1 when it is empty. Looks at 16 bits at a time from the
// top, where squares 0 to 15 lie.
int FirstSquare(Bitboard set) {
  if (set >> 48) return FirstBitTable[set >> 48];
  if ((set >> 32) & 0xFFFF) return FirstBitTable[(set >> 32) & 0xFFFF] + 16;
  if ((set >> 16) & 0xFFFF) return FirstBitTable[(set >> 16) & 0xFFFF] + 32;
  if (set & 0xFFFF) return FirstBitTable[set & 0xFFFF] + 48;
  return -1;
}

int LastSquare(Bitboard set) {
  if (!set) return -1;
  // Adding 1 to the complement gives the two's complement negative, so the AND keeps the lowest
  // set bit, which is the highest square number.
  return FirstSquare(set & (~set + 1));
}

int BitCount(Bitboard set) {
  return BitCountTable[set >> 48] + BitCountTable[(set >> 32) & 0xFFFF] +
         BitCountTable[(set >> 16) & 0xFFFF] + BitCountTable[set & 0xFFFF];
}

Bitboard RookAttacks(int s) {
  // Rank 1 is the top byte of the plain occupancy, while the a-file is the low byte of the file
  // board, so the two shifts run in opposite directions.
  return RankAttacks[s][(board.occupied >> (56 - 8 * RankOf(s))) & 0xFF] |
         FileAttacks[s][(board.occupied_files >> (8 * FileOf(s))) & 0xFF];
}

Bitboard BishopAttacks(int s) {
  return DiagA1H8Attacks[s][(board.occupied_diag_a1h8 >> kShiftA1H8[s]) & kMaskA1H8[s]] |
         DiagA8H1Attacks[s][(board.occupied_diag_a8h1 >> kShiftA8H1[s]) & kMaskA8H1[s]];
}

void InitBoardTables() {
  // The order is required: the bit tables feed the other builders, and StartNewGame sets up its
  // men through SquareBit.
  BuildBitTables();
  BuildEmptyBoardAttacks();
  BuildRays();
  BuildSliderTables();
  StartNewGame();
}

void StartNewGame() {
  static const int kBackRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  std::memset(board.pieces, 0, sizeof board.pieces);
  for (int file = 0; file < 8; ++file) {
    board.pieces[WHITE][PAWN] |= SquareBit[SquareOf(file, 1)];
    board.pieces[BLACK][PAWN] |= SquareBit[SquareOf(file, 6)];
    board.pieces[WHITE][kBackRank[file]] |= SquareBit[SquareOf(file, 0)];
    board.pieces[BLACK][kBackRank[file]] |= SquareBit[SquareOf(file, 7)];
  }
  board.ep_square = -1;
  board.castle_rights = 15;
  board.side = WHITE;
  board.king_square[WHITE] = E1;
  board.king_square[BLACK] = E8;
  board.chess960 = false;
  ResetCastleRooks();
  // The occupancy must come before the rotated boards, which are rebuilt from board.occupied.
  RefreshOccupancy();
  RefreshPieceSquares();
  RefreshRotatedBoards();
  game_record.last_ply = -1;
  game_record.first_move_number = 1;
  game_record.first_side = WHITE;
  game_record.result[0] = '\0';
  game_record.end_recorded = false;
  ClearRecordFrom(0);
  ply_list[0] = ply_list[1] = move_entries;

  session().computer_side = BLACK;
  ClearPgnTags();
}

void ClearPgnTags() { pgn_tags = PgnTags{}; }

// Writes up to four letters and the terminator, so out needs room for five characters. Chess960
// names each right by its rook's file, as in "HAha" for rooks on the a- and h-files; with no
// rights left the text is "-".
void FormatCastling(char* out) {
  std::size_t c = 0;
  for (int i = 0; i < 4; ++i) {
    if (!(board.castle_rights & (1 << i))) continue;
    const char letter = board.chess960 ? static_cast<char>('A' + FileOf(board.castle_rook[i]))
                                       : "KQkq"[i];
    out[c++] = i < 2 ? letter : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }
  if (c == 0) out[c++] = '-';
  out[c] = '\0';
}

void ResetCastleRooks() {
  board.castle_rook[0] = H1;
  board.castle_rook[1] = A1;
  board.castle_rook[2] = H8;
  board.castle_rook[3] = A8;
}

// Sets the position but not the game record, which ResetGameState handles afterwards.
void SetChess960Position(int number) {
  // The start positions in their customary numbering: the light-squared bishop, the
  // dark-squared bishop, the queen on the free squares, the knights, then rook, king, rook.
  int rank[8] = {EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY};
  // Numbers outside 0 to 959 fall back to 518, the standard array. Traced: 518 % 4 = 2 puts a
  // bishop on f, 129 % 4 = 1 one on c, 32 % 6 = 2 the queen on the third free file, d, and the
  // remaining 5 picks knights {1, 2}, b and g. Rook, king and rook then fill a, e and h.
  int n = number < 0 || number > 959 ? 518 : number;
  rank[1 + 2 * (n % 4)] = BISHOP;
  n /= 4;
  rank[2 * (n % 4)] = BISHOP;
  n /= 4;
  // Counts down over the free files from the a-file, so index 0 is the leftmost free one.
  auto put_on_free = [&rank](int index, int piece) {
    for (int file = 0; file < 8; ++file)
      if (rank[file] == EMPTY && index-- == 0) {
        rank[file] = piece;
        return;
      }
  };
  put_on_free(n % 6, QUEEN);
  n /= 6;
  static const int kKnights[10][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1},
                                      {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
  // The second knight's index counts the free squares left after the first is placed.
  put_on_free(kKnights[n][0], KNIGHT);
  put_on_free(kKnights[n][1], KNIGHT);
  // Three files are free by now, and filling them from the left leaves the king between its rooks.
  put_on_free(0, ROOK);
  put_on_free(0, KING);
  put_on_free(0, ROOK);

  std::memset(board.pieces, 0, sizeof board.pieces);
  int rooks[2] = {-1, -1};
  for (int file = 0; file < 8; ++file) {
    board.pieces[WHITE][PAWN] |= SquareBit[SquareOf(file, 1)];
    board.pieces[BLACK][PAWN] |= SquareBit[SquareOf(file, 6)];
    board.pieces[WHITE][rank[file]] |= SquareBit[SquareOf(file, 0)];
    board.pieces[BLACK][rank[file]] |= SquareBit[SquareOf(file, 7)];
    if (rank[file] == KING) board.king_square[WHITE] = static_cast<int16_t>(file);
    if (rank[file] == KING) board.king_square[BLACK] = static_cast<int16_t>(56 + file);
    if (rank[file] == ROOK) rooks[rooks[0] < 0 ? 0 : 1] = file;
  }
  // The files were scanned upwards, so rooks[1] is the king-side rook and rooks[0] the queen-side
  // one.
  board.castle_rook[0] = static_cast<int8_t>(rooks[1]);
  board.castle_rook[1] = static_cast<int8_t>(rooks[0]);
  board.castle_rook[2] = static_cast<int8_t>(56 + rooks[1]);
  board.castle_rook[3] = static_cast<int8_t>(56 + rooks[0]);
  board.ep_square = -1;
  board.castle_rights = 15;
  board.side = WHITE;
  board.chess960 = true;
  RefreshOccupancy();
  RefreshPieceSquares();
  RefreshRotatedBoards();
}

// Call it once the new position is on the board, because the first side to move is read from
// there. Move numbers below 1 become 1.
void ResetGameState(int first_move_number) {
  ClearFlag(BOARD_WRONG);
  game_record.last_ply = -1;
  game_record.first_move_number = first_move_number > 0 ? first_move_number : 1;
  game_record.first_side = board.side;
  game_record.result[0] = '\0';
  game_record.end_recorded = false;
  // Moves kept for a replay belong to the position before the set-up.
  ClearRecordFrom(0);
}

void RefreshOccupancy() {
  for (int side = 0; side < 2; ++side) {
    Bitboard all = 0;
    for (int piece = PAWN; piece <= KING; ++piece) all |= board.pieces[side][piece];
    board.occupied_by[side] = all;
  }
  board.occupied = board.occupied_by[WHITE] | board.occupied_by[BLACK];
}

void RefreshPieceSquares() {
  for (int& piece : board.piece_on) piece = EMPTY;
  for (int side = 0; side < 2; ++side)
    for (int piece = PAWN; piece <= KING; ++piece)
      for (Bitboard set = board.pieces[side][piece]; set; set &= set - 1)
        board.piece_on[LastSquare(set)] = piece;
}

void RefreshRotatedBoards() {
  board.occupied_files = board.occupied_diag_a1h8 = board.occupied_diag_a8h1 = 0;
  for (Bitboard set = board.occupied; set; set &= set - 1) SetRotated(LastSquare(set));
}

bool GameRecordFull() { return game_record.last_ply + 1 >= MAX_GAME_PLIES; }

void PlayMove(int side, MoveEntry* entry) {
  // The spare entries keep the record in bounds; ReadMove refuses moves before they are needed.
  if (game_record.last_ply + 1 >= MAX_GAME_PLIES + 8) return;
  // The slot may still hold a move that was taken back, which is what allows a replay to recognise
  // it below.
  GamePly& ply = game_record.plies[game_record.last_ply + 1];
  // Read before the move is made, since MakeOnBoard overwrites both.
  const int ep_before = board.ep_square, castle_before = board.castle_rights;
  const int move = MakeOnBoard(side, entry->move);
  // A replayed move keeps its SAN and comment; another move in its place starts afresh.
  if ((ply.move & ~(7 << 15)) != (move & ~(7 << 15))) {
    ply.san[0] = '\0';
    ply.comment.clear();
    ply.seconds = 0;
  }
  ++game_record.last_ply;
  ply.move = move;
  ply.ep_before = static_cast<int16_t>(ep_before);
  ply.castle_before = static_cast<int16_t>(castle_before);
  // The caller's entry receives the code with the captured piece filled in.
  entry->move = move;
}

// Here side is the side now to move, so the move undone belongs to the other one;
// TakeBackTrialMove instead takes the side that made the move. The record entry keeps its contents
// for a replay, but the result is cleared because the game is open again.
void TakeBackMove(int side, MoveEntry*) {
  if (game_record.last_ply < 0) return;
  const GamePly& ply = game_record.plies[game_record.last_ply];
  UnmakeOnBoard(side ^ 1, ply.move, ply.ep_before, ply.castle_before);
  --game_record.last_ply;
  game_record.result[0] = '\0';
}

void EndGame(const char* result) {
  std::snprintf(game_record.result, sizeof game_record.result, "%s", result);
}

bool GameIsOver() { return game_record.result[0] != '\0'; }

// Leaves the game record alone. Nested trial moves must be taken back in reverse order, each with
// its own undo data.
int PlayTrialMove(int side, int move, TrialUndo* undo) {
  undo->ep_before = board.ep_square;
  undo->castle_before = board.castle_rights;
  undo->move = MakeOnBoard(side, move);
  return undo->move;
}

void TakeBackTrialMove(int side, const TrialUndo& undo) {
  UnmakeOnBoard(side, undo.move, undo.ep_before, undo.castle_before);
}

// Looks outward from q: if a knight on q would reach a knight of the given side, that knight
// attacks q. Pawns are not symmetric, so the opposite colour's row is used: a white pawn attacks q
// from the squares a black pawn on q would hit.
bool IsSquareAttacked(int q, int side) {
  const Bitboard* men = board.pieces[side];
  if (EmptyBoardAttacks[KNIGHT][q] & men[KNIGHT]) return true;
  if (EmptyBoardAttacks[KING][q] & men[KING]) return true;
  if (EmptyBoardAttacks[side == WHITE ? 7 : 1][q] & men[PAWN]) return true;
  if (BishopAttacks(q) & (men[BISHOP] | men[QUEEN])) return true;
  return (RookAttacks(q) & (men[ROOK] | men[QUEEN])) != 0;
}

// Same lookups as IsSquareAttacked, but gathering every attacker. A slider standing behind another
// man is not included, and a pinned man is.
Bitboard AttackersOf(int q, int side) {
  const Bitboard* men = board.pieces[side];
  return (EmptyBoardAttacks[KNIGHT][q] & men[KNIGHT]) | (EmptyBoardAttacks[KING][q] & men[KING]) |
         (EmptyBoardAttacks[side == WHITE ? 7 : 1][q] & men[PAWN]) |
         (BishopAttacks(q) & (men[BISHOP] | men[QUEEN])) |
         (RookAttacks(q) & (men[ROOK] | men[QUEEN]));
}

bool IsPinned(int q, int side) {
  const int k = board.king_square[side];
  if (!ValidSquare(k) || k == q) return false;
  const int d = LineDirection[k][q];
  if (d < 0) return false;
  // A man between the king and q already shields the king, so q is not pinned.
  if (PathTo[k][q] & SquareMask[q] & board.occupied) return false;
  // Continues past q in the same direction. With the king on e1, q on e2 and an enemy rook on e8,
  // d is 4, the first man beyond is the rook, and it moves along that line, so q is pinned.
  const int beyond = FirstManOnRay(q, d, board.occupied);
  if (beyond < 0 || !(board.occupied_by[side ^ 1] & SquareBit[beyond])) return false;
  const int piece = board.piece_on[beyond];
  return piece == QUEEN || (piece == ROOK && d >= 4) || (piece == BISHOP && d < 4);
}

bool InCheck(int side) {
  const int k = board.king_square[side];
  return ValidSquare(k) && IsSquareAttacked(k, side ^ 1);
}

bool PositionIsSound() {
  if (BitCount(board.pieces[WHITE][KING]) != 1 || BitCount(board.pieces[BLACK][KING]) != 1)
    return false;
  // The king squares must agree with the bitboards before they are trusted below.
  if (board.king_square[WHITE] != FirstSquare(board.pieces[WHITE][KING]) ||
      board.king_square[BLACK] != FirstSquare(board.pieces[BLACK][KING]))
    return false;
  // Tested before the side is used as an array index in InCheck.
  if (board.side != WHITE && board.side != BLACK) return false;
  // The side that has just moved may not have left its king attacked.
  if (InCheck(board.side ^ 1)) return false;
  if (board.ep_square >= 0) {
    const int mover = board.side ^ 1;
    // The pawn that made the double step stands one rank past the en passant square: for e3 (20)
    // with White having moved, that is e4 (28).
    const int pawn_square = mover == WHITE ? board.ep_square + 8 : board.ep_square - 8;
    if (!ValidSquare(board.ep_square) || !ValidSquare(pawn_square) ||
        !(board.pieces[mover][PAWN] & SquareBit[pawn_square]))
      return false;
  }
  // A castling right needs the king on its back rank with the right's rook on the right side of
  // it; standard chess also needs the king on the e-file and the rook in the corner.
  for (int i = 0; i < 4; ++i) {
    if (!(board.castle_rights & (1 << i))) continue;
    const int side = i < 2 ? WHITE : BLACK, base = side == WHITE ? 0 : 56;
    const int king = board.king_square[side], rook = board.castle_rook[i];
    // Rights 0 and 2 are the king-side ones, 1 and 3 the queen-side ones, with White's pair first.
    const bool king_side = (i & 1) == 0;
    // The range test comes first so that the rook square is a valid index into SquareBit below.
    if (rook < base || rook > base + 7 || RankOf(king) != RankOf(base)) return false;
    if (!(board.pieces[side][ROOK] & SquareBit[rook])) return false;
    if (king_side ? rook < king : rook > king) return false;
    if (!board.chess960 && (king != base + 4 || rook != base + (king_side ? 7 : 0))) return false;
  }
  return true;
}

}  // namespace frontend

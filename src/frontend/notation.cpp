/*
 * Turns typed move text into an entry of the legal move list, and turns moves back into algebraic
 * or coordinate text. ReadMove refills the list of ply 1, strips the text to its bare letters and
 * digits, then hands it to the castling, pawn or piece reader. These readers judge legality only
 * by finding the move in that list, so the list must be filled before they run. The entry returned
 * points into the list and holds good only until the list is rebuilt. The writers return shared
 * buffers that the next call overwrites.
 */
#include "frontend/notation.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/board.h"
#include "frontend/board_view.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"

namespace frontend {

// Holds the longest text, such as "exd8=Q+", seven characters and the terminator.
char san_text[8];
// True when ReadMove has returned nullptr and already printed why (record full or move ambiguous);
// other refusals leave it false and print nothing.
bool move_refusal_shown = false;

namespace {

constexpr int kCopySize = 128;

// Lower case only: this is what keeps the file 'b' apart from the bishop 'B'.
bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// Piece code of an upper-case piece letter of a typed move, or 0.
int PieceOfLetter(char c) {
  switch (c) {
    case 'P': return PAWN;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return 0;
  }
}

// Does no range check; callers test both characters with IsFile and IsRank first.
int SquareAt(const char* text) { return SquareOf(text[0] - 'a', text[1] - '1'); }

// Pieces of a kind found with a legal move; `found` gets the last one.
struct Candidates {
  int count = 0;
  MoveEntry* found = nullptr;
};

// A null entry, meaning no such legal move, is not counted, so a pinned man does not make a move
// ambiguous.
void Count(Candidates& c, MoveEntry* entry) {
  if (!entry) return;
  ++c.count;
  c.found = entry;
}

enum class Outcome { Move, None, Ambiguous };

// Reads "e4", "e8Q", "e2e4", "ed5" and "ed". Coordinates of any man come here too, since they also
// begin with a file letter.
Outcome ReadPawnMove(const char* copy, int length, MoveEntry** result) {
  const int side = board.side;
  // Offset from a pawn's destination back to its origin: for White, e4 is 28 and one step behind
  // is 20 (e3).
  const int behind = side == WHITE ? -8 : 8;
  const Bitboard pawns = board.pieces[side][PAWN];
  if (IsRank(copy[1])) {
    const int to = SquareAt(copy);
    // Both squares are given, so the man is not checked to be a pawn: "g1f3" finds a knight move.
    if (IsFile(copy[2]) && IsRank(copy[3])) {
      *result = FindListMove(1, to, SquareAt(copy + 2), length == 5 ? copy[4] : ' ');
      return *result ? Outcome::Move : Outcome::None;
    }
    int from = to + behind;
    // Whatever follows the square is taken as the promotion letter. A bare "e8" searches with a
    // space and so matches no promotion.
    char promotion = copy[2] ? copy[2] : ' ';
    if (from < 1 || from > 63) return Outcome::None;
    if (!(pawns & SquareBit[from])) {
      // A double step: nothing may follow the square (so an annotated e4! is no move).
      from += behind;
      promotion = ' ';
      if (length != 2 || from < 1 || from > 63 || !(pawns & SquareBit[from]))
        return Outcome::None;
    }
    *result = FindListMove(1, from, to, promotion);
    return *result ? Outcome::Move : Outcome::None;
  }
  // A pawn capture: the second character is a file letter.
  if (IsRank(copy[2])) {
    const int to = SquareAt(copy + 1);
    // For White "ed5" has destination 35; the e-file on that rank is 36, and one rank back gives
    // 28, e4.
    const int from = SquareOf(copy[0] - 'a', RankOf(to)) + behind;
    if (from < 0 || from > 63) return Outcome::None;
    *result = FindListMove(1, from, to, length == 4 ? copy[3] : ' ');
    return *result ? Outcome::Move : Outcome::None;
  }
  // Only the two files are given, as in "ed", so each pawn on the first file is tried.
  const int from_file = copy[0] - 'a', to_file = copy[1] - 'a';
  if (from_file - to_file != 1 && to_file - from_file != 1) return Outcome::None;
  const char promotion = length == 3 ? copy[2] : ' ';
  Bitboard targets = board.occupied_by[side ^ 1];
  if (board.ep_square >= 0 && board.ep_square < 64) targets |= SquareBit[board.ep_square];
  int destinations = 0, from = -1, to = -1;
  for (Bitboard men = pawns & FileMask[from_file]; men; men &= SquareMask[FirstSquare(men)]) {
    const int origin = FirstSquare(men);
    // White's pawn on e4 (28) heading for the d-file gives 28 + 8 - 1 = 35, d5.
    const int target = origin - behind + (to_file - from_file);
    if (target < 0 || target > 63 || !(targets & SquareBit[target])) continue;
    // Only a capture the position allows counts as a destination.
    bool legal = false;
    for (MoveEntry* e = ply_list[1]; e < ply_list[2]; ++e)
      if (MoveFrom(e->move) == origin && MoveTo(e->move) == target) legal = true;
    if (!legal) continue;
    // Counts destinations rather than list entries, because a promoting capture has four entries
    // for one destination. Doubled pawns that can both capture make the text ambiguous.
    ++destinations;
    from = origin;
    to = target;
  }
  if (destinations > 1) return Outcome::Ambiguous;
  if (destinations == 0) return Outcome::None;
  *result = FindListMove(1, from, to, promotion);
  return *result ? Outcome::Move : Outcome::None;
}

// Reads a piece with a destination square ("Nf3", "Ngf3", "N1f3") or, when the second character is
// a piece letter, a piece taking a kind of piece ("NB" from "NxB").
Outcome ReadPieceMove(const char* copy, MoveEntry** result) {
  const int side = board.side;
  const int piece = PieceOfLetter(copy[0]);
  const int victim = PieceOfLetter(copy[1]);
  Candidates found;
  if (!victim) {
    Bitboard men = board.pieces[side][piece];
    int to;
    if (IsRank(copy[1]) && IsFile(copy[2]) && IsRank(copy[3])) {
      men &= RankMask[copy[1] - '1'];
      to = SquareAt(copy + 2);
    } else if (IsFile(copy[1]) && IsFile(copy[2]) && IsRank(copy[3])) {
      men &= FileMask[copy[1] - 'a'];
      to = SquareAt(copy + 2);
    } else if (IsFile(copy[1]) && IsRank(copy[2])) {
      to = SquareAt(copy + 1);
    } else {
      return Outcome::None;
    }
    for (; men; men &= SquareMask[FirstSquare(men)])
      Count(found, FindListMove(1, FirstSquare(men), to, ' '));
  } else {
    if (copy[2] && !(PieceOfLetter(copy[2]) && !copy[3])) return Outcome::None;
    // Tries each man of the kind against each enemy man of the named kind; more than one legal
    // pair is ambiguous.
    for (Bitboard men = board.pieces[side][piece]; men; men &= SquareMask[FirstSquare(men)]) {
      const int from = FirstSquare(men);
      Bitboard targets = board.pieces[side ^ 1][victim];
      for (; targets; targets &= SquareMask[FirstSquare(targets)]) {
        const int to = FirstSquare(targets);
        Trace("Trying %s: ", MoveToCoordinates(MakeMove(from, to)));
        MoveEntry* entry = FindListMove(1, from, to, ' ');
        Trace(entry ? "Y  " : "N  ");
        Count(found, entry);
      }
    }
  }
  if (found.count > 1) return Outcome::Ambiguous;
  *result = found.found;
  return found.count == 1 ? Outcome::Move : Outcome::None;
}

// The castling move on that side in the list of ply 1, or nullptr.
MoveEntry* FindCastling(bool king_side) {
  // Direction tells the sides apart, whether the move's target is the king's square or, in
  // Chess960, the rook.
  for (MoveEntry* e = ply_list[1]; e < ply_list[2]; ++e)
    if ((e->move & CASTLE_MOVE) && (MoveTo(e->move) > MoveFrom(e->move)) == king_side) return e;
  return nullptr;
}

}  // namespace

// Searches the list as it stands and generates nothing. Promotion letters match in either case; a
// space asks for a move without promotion.
MoveEntry* FindListMove(int ply, int from, int to, char promotion) {
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(promotion)));
  for (MoveEntry* e = ply_list[ply]; e < ply_list[ply + 1]; ++e)
    if (MoveFrom(e->move) == from && MoveTo(e->move) == to &&
        PieceLetterUpper[MovePromotion(e->move)] == wanted)
      return e;
  return nullptr;
}

MoveEntry* ReadMove(const char* text) {
  move_refusal_shown = false;
  if (GameRecordFull()) {
    move_refusal_shown = true;
    std::printf("The game record is full (%d plies): no further move can be played.\n",
                MAX_GAME_PLIES);
    return nullptr;
  }
  // Must precede every lookup below, as they all search this list.
  ListLegalMoves(1);

  char copy[kCopySize];
  int length = 0;
  // "exd8=Q+" becomes "ed8Q". Text beyond the buffer is cut, leaving room for the terminator.
  for (const char* p = text; *p && length < kCopySize - 1; ++p) {
    if (*p == '+' || *p == 'x' || *p == '=' || std::isspace(static_cast<unsigned char>(*p)))
      continue;
    // The dash between two squares ("e2-e4", "Ng1-f3"); castling keeps its dashes.
    if (*p == '-' && length > 0 && IsRank(copy[length - 1]) && IsFile(p[1])) continue;
    copy[length++] = *p;
  }
  // A lower-case piece letter that no pawn move begins with ("nf3"); "b" stays a file.
  if (length > 1 && std::strchr("nrqk", copy[0]) != nullptr)
    copy[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(copy[0])));
  if (length > 0 && copy[length - 1] == '#') --length;
  // Zeros are neither file nor rank, so the readers' tests at fixed offsets fail cleanly on short
  // text.
  copy[length] = '\0';
  // Room for the look-ahead below at fixed offsets.
  std::memset(copy + length, 0, kCopySize - length);
  if (length == 0) return nullptr;

  if (!std::strcmp(copy, "O-O") || !std::strcmp(copy, "o-o") || !std::strcmp(copy, "0-0"))
    return FindCastling(true);
  if (!std::strcmp(copy, "O-O-O") || !std::strcmp(copy, "o-o-o") || !std::strcmp(copy, "0-0-0"))
    return FindCastling(false);
  // In Chess960 the king's two-square step (or longer) along its rank also names castling.
  if (board.chess960 && length == 4 && IsFile(copy[0]) && IsRank(copy[1]) && IsFile(copy[2]) &&
      copy[1] == copy[3] && SquareAt(copy) == board.king_square[board.side] &&
      std::abs(copy[2] - copy[0]) >= 2 && !FindListMove(1, SquareAt(copy), SquareAt(copy + 2), ' '))
    return FindCastling(copy[2] > copy[0]);

  MoveEntry* result = nullptr;
  Outcome outcome = Outcome::None;
  if (IsFile(copy[0]) && (IsRank(copy[1]) || IsFile(copy[1])))
    outcome = ReadPawnMove(copy, length, &result);
  else if (PieceOfLetter(copy[0]))
    outcome = ReadPieceMove(copy, &result);

  if (outcome == Outcome::Ambiguous) {
    std::printf("Ambiguous move: %s %s\n", text, copy);
    move_refusal_shown = true;
    PrintBoard();
    return nullptr;
  }
  return outcome == Outcome::Move ? result : nullptr;
}

// The move must not have been played yet, and ply's list must hold the legal moves, since it
// decides whether an origin letter is needed.
const char* MoveToSan(int move, int ply) {
  const int from = MoveFrom(move), to = MoveTo(move), side = board.side;
  char out[16];
  int n = 0;
  if (move & CASTLE_MOVE) {
    std::snprintf(san_text, sizeof san_text, "%s", to > from ? "O-O" : "O-O-O");
    return san_text;
  }
  const int piece = board.piece_on[from];
  // En passant lands on an empty square, so the pawn branch below also tests the en-passant
  // square; a pawn can reach that only by capturing.
  const bool capture = board.piece_on[to] != EMPTY;
  if (piece != PAWN) {
    out[n++] = PieceLetterUpper[piece];
    if (BitCount(board.pieces[side][piece]) > 1) {
      for (MoveEntry* e = ply_list[ply]; e < ply_list[ply + 1]; ++e) {
        const int other = MoveFrom(e->move);
        if (other != from && MoveTo(e->move) == to && board.piece_on[other] == piece) {
          // Knights on b1 and f3 that both reach d2 give "Nbd2"; rooks on a1 and a5 that both
          // reach a3 give "R1a3".
          out[n++] = FileOf(other) != FileOf(from) ? "abcdefgh"[FileOf(from)]
                                                   : "12345678"[RankOf(from)];
          break;
        }
      }
    }
    if (capture) out[n++] = 'x';
  } else if (capture || to == board.ep_square) {
    out[n++] = "abcdefgh"[FileOf(from)];
    out[n++] = 'x';
  }
  out[n++] = SquareName[to][0];
  out[n++] = SquareName[to][1];
  if (piece == PAWN && MovePromotion(move)) {
    out[n++] = '=';
    out[n++] = PieceLetterUpper[MovePromotion(move)];
  }

  TrialUndo undo;
  PlayTrialMove(side, move, &undo);
  if (InCheck(side ^ 1)) {
    bool escapes = true;
    if (ply + 2 < MAX_PLY_LISTS) {
      // Empties the list of ply + 1, whose former entries are lost, and fills it with evasions; if
      // it stays empty the check is mate. With no list left to use, the mark stays '+'.
      ply_list[ply + 2] = ply_list[ply + 1];
      ListCheckEvasions(ply + 1);
      escapes = ply_list[ply + 2] != ply_list[ply + 1];
    }
    out[n++] = escapes ? '+' : '#';
  }
  // Comes after the evasions are listed, since they depend on the position with the move played.
  TakeBackTrialMove(side, undo);
  out[n] = '\0';
  std::snprintf(san_text, sizeof san_text, "%.7s", out);
  return san_text;
}

// The static buffer means two results cannot be used in one expression; copy the first.
const char* MoveToCoordinates(int move, bool lower_case) {
  static char text[8];
  const int promotion = MovePromotion(move);
  std::snprintf(text, sizeof text, "%s%s", SquareName[MoveFrom(move)], SquareName[MoveTo(move)]);
  if (promotion) {
    // Both square names take two characters, so the promotion letter goes at index 4, as in
    // "e7e8q".
    text[4] = (lower_case || (flags & XBOARD)) ? PieceLetterLower[promotion]
                                               : PieceLetterUpper[promotion];
    text[5] = '\0';
  }
  return text;
}

}  // namespace frontend

#include "frontend/movegen.h"

#include <algorithm>

#include "frontend/board.h"

namespace frontend {

namespace {

constexpr int kPromotionOrder[4] = {QUEEN, KNIGHT, ROOK, BISHOP};
constexpr int kLastEntry = MOVE_ENTRIES - 1;

// Appends one move to ply's list; a full array drops the move rather than overrun it.
inline void Add(int ply, int move) {
  MoveEntry*& end = ply_list[ply + 1];
  if (end - move_entries >= kLastEntry) return;
  end->move = move;
  ++end;
}

void AddPawnMove(int ply, int from, int to, int flags = 0) {
  if (RankOf(to) == 0 || RankOf(to) == 7) {
    for (int piece : kPromotionOrder) Add(ply, MakeMove(from, to, piece) | flags);
  } else {
    Add(ply, MakeMove(from, to) | flags);
  }
}

void AddTargets(int ply, int from, Bitboard targets) {
  for (; targets; targets &= SquareMask[FirstSquare(targets)])
    Add(ply, MakeMove(from, FirstSquare(targets)));
}

// Knights, king, bishops, rooks and queens of the side to move, each onto `allowed`.
void ListPieceMoves(int ply, Bitboard allowed) {
  const int side = board.side;
  allowed &= ~board.occupied_by[side];
  static const int kOrder[5] = {KNIGHT, KING, BISHOP, ROOK, QUEEN};
  for (int piece : kOrder) {
    for (Bitboard men = board.pieces[side][piece]; men; men &= SquareMask[FirstSquare(men)]) {
      const int from = FirstSquare(men);
      Bitboard reach;
      switch (piece) {
        case BISHOP: reach = BishopAttacks(from); break;
        case ROOK: reach = RookAttacks(from); break;
        case QUEEN: reach = QueenAttacks(from); break;
        default: reach = EmptyBoardAttacks[piece][from]; break;
      }
      AddTargets(ply, from, reach & allowed);
    }
  }
}

// The set one rank ahead of `set` for `side`; men on the far rank fall off the board.
Bitboard Forward(Bitboard set, int side) { return side == WHITE ? set >> 8 : set << 8; }

// Destination minus origin of a pawn step for the side.
int PawnStep(int side) { return side == WHITE ? 8 : -8; }

Bitboard LastRank(int side) { return RankMask[side == WHITE ? 7 : 0]; }

void ListPawnPushes(int ply, Bitboard destinations) {
  const int side = board.side;
  for (; destinations; destinations &= SquareMask[FirstSquare(destinations)]) {
    const int to = FirstSquare(destinations);
    AddPawnMove(ply, to - PawnStep(side), to);
  }
}

Bitboard SingleSteps(int side) { return Forward(board.pieces[side][PAWN], side) & ~board.occupied; }

Bitboard DoubleSteps(int side) {
  const Bitboard second_rank = RankMask[side == WHITE ? 1 : 6];
  const Bitboard once = Forward(board.pieces[side][PAWN] & second_rank, side) & ~board.occupied;
  return Forward(once, side) & ~board.occupied;
}

void ListDoubleSteps(int ply) {
  const int side = board.side;
  for (Bitboard to_set = DoubleSteps(side); to_set; to_set &= SquareMask[FirstSquare(to_set)]) {
    const int to = FirstSquare(to_set);
    Add(ply, MakeMove(to - 2 * PawnStep(side), to));
  }
}

// Pawn captures along the diagonal of step 7, then of step 9, onto enemy men or the
// en-passant square.
void ListPawnCaptures(int ply) {
  const int side = board.side;
  const Bitboard pawns = board.pieces[side][PAWN];
  Bitboard victims = board.occupied_by[side ^ 1];
  const int ep = board.ep_square;
  const Bitboard ep_bit = (ep >= 0 && ep < 64) ? SquareBit[ep] : 0;
  victims |= ep_bit;
  for (int step : {7, 9}) {
    // Step 7 leads to the lower file for White and to the higher file for Black.
    const bool lower_file = (step == 7) == (side == WHITE);
    const Bitboard movers = pawns & ~FileMask[lower_file ? 0 : 7];
    Bitboard to_set = side == WHITE ? movers >> step : movers << step;
    to_set &= victims;
    const int delta = side == WHITE ? step : -step;
    for (; to_set; to_set &= SquareMask[FirstSquare(to_set)]) {
      const int to = FirstSquare(to_set);
      AddPawnMove(ply, to - delta, to, (SquareBit[to] & ep_bit) ? EN_PASSANT_MOVE : 0);
    }
  }
}

// Castling for each right held, king side first: every square the king or the rook passes or
// lands on is empty but for the two of them, and none the king stands on, passes or lands on is
// attacked. Chess960 writes the move as the king taking its rook, standard chess as its target.
void ListCastling(int ply) {
  const int side = board.side, other = side ^ 1;
  const int base = side == WHITE ? 0 : 56, king = board.king_square[side];
  if (king < base || king > base + 7 || !(board.pieces[side][KING] & SquareBit[king])) return;
  for (const bool king_side : {true, false}) {
    const int right = CastleRight(side, king_side);
    const int rook = board.castle_rook[CastleIndex(right)];
    if (!(board.castle_rights & right) || rook < base || rook > base + 7 ||
        !(board.pieces[side][ROOK] & SquareBit[rook]))
      continue;
    const int king_to = base + (king_side ? 6 : 2), rook_to = base + (king_side ? 5 : 3);
    const Bitboard others = board.occupied & SquareMask[king] & SquareMask[rook];
    bool free = true;
    for (int s = std::min(king, king_to); s <= std::max(king, king_to) && free; ++s)
      free = !(others & SquareBit[s]) && !IsSquareAttacked(s, other);
    for (int s = std::min(rook, rook_to); s <= std::max(rook, rook_to) && free; ++s)
      free = !(others & SquareBit[s]);
    if (free) Add(ply, MakeMove(king, board.chess960 ? rook : king_to) | CASTLE_MOVE);
  }
}

// The king square of `side` is valid: the generators work on any board, sound or not.
bool HasKing(int side) {
  const int k = board.king_square[side];
  return k >= 0 && k < 64 && (board.pieces[side][KING] & SquareBit[k]);
}

// The first man of `occupancy` beyond `square` on the line from `target` through it.
int ManBehind(int target, int square, Bitboard occupancy) {
  const int d = LineDirection[target][square];
  if (d < 0) return -1;
  const Bitboard on_ray = RayTable[square][d] & occupancy;
  if (!on_ray) return -1;
  return (d == 0 || d == 1 || d == 4 || d == 6) ? FirstSquare(on_ray) : LastSquare(on_ray);
}

// A slider standing behind `square` as seen from `target`, that reaches `target` through it.
Bitboard XRayBehind(int target, int square, Bitboard occupancy) {
  const int behind = ManBehind(target, square, occupancy);
  if (behind < 0) return 0;
  const int piece = board.piece_on[behind];
  const bool diagonal = LineDirection[target][square] < 4;
  if (piece == QUEEN || (diagonal && piece == BISHOP) || (!diagonal && piece == ROOK))
    return SquareBit[behind];
  return 0;
}

}  // namespace

void ListAllMoves(int ply) {
  const int side = board.side;
  ListPieceMoves(ply, ~Bitboard{0});
  ListPawnPushes(ply, SingleSteps(side));
  ListDoubleSteps(ply);
  ListPawnCaptures(ply);
  ListCastling(ply);
}

void ListCaptures(int ply) {
  const int side = board.side;
  ListPieceMoves(ply, board.occupied_by[side ^ 1]);
  ListPawnPushes(ply, SingleSteps(side) & LastRank(side));
  ListPawnCaptures(ply);
}

void ListQuietMoves(int ply) {
  const int side = board.side;
  ListPieceMoves(ply, ~board.occupied);
  ListPawnPushes(ply, SingleSteps(side) & ~LastRank(side));
  ListDoubleSteps(ply);
  ListCastling(ply);
}

namespace {

// Captures of the checker on `c` by any man but the king.
void ListCheckerCaptures(int ply, int side, int c) {
  Bitboard takers = AttackersOf(c, side) & ~board.pieces[side][KING];
  for (; takers; takers &= SquareMask[FirstSquare(takers)]) {
    const int from = FirstSquare(takers);
    if (IsPinned(from, side)) continue;
    if (board.piece_on[from] == PAWN) AddPawnMove(ply, from, c);
    else Add(ply, MakeMove(from, c));
  }
}

// En passant when the checker on `c` is the pawn that has just passed over the square.
void ListEnPassantEvasions(int ply, int side, int k, int c) {
  const int ep = board.ep_square;
  if (ep < 0 || ep >= 64 || c != ep - PawnStep(side) || board.piece_on[c] != PAWN) return;
  Bitboard pawns = EmptyBoardAttacks[side == WHITE ? 7 : 1][ep] & board.pieces[side][PAWN];
  for (; pawns; pawns &= SquareMask[FirstSquare(pawns)]) {
    const int from = FirstSquare(pawns);
    if (IsPinned(from, side)) continue;
    // Removing the checker can open a line onto the king through its square.
    TrialUndo undo;
    PlayTrialMove(side, MakeMove(from, ep) | EN_PASSANT_MOVE, &undo);
    const bool exposed = IsSquareAttacked(k, side ^ 1);
    TakeBackTrialMove(side, undo);
    if (!exposed) Add(ply, MakeMove(from, ep) | EN_PASSANT_MOVE);
  }
}

// Interpositions between a sliding checker on `c` and the king on `k`.
void ListInterpositions(int ply, int side, int k, int c) {
  const int checker = board.piece_on[c];
  if (checker != BISHOP && checker != ROOK && checker != QUEEN) return;
  Bitboard between = PathTo[k][c] & SquareMask[c];
  for (; between; between &= SquareMask[FirstSquare(between)]) {
    const int sq = FirstSquare(between);
    Bitboard blockers =
        AttackersOf(sq, side) & ~board.pieces[side][PAWN] & ~board.pieces[side][KING];
    for (; blockers; blockers &= SquareMask[FirstSquare(blockers)]) {
      const int from = FirstSquare(blockers);
      if (!IsPinned(from, side)) Add(ply, MakeMove(from, sq));
    }
    const int one = sq - PawnStep(side), two = sq - 2 * PawnStep(side);
    const int double_rank = side == WHITE ? 3 : 4;
    int from = -1;
    if (one >= 0 && one < 64 && (board.pieces[side][PAWN] & SquareBit[one]))
      from = one;
    else if (RankOf(sq) == double_rank && board.piece_on[one] == EMPTY &&
             (board.pieces[side][PAWN] & SquareBit[two]))
      from = two;
    if (from >= 0 && !IsPinned(from, side)) AddPawnMove(ply, from, sq);
  }
}

// King moves out of check, never along a sliding checker's line away from it.
void ListKingEvasions(int ply, int side, int k, Bitboard checkers) {
  Bitboard targets = EmptyBoardAttacks[KING][k] & ~board.occupied_by[side];
  for (Bitboard sliders = checkers; sliders; sliders &= SquareMask[FirstSquare(sliders)]) {
    const int c = FirstSquare(sliders);
    const int piece = board.piece_on[c];
    if (piece == BISHOP || piece == ROOK || piece == QUEEN) {
      const int d = LineDirection[c][k];
      if (d >= 0) targets &= ~RayTable[k][d];
    }
  }
  for (; targets; targets &= SquareMask[FirstSquare(targets)]) {
    const int to = FirstSquare(targets);
    if (!IsSquareAttacked(to, side ^ 1)) Add(ply, MakeMove(k, to));
  }
}

}  // namespace

void ListCheckEvasions(int ply) {
  const int side = board.side;
  if (!HasKing(side)) return;
  const int k = board.king_square[side];
  const Bitboard checkers = AttackersOf(k, side ^ 1);
  if (!checkers) return;
  // A double check leaves only king moves.
  if (BitCount(checkers) == 1) {
    const int c = FirstSquare(checkers);
    ListCheckerCaptures(ply, side, c);
    ListEnPassantEvasions(ply, side, k, c);
    ListInterpositions(ply, side, k, c);
  }
  ListKingEvasions(ply, side, k, checkers);
}

void RemoveIllegalMoves(int ply) {
  const int side = board.side, other = side ^ 1;
  MoveEntry* entry = ply_list[ply];
  while (entry < ply_list[ply + 1]) {
    TrialUndo undo;
    PlayTrialMove(side, entry->move, &undo);
    const int k = board.king_square[side];
    const bool illegal = k < 0 || k >= 64 || IsSquareAttacked(k, other);
    TakeBackTrialMove(side, undo);
    if (illegal) {
      *entry = *(ply_list[ply + 1] - 1);
      --ply_list[ply + 1];
    } else {
      ++entry;
    }
  }
}

void ListLegalMoves(int ply) {
  ply_list[ply + 1] = ply_list[ply];
  ListAllMoves(ply);
  RemoveIllegalMoves(ply);
}

int ExchangeValue(int move) {
  if (move & CASTLE_MOVE) return 0;  // no exchange: castling lands on unattacked squares
  const int from = MoveFrom(move), to = MoveTo(move);
  const int mover_side = (board.occupied_by[WHITE] & SquareBit[from]) ? WHITE : BLACK;
  int gain[40];
  const int promotion = MovePromotion(move);
  if (promotion) gain[0] = PieceWorth[promotion] - 100;
  else if (move & EN_PASSANT_MOVE) gain[0] = 100;
  else gain[0] = PieceWorth[board.piece_on[to]];
  int on_target = promotion ? promotion : board.piece_on[from];

  Bitboard occupancy = board.occupied & SquareMask[from];
  Bitboard attackers = (AttackersOf(to, WHITE) | AttackersOf(to, BLACK)) & SquareMask[from];
  const int moving = board.piece_on[from];
  if (moving != KNIGHT && moving != KING) attackers |= XRayBehind(to, from, occupancy);

  int n = 1;
  for (int side = mover_side ^ 1; n < 40; side ^= 1, ++n) {
    const Bitboard own = attackers & board.occupied_by[side];
    if (!own) break;
    int piece = PAWN, from_square = -1;
    for (; piece <= KING; ++piece) {
      const Bitboard set = own & board.pieces[side][piece];
      if (set) {
        from_square = FirstSquare(set);
        break;
      }
    }
    gain[n] = PieceWorth[on_target] - gain[n - 1];
    on_target = piece;
    attackers &= SquareMask[from_square];
    occupancy &= SquareMask[from_square];
    if (piece != KNIGHT && piece != KING) attackers |= XRayBehind(to, from_square, occupancy);
  }
  while (--n > 0) gain[n - 1] = -std::max(-gain[n - 1], gain[n]);
  return gain[0];
}

}  // namespace frontend

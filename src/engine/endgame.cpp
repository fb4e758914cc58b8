/*
 * Judges endings with few men that are drawn or nearly so although one side is ahead.
 * recognised_draw gives a yes or no for positions of at most four men, while draw_scale_adjust
 * lowers each side's winning multiplier. Both select a rule by the material's endgame code and
 * first mirror the cells, so that the pawn moves up the board on files a to d. The rules are
 * written for that frame alone, and a caller must mirror all the cells it passes in the same way.
 * No state is kept between calls.
 */
#include "engine/endgame.h"

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/material.h"
#include "engine/pawn.h"

namespace engine {

namespace {

// King moves between two real cells on an empty board.
int dist(int a, int b) { return delta_distance(b - a); }
// 0 for a1 and its colour, 1 for a8. Flipping only files or only ranks swaps the result, so
// compare squares of the same frame.
int square_colour(int s) { return (file_of(s) + rank_of(s)) & 1; }
int promotion_square(int pawn) { return cell_of(file_of(pawn), Rank8); }

// The men of the position in the frame of colour x: x's pieces (king first), x's pawns, the
// other side's pieces (king first), its pawns, ended by 0.
struct DrawList {
  // Room for 32 men and the terminator.
  int sq[33];
  bool pawn_side_to_move;
};

// The first pawn of x decides the file flip. A black pawn on h2, cell 91, is flipped both ways to
// 164, which is a7. Within a side the board's list order is kept, king first and then falling
// piece kinds, and the rules depend on it to find each man by position.
void draw_list_build(DrawList* list, const Board* board, int x) {
  int mirror = 0;
  if (board->pawn_list[x][0] != 0 && file_of(board->pawn_list[x][0]) >= FileE) mirror ^= FlipFiles;
  if (x == Black) mirror ^= FlipRanks;
  int n = 0;
  for (int side = 0; side < 2; side++) {
    int c = x ^ side;
    for (const int* p = board->piece_list[c]; *p != 0; p++) list->sq[n++] = *p ^ mirror;
    for (const int* p = board->pawn_list[c]; *p != 0; p++) list->sq[n++] = *p ^ mirror;
  }
  list->sq[n] = 0;
  list->pawn_side_to_move = board->turn == x;
}

// Whether a bishop on b stands on s or reaches it along a diagonal on which no square between
// them holds `blocker`.
bool bishop_reaches(int b, int s, int blocker) {
  if (b == s) return true;
  int step = delta_line_step(s - b);
  // Rejects rank and file steps as well as 0, the step of cells on no common line, with which the
  // walk below would not advance.
  if (step != NorthWest && step != NorthEast && step != SouthEast && step != SouthWest) return false;
  for (int t = b + step; t != s; t += step) {
    if (t == blocker) return false;
  }
  return true;
}

// One square ahead of the pawn is enough, since the bishop can stop or take the pawn there. Only
// its own king k counts as a blocker; the pawn side's king is ignored.
bool bishop_controls_path(int P, int k, int b) {
  for (int s = P + North; s <= promotion_square(P); s += North) {
    if (bishop_reaches(b, s, k)) return true;
  }
  return false;
}

// List K, P, k, q.
bool queen_against_pawn(const DrawList& l) {
  int K = l.sq[0], P = l.sq[1], k = l.sq[2], q = l.sq[3];
  bool pawn_move = l.pawn_side_to_move;
  bool queen_move = !pawn_move;
  if (P == A7) {
    // The queen's side needs one king move less when it is to move, so its king must be farther
    // off for a draw. With K on b8 and k on e5 the distance to a8 is 4: a draw if the pawn side
    // moves, not if the queen does.
    if (K == B7 || K == B8) return dist(k, A8) > (pawn_move ? 3 : 4);
    if (K == A8 || ((K == C7 || K == C8) && q != A8)) {
      return !(queen_move && file_of(q) != FileB) && dist(k, A8) > 4;
    }
    return false;
  }
  if (P == C7) {
    // t is 1 when K stands right behind the pawn on the queen's line, so that the pawn is pinned.
    // With q on e7 and K on b7 both sides of the comparison are -1. The pin raises the distance
    // required below by one.
    int t = delta_line_step(C7 - q) == K - C7 ? 1 : 0;
    if (K == C8) return dist(k, C8) > (pawn_move ? 4 : 5);
    if (K == B7 || K == B8) return dist(k, C8) > 3 + t - (pawn_move ? 1 : 0);
    if (K == D7 || K == D8) return dist(k, C8) > 4 + t - (pawn_move ? 1 : 0);
    if ((K == A7 || K == A8) && q != C8) {
      return !(queen_move && file_of(q) != FileB) && dist(k, C8) > 3;
    }
    if ((K == E7 || K == E8) && q != C8) {
      return !(queen_move && file_of(q) != FileD) && dist(k, C8) > 4;
    }
  }
  return false;
}

// List K, P, k, r.
bool rook_against_pawn(const DrawList& l) {
  int K = l.sq[0], P = l.sq[1], k = l.sq[2], r = l.sq[3];
  int d = dist(K, P);
  if (d == 2) {
    int rank_gap = rank_of(K) - rank_of(P);
    if (rank_gap > 1 || rank_gap < -1) return false;
    // Here K and P are exactly two files apart, as the distance is 2 and the ranks differ by at
    // most 1, so the average is the file between them.
    if (!l.pawn_side_to_move && file_of(r) != (file_of(K) + file_of(P)) / 2) return false;
  } else if (d != 1) {
    return false;
  }
  int P8 = promotion_square(P);
  // For P on d5, K on e6 and r on a1, t starts at 3 + 2 = 5. The rook is neither on the last rank
  // nor on the pawn's file, which makes 4, and the move makes 3. A king k on h4, at distance 4
  // from d8, is then too late.
  int t = dist(P8, P) + dist(P8, K);
  if (K == P8) t++;
  // K blocks its own pawn and must spend a move stepping aside; before an a-pawn the case is given
  // up.
  if (K == P + North) {
    if (file_of(P) == FileA) return false;
    t++;
  }
  if (rank_of(r) != Rank8 && file_of(r) != file_of(P)) t--;
  if (l.pawn_side_to_move) t--;
  return t < dist(P8, k);
}

// List K, P, k, b.
bool bishop_against_pawn(const DrawList& l) { return bishop_controls_path(l.sq[1], l.sq[2], l.sq[3]); }

// List K, P, k, n.
bool knight_against_pawn(const DrawList& l) {
  int P = l.sq[1], n = l.sq[3];
  int P8 = promotion_square(P);
  // For an a-pawn control of a8 alone does not count. Against a pawn on a6 a knight on b5 holds a7
  // and draws, one on b6 reaches only a8 and does not. With the pawn on a7 the loop has no square
  // to test.
  int last = file_of(P) == FileA ? P8 + South : P8;
  for (int s = P + North; s <= last; s += North) {
    if (n == s || (delta_pieces(s - n) & KnightBit) != 0) return true;
  }
  return false;
}

// List K, R, P, k, r.
bool rook_pawn_against_rook(const DrawList& l) {
  int K = l.sq[0], R = l.sq[1], P = l.sq[2], k = l.sq[3], r = l.sq[4];
  int P8 = promotion_square(P);
  if (k == P8) return file_of(r) > file_of(P);
  if (file_of(k) == file_of(P) && rank_of(k) > rank_of(P)) return true;
  if (R == P8 && rank_of(P) == Rank7 && file_of(r) == file_of(P) && (k == G7 || k == H7)) {
    // A rook r on the first three ranks lets K be one step nearer, at distance 2 instead of 3.
    return dist(K, P) > (rank_of(r) <= Rank3 ? 1 : 2);
  }
  return false;
}

// List K, B, P, k, b.
bool bishops_and_pawn(const DrawList& l) {
  // Bishops of opposite colours: the pawn side's bishop can never contest the squares from which b
  // stops the pawn.
  int B = l.sq[1], P = l.sq[2], k = l.sq[3], b = l.sq[4];
  return square_colour(B) != square_colour(b) && bishop_controls_path(P, k, b);
}

// List K, N, P, k.
bool knight_rook_pawn(const DrawList& l) {
  // The defending king is on a8, b8 or b7 and cannot be driven out of the corner. The knight's
  // place does not matter.
  return l.sq[2] == A7 && dist(l.sq[3], A8) <= 1;
}

// The colour's bishops, to test for a bishop on a square of some colour.
bool has_bishop_on_colour(const Board* board, int x, int colour_of_square) {
  // Starts after the king in slot 0.
  for (const int* p = board->piece_list[x] + 1; *p != 0; p++) {
    if (board->square[*p] == WhiteBishop + x && square_colour(*p) == colour_of_square) return true;
  }
  return false;
}

}  // namespace

// Starts from the material's multipliers, applies the flag rules to each side, then at most one
// rule chosen by the endgame code, and caps the result. `mul` is output only.
void draw_scale_adjust(const Board* board, const MaterialInfo* material, const PawnInfo* pawns, int mul[2]) {
  mul[White] = material->mul[White];
  mul[Black] = material->mul[Black];

  for (int x = 0; x < 2; x++) {
    int y = opposite(x);
    int flags = material->colour_flags[x];
    if ((flags & (LonePawnRule0 | LonePawnRule1 | KnightPawnRule)) == 0) continue;
    // Holds a file and a rank like a cell, and 0 switches off the two rules that use it. Its rank
    // is compared with ranks relative to x, so it is already seen from x's side.
    int s = pawns->lone_pawn_file[x];
    int their_king = king_square(board, y);
    if ((flags & LonePawnRule0) != 0 && s != 0 && (file_of(s) == FileA || file_of(s) == FileH)) {
      int corner = cell_of(file_of(s), relative_rank(x, Rank8));
      // A rook pawn wins nothing once the other king holds the corner, unless x has a bishop of
      // the corner's colour to drive it out.
      if (dist(their_king, corner) <= 1 && !has_bishop_on_colour(board, x, square_colour(corner))) mul[x] = 0;
    }
    if ((flags & LonePawnRule1) != 0 && s != 0 && file_of(their_king) == file_of(s) &&
        relative_rank_of(x, their_king) > rank_of(s) &&
        !has_bishop_on_colour(board, x, square_colour(their_king))) {
      mul[x] = 1;
    }
    if ((flags & KnightPawnRule) != 0) {
      int pawn = board->pawn_list[x][0];
      if (pawn != 0 && file_of(their_king) == file_of(pawn) &&
          relative_rank_of(x, their_king) > relative_rank_of(x, pawn) && relative_rank_of(x, pawn) < Rank7) {
        mul[x] = 1;
      }
    }
  }

  // The rules expect the pawn's side first in the list, so codes with a black pawn set pawn_side
  // to Black.
  bool (*rule)(const DrawList&) = nullptr;
  int pawn_side = White;
  switch (material->endgame_code) {
    case EgKQKP: rule = queen_against_pawn; pawn_side = Black; break;
    case EgKPKQ: rule = queen_against_pawn; break;
    case EgKRKP: rule = rook_against_pawn; pawn_side = Black; break;
    case EgKPKR: rule = rook_against_pawn; break;
    case EgKBKP: rule = bishop_against_pawn; pawn_side = Black; break;
    case EgKPKB: rule = bishop_against_pawn; break;
    case EgKNKP: rule = knight_against_pawn; pawn_side = Black; break;
    case EgKPKN: rule = knight_against_pawn; break;
    case EgKNPK: rule = knight_rook_pawn; break;
    case EgKKNP: rule = knight_rook_pawn; pawn_side = Black; break;
    case EgKRPKR: rule = rook_pawn_against_rook; break;
    case EgKRKRP: rule = rook_pawn_against_rook; pawn_side = Black; break;
    case EgKBPKB: rule = bishops_and_pawn; break;
    case EgKBKBP: rule = bishops_and_pawn; pawn_side = Black; break;
    default: break;
  }
  if (rule != nullptr) {
    DrawList list;
    draw_list_build(&list, board, pawn_side);
    if (rule(list)) mul[White] = mul[Black] = 1;
  }

  for (int x = 0; x < 2; x++) {
    // A rule that fired has written 1 for both sides. Where the material already gave 0, this
    // brings the 0 back.
    if (mul[x] > material->mul[x]) mul[x] = material->mul[x];
  }
}

// Cells must be in the mirrored frame. True means a draw by one of the rules; false means only
// that none applies, not that the pawn wins.
bool kpk_is_drawn(int P, int K, int k, bool pawn_side_to_move) {
  int rank = rank_of(P);
  if (k == P + North) {
    if (rank < Rank7) return true;
    bool behind = K == P + SouthEast || K == P + SouthWest;
    // With P on d7, k on d8 and K on c6, the pawn side to move must give up the pawn or stalemate,
    // while the defender to move has to let it through. With K not diagonally behind, only the
    // defender's turn is a draw.
    if (pawn_side_to_move ? behind : !behind) return true;
  } else if (k == P + 2 * North) {
    // Past this line the pawn is on the sixth rank with its own side to move, since two squares
    // ahead of a seventh-rank pawn lies off the board.
    if (rank <= Rank5 || !pawn_side_to_move) return true;
    if (K != P + West && K != P + East) return true;
  } else {
    bool beside = K == P + West || K == P + East;
    bool in_front = (K == P + NorthWest || K == P + North || K == P + NorthEast) && rank <= Rank4;
    // The defender has the opposition: with P on d4, K on d5 and k on d7, K must give way. A king
    // in front of a pawn on the fifth rank or beyond wins regardless, hence the limit on in_front.
    if ((beside || in_front) && k == K + 2 * North && pawn_side_to_move) return true;
  }

  // Rook-pawn rule: only an a-pawn can still be drawn here.
  if (file_of(P) != FileA) return false;
  if (dist(k, A8) <= 1) return true;
  // The defender on the c-file holds b7 and b8 against the king stuck on the a-file; a pawn
  // already on the seventh rank would queen past it, so it needs the full search.
  if (file_of(K) == FileA && rank < Rank7) {
    int pawn_rank = rank < Rank3 ? Rank3 : rank;  // a pawn on its second rank counts as on its third
    // With the pawn on a4 and K on a5, k on c5 or higher draws. For a pawn on a2 the c-file king
    // must be on c4 or higher.
    return file_of(k) == FileC && rank_of(k) > pawn_rank;
  }
  return false;
}

bool recognised_draw(const Board* board) {
  // The count includes both kings, and the largest endings handled below have four men. Leaving
  // early saves the material lookup in fuller positions.
  if (board->total_count > 4) return false;
  MaterialInfo material;
  material_probe(&material, board);
  if ((material.flags & DrawCheck) == 0) return false;

  switch (material.endgame_code) {
    case EgKK:
    case EgKBK:
    case EgKKB:
    case EgKNK:
    case EgKKN:
      return true;
    case EgKBKB:
      // Slot 1 is the bishop, after the king. With both bishops on one colour no mate can be
      // built, while on opposite colours a mate is still possible.
      return square_colour(board->piece_list[White][1]) == square_colour(board->piece_list[Black][1]);
    case EgKPK:
    case EgKKP: {
      int x = material.endgame_code == EgKPK ? White : Black;
      int pawn = board->pawn_list[x][0];
      // A black pawn on g4 is flipped both ways to b5. The two kings take the same flips, which
      // keeps their distances to the pawn.
      int mirror = (file_of(pawn) >= FileE ? FlipFiles : 0) ^ (x == Black ? FlipRanks : 0);
      return kpk_is_drawn(pawn ^ mirror, king_square(board, x) ^ mirror, king_square(board, opposite(x)) ^ mirror,
                          board->turn == x);
    }
    case EgKBPK:
    case EgKKBP: {
      int x = material.endgame_code == EgKBPK ? White : Black;
      int pawn = board->pawn_list[x][0];
      int mirror = (file_of(pawn) >= FileE ? FlipFiles : 0) ^ (x == Black ? FlipRanks : 0);
      int bishop = board->piece_list[x][1] ^ mirror;
      // The rook pawn with the wrong bishop: the defender reaches the corner and the bishop cannot
      // attack it. The bishop is mirrored too, so that its colour compares correctly with a8.
      return file_of(pawn ^ mirror) == FileA && dist(king_square(board, opposite(x)) ^ mirror, A8) <= 1 &&
             square_colour(bishop) != square_colour(A8);
    }
    default:
      return false;
  }
}

}  // namespace engine

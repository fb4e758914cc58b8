// The king-and-pawn draw rules against a complete solution of the ending: every position the
// rules call a certain draw must be one, for the pawn on either colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/endgame.h"
#include "eval_fixture.h"

namespace {

// Squares 0..63 (a1 = 0); White has the king wk and the pawn wp, Black the king bk.
bool adjacent(int a, int b) { return std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1; }
bool pawn_attacks(int pawn, int s) { return s / 8 == pawn / 8 + 1 && std::abs(s % 8 - pawn % 8) == 1; }

// Whether a queen on q attacks s, with the white king on wk as the only other blocker.
bool queen_attacks(int q, int s, int wk) {
  int df = s % 8 - q % 8, dr = s / 8 - q / 8;
  if (q == s || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr))) return false;
  int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int f = q % 8 + sf, r = q / 8 + sr; f != s % 8 || r != s / 8; f += sf, r += sr) {
    if (r * 8 + f == wk) return false;
  }
  return true;
}

// A new queen on q with Black to move wins unless Black takes it or is stalemated.
bool promotion_wins(int q, int wk, int bk) {
  if (adjacent(q, bk) && !adjacent(q, wk)) return false;
  bool in_check = queen_attacks(q, bk, wk);
  for (int s = 0; s < 64; s++) {
    if (s == bk || !adjacent(s, bk) || adjacent(s, wk)) continue;
    if (s != q && queen_attacks(q, s, wk)) continue;
    if (s == q && adjacent(q, wk)) continue;
    return true;  // Black can move: KQK is won
  }
  return in_check;  // mate, or stalemate
}

class KpkSolution {
 public:
  KpkSolution() : win_(2 * 64 * 64 * 64, 0) {
    bool changed = true;
    while (changed) {
      changed = false;
      for (int stm = 0; stm < 2; stm++) {
        for (int wk = 0; wk < 64; wk++) {
          for (int bk = 0; bk < 64; bk++) {
            for (int wp = 8; wp < 56; wp++) {
              if (!legal(wk, bk, wp, stm) || win(wk, bk, wp, stm)) continue;
              if (stm == 0 ? white_wins(wk, bk, wp) : black_loses(wk, bk, wp)) {
                win_[index(wk, bk, wp, stm)] = 1;
                changed = true;
              }
            }
          }
        }
      }
    }
  }

  static bool legal(int wk, int bk, int wp, int stm) {
    if (wk == bk || wk == wp || bk == wp || adjacent(wk, bk)) return false;
    return stm == 1 || !pawn_attacks(wp, bk);  // the side not to move is not in check
  }
  bool win(int wk, int bk, int wp, int stm) const { return win_[index(wk, bk, wp, stm)] != 0; }

 private:
  static int index(int wk, int bk, int wp, int stm) { return ((stm * 64 + wk) * 64 + bk) * 64 + wp; }

  bool white_wins(int wk, int bk, int wp) const {
    for (int s = 0; s < 64; s++) {
      if (adjacent(s, wk) && s != wk && s != wp && !adjacent(s, bk) && legal(s, bk, wp, 1) && win(s, bk, wp, 1)) {
        return true;
      }
    }
    int ahead = wp + 8;
    if (ahead == wk || ahead == bk) return false;
    if (ahead >= 56) return promotion_wins(ahead, wk, bk);
    if (legal(wk, bk, ahead, 1) && win(wk, bk, ahead, 1)) return true;
    int two = wp + 16;
    return wp < 16 && two != wk && two != bk && legal(wk, bk, two, 1) && win(wk, bk, two, 1);
  }

  bool black_loses(int wk, int bk, int wp) const {
    bool any_move = false;
    for (int s = 0; s < 64; s++) {
      if (!adjacent(s, bk) || s == bk || adjacent(s, wk) || pawn_attacks(wp, s)) continue;
      if (s == wp) return false;  // takes the undefended pawn
      any_move = true;
      if (!win(wk, s, wp, 0)) return false;
    }
    return any_move;
  }

  std::vector<unsigned char> win_;
};

engine::Board kpk_board(int wk, int bk, int wp, int stm, bool black_has_pawn) {
  engine::Board board;
  engine::board_reset_cells(&board);
  auto cell = [black_has_pawn](int s) { return engine::square_of_index[black_has_pawn ? s ^ 56 : s]; };
  board.square[cell(wk)] = black_has_pawn ? engine::BlackKing : engine::WhiteKing;
  board.square[cell(bk)] = black_has_pawn ? engine::WhiteKing : engine::BlackKing;
  board.square[cell(wp)] = black_has_pawn ? engine::BlackPawn : engine::WhitePawn;
  board.turn = engine::Colour(black_has_pawn ? stm ^ 1 : stm);
  engine::board_init_list(&board);
  return board;
}

TEST(KingAndPawnRules, EveryRecognisedDrawIsADraw) {
  engine_test::prepare_defaults();
  static const KpkSolution solution;
  int drawn_by_rule = 0, wrong = 0;
  for (int stm = 0; stm < 2; stm++) {
    for (int wk = 0; wk < 64; wk++) {
      for (int bk = 0; bk < 64; bk++) {
        for (int wp = 8; wp < 56; wp++) {
          if (!KpkSolution::legal(wk, bk, wp, stm)) continue;
          engine::Board white = kpk_board(wk, bk, wp, stm, false);
          engine::Board black = kpk_board(wk, bk, wp, stm, true);
          bool rule = engine::recognised_draw(&white);
          ASSERT_EQ(engine::recognised_draw(&black), rule) << engine_test::fen_of(white);
          if (!rule) continue;
          drawn_by_rule++;
          if (solution.win(wk, bk, wp, stm)) {
            if (wrong++ < 5) ADD_FAILURE() << "called drawn but won: " << engine_test::fen_of(white);
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(drawn_by_rule, 10000);
}

}  // namespace

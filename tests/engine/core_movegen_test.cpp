// Generators in the order the search relies on, the move texts, the legality and check tests,
// and the attack tests they rest on.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core_fixture.h"
#include "engine/attack.h"
#include "engine/make_move.h"
#include "engine/movegen.h"

namespace {

using namespace engine;
using engine_test::board_of;

// Joins the moves in list order with single spaces, so one string comparison checks content and
// order together; an empty list gives "". Eight bytes hold the longest text, such as "e7e8q" with
// its terminator.
std::string texts(const MoveList& list) {
  std::string out;
  for (int i = 0; i < list.size; ++i) {
    char text[8];
    move_to_text(list.move[i], text, sizeof text);
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

int sq(const char* name) { return square_parse(name); }

// The exact string fixes the order as well as the set: knight moves before pawn moves, each
// knight's lower target first, then the pawns from the a-file to the h-file with the single step
// before the double. A generator that finds the same 20 moves in another order fails.
TEST(MoveGen, StartPositionOrder) {
  Board board = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  MoveList list;
  generate_all_moves(&list, &board);
  EXPECT_EQ(texts(list),
            "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4");
}

TEST(MoveGen, PromotionsBelongToCaptures) {
  Board board = board_of("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  MoveList list;
  generate_captures(&list, &board);
  // The b7 pawn can take on a8 or push to b8, and each way yields four moves in the order queen,
  // knight, rook, bishop. The push takes nothing but still counts as a capture here, so the quiet
  // generator must leave it out or a caller running both would get it twice.
  EXPECT_EQ(texts(list), "b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b");
  generate_quiet_moves(&list, &board);
  EXPECT_EQ(texts(list).find("b7"), std::string::npos);
}

// Both kinds come in the order of the full list too: the search's move order, and so its node
// counts, rest on it.
TEST(MoveGen, CapturesAndQuietMovesPartitionAllMoves) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
      "4k3/8/2p1p1p1/8/2p1Q1p1/8/2p1p1p1/4K3 w - - 0 1",            // a queen's captures on all eight lines
      "k7/8/8/3q4/r2B2n1/1Q6/b3R1p1/K6n w - - 0 1",                 // captures at the edge and beside
      "7k/8/8/8/4Q3/3p4/7K/4r3 w - - 0 1",                          // line order is not square order here
  };
  for (const char* fen : fens) {
    Board board = board_of(fen);
    MoveList all, captures, quiet;
    generate_all_moves(&all, &board);
    generate_captures(&captures, &board);
    generate_quiet_moves(&quiet, &board);
    // Sizes that add up and membership in the full list do not yet exclude a move listed in both
    // halves; the ordered split below settles that.
    EXPECT_EQ(all.size, captures.size + quiet.size) << fen;
    for (int i = 0; i < captures.size; ++i) EXPECT_TRUE(list_contains(&all, captures.move[i])) << fen;
    for (int i = 0; i < quiet.size; ++i) EXPECT_TRUE(list_contains(&all, quiet.move[i])) << fen;
    MoveList captures_in_order, quiet_in_order;
    list_clear(&captures_in_order);
    list_clear(&quiet_in_order);
    for (int i = 0; i < all.size; ++i) {
      // Splits the full list by membership in the captures, keeping its order; whatever is not a
      // capture goes to the quiet side. Equal texts afterwards prove that each generator gives its
      // share of the full list, in the same order.
      list_add(list_contains(&captures, all.move[i]) ? &captures_in_order : &quiet_in_order, all.move[i]);
    }
    EXPECT_EQ(texts(captures), texts(captures_in_order)) << fen;
    EXPECT_EQ(texts(quiet), texts(quiet_in_order)) << fen;
    for (int i = 0; i < all.size; ++i) {
      EXPECT_TRUE(move_is_pseudo_legal(all.move[i], &board)) << fen << " " << all.move[i];
      // The quiet test has to accept exactly the moves of the quiet list, so a capture or a
      // promotion must be refused although it is pseudo-legal.
      EXPECT_EQ(quiet_move_is_pseudo_legal(all.move[i], &board), list_contains(&quiet, all.move[i]))
          << fen << " " << all.move[i];
    }
  }
}

TEST(MoveGen, EvasionsNeverStepAlongTheCheckingRank) {
  Board board = board_of("7k/8/8/8/8/8/8/r3K3 w - - 0 1");
  CheckInfo info;
  find_checkers(&board, &info);
  ASSERT_EQ(info.count, 1);
  MoveList list;
  generate_evasions(&list, &board, &info, false);
  // The king itself screens f1 from the rook on a1, so f1 looks unattacked until the king has left
  // e1. The evasion generator has to rule the step out from the direction of the check.
  EXPECT_FALSE(list_contains(&list, move_from_text("e1f1", &board)));
  generate_legal_moves(&list, &board);
  EXPECT_EQ(texts(list), "e1d2 e1e2 e1f2");
}

TEST(MoveGen, EvasionsBlockCaptureAndPinnedDefenders) {
  // Rook check on the e-file: the bishop blocks twice, the knight pinned on d2 may not block.
  Board board = board_of("k3r3/8/8/b5B1/8/8/3N4/4K3 w - - 0 1");
  MoveList list;
  generate_legal_moves(&list, &board);
  // The king may not go to e2, which stays on the rook's file, and the knight's block on e4 is
  // missing because leaving d2 would open the a5-e1 diagonal.
  EXPECT_EQ(texts(list), "e1d1 e1f1 e1f2 g5e3 g5e7");
}

TEST(MoveGen, EnPassantThatExposesTheKingIsNotLegal) {
  // Taking en passant removes both the d5 and the e5 pawn from the fifth rank at once, which opens
  // the line from the h5 rook to the a5 king. Neither pawn is pinned on its own, so an ordinary
  // pin test would not see it. The second board has no rook, and there the same capture is legal.
  Board board = board_of("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
  MoveList list;
  generate_legal_moves(&list, &board);
  EXPECT_FALSE(list_contains(&list, move_from_text("e5d6", &board)));
  Board free_board = board_of("8/8/8/3pP3/8/K7/8/7k w - d6 0 1");
  generate_legal_moves(&list, &free_board);
  EXPECT_TRUE(list_contains(&list, move_from_text("e5d6", &free_board)));
}

TEST(MoveGen, CastlingNotThroughOrIntoAttackedSquares) {
  // The two castling rules are checked at different stages. With f1 attacked, the square the king
  // crosses, the move is not even generated. With g1 attacked, the square it lands on, the move is
  // generated and only pseudo_move_is_legal refuses it, so a caller of the full generator must
  // still test legality.
  Board through = board_of("4k3/8/8/8/8/8/5r2/4K2R w K - 0 1");
  MoveList list;
  generate_all_moves(&list, &through);
  EXPECT_FALSE(list_contains(&list, move_from_text("e1g1", &through)));
  Board into = board_of("4k3/8/8/8/8/8/6r1/4K2R w K - 0 1");
  generate_all_moves(&list, &into);
  const Move castle = move_from_text("e1g1", &into);
  ASSERT_TRUE(list_contains(&list, castle));
  EXPECT_FALSE(pseudo_move_is_legal(castle, &into));
}

TEST(MoveGen, QuietChecksDirectDiscoveredPawnAndCastling) {
  // The rows cover a rook checking along file and rank, castling that brings the rook to d1 facing
  // the d8 king, a pawn with no check to give, a pawn checking from d5, and a knight whose
  // departure uncovers the b2 bishop. In the last row none of the eight knight moves checks by
  // itself; each counts because it leaves the diagonal to h8.
  struct Case {
    const char* fen;
    const char* checks;
  } cases[] = {
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1d1 a1a8 e1c1"},
      {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", ""},
      {"8/8/4k3/8/3P4/8/8/4K3 w - - 0 1", "d4d5"},
      {"7k/8/8/8/3N4/8/1B6/K7 w - - 0 1", "d4c2 d4e2 d4b3 d4f3 d4b5 d4f5 d4c6 d4e6"},
  };
  for (const auto& c : cases) {
    Board board = board_of(c.fen);
    MoveList list;
    generate_quiet_checks(&list, &board);
    EXPECT_EQ(texts(list), c.checks) << c.fen;
    for (int i = 0; i < list.size; ++i) EXPECT_TRUE(move_gives_check(list.move[i], &board)) << c.fen;
  }
}

TEST(MoveGen, GivesCheckMatchesMakingTheMove) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  for (const char* fen : fens) {
    Board board = board_of(fen);
    MoveList list;
    generate_legal_moves(&list, &board);
    for (int i = 0; i < list.size; ++i) {
      // The prediction is taken before the move is made; afterwards the opponent is to move, so
      // board_in_check answers for the king that was the target.
      const bool claimed = move_gives_check(list.move[i], &board);
      UndoInfo undo;
      make_move(&board, list.move[i], &undo);
      EXPECT_EQ(claimed, board_in_check(&board)) << fen << " " << list.move[i];
      unmake_move(&board, list.move[i], &undo);
    }
  }
}

// Along random games: the legal list equals the pseudo-legal moves that do not leave the king
// attacked, tested by making each one; out of check the evasion generator agrees with it.
TEST(MoveGen, LegalMovesMatchMakeAndTestAlongRandomGames) {
  // The fixed seed replays the same games on each run, so a failing game and ply number can be
  // reproduced.
  std::mt19937 random(777);
  for (int game = 0; game < 40; ++game) {
    Board board = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (int ply = 0; ply < 120; ++ply) {
      MoveList all, legal;
      generate_all_moves(&all, &board);
      generate_legal_moves(&legal, &board);
      int expected = 0;
      const bool in_check = board_in_check(&board);
      for (int i = 0; i < all.size; ++i) {
        // Making the move and testing the king would accept a castling that lands on an unattacked
        // square, though castling out of check is forbidden. Skipping it here leaves it out of the
        // expected count, so a legal list containing it fails the size check.
        if (in_check && all.move[i].is_castle()) continue;  // never out of check
        UndoInfo undo;
        make_move(&board, all.move[i], &undo);
        const bool ok = board_is_sound(&board);
        unmake_move(&board, all.move[i], &undo);
        if (!ok) continue;
        ++expected;
        ASSERT_TRUE(list_contains(&legal, all.move[i])) << game << " " << ply << " " << all.move[i];
      }
      // Each expected move was found in the legal list, so equal sizes leave no room for an extra
      // one.
      ASSERT_EQ(legal.size, expected) << game << " " << ply;
      CheckInfo info;
      find_checkers(&board, &info);
      if (info.count > 0) {
        MoveList evasions;
        generate_evasions(&evasions, &board, &info, false);
        // Only one direction is tested: the evasion list may hold moves that are not legal, but it
        // must not miss a legal one.
        for (int i = 0; i < legal.size; ++i) ASSERT_TRUE(list_contains(&evasions, legal.move[i]));
        EXPECT_EQ(evasion_exists(&board, &info), legal.size > 0);
        EXPECT_EQ(is_checkmate(&board), legal.size == 0);
      } else {
        EXPECT_EQ(is_stalemate(&board), legal.size == 0);
      }
      // Ends the game at mate or stalemate, and keeps the modulo below from dividing by zero.
      if (legal.size == 0) break;
      UndoInfo undo;
      make_move(&board, legal.move[random() % legal.size], &undo);
    }
  }
}

// Along random games out of check: every quiet check listed is quiet, pseudo-legal and checking,
// and every legal quiet checking move of a man other than the king is listed.
TEST(MoveGen, QuietChecksAreSoundAndCompleteAlongRandomGames) {
  std::mt19937 random(5);
  int listed = 0;
  for (int game = 0; game < 60; ++game) {
    Board board = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (int ply = 0; ply < 100; ++ply) {
      MoveList legal;
      generate_legal_moves(&legal, &board);
      if (legal.size == 0) break;
      if (!board_in_check(&board)) {
        MoveList checks;
        generate_quiet_checks(&checks, &board);
        // Counts what the generator returned over the games; the bound at the end keeps the test
        // from passing on lists that are nearly always empty.
        listed += checks.size;
        for (int i = 0; i < checks.size; ++i) {
          const Move m = checks.move[i];
          ASSERT_TRUE(move_is_pseudo_legal(m, &board) && !is_tactical(m, &board) && move_gives_check(m, &board)) << m;
        }
        for (int i = 0; i < legal.size; ++i) {
          const Move m = legal.move[i];
          // King moves that uncover a check are not required to be in the list. Those it does
          // hold, such as castling, still go through the soundness loop above.
          if (is_tactical(m, &board) || (board.square[m.from()] & KingBit)) continue;
          if (move_gives_check(m, &board)) {
            ASSERT_TRUE(list_contains(&checks, m)) << m;
          }
        }
      }
      UndoInfo undo;
      make_move(&board, legal.move[random() % legal.size], &undo);
    }
  }
  EXPECT_GT(listed, 1000);
}

TEST(MoveGen, MateAndStalemate) {
  // The a8 rook checks along the back rank and Black's own pawns take the escape squares. In the
  // second position the f7 queen covers g7, g8 and h7 without attacking h8, so the lack of moves
  // is stalemate.
  Board mate = board_of("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_TRUE(is_checkmate(&mate));
  EXPECT_FALSE(is_stalemate(&mate));
  Board stale = board_of("7k/5Q2/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_FALSE(is_checkmate(&stale));
  EXPECT_TRUE(is_stalemate(&stale));
}

TEST(MoveText, ParseAndPrint) {
  Board board = board_of("4k3/4P3/8/8/8/8/8/4K2R w K - 0 1");
  // A move packs the origin in bits 6 to 11 and the destination in bits 0 to 5, counting a1 as 0:
  // e7 is 6 * 8 + 4 = 52 and e8 is 60. The top four bits mark the promotion to a queen.
  EXPECT_EQ(move_from_text("e7e8q", &board), Move(0xB000 | (52 << 6) | 60));
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"e7e8Q", false}, {"e7e8x", false}, {"e7e", false}, {"", false}, {"i1a1", false},
               {"e7e8n", true},  {"e1g1", true},   {"a1a2", true}};
  // Parsing checks only the form of the text: "a1a2" is valid although a1 is empty here, while an
  // upper-case promotion letter is refused.
  for (const auto& c : cases) EXPECT_EQ(move_from_text(c.text, &board) != NoMove, c.valid) << c.text;
  EXPECT_TRUE(move_from_text("e1g1", &board).is_castle());
  char text[8];
  ASSERT_TRUE(move_to_text(NullMove, text, sizeof text));
  EXPECT_STREQ(text, "null");
  // Five characters and the terminator need six bytes, so a buffer of five is refused and one of
  // six is just enough.
  EXPECT_FALSE(move_to_text(move_from_text("e7e8q", &board), text, 5));
  ASSERT_TRUE(move_to_text(move_from_text("e7e8q", &board), text, 6));
  EXPECT_STREQ(text, "e7e8q");

  // The printed line stops at the first NoMove, so a move array has to end with one.
  Move pv[4] = {move_from_text("e7e8q", &board), move_from_text("e8d7", &board), NoMove, NoMove};
  char line[512];
  ASSERT_TRUE(pv_to_text(pv, line, sizeof line));
  EXPECT_STREQ(line, "e7e8q e8d7");
}

TEST(MoveText, TableMovesAreCheckedForPseudoLegality) {
  Board board = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  struct Case {
    const char* text;
    bool pseudo;
  } cases[] = {{"e2e4", true}, {"e2e5", false}, {"g1f3", true}, {"f1c4", false},
               {"e7e5", false}, {"e1g1", false}, {"a1a1", false}, {"b1d2", false}};
  // Most of these texts parse to a move, and it is the board that decides: e2e5 is too long a
  // step, f1c4 is blocked by the e2 pawn, e7e5 belongs to the side not on move, and b1d2 lands on
  // an own pawn.
  for (const auto& c : cases) {
    EXPECT_EQ(move_is_pseudo_legal(move_from_text(c.text, &board), &board), c.pseudo) << c.text;
  }
  // Raw bit patterns that no generator produced for this position must be refused as well,
  // including the null move.
  for (Move m : {Move(0), NullMove, Move(0xFFFF), Move(0x4ABC), Move(0xC123)}) {
    EXPECT_FALSE(move_is_pseudo_legal(m, &board)) << m;
  }
}

TEST(Attack, AttackedSquaresAndBlockers) {
  Board board = board_of("7k/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_TRUE(square_attacked_by(&board, sq("c1") + 0, White));
  EXPECT_TRUE(square_attacked_by(&board, sq("a2"), White));
  Board blocked = board_of("7k/8/8/8/8/8/8/RN2K3 w - - 0 1");
  // The knight on b1 cuts the rook off from c1, while d1 stays attacked because the king on e1
  // reaches it.
  EXPECT_FALSE(square_attacked_by(&blocked, sq("c1"), White));
  EXPECT_TRUE(square_attacked_by(&blocked, sq("d1"), White));
  Board pawn = board_of("7k/8/8/4p3/8/8/8/K7 w - - 0 1");
  EXPECT_TRUE(square_attacked_by(&pawn, sq("d4"), Black));
  EXPECT_TRUE(square_attacked_by(&pawn, sq("f4"), Black));
  EXPECT_FALSE(square_attacked_by(&pawn, sq("e4"), Black));
}

TEST(Attack, PinsAndCheckers) {
  Board pinned = board_of("6k1/5n2/8/8/2B5/8/8/K7 b - - 0 1");
  EXPECT_TRUE(shields_king(&pinned, sq("f7"), Black));
  Board moved_knight = board_of("6k1/8/4n3/8/2B5/8/8/K7 b - - 0 1");
  // With the knight on e6 the bishop's line ends there, so the empty f7 shields nothing and e6 has
  // become the shield.
  EXPECT_FALSE(shields_king(&moved_knight, sq("f7"), Black));
  EXPECT_TRUE(shields_king(&moved_knight, sq("e6"), Black));

  Board double_check = board_of("4k3/8/3N4/8/8/8/8/K3R3 b - - 0 1");
  CheckInfo info;
  find_checkers(&double_check, &info);
  ASSERT_EQ(info.count, 2);
  EXPECT_EQ(info.square[0], sq("e1"));  // the rook comes first in the list
  // The increment points from the king to the checker: one rank is 16, so e8 down to e1 runs in
  // steps of -16. A knight has no line to block and gets 0, and a zero square ends the list.
  EXPECT_EQ(info.inc[0], -16);
  EXPECT_EQ(info.square[1], sq("d6"));
  EXPECT_EQ(info.inc[1], 0);
  EXPECT_EQ(info.square[2], 0);

  EXPECT_EQ(delta_distance(sq("h8") - sq("a1")), 7);
  // With 16 between ranks and files differing by at most 7, no two squares are 8 apart, so the
  // distance is -1.
  EXPECT_EQ(delta_distance(8), -1);
}

}  // namespace

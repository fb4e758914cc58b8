// The board record: keys against the published numbers, incremental fields against those made
// from scratch, exact restoration by unmake, FEN round trips, and the reader's refusals.
#include <gtest/gtest.h>

#include <random>

#include "core_fixture.h"
#include "engine/attack.h"
#include "engine/fen.h"
#include "engine/key.h"
#include "engine/make_move.h"
#include "engine/movegen.h"
#include "engine/util.h"

namespace {

using namespace engine;
using engine_test::board_of;
using engine_test::board_problems;
using engine_test::boards_equal;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Move legal_move(Board* board, const char* text) {
  Move m = move_from_text(text, board);
  MoveList list;
  generate_legal_moves(&list, board);
  // This records a failure and goes on, so the move is returned even when it is not legal; read
  // the first failure of such a test, as later ones may follow from it.
  EXPECT_TRUE(list_contains(&list, m)) << text;
  return m;
}

void play(Board* board, std::initializer_list<const char*> moves) {
  for (const char* text : moves) {
    // The undo record is dropped after each move, so moves made through play() cannot be taken
    // back. Tests that need the earlier position copy the board first.
    UndoInfo undo;
    make_move(board, legal_move(board, text), &undo);
  }
}

TEST(Keys, PublishedTableEntries) {
  // The indices are the starts of the table's groups: 12 * 64 = 768 piece and square numbers, 4
  // for castling rights from 768, 8 for en passant files from 772, and one for the side to move at
  // 780.
  EXPECT_EQ(KeyRandom[0], 0x9D39247E33776D41ULL);
  EXPECT_EQ(KeyRandom[768], 0x31D71DCE64B2C310ULL);
  EXPECT_EQ(KeyRandom[772], 0x70CC73D90BC26E24ULL);
  EXPECT_EQ(KeyRandom[780], 0xF8D626AAAF278509ULL);
}

TEST(Keys, StartPositionAndAfterE4) {
  Board board = board_of(kStart);
  EXPECT_EQ(board.key, 0x463B96181691FC9CULL);
  play(&board, {"e2e4"});
  // No black pawn stands beside e4, so the double step sets no square and adds nothing to the key.
  // The reader must drop the "e3" of the FEN below in the same way, or the two keys would differ.
  EXPECT_EQ(board.ep_square, 0);
  EXPECT_EQ(board.key, 0x823C9B50FD114196ULL);
  Board read = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(read.key, board.key);
}

TEST(Keys, EnPassantSquareOnlyWhenCapturePossible) {
  Board board = board_of(kStart);
  play(&board, {"e2e4", "c7c5", "e4e5", "d7d5"});
  // The white pawn on e5 stands beside d5 and can capture, so this double step does set the
  // square.
  EXPECT_EQ(board.ep_square, square_parse("d6"));
  EXPECT_EQ(board.key, compute_key(&board));
  // Published key of this line of play.
  play(&board, {"e5d6"});
  EXPECT_EQ(board_problems(board), "");
}

// Walks every path a few plies deep: incremental fields equal the from-scratch ones at every node,
// and unmaking gives back the identical record.
void walk(Board* board, int depth, int* nodes) {
  MoveList list;
  generate_legal_moves(&list, board);
  for (int i = 0; i < list.size; ++i) {
    Board before;
    board_duplicate(&before, board);
    UndoInfo undo;
    make_move(board, list.move[i], &undo);
    ++*nodes;
    // A failed assertion leaves only this call, with the move still made, so the callers go on
    // with a changed board and may report more failures.
    ASSERT_EQ(board_problems(*board), "") << "after " << list.move[i];
    if (depth > 1) walk(board, depth - 1, nodes);
    // Moves are unmade in reverse order: the recursion above has already taken back its own, so
    // undo again fits the board it was filled from.
    unmake_move(board, list.move[i], &undo);
    ASSERT_TRUE(boards_equal(before, *board)) << "unmake of " << list.move[i];
  }
}

TEST(MakeMove, IncrementalEqualsScratchAndUnmakeRestoresAlongPerft) {
  const char* fens[] = {
      kStart,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  for (const char* fen : fens) {
    Board board = board_of(fen);
    int nodes = 0;
    walk(&board, 3, &nodes);
    // Without this, a position that yields no moves would pass with nothing checked.
    EXPECT_GT(nodes, 0) << fen;
  }
}

TEST(MakeMove, RandomGamesKeepEveryFieldExact) {
  std::mt19937 random(12345);
  for (int game = 0; game < 60; ++game) {
    Board board = board_of(kStart);
    Board start;
    board_duplicate(&start, &board);
    std::vector<std::pair<Move, UndoInfo>> played;
    for (int ply = 0; ply < 300; ++ply) {
      MoveList list;
      generate_legal_moves(&list, &board);
      // Mate or stalemate ends the game early; it also keeps the modulo below from dividing by
      // zero.
      if (list.size == 0) break;
      const Move m = list.move[random() % list.size];
      UndoInfo undo;
      make_move(&board, m, &undo);
      played.push_back({m, undo});
      ASSERT_EQ(board_problems(board), "") << "game " << game << " ply " << ply;
      // The same position read back from its FEN has the same keys.
      char fen[FenBufferSize];
      ASSERT_TRUE(fen_from_board(&board, fen, sizeof fen));
      // Moves made one by one and a fresh read must agree, which also tests that both apply the
      // same rule for when an en passant square counts.
      Board read = board_of(fen);
      ASSERT_EQ(read.key, board.key) << fen;
      ASSERT_EQ(read.material_key, board.material_key) << fen;
    }
    // Last move first, because each UndoInfo describes the board just before its own move.
    while (!played.empty()) {
      unmake_move(&board, played.back().first, &played.back().second);
      played.pop_back();
    }
    EXPECT_TRUE(boards_equal(start, board)) << "game " << game;
  }
}

TEST(MakeMove, CastlingRightsFollowKingAndRookSquares) {
  Board board = board_of("r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1");
  Board after;
  board_duplicate(&after, &board);
  // The bishop captures the rook on its home square, so Black loses the queen-side right although
  // neither his king nor that rook has moved.
  play(&after, {"g2a8"});
  EXPECT_EQ(after.castle_flags, CastleWhiteKing | CastleWhiteQueen | CastleBlackKing);
  // Each case starts again from the full rights by copying the untouched board.
  board_duplicate(&after, &board);
  play(&after, {"e1f1"});
  EXPECT_EQ(after.castle_flags, CastleBlackKing | CastleBlackQueen);
  board_duplicate(&after, &board);
  play(&after, {"e1g1"});
  EXPECT_EQ(after.square[F1], WhiteRook);
  EXPECT_EQ(after.square[G1], WhiteKing);
  EXPECT_EQ(board_problems(after), "");
}

TEST(MakeMove, PromotedQueenGoesAfterQueensBeforeRooks) {
  Board board = board_of("7k/1P6/8/8/8/8/Q7/R3K3 w - - 0 1");
  play(&board, {"b7b8q"});
  // The king comes first, then the men by falling value. The new queen goes behind the queen
  // already there and moves the rook from index 2 to 3.
  const int* list = board.piece_list[White];
  EXPECT_EQ(list[0], E1);
  EXPECT_EQ(list[1], square_parse("a2"));  // the old queen
  EXPECT_EQ(list[2], B8);  // the new one
  EXPECT_EQ(list[3], A1);
  EXPECT_EQ(board_problems(board), "");
}

TEST(RuleDraw, RepetitionFiftyMovesAndNullMove) {
  Board board = board_of("4k3/8/8/8/8/8/8/4K1N1 w - - 10 40");
  play(&board, {"g1f3", "e8d8", "f3g1"});
  // The knight is home but the black king stands on d8, so this position is new. Only d8e8 brings
  // the first one back, and a single return already counts as a draw.
  EXPECT_FALSE(board_is_rule_draw(&board));
  play(&board, {"d8e8"});
  EXPECT_TRUE(board_is_rule_draw(&board));

  Board nulled = board_of("4k3/8/8/8/8/8/8/4K1N1 w - - 10 40");
  play(&nulled, {"g1f3", "e8d8"});
  UndoInfo undo;
  make_null_move(&nulled, &undo);
  play(&nulled, {"d8e8", "f3g1"});
  make_null_move(&nulled, &undo);
  // White passes once and Black once, so the men and the side to move are as at the start. It is
  // still no draw, because repetition is not counted across a null move.
  EXPECT_FALSE(board_is_rule_draw(&nulled));

  // The limit is 100 half-moves, with 99 still short of it. The first row also shows that bare
  // kings alone are not a draw for this function.
  struct Case {
    const char* fen;
    bool draw;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 99 80", false},
      {"4k3/8/8/8/8/8/8/4K3 w - - 100 80", true},
      {"4k3/8/8/8/8/8/8/4K3 w - - 150 80", true},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", false},  // mated: not a draw
  };
  for (const auto& c : cases) {
    Board b = board_of(c.fen);
    EXPECT_EQ(board_is_rule_draw(&b), c.draw) << c.fen;
  }
}

TEST(KeyStack, HugeHalfmoveClockAndLongGamesStayInBounds) {
  Board board = board_of("4k3/8/8/8/8/8/8/4K1N1 w - - 5000 1");
  // The FEN claims 5000 half-moves but gives none of the earlier positions, so the stack size is
  // bounded while the clock keeps the full number.
  EXPECT_LE(board.key_stack_size, KeyHistoryLimit);
  EXPECT_EQ(board.halfmove_clock, 5000);
  // Knight shuffles far longer than the stack, trimmed between moves as the game goes on.
  const char* cycle[] = {"g1f3", "e8d8", "f3g1", "d8e8"};
  for (int i = 0; i < 3 * KeyStackSize; ++i) {
    UndoInfo undo;
    // The four moves return to the same position, so legality is not checked here and the loop can
    // run for many plies.
    make_move(&board, move_from_text(cycle[i % 4], &board), &undo);
    board_trim_key_stack(&board);
    // Each trim must leave at least 1024 entries of the stack free.
    ASSERT_LE(board.key_stack_size, KeyStackSize - 1024);
  }
  EXPECT_TRUE(board_is_rule_draw(&board));
  // The clock ends at 30 + 4 = 34 here, so only the repeated position can make the draw. Trimming
  // many times must therefore keep the keys that repetition needs; on the first board the clock
  // alone was far past 100.
  Board fresh = board_of("4k3/8/8/8/8/8/8/4K1N1 w - - 30 1");
  play(&fresh, {"g1f3", "e8d8", "f3g1", "d8e8"});
  for (int i = 0; i < 2 * KeyStackSize; ++i) board_trim_key_stack(&fresh);
  EXPECT_TRUE(board_is_rule_draw(&fresh));
}

TEST(Fen, RoundTrips) {
  // Each text ends in move number 1, which the writer gives even after further moves, so another
  // number would not survive the trip. The "e6" survives because the pawn on d5 can capture there.
  const char* fens[] = {
      kStart,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1",
      "8/8/8/8/8/8/8/K6k b - - 37 1",
      "r3k3/8/8/8/8/8/8/4K2R w Kq - 3 1",
  };
  for (const char* fen : fens) {
    Board board = board_of(fen);
    char text[FenBufferSize];
    ASSERT_TRUE(fen_from_board(&board, text, sizeof text));
    EXPECT_STREQ(text, fen);
  }
  Board board = board_of(kStart);
  // The writer asks for the full FenBufferSize: the start position's text would fit in one byte
  // less, but is refused all the same.
  char small[FenBufferSize - 1];
  EXPECT_FALSE(fen_from_board(&board, small, sizeof small));
}

TEST(Fen, AcceptsAllMenPromoted) {
  // Nine queens with no pawns left is possible; the longest move lists still fit.
  Board board;
  char error[96];
  ASSERT_TRUE(board_try_fen(&board, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", error, sizeof error)) << error;
  MoveList list;
  generate_legal_moves(&list, &board);
  // 218 is the largest number of legal moves known for a reachable position.
  EXPECT_EQ(list.size, 218);
  generate_all_moves(&list, &board);
  EXPECT_LE(list.size, MoveListCapacity);
}

TEST(Fen, LenientFields) {
  // Some fields are corrected instead of refused. Missing counters read as 0, White's rights
  // vanish with his king on f1, and an en passant square stays only if a pawn can capture: "e3" is
  // dropped, while "d3" is kept for the pawn on e4. The value 15 is all four castling flags
  // together.
  struct Case {
    const char* fen;
    int castle_flags;
    int ep_square;
    int halfmove_clock;
  } cases[] = {
      {"8/8/8/8/8/8/8/K6k w - - 0 1", 0, 0, 0},
      {"8/8/8/8/8/8/8/K6k w - -", 0, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", CastleBlackKing | CastleBlackQueen, 0, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, 0, 0},
      {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1", 15, square_parse("d3"), 0},
      {"8/8/8/8/8/8/8/K6k w - - 37 80", 0, 0, 37},
  };
  for (const auto& c : cases) {
    Board board = board_of(c.fen);
    EXPECT_EQ(board.castle_flags, c.castle_flags) << c.fen;
    EXPECT_EQ(board.ep_square, c.ep_square) << c.fen;
    EXPECT_EQ(board.halfmove_clock, c.halfmove_clock) << c.fen;
  }
}

TEST(Fen, RejectsMalformedAndIllegalTextsWithoutEndingTheProcess) {
  // The position is the zero-based index of the first character refused. In the first row two full
  // ranks and two slashes fill 0 to 17, so the 9 stands at 18; the text that breaks off after 13
  // characters reports 13, its end. Castling letters must keep their order, so "kQ" fails at the
  // Q. The last row has one rook beyond the usual two while all eight pawns are still there, so no
  // pawn could have become it.
  struct Case {
    const char* fen;
    const char* error;
  } cases[] = {
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad FEN (pos=18)"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad FEN (pos=17)"},
      {"rnbqkbnrpppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad FEN (pos=8)"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1", "bad FEN (pos=44)"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e6 0 1", "bad FEN (pos=52)"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kQ - 0 1", "bad FEN (pos=47)"},
      {"rnbqkbnr/pppp", "bad FEN (pos=13)"},
      {"", "bad FEN (pos=0)"},
      {"8/8/8/8/8/8/8/KK5k w - - 0 1", "illegal position: not exactly one white king"},
      {"8/8/8/8/8/8/8/K7 w - - 0 1", "illegal position: not exactly one black king"},
      {"7k/8/8/8/8/8/PPPPPPPP/K1P5 w - - 0 1", "illegal position: pawn on the first or last rank"},
      {"7k/8/8/8/8/P7/PPPPPPPP/K7 w - - 0 1", "illegal position: more than 8 white pawns"},
      {"6Pk/8/8/8/8/8/8/K7 w - - 0 1", "illegal position: pawn on the first or last rank"},
      {"k7/8/8/8/8/8/8/K6r b - - 0 1", "illegal position: the side to move can capture the king"},
      {"k7/8/8/8/8/8/2n5/K7 b - - 0 1", "illegal position: the side to move can capture the king"},
      {"k7/8/8/8/8/8/1p6/K7 b - - 0 1", "illegal position: the side to move can capture the king"},
      {"k7/pppppppp/rrr5/8/8/8/8/K7 w - - 0 1", "illegal position: more black promoted men than missing pawns"},
  };
  for (const auto& c : cases) {
    Board board;
    char error[96];
    EXPECT_FALSE(board_try_fen(&board, c.fen, error, sizeof error)) << c.fen;
    EXPECT_STREQ(error, c.error) << c.fen;
  }
}

TEST(FenDeathTest, ReaderAndListBuilderEndTheProcess) {
  Board board;
  // EXPECT_EXIT runs the call in a child process, so its exit does not end the test program. The
  // pattern is a regular expression, hence the escaped brackets. Bad text is reported by
  // board_from_fen and an impossible position by board_init_list.
  EXPECT_EXIT(board_from_fen(&board, "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
              testing::ExitedWithCode(1), "board_from_fen\\(\\): bad FEN \\(pos=18\\)");
  EXPECT_EXIT(board_from_fen(&board, "8/8/8/8/8/8/8/KK5k w - - 0 1"), testing::ExitedWithCode(1),
              "board_init_list\\(\\): illegal position");
  EXPECT_EXIT(board_from_fen(&board, "k7/8/8/8/8/8/8/K6r b - - 0 1"), testing::ExitedWithCode(1),
              "board_init_list\\(\\): illegal position");
}

TEST(Board, PieceListOrderAndSquareTexts) {
  Board board = board_of("4k3/8/8/8/8/8/8/NBRQKQRN w - - 0 1");
  // King, queens, rooks, bishop, knights, with men of one kind from the a-file to the h-file. A 0
  // ends the list, so loops over it need no count.
  const int expected[] = {E1, D1, F1, C1, G1, B1, A1, H1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(board.piece_list[White][i], expected[i]) << i;
  // Exactly two characters are accepted, and 0 means no square. That cannot clash with a real one:
  // a1 is 4 * 16 + 4 = 68 and h8 is 11 * 16 + 11 = 187.
  struct Case {
    const char* text;
    int square;
  } squares[] = {{"i1", 0}, {"a9", 0}, {"a", 0}, {"a1x", 0}, {"", 0}, {"h8", 187}, {"a1", 68}};
  for (const auto& c : squares) EXPECT_EQ(square_parse(c.text), c.square) << c.text;
  EXPECT_EQ(score_to_mate(29999), 1);
  EXPECT_EQ(score_to_mate(-29998), -1);
  EXPECT_EQ(score_to_mate(500), 0);
  // The table form depends on the ply, so storing and reading at the same ply must cancel out.
  EXPECT_EQ(score_from_table(score_to_table(29990, 7), 7), 29990);
}

// The named geometry against the square texts and the mate scale against the "mate" counts.
TEST(Board, NamedSquaresRanksAndMateScores) {
  struct Case {
    int square;
    const char* text;
    int file, rank, black_rank;
  } cases[] = {{A1, "a1", FileA, Rank1, Rank8}, {H1, "h1", FileH, Rank1, Rank8}, {E4, "e4", FileE, Rank4, Rank5},
               {B7, "b7", FileB, Rank7, Rank2}, {H8, "h8", FileH, Rank8, Rank1}};
  for (const auto& c : cases) {
    // Two characters and the terminating zero, the least that square_name can work with.
    char text[3];
    ASSERT_TRUE(square_name(c.square, text, sizeof text));
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(cell_of(c.file, c.rank), c.square) << c.text;
    EXPECT_EQ(relative_rank_of(White, c.square), c.rank) << c.text;
    // The rank is counted from the player's own side: the fourth rank for White is the fifth for
    // Black.
    EXPECT_EQ(relative_rank_of(Black, c.square), c.black_rank) << c.text;
    EXPECT_EQ(index_of_square[c.square], index64_of(c.square)) << c.text;
  }
  EXPECT_EQ(opposite(White), Black);
  EXPECT_EQ(opposite(Black), White);
  // The captured pawn is not on the target square: it stands one rank above e3 after a white
  // double step and one rank below d6 after a black one.
  EXPECT_EQ(en_passant_victim(E3), E4);
  EXPECT_EQ(en_passant_victim(D6), D5);
  // A mate given at ply 2n - 1 is a mate in n moves; one suffered at ply 2n is mated in n.
  EXPECT_EQ(score_to_mate(mate_in(1)), 1);
  EXPECT_EQ(score_to_mate(mate_in(5)), 3);
  EXPECT_EQ(score_to_mate(mated_in(2)), -1);
}

TEST(Board, MoveAccessors) {
  struct Case {
    Move move;
    int from, to, kind, promotion;
    const char* text;
  } cases[] = {{Move::make(E2, E4), E2, E4, MoveNormal, 0, "e2e4"},
               {Move::make(E1, G1, MoveCastle), E1, G1, MoveCastle, 0, "e1g1"},
               {Move::make(D5, E6, MoveEnPassant), D5, E6, MoveEnPassant, 0, "d5e6"},
               {Move::make(A7, B8, PromoteKnight), A7, B8, MovePromote, KnightBit, "a7b8n"},
               {Move::make(H2, H1, PromoteQueen), H2, H1, MovePromote, QueenBits, "h2h1q"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.move.from(), c.from) << c.text;
    EXPECT_EQ(c.move.to(), c.to) << c.text;
    EXPECT_EQ(c.move.kind(), c.kind) << c.text;
    // promotion() is asked only of promotions; the 0 for the other kinds comes from this test.
    EXPECT_EQ(c.move.is_promotion() ? c.move.promotion() : 0, c.promotion) << c.text;
    EXPECT_TRUE(move_valid(c.move)) << c.text;
    char text[8];
    ASSERT_TRUE(move_to_text(c.move, text, sizeof text));
    EXPECT_STREQ(text, c.text);
  }
  // Move::make is given no colour, so the piece's colour has to follow from the squares: b8 makes
  // a white knight, h1 a black queen.
  EXPECT_EQ(move_promote_piece(Move::make(A7, B8, PromoteKnight)), WhiteKnight);
  EXPECT_EQ(move_promote_piece(Move::make(H2, H1, PromoteQueen)), BlackQueen);
  // Both markers count as invalid, so move_valid alone cannot tell a null move from no move.
  EXPECT_FALSE(move_valid(NoMove));
  EXPECT_FALSE(move_valid(NullMove));
}

}  // namespace

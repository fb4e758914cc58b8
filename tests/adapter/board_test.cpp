// The adapter's board: FEN, keys, making moves, castling, attacks and legal move counts.
#include "adapter/board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/key.h"
#include "adapter/notation.h"
#include "adapter/settings.h"
#include "base_support.h"

namespace {

using namespace adapter;

// This is the initial position in exactly the form board_write_fen gives while Chess960 is off, so
// the tests use it both as parser input and as expected output. With the option on, the same board
// is written with HAha in the castling field.
constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Tests build boards with from_fen, advance them with play and read them back with fen_of. Nearly
// every result here therefore rests on the parser and the writer agreeing, which is why the round
// trip is tested first.
class AdapterBoardTest : public ::testing::Test {
 protected:
  // The Chess960 test switches an option that changes how every FEN is written, so each test has
  // to begin from a fresh adapter and not from the settings of the one before.
  void SetUp() override { base_test::fresh_adapter(); }

  // A failed parse is recorded but does not stop the test: gtest's ASSERT macros need a function
  // returning void, and this one returns the board. Since pos begins at -1, the failure message
  // also shows whether the parser set a position at all.
  static AdapterBoard from_fen(const char* fen) {
    AdapterBoard board;
    int pos = -1;
    EXPECT_TRUE(board_parse_fen(&board, fen, &pos)) << fen << " stopped at " << pos;
    return board;
  }
  static std::string fen_of(const AdapterBoard& board) {
    char buffer[FenSize];
    EXPECT_TRUE(board_write_fen(&board, buffer, sizeof buffer));
    return buffer;
  }
  // Plays coordinate moves, each of which must be legal.
  static void play(AdapterBoard* board, const std::vector<std::string>& moves) {
    // Each text is read against the board as the earlier moves left it, so the order of the list
    // matters.
    for (const std::string& text : moves) {
      Move move = move_read_coord(text.c_str(), board);
      // An ASSERT here leaves only this helper, not the calling test, which goes on with the board
      // where play stopped.
      ASSERT_TRUE(move_allowed(move, board)) << text;
      board_apply(board, move);
      // board_apply updates the key and key_compute builds it from the whole board. Comparing them
      // after each move names the first move where the two drift apart.
      ASSERT_EQ(board->hash_key, key_compute(board)) << "after " << text;
    }
  }
};

TEST_F(AdapterBoardTest, FenRoundTrips) {
  // The comparison is on exact text, so each field has to survive. The d6 case keeps its en
  // passant square because a white pawn on e5 can take there, and the last case has Black to move
  // with counters other than 0 and 1.
  const char* cases[] = {
      Start,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "4k3/8/8/8/8/8/8/4K2R b K - 12 40",
  };
  for (const char* fen : cases) EXPECT_EQ(fen_of(from_fen(fen)), fen);
}

TEST_F(AdapterBoardTest, Chess960CastlingFields) {
  // Letters name the rooks' files; the plain letters find the outermost rook.
  AdapterBoard board = from_fen("1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w KQkq - 0 1");
  // Index 0 holds the king-side rook's square and index 1 the queen-side one. Here the king is on
  // d1, so K finds the rook on g1 and Q the one on b1.
  EXPECT_EQ(board.castle_rook[White][0], cell_from_text("g1"));
  EXPECT_EQ(board.castle_rook[White][1], cell_from_text("b1"));
  EXPECT_EQ(fen_of(board), "1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w KQkq - 0 1");
  // Only the writing changes: the same board, already parsed, now gives the rooks' files G and B
  // in place of K and Q.
  option_put("Chess960", "true");
  EXPECT_EQ(fen_of(board), "1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w GBgb - 0 1");
  EXPECT_EQ(fen_of(from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1")),
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  // Plain letters are still understood while the option is on; they are merely written back as
  // files.
  EXPECT_EQ(fen_of(from_fen(Start)), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  AdapterBoard lettered = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  EXPECT_EQ(lettered.castle_rook[White][0], cell_from_text("h1"));
  EXPECT_EQ(lettered.castle_rook[White][1], cell_from_text("a1"));
  EXPECT_EQ(lettered.castle_rook[Black][0], cell_from_text("h8"));
  EXPECT_EQ(lettered.castle_rook[Black][1], cell_from_text("a8"));
}

TEST_F(AdapterBoardTest, MissingCountsGiveZeroAndOne) {
  EXPECT_EQ(fen_of(from_fen("4k3/8/8/8/8/8/8/4K3 w - -")), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
}

TEST_F(AdapterBoardTest, BadFenIsReportedWithoutChangingTheBoard) {
  struct Case {
    const char* fen;
    int pos;
  };
  // pos is a zero-based offset into the text. In the first case the two full ranks and their
  // slashes take offsets 0 to 17, so the 9 is at 18. A bad en passant square is reported at its
  // first character: e9 gives 51, not 52. Text that ends too early gives its own length, as 43
  // does after the piece placement.
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},  // ninth file
      {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 44},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkz - 0 1", 49},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", 51},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 43},
      {"", 0},
  };
  // One good board is reused for all the failures, so a parser that wrote any field before finding
  // the error would show up in the fen_of check below.
  AdapterBoard board = from_fen(Start);
  for (const Case& c : cases) {
    int pos = -1;
    EXPECT_FALSE(board_parse_fen(&board, c.fen, &pos)) << c.fen;
    EXPECT_EQ(pos, c.pos) << c.fen;
    EXPECT_EQ(fen_of(board), Start);
  }
}

TEST_F(AdapterBoardTest, UnplayablePositionsAreRefused) {
  // These texts are well formed, so it is the position itself that is refused. In the fourth case
  // the rook on e7 attacks the black king while White is to move, which would let the king be
  // taken.
  const char* cases[] = {
      "8/8/8/8/8/8/8/4K3 w - - 0 1",                    // no black king
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                 // two white kings
      "4k3/8/8/8/8/8/8/R3K3 b - - 0 1",                 // fine, used as a control below
      "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",                // the side not to move is in check
      "PPPPkPPP/PPPPPPPP/PPPPPPPP/8/8/8/8/4K3 w - - 0 1",  // pawns on the last rank
      "4k3/8/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/4K3 w - - 0 1",  // more pieces than a side can have
      "4k3/8/8/8/8/8/8/4K3 w - e6 0 1",                 // no pawn to take en passant
  };
  for (const char* fen : cases) {
    AdapterBoard board;
    // The control has to be accepted; without it a parser that refused everything would pass this
    // loop.
    bool control = std::string(fen) == "4k3/8/8/8/8/8/8/R3K3 b - - 0 1";
    // The position pointer may be null when the caller does not want the offset.
    EXPECT_EQ(board_parse_fen(&board, fen, nullptr), control) << fen;
  }
}

TEST_F(AdapterBoardTest, BadFenIsFatalOnTheStrictPath) {
  AdapterBoard board;
  // board_from_fen prints its error and ends the run where board_parse_fen would return false.
  // Under test the exit arrives as an AdapterExit exception, so the capture, begun before the
  // call, can still be read afterwards.
  testing::internal::CaptureStderr();
  EXPECT_THROW(board_from_fen(&board, "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
               base_test::AdapterExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "board_from_fen(): bad FEN (pos=18)\n");
}

TEST_F(AdapterBoardTest, KeysMatchThePublishedValues) {
  struct Case {
    std::vector<std::string> moves;
    uint64_t key;
  };
  // The sequences touch the parts of a key that are easy to miss: e4e5 f7f5 sets an en passant
  // square, e1e2 and e8f7 give up castling rights, b4c3 takes en passant, and a1a3 drops only
  // White's queen-side right.
  const Case cases[] = {
      {{}, 0x463B96181691FC9CULL},
      {{"e2e4"}, 0x823C9B50FD114196ULL},
      {{"e2e4", "d7d5"}, 0x0756B94461C50FB0ULL},
      {{"e2e4", "d7d5", "e4e5"}, 0x662FAFB965DB29D4ULL},
      {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},
      {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
      {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
      {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3C8123EA7B067637ULL},
      {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5C3F9B829B279560ULL},
  };
  for (const Case& c : cases) {
    AdapterBoard board = from_fen(Start);
    // play only shows that the stepwise key equals the recomputed one. The fixed values catch an
    // error that both ways of computing share, which would make books from elsewhere unreadable.
    play(&board, c.moves);
    EXPECT_EQ(board.hash_key, c.key) << c.moves.size() << " moves";
  }
}

TEST_F(AdapterBoardTest, EnPassantSquareOnlyWithACapturerBeside) {
  AdapterBoard board = from_fen(Start);
  play(&board, {"e2e4"});
  // No black pawn stands on d4 or f4, so e3 is not recorded even though the pawn moved two
  // squares. Zero means no square.
  EXPECT_EQ(board.en_passant, 0);
  play(&board, {"a7a6", "e4e5", "d7d5"});
  // White's pawn on e5 now stands beside the pawn that landed on d5, so this double step does set
  // the square. The move a7a6 only passes the turn.
  EXPECT_EQ(board.en_passant, cell_from_text("d6"));
  Move take = move_read_coord("e5d6", &board);
  ASSERT_TRUE(move_allowed(take, &board));
  EXPECT_TRUE(move_takes_en_passant(take, &board));
  board_apply(&board, take);
  // The captured pawn stands on d5 while the capturer lands on d6, so it has to be cleared from a
  // square that is not the move's target.
  EXPECT_EQ(board.cells[cell_from_text("d5")], Empty);
  EXPECT_EQ(board.halfmove_clock, 0);
  EXPECT_EQ(board.hash_key, key_compute(&board));
}

TEST_F(AdapterBoardTest, CastlingMovesKingAndRook) {
  struct Case {
    const char* fen;
    const char* move;
    const char* king_to;
    const char* rook_to;
  };
  // Castling is coded as the king moving onto its own rook, so the move's second half names the
  // rook's square and not where the king ends. In the f1g1 case king and rook swap squares:
  // placing one before both are lifted would wipe out the other.
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "g1", "f1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "c1", "d1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "g8", "f8"},
      {"4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", "b1a1", "c1", "d1"},   // king passes the rook's path
      {"4k3/8/8/8/8/8/8/1R3KR1 w GB - 0 1", "f1g1", "g1", "f1"},  // king on its target already
      {"4k3/8/8/8/8/8/8/R4RK1 w F - 0 1", "g1f1", "c1", "d1"},    // king passes its rook
  };
  for (const Case& c : cases) {
    AdapterBoard board = from_fen(c.fen);
    Move move = move_encode(cell_from_text(c.move), cell_from_text(c.move + 2));
    ASSERT_TRUE(move_allowed(move, &board)) << c.fen << " " << c.move;
    ASSERT_TRUE(move_castles(move, &board));
    // board_apply hands the turn over, so the colour has to be taken before the call.
    int colour = board.to_move;
    board_apply(&board, move);
    EXPECT_EQ(board.cells[cell_from_text(c.king_to)], KingFlag | colour) << c.fen;
    EXPECT_EQ(board.cells[cell_from_text(c.rook_to)], RookFlag | colour) << c.fen;
    // Both rights go, not only the one that was used.
    EXPECT_EQ(board.castle_rook[colour][0], 0);
    EXPECT_EQ(board.castle_rook[colour][1], 0);
    // Every case has a king and two rooks on the castling side, so a length of 3 shows that the
    // rook on the target square was not counted as captured.
    EXPECT_EQ(board.piece_list_len[colour], 3) << c.fen;
    EXPECT_EQ(board.hash_key, key_compute(&board));
  }
}

TEST_F(AdapterBoardTest, CastlingRefusedWhenBlockedOrAttacked) {
  struct Case {
    const char* fen;
    bool king_side;
    bool queen_side;
  };
  // The king may not start on, cross or land on an attacked square, and the squares both pieces
  // travel over must be empty. A rook on f4 hits f1, which the king crosses towards g1, but it
  // does not reach d1 or c1, so only the king side is refused. A rook on b4 hits b1, which the
  // king never touches.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
      {"4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", false, false},  // in check
      {"4k3/8/8/8/5r2/8/8/R3K2R w KQ - 0 1", false, true},   // passes an attacked square
      {"4k3/8/8/8/6r1/8/8/R3K2R w KQ - 0 1", false, true},   // lands on an attacked square
      {"4k3/8/8/8/1r6/8/8/R3K2R w KQ - 0 1", true, true},    // only the rook passes b1
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", true, false},    // rook's path blocked
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, true},    // king's path blocked
  };
  for (const Case& c : cases) {
    AdapterBoard board = from_fen(c.fen);
    EXPECT_EQ(move_allowed(move_encode(cell_from_text("e1"), cell_from_text("h1")), &board), c.king_side)
        << c.fen;
    EXPECT_EQ(move_allowed(move_encode(cell_from_text("e1"), cell_from_text("a1")), &board), c.queen_side)
        << c.fen;
  }
}

TEST_F(AdapterBoardTest, CapturingARookOnItsSquareRemovesTheRight) {
  AdapterBoard board = from_fen("r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1");
  // The bishop takes on a8 without any black piece having moved, so the right must also be dropped
  // when the rook's square is the target of a move. Black keeps h8, and White's rights stay.
  play(&board, {"g2a8"});
  EXPECT_EQ(board.castle_rook[Black][1], 0);
  EXPECT_EQ(board.castle_rook[Black][0], cell_from_text("h8"));
  EXPECT_EQ(fen_of(board), "B3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1");
}

TEST_F(AdapterBoardTest, PromotionsComeInOrderAndReplaceThePawn) {
  AdapterBoard board = from_fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  MoveBuffer list;
  list_legal_moves(&list, &board);
  std::vector<uint8_t> pieces;
  // King moves are in the list too, so only the promotions are picked out. With b8 empty and
  // nothing to take on a8 or c8, there are exactly four, and their order is part of what is
  // checked.
  for (int i = 0; i < list.count; i++) {
    if (move_has_promotion(list.moves[i])) pieces.push_back(move_promotion(list.moves[i]));
  }
  EXPECT_EQ(pieces, (std::vector<uint8_t>{KnightFlag, BishopFlag, RookFlag, QueenFlag}));
  play(&board, {"b7b8n"});
  EXPECT_EQ(board.cells[cell_from_text("b8")], WhiteKnight);
  // The counts have to follow the change of piece as well as the square: the pawn's goes down and
  // the knight's goes up.
  EXPECT_EQ(board.kind_count[piece_index(WhitePawn)], 0);
  EXPECT_EQ(board.kind_count[piece_index(WhiteKnight)], 1);
}

TEST_F(AdapterBoardTest, AttackTests) {
  AdapterBoard board = from_fen("4k3/8/8/3p4/8/1B6/8/R3K3 w - - 0 1");
  EXPECT_TRUE(square_hit_by(&board, cell_from_text("a8"), White));   // rook along the file
  EXPECT_TRUE(square_hit_by(&board, cell_from_text("d5"), White));   // bishop
  // The bishop's diagonal from b3 runs over c4 to the pawn on d5 and ends there. The occupied
  // square itself still counts as hit.
  EXPECT_FALSE(square_hit_by(&board, cell_from_text("e6"), White));  // behind the pawn
  // Black's pawn on d5 hits c4 and e4 diagonally, but not d4 straight in front of it.
  EXPECT_TRUE(square_hit_by(&board, cell_from_text("e4"), Black));   // pawn
  EXPECT_FALSE(square_hit_by(&board, cell_from_text("d4"), Black));
  EXPECT_FALSE(board_side_in_check(&board));
  AdapterBoard start = from_fen(Start);
  EXPECT_EQ(board_count_moves(&start), 20);
}

TEST_F(AdapterBoardTest, BoardSameAndDumpLog) {
  AdapterBoard a = from_fen(Start);
  AdapterBoard b = from_fen(Start);
  EXPECT_TRUE(board_same(&a, &b));
  // Both knights return home, so pieces, side to move and rights match the start while the
  // halfmove clock stands at 4 and the move number at 3.
  play(&b, {"g1f3", "g8f6", "f3g1", "f6g8"});
  EXPECT_TRUE(board_same(&a, &b)) << "the move counters are not compared";
  play(&b, {"e2e4"});
  EXPECT_FALSE(board_same(&a, &b));
  base_test::TempFile log("", false);
  ASSERT_TRUE(log_open(log.path.c_str()));
  board_dump_log(&a);
  // The log is closed before it is read back, so that buffered text has reached the file.
  log_close();
  std::string text = log.read();
  EXPECT_NE(text.find("VESKAR rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nVESKAR\n"
                      "VESKAR r n b q k b n r \nVESKAR p p p p p p p p \nVESKAR - - - - - - - - \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("VESKAR R N B Q K B N R \nVESKAR\nVESKAR white to play\nVESKAR\n"),
            std::string::npos)
      << text;
}

// Leaf counts over the legal-move generator; checks the incremental key at every node.
uint64_t perft(const AdapterBoard& board, int depth, bool* keys_ok) {
  MoveBuffer list;
  list_legal_moves(&list, &board);
  // At depth 1 the length of the list is the answer and the moves are not played. From the start
  // position depth 2 plays 20 moves and adds twenty lists of 20, giving 400. The depth must be at
  // least 1, because nothing below that ends the recursion.
  if (depth == 1) return list.count;
  uint64_t total = 0;
  for (int i = 0; i < list.count; i++) {
    // Each move is played on a copy, so no undo is needed and the caller's board stays constant.
    AdapterBoard next = board;
    board_apply(&next, list.moves[i]);
    // The flag is only ever cleared, so a single mismatch deep in the tree survives to the caller,
    // which sets it to true beforehand.
    if (next.hash_key != key_compute(&next)) *keys_ok = false;
    total += perft(next, depth - 1, keys_ok);
  }
  return total;
}

// Standard chess, and Chess960 (castling rights as the rooks' files, castling as king takes rook).
TEST_F(AdapterBoardTest, PerftMatchesReferenceCounts) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  // The tree grows by a factor of twenty or more per ply in ordinary positions, so slow builds
  // stop one ply earlier.
  constexpr int MaxDepth = 3;
#else
  constexpr int MaxDepth = 4;
#endif
  for (const char* name : {"/perft.txt", "/perft960.txt"}) {
    std::ifstream in(std::string(TARVIK_TEST_DATA) + name);
    ASSERT_TRUE(in) << name;
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Each data line holds a FEN, a semicolon, and then the counts for depth 1, 2 and so on,
      // separated by blanks.
      size_t semi = line.find(';');
      ASSERT_NE(semi, std::string::npos);
      AdapterBoard board = from_fen(line.substr(0, semi).c_str());
      std::istringstream counts(line.substr(semi + 1));
      uint64_t expected;
      // The loop ends at MaxDepth or when the line has no further count, so a position may list
      // fewer depths.
      for (int depth = 1; depth <= MaxDepth && counts >> expected; depth++) {
        bool keys_ok = true;
        EXPECT_EQ(perft(board, depth, &keys_ok), expected) << line << " depth " << depth;
        EXPECT_TRUE(keys_ok) << line;
      }
      positions++;
    }
    // A data file holding only comments would otherwise pass without testing anything.
    EXPECT_GT(positions, 0) << name;
  }
}

}  // namespace

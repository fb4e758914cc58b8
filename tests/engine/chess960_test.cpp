// Chess960 rules: move-path counts of the reference positions, the castling cases at the edges of
// the rules, both FEN styles, castling as king takes rook over UCI, and standard chess untouched.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/fen.h"
#include "engine/make_move.h"
#include "engine/movegen.h"
#include "engine_session.h"

namespace {

using namespace engine;

// Chess960 rules for the test's length; standard chess again after it.
class Chess960 : public ::testing::Test {
 protected:
  void SetUp() override { chess960_rules = true; }
  void TearDown() override {
    chess960_rules = false;
    const Board start = engine_test::board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    castle_masks_for(&start);
  }

  static std::string fen_of(const Board& board) {
    char text[FenBufferSize];
    fen_from_board(&board, text, sizeof text);
    return text;
  }
};

TEST_F(Chess960, PerftMatchesTheReferenceCounts) {
  std::ifstream file(std::string(TARVIK_TEST_DATA) + "/perft960.txt");
  ASSERT_TRUE(file.good());
  std::string line;
  int positions = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t semicolon = line.find(';');
    const std::string fen = line.substr(0, semicolon);
    std::istringstream counts(line.substr(semicolon + 1));
    Board board = engine_test::board_of(fen);
    unsigned long long expected;
    for (int depth = 1; counts >> expected; ++depth) {
      EXPECT_EQ(perft_count(&board, depth), expected) << fen << " depth " << depth;
    }
    ++positions;
  }
  EXPECT_EQ(positions, 12);
}

// Each row plays its moves (king takes rook for castling) from the FEN; `after` is the FEN
// reached, or nullptr when the last move must be refused. Every move is taken back at the end
// and must give the starting record back.
TEST_F(Chess960, CastlingCases) {
  struct Case {
    const char* fen;
    const char* moves;
    const char* after;
  } cases[] = {
      // King and rook side by side, each lands on the other's cell.
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // The king already on its target: only the rook moves.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // The rook passes the king's cell and its target; Black the same on its rank.
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"rk6/8/8/8/8/8/8/6K1 b a - 0 1", "b8a8", "2kr4/8/8/8/8/8/8/6K1 w - - 1 1"},
      // A second rook on the way does not belong to the castling; KQkq names the outer rook.
      {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RKR b - - 1 1"},
      {"4k3/8/8/8/8/8/8/4KR1R w K - 0 1", "e1h1", nullptr},
      // A cell the king passes attacked is refused; the rook's way attacked is allowed.
      {"4kr2/8/8/8/8/8/8/4K2R w H - 0 1", "e1h1", nullptr},
      {"1r2k3/8/8/8/8/8/8/R3K3 w A - 0 1", "e1a1", "1r2k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      // In check, or a man on the rook's way: refused.
      {"4k3/8/8/8/8/8/4r3/4K2R w H - 0 1", "e1h1", nullptr},
      {"4k3/8/8/8/8/8/8/RN2K3 w A - 0 1", "e1a1", nullptr},
      // The rook leaving opens the back rank onto the king that stays where it is.
      {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1b1", nullptr},
      // Rights lost by the rook's move (its return gives none back), or by a capture on its cell.
      {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", "h1h2 e8d8 h2h1 d8e8", "4k3/8/8/8/8/8/8/R3K2R w A - 4 1"},
      {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", "h1h2 e8d8 h2h1 d8e8 e1h1", nullptr},
      {"4k3/8/8/8/8/8/6b1/R3K2R b HA - 0 1", "g2h1", "4k3/8/8/8/8/8/8/R3K2b w A - 0 1"},
      // Both FEN styles read alike.
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", "e1g1",
       "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b gb - 1 1"},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1g1",
       "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b gb - 1 1"},
  };
  for (const Case& c : cases) {
    Board board = engine_test::board_of(c.fen);
    const Board start = board;
    std::istringstream moves(c.moves);
    std::vector<std::pair<Move, UndoInfo>> played;
    std::string text;
    bool refused = false;
    while (moves >> text) {
      MoveList legal;
      generate_legal_moves(&legal, &board);
      const Move m = move_from_text(text.c_str(), &board);
      if (!list_contains(&legal, m)) {
        refused = true;
        break;
      }
      played.push_back({m, UndoInfo{}});
      make_move(&board, m, &played.back().second);
      EXPECT_EQ(engine_test::board_problems(board), "") << c.fen << " " << text;
    }
    if (c.after == nullptr) {
      EXPECT_TRUE(refused && moves.peek() == EOF) << c.fen << " " << c.moves;
    } else {
      EXPECT_FALSE(refused) << c.fen << " refused " << text;
      EXPECT_EQ(fen_of(board), c.after) << c.fen << " " << c.moves;
    }
    for (auto it = played.rbegin(); it != played.rend(); ++it) unmake_move(&board, it->first, &it->second);
    EXPECT_TRUE(engine_test::boards_equal(board, start)) << c.fen;
  }
}

// The keys of a position do not depend on the rules it is read under, nor on the FEN style.
TEST_F(Chess960, StandardPositionsKeepTheirKeys) {
  const uint64_t start_key = 0x463b96181691fc9cULL;  // the published key of the start position
  EXPECT_EQ(engine_test::board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").key, start_key);
  EXPECT_EQ(engine_test::board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1").key, start_key);
  chess960_rules = false;
  EXPECT_EQ(engine_test::board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").key, start_key);
}

// Over UCI: the option is announced off, the file letters are read only with it on, castling goes
// in and out as king takes rook, and the engine's own book stays shut.
TEST(Chess960Uci, OptionPositionsAndCastlingMoves) {
  engine_test::EngineSession engine;
  engine.Send("uci");
  EXPECT_EQ(engine.WaitFor("option name UCI_Chess960"), "option name UCI_Chess960 type check default false");
  engine.Send("position fen 4k3/8/8/8/8/8/8/6KR w H - 0 1");
  EXPECT_EQ(engine.WaitFor("info string"), "info string bad FEN (pos=22), position unchanged");

  engine.Send("setoption name UCI_Chess960 value true");
  engine.Send("position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1 moves e1g1 e8b8");
  engine.Send("perft 1");
  std::string line, split;
  while (engine.ReadLine(line) && line.rfind("Nodes searched", 0) != 0) split += line + "\n";
  EXPECT_EQ(line, "Nodes searched: 24");  // both sides castled: 16 pawn, 7 rook and 1 king moves

  engine.Send("position fen 4k3/8/8/8/8/8/8/4K2R w H - 0 1");
  engine.Send("perft 1");
  split.clear();
  while (engine.ReadLine(line) && line.rfind("Nodes searched", 0) != 0) split += line + "\n";
  EXPECT_NE(split.find("e1h1: 1"), std::string::npos) << split;
  // Castling is the only mate: the rook reaches d1 through the king's cell.
  engine.Send("position fen 2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1");
  engine.Send("go depth 3");
  EXPECT_EQ(engine.WaitFor("bestmove").substr(0, 13), "bestmove b1a1");

  // Rules changed under a position with Chess960 rights: the start position instead.
  engine.Send("position fen 4k3/8/8/8/8/8/8/6KR w H - 0 1");
  engine.Send("setoption name UCI_Chess960 value false");
  engine.Send("perft 1");
  EXPECT_EQ(engine.WaitFor("Nodes searched"), "Nodes searched: 20");
}

}  // namespace

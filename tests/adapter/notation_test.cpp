// Coordinate and SAN notation, move lines, and the game record with its status rules.
#include "adapter/notation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "adapter/game.h"
#include "adapter/settings.h"
#include "base_support.h"

namespace {

using namespace adapter;

// Checks that moves turn into text and back without loss, and that a game record built from them
// keeps its history and reaches the right outcome. Most tests walk a table of positions, read or
// write a move on a board made from the FEN, and judge it with move_allowed, since a reader may
// return a move that is not legal. Castling is held as the king moving onto its own rook, and the
// Chess960 option decides whether coordinates show it that way. Tests that switch an option must
// mind the calls after it.
constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class NotationTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::fresh_adapter(); }

  // A FEN that fails to parse is reported, but the board is still returned and the test goes on.
  static AdapterBoard from_fen(const char* fen) {
    AdapterBoard board;
    EXPECT_TRUE(board_parse_fen(&board, fen, nullptr)) << fen;
    return board;
  }
  static Move coord(const char* text) {
    return move_encode(cell_from_text(text), cell_from_text(text + 2));
  }
  // The marker text makes a refused write show up in the comparison and keeps the unset buffer
  // from being read.
  static std::string san(Move move, const AdapterBoard& board) {
    char buffer[MoveTextSize];
    if (!move_to_san(move, &board, buffer, sizeof buffer)) return "(failed)";
    return buffer;
  }
  static std::string can(Move move, const AdapterBoard& board) {
    char buffer[MoveTextSize];
    if (!move_to_can(move, &board, buffer, sizeof buffer)) return "(failed)";
    return buffer;
  }
};

TEST_F(NotationTest, ReadingSan) {
  struct Case {
    const char* fen;
    const char* text;
    const char* move;  // coordinates with the promotion letter, or "" for no legal move
  };
  const Case cases[] = {
      {Start, "Nf3", "g1f3"},
      {Start, "g1f3", "g1f3"},
      {Start, "Ngf3", "g1f3"},
      {Start, "Ng1f3", "g1f3"},
      {Start, "Ng1-f3", "g1f3"},
      {Start, "Nf", ""},
      {Start, "N", ""},
      {Start, "", ""},
      {Start, "e4", "e2e4"},
      {Start, "e3", "e2e3"},
      {Start, "e5", ""},
      {Start, "Ke2", ""},
      {Start, "O-O", ""},
      {Start, "Nf3+", "g1f3"},
      {Start, "Nf3xyzzy-and-a-very-long-tail", ""},
      // Two knights reach d2: the plain letter is ambiguous.
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", ""},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
      // The knight on e4 is pinned to its king: Nf6 names the one on g4.
      {"4r2k/8/8/8/4N1N1/8/8/4K3 w - - 0 1", "Nf6", "g4f6"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8q", "e7e8q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N+", "e7e8n"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K", ""},
      {"k4n2/4P3/8/8/8/8/8/4K3 w - - 0 1", "exf8=R", "e7f8r"},
      {"rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "exd6", "e5d6"},
      {"rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "exd6e.p.", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1h1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1a1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1h1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O+", "e8a8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kkq - 0 1", "e8c8", "e8a8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1c1", ""},
  };
  for (const Case& c : cases) {
    AdapterBoard board = from_fen(c.fen);
    Move move = move_read_san(c.text, &board);
    std::string expected = c.move;
    if (expected.empty()) {
      // Either answer is right for an illegal text: the reader may give NoMove or a move that the
      // legality check then turns down.
      EXPECT_TRUE(move == NoMove || !move_allowed(move, &board)) << c.fen << " " << c.text;
      continue;
    }
    option_put("Chess960", "true");  // king-onto-rook, so the castling moves read as written
    EXPECT_EQ(can(move, board), expected) << c.fen << " " << c.text;
    // Switched back so that the next text is read under the normal castling rules.
    option_put("Chess960", "false");
    EXPECT_TRUE(move_allowed(move, &board)) << c.fen << " " << c.text;
  }
}

TEST_F(NotationTest, WritingSan) {
  struct Case {
    const char* fen;
    const char* move;
    const char* san;
  };
  const Case cases[] = {
      {Start, "g1f3", "Nf3"},
      {Start, "e2e4", "e4"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a1a2", "R1a2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      {"4r2k/8/8/8/4N1N1/8/8/4K3 w - - 0 1", "g4f6", "Nf6"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
      {"k4n2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7f8n", "exf8=N"},
      {"rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6", "exd6"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "O-O-O"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", "O-O"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", "O-O+"},  // the rook checks from f1
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
  };
  for (const Case& c : cases) {
    AdapterBoard board = from_fen(c.fen);
    // The fifth character is the closing zero for a plain move, so looking at it stays inside the
    // string. Piece codes 4 and 1 stand for queen and knight.
    Move move = c.move[4] == 'q' ? move_make(cell_from_text(c.move), cell_from_text(c.move + 2), 4)
                : c.move[4] == 'n' ? move_make(cell_from_text(c.move), cell_from_text(c.move + 2), 1)
                                   : coord(c.move);
    ASSERT_TRUE(move_allowed(move, &board)) << c.fen << " " << c.move;
    EXPECT_EQ(san(move, board), c.san) << c.fen;
  }
  char small[7];
  AdapterBoard start = from_fen(Start);
  // "Nf3" would fit into 7 bytes. The writer asks for room for its longest text instead of
  // measuring the move at hand.
  EXPECT_FALSE(move_to_san(coord("g1f3"), &start, small, sizeof small));
  // The same rule for coordinates: "g1f3" with its closing zero is 5 bytes, yet a size of 5 is
  // refused.
  EXPECT_FALSE(move_to_can(coord("g1f3"), &start, small, 5));
}

// Every legal move, written in SAN and read back, is the same move.
TEST_F(NotationTest, SanRoundTripOverReferencePositions) {
  std::ifstream in(std::string(TARVIK_TEST_DATA) + "/perft.txt");
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The FEN ends at the first semicolon; the rest of the line is not used here.
    AdapterBoard root = from_fen(line.substr(0, line.find(';')).c_str());
    MoveBuffer first;
    list_legal_moves(&first, &root);
    for (int i = 0; i < first.count; i++) {
      // Starts from the root again for each first move, so the moves tested are those of every
      // position one move deep.
      AdapterBoard board = root;
      board_apply(&board, first.moves[i]);
      MoveBuffer list;
      list_legal_moves(&list, &board);
      for (int j = 0; j < list.count; j++) {
        std::string text = san(list.moves[j], board);
        EXPECT_EQ(move_read_san(text.c_str(), &board), list.moves[j]) << text;
        // A mating move carries "#" alone, never after a "+".
        EXPECT_EQ(text.find("+#"), std::string::npos);
        checked++;
      }
    }
  }
  // If the data file could not be read, the loop would not run at all and the test would pass
  // without checking a move.
  EXPECT_GT(checked, 1000);
}

TEST_F(NotationTest, CoordinateNotation) {
  AdapterBoard castle = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // Both spellings, king to g1 and king onto the rook, must give the same stored move.
  Move short_castle = move_read_coord("e1g1", &castle);
  EXPECT_EQ(short_castle, coord("e1h1"));
  EXPECT_EQ(move_read_coord("e1h1", &castle), short_castle);
  EXPECT_EQ(can(short_castle, castle), "e1g1");
  EXPECT_EQ(san(short_castle, castle), "O-O");
  option_put("Chess960", "true");
  EXPECT_EQ(can(short_castle, castle), "e1h1");
  option_put("Chess960", "false");

  AdapterBoard promote = from_fen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
  // Without a promotion letter the move is readable but not legal. The workaround option below
  // makes it a queen promotion.
  Move bare = move_read_coord("e7e8", &promote);
  EXPECT_FALSE(move_allowed(bare, &promote));
  option_put("PromoteWorkAround", "true");
  Move worked = move_read_coord("e7e8", &promote);
  EXPECT_TRUE(move_allowed(worked, &promote));
  EXPECT_EQ(can(worked, promote), "e7e8q");
  // The option is still on here: it fills in a missing letter, while a capital one is accepted and
  // an unknown one refused.
  EXPECT_EQ(move_read_coord("e7e8N", &promote), move_read_coord("e7e8n", &promote));
  EXPECT_EQ(move_read_coord("e7e8x", &promote), NoMove);
  EXPECT_EQ(move_read_coord("e7", &promote), NoMove);
  EXPECT_EQ(move_read_coord("i7e8", &promote), NoMove);
}

TEST_F(NotationTest, MoveLines) {
  AdapterBoard start = from_fen(Start);
  Move line[MaxMoves];
  // Reading stops at the illegal e1e3, so three moves count and the b8c6 after it is ignored. The
  // double blank does no harm.
  EXPECT_EQ(line_read_coord(line, &start, "e2e4 e7e5  g1f3 e1e3 b8c6", MaxMoves), 3);
  EXPECT_EQ(line[3], NoMove);
  // The size includes the closing NoMove, so room for 3 holds two moves.
  EXPECT_EQ(line_read_coord(line, &start, "e2e4 e7e5 g1f3", 3), 2);
  char text[1024];
  line_read_coord(line, &start, "e2e4 e7e5 g1f3 b8c6 f1b5", MaxMoves);
  ASSERT_TRUE(line_write_san(line, &start, text, sizeof text));
  EXPECT_STREQ(text, "e4 e5 Nf3 Nc6 Bb5");
  // The second e2e4 is illegal once the pawn has left e2. The writer ends the text there and still
  // reports success.
  Move broken[] = {coord("e2e4"), coord("e2e4"), NoMove};
  ASSERT_TRUE(line_write_san(broken, &start, text, sizeof text));
  EXPECT_STREQ(text, "e4");
  // Refused for its size alone, although "e4" would fit easily.
  EXPECT_FALSE(line_write_san(broken, &start, text, 1000));
  // A full line of long moves stays inside the buffer.
  AdapterBoard knights = from_fen("3k4/8/8/8/8/8/8/1N2KN2 w - - 0 1");
  const char* cycle[] = {"b1d2", "d8e8", "d2b1", "e8d8"};
  std::vector<Move> shuffle;
  // One cycle takes 17 characters, so 255 moves would need 63 * 17 + 12 = 1083, more than the 1024
  // of the buffer. The writer has to stop early and still succeed.
  for (int i = 0; i < 255; i++) shuffle.push_back(coord(cycle[i % 4]));
  shuffle.push_back(NoMove);
  ASSERT_TRUE(line_write_san(shuffle.data(), &knights, text, sizeof text));
  EXPECT_EQ(std::string(text).substr(0, 17), "Nbd2 Ke8 Nb1 Kd8 ");
  EXPECT_LT(std::string(text).size(), sizeof text);
}

class GameTest : public NotationTest {
 protected:
  // Each text is read on the game's current board. The ASSERT ends only this helper, so after a
  // bad move the test goes on with a shorter game.
  void play(Game* game, const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
      Move move = move_read_san(text.c_str(), &game->current);
      ASSERT_TRUE(move_allowed(move, &game->current)) << text;
      game_add_move(game, move);
    }
  }
  Game game_;
};

TEST_F(GameTest, StatusRules) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
    int outcome;
  };
  // The edges matter most: a halfmove clock of 99 becomes 100 with Rc1 and ends the game, while 98
  // becomes 99 and does not. One knight round trip is the second occurrence of the start position,
  // two are the third.
  const Case cases[] = {
      {Start, {"f3", "e5", "g4", "Qh4"}, GAME_MATE_BY_BLACK},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", {"Ra8"}, GAME_MATE_BY_WHITE},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", {}, GAME_STALEMATE},
      {"k7/8/8/8/8/8/8/1B5K w - - 0 1", {}, GAME_NO_MATERIAL},
      {"k7/8/8/8/8/8/8/1N5K w - - 0 1", {}, GAME_NO_MATERIAL},
      {"k1b5/8/8/8/8/8/8/1B5K w - - 0 1", {}, GAME_NO_MATERIAL},  // both bishops on light squares
      {"kb6/8/8/8/8/8/8/1B5K w - - 0 1", {}, GAME_ON},            // on opposite colours
      {"k7/8/8/8/8/8/8/NN5K w - - 0 1", {}, GAME_ON},
      {"k7/8/8/8/8/8/8/1B5K b - - 0 1", {"Kb7"}, GAME_NO_MATERIAL},
      {"k7/8/8/8/8/8/8/1R5K w - - 99 80", {"Rc1"}, GAME_FIFTY_MOVES},
      {"k7/8/8/8/8/8/8/1R5K w - - 98 80", {"Rc1"}, GAME_ON},
      {Start, {"Nf3", "Nf6", "Ng1", "Ng8"}, GAME_ON},
      {Start, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"}, GAME_THREEFOLD},
      // A pawn move in between starts the count again.
      {Start, {"Nf3", "Nf6", "Ng1", "Ng8", "e4", "e5", "Nf3", "Nf6", "Ng1", "Ng8"}, GAME_ON},
  };
  for (const Case& c : cases) {
    game_setup(&game_, c.fen);
    play(&game_, c.moves);
    EXPECT_EQ(game_outcome(&game_), c.outcome) << c.fen << " after " << c.moves.size();
  }
}

TEST_F(GameTest, SeekingKeepsTheStoredMoves) {
  game_reset(&game_);
  play(&game_, {"e4", "e5", "Nf3", "Nc6"});
  AdapterBoard after_two;
  game_board_at(&game_, &after_two, 2);
  // Seeking back moves only the current point; the moves behind it stay stored and can be reached
  // again.
  game_seek(&game_, 1);
  EXPECT_EQ(game_played(&game_), 1);
  EXPECT_EQ(game_stored(&game_), 4);
  EXPECT_EQ(game_to_move(&game_), Black);
  AdapterBoard later;
  // Asks for a position past the current point, which has to be built from the stored moves.
  game_board_at(&game_, &later, 2);
  EXPECT_TRUE(board_same(&later, &after_two));
  game_seek(&game_, 4);
  EXPECT_EQ(game_fullmoves(&game_), 2);
  // At the end of the record, dropping the last move shortens both the played and the stored
  // count.
  game_drop_last(&game_);
  EXPECT_EQ(game_played(&game_), 3);
  EXPECT_EQ(game_stored(&game_), 3);
  game_seek(&game_, 2);
  // A new move after seeking back replaces what was stored from there on: two moves are kept and
  // d4 becomes the third.
  play(&game_, {"d4"});
  EXPECT_EQ(game_stored(&game_), 3);
  EXPECT_EQ(game_move_at(&game_, 2), move_encode(cell_from_text("d2"), cell_from_text("d4")));
  // The key at index 2 belongs to the position before the move at index 2, that is, after two
  // moves.
  EXPECT_EQ(game_.keys[2], after_two.hash_key);
}

TEST_F(GameTest, RefusedSetupKeepsTheGame) {
  game_reset(&game_);
  play(&game_, {"e4"});
  // A board without kings is refused with a plain false, and the running game is left as it was.
  EXPECT_FALSE(game_try_setup(&game_, "8/8/8/8/8/8/8/8 w - - 0 1"));
  EXPECT_EQ(game_played(&game_), 1);
  testing::internal::CaptureStderr();
  // Unlike game_try_setup, this call treats a bad FEN as fatal.
  EXPECT_THROW(game_setup(&game_, "nonsense"), base_test::AdapterExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "board_from_fen(): bad FEN (pos=1)\n");
}

TEST_F(GameTest, FullRecordIsFatal) {
  game_reset(&game_);
  // The knights go out and back, so legal moves never run out. Adding moves is not stopped by the
  // repetition this causes.
  const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < GameCapacity; i++) {
    game_add_move(&game_, move_read_coord(cycle[i % 4], &game_.current));
  }
  // The record takes exactly its capacity; the next move is the first to fail.
  EXPECT_EQ(game_played(&game_), GameCapacity);
  testing::internal::CaptureStderr();
  EXPECT_THROW(game_add_move(&game_, move_read_coord("g1f3", &game_.current)), base_test::AdapterExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "game_add_move(): game overflow\n");
}

}  // namespace

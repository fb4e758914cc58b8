// Move ordering: the stages and their order, no move twice, safe and unsafe captures, killers and
// the halving rules of the history counters.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core_fixture.h"
#include "engine/attack.h"
#include "engine/movegen.h"
#include "engine/order.h"

namespace {

using namespace engine;

// White: a safe capture of the knight on c3, an unsafe capture of the guarded pawn on d5.
constexpr const char* TwoCaptures = "4k3/8/4p3/3p4/8/2n5/3Q4/4K3 w - - 0 1";

// The text is resolved against the board, so pass the position in which the move is to be played.
Move M(const Board& board, const char* text) { return move_from_text(text, &board); }

// Collects the moves in the order the full-search orderer hands them out, until NoMove ends the
// sequence. The height selects which killers are used.
std::vector<Move> DrainFull(Board& board, Move tt_move, int height) {
  CheckInfo info;
  // The check information has to be filled in first, because the orderer is started with it.
  find_checkers(&board, &info);
  MoveOrderer orderer;
  orderer_start(&orderer, &board, &info, 5, height, tt_move);
  std::vector<Move> moves;
  for (Move m = orderer_next(&orderer); m != NoMove; m = orderer_next(&orderer)) moves.push_back(m);
  return moves;
}

// Equal sizes together with exactly one sighting of each legal move rule out missing, repeated and
// illegal moves alike. A move that never came out reads as 0 from the map.
void ExpectSameMovesOnce(const std::vector<Move>& got, Board& board) {
  MoveList legal;
  generate_legal_moves(&legal, &board);
  std::map<uint16_t, int> seen;
  for (Move m : got) seen[m.bits()]++;
  EXPECT_EQ(got.size(), static_cast<std::size_t>(legal.size));
  for (int i = 0; i < legal.size; i++) EXPECT_EQ(seen[legal.move[i].bits()], 1) << legal.move[i];
}

TEST(Order, RootOrderBeforeAnySearch) {
  ordering_reset();
  Board board = engine_test::board_of(TwoCaptures);
  MoveList list;
  generate_legal_moves(&list, &board);
  list_set_order_values(&list);
  list_order(&list);
  // The first sort puts the list in index order. This scoring then lifts the safe capture and
  // sinks the losing one, while the quiet moves, with no history yet, have to stay in index order
  // through the second sort.
  score_moves(&list, &board, 0, NoMove);
  list_order(&list);
  ASSERT_GE(list.size, 4);
  EXPECT_EQ(list.move[0], M(board, "d2c3"));
  EXPECT_EQ(list.move[list.size - 1], M(board, "d2d5"));
  // Starts at 2 and stops before the last entry, so only the quiet moves between the two captures
  // are compared.
  for (int i = 2; i < list.size - 1; i++) {
    EXPECT_LT(move_order_index(list.move[i - 1]), move_order_index(list.move[i])) << i;
  }
}

TEST(Order, StagesGiveEveryMoveOnceWithKillersAndTableMove) {
  ordering_reset();
  Board board = engine_test::board_of(TwoCaptures);
  const Move killer2 = M(board, "d2d3");
  const Move killer1 = M(board, "e1f1");
  // Recorded first, this move is pushed to the second slot when the other killer arrives.
  record_best_move(killer2, &board, 2, 3);
  record_best_move(killer1, &board, 2, 3);
  record_best_move(killer1, &board, 2, 3);  // the first killer again leaves both in place
  EXPECT_EQ(killer_of(3, 0), killer1);
  EXPECT_EQ(killer_of(3, 1), killer2);
  // The table move is also the first killer here, so it must come out at the front and not again
  // at the killer stage.
  const std::vector<Move> moves = DrainFull(board, killer1, 3);
  ExpectSameMovesOnce(moves, board);
  ASSERT_GE(moves.size(), 4u);
  EXPECT_EQ(moves[0], killer1);
  EXPECT_EQ(moves[1], M(board, "d2c3"));
  EXPECT_EQ(moves[2], killer2);
  EXPECT_EQ(moves.back(), M(board, "d2d5"));  // the losing capture comes after all quiet moves
}

TEST(Order, EvasionsComeOutOnceWithTheTableMoveFirst) {
  ordering_reset();
  Board board = engine_test::board_of("4k3/8/8/8/8/3n4/8/R3K2R w KQ - 0 1");
  CheckInfo info;
  find_checkers(&board, &info);
  // Guards the premise: the knight on d3 gives the only check, so the orderer has to produce
  // evasions.
  ASSERT_EQ(info.count, 1);
  const Move tt = M(board, "e1e2");
  const std::vector<Move> moves = DrainFull(board, tt, 1);
  ExpectSameMovesOnce(moves, board);
  EXPECT_EQ(moves[0], tt);
}

TEST(Order, QuiescenceDropsUnsafeCaptures) {
  Board board = engine_test::board_of(TwoCaptures);
  CheckInfo info;
  find_checkers(&board, &info);
  MoveOrderer orderer;
  orderer_start_qs(&orderer, &board, &info, false);
  std::vector<Move> moves;
  for (Move m = orderer_next(&orderer); m != NoMove; m = orderer_next(&orderer)) moves.push_back(m);
  // Neither the quiet moves nor the losing capture on d5 may appear.
  EXPECT_EQ(moves, std::vector<Move>{M(board, "d2c3")});
}

// Promotions are judged as well as captures. A queen promotion on an empty a8 is safe and a knight
// promotion is not; taking the rook on a8 is safe only when promoting to a queen; promoting on b8
// fails because that rook guards the square. The pawn taking the knight on d5 is safe although c6
// guards it, since it wins the dearer piece.
TEST(Order, CaptureSafety) {
  const struct {
    const char* fen;
    const char* move;
    bool safe;
  } cases[] = {
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", false},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", true},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8r", false},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", false},
      {TwoCaptures, "d2c3", true},
      {TwoCaptures, "d2d5", false},
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
  };
  for (const auto& c : cases) {
    const Board board = engine_test::board_of(c.fen);
    EXPECT_EQ(capture_is_safe(M(board, c.move), &board), c.safe) << c.fen << " " << c.move;
  }
}

TEST(Order, TryCountHalvesOnlyItsOwnIndex) {
  ordering_reset();
  const Board board = engine_test::board_of(TwoCaptures);
  const Move m = M(board, "d2d3"), other = M(board, "d2e2");
  // Both counters start at 1, so 16382 failures bring the tries to 16383. One more reaches 16384
  // and halves them to 8192; the hits stay at 1, because halving rounds up.
  for (int i = 0; i < 16382; i++) history_failure(m, &board);
  EXPECT_EQ(history_tries_of(m, &board), 16383);
  history_failure(m, &board);
  EXPECT_EQ(history_tries_of(m, &board), 8192);
  EXPECT_EQ(history_hits_of(m, &board), 1);
  EXPECT_EQ(history_tries_of(other, &board), 1);
  history_success(other, &board);
  EXPECT_EQ(history_hits_of(other, &board), 2);
  EXPECT_EQ(history_tries_of(other, &board), 2);
  history_failure(M(board, "d2c3"), &board);  // captures leave the counters alone
  EXPECT_EQ(history_tries_of(M(board, "d2c3"), &board), 1);
}

TEST(Order, HistoryScoreHalvesEveryEntry) {
  ordering_reset();
  const Board board = engine_test::board_of(TwoCaptures);
  const Move m = M(board, "d2d3"), other = M(board, "e1f2");
  record_best_move(other, &board, 3, 0);
  // Each call adds the depth squared, so 163 calls at depth 10 give 16300. The next makes 16400,
  // which passes the limit and halves the whole table: 8200 here, and the other move's 9 becomes
  // 5, rounded up.
  for (int i = 0; i < 163; i++) record_best_move(m, &board, 10, 0);
  EXPECT_EQ(history_score_of(m, &board), 16300);
  record_best_move(m, &board, 10, 0);
  EXPECT_EQ(history_score_of(m, &board), 8200);
  EXPECT_EQ(history_score_of(other, &board), 5);
}

}  // namespace

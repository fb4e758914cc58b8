#pragma once
// Staged move ordering for the full and quiescence searches, with killer moves and three history
// tables (score, hits, tries) that live for one search.
#include <cstdint>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/movegen.h"

namespace engine {

constexpr int OrderTableMove = 32766;
constexpr int OrderGoodCapture = 4000;
constexpr int OrderBadCapture = -28000;
constexpr int OrderKiller1 = 4;
constexpr int OrderKiller2 = 3;
constexpr int OrderQuietBase = -24000;
constexpr int HistoryMax = 16384;  // history ratios run 0..HistoryMax
constexpr int HistorySize = 768;   // 12 men x 64 destinations
constexpr int KillerHeights = 256;

enum Stage : int {
  StageTableMove, StageGoodCaptures, StageBadCaptures, StageKillers, StageQuiet, StageEvasions,
  StageQsEvasions, StageQsCaptures, StageQsChecks, StageEnd,
};

enum OrderFilter : int {
  FilterNone, FilterTableMove, FilterGoodCaptures, FilterBadCaptures, FilterKillers, FilterQuiet,
  FilterLegal, FilterQsCaptures, FilterQsChecks,
};

struct MoveOrderer {
  int depth;
  int height;
  Move tt_move;
  Move killer1;
  Move killer2;
  const Stage* stage_index;  // next stage to prepare
  OrderFilter filter;
  int pos;
  int history_ratio;
  Board* board;
  const CheckInfo* check_info;
  MoveList list;
  MoveList bad_captures;
};

void ordering_reset();

void orderer_start(MoveOrderer* orderer, Board* board, const CheckInfo* check_info, int depth, int height,
                   Move tt_move);
Move orderer_next(MoveOrderer* orderer);
void orderer_start_qs(MoveOrderer* orderer, Board* board, const CheckInfo* check_info, bool checks_wanted);

void score_moves(MoveList* list, const Board* board, int height, Move tt_move);
void score_captures(MoveList* list, const Board* board);
int capture_order_value(Move m, const Board* board);
bool capture_is_safe(Move m, const Board* board);

void record_best_move(Move m, const Board* board, int depth, int height);
void history_success(Move m, const Board* board);
void history_failure(Move m, const Board* board);

// Read access for tests.
int history_score_of(Move m, const Board* board);
int history_hits_of(Move m, const Board* board);
int history_tries_of(Move m, const Board* board);
Move killer_of(int height, int slot);

}  // namespace engine

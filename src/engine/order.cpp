// Move ordering: moves come out stage by stage (table move, safe captures, killers, quiet moves by
// history, unsafe captures), each tested for legality only when it is about to be searched.
#include "engine/order.h"

#include "engine/see.h"

namespace engine {

namespace {

// The three history arrays share one index, history_index, while killers are indexed by height
// with the newest in slot 0. ordering_reset must run on a thread before its first search: a zero
// in history_tries would be divided by in accept.
struct OrderingTables {
  Move killer_moves[KillerHeights][2];
  uint16_t history_score[HistorySize];
  uint16_t history_hits[HistorySize];
  uint16_t history_tries[HistorySize];
};

// Each search thread orders its moves by its own killers and history.
thread_local OrderingTables tables;

// Stage sequences, one per entry point.
constexpr Stage SequenceEvasions[] = {StageEvasions, StageEnd};
constexpr Stage SequenceNormal[] = {StageTableMove, StageGoodCaptures, StageKillers, StageQuiet,
                                    StageBadCaptures, StageEnd};
constexpr Stage SequenceQsEvasions[] = {StageQsEvasions, StageEnd};
constexpr Stage SequenceQsChecks[] = {StageQsCaptures, StageQsChecks, StageEnd};
constexpr Stage SequenceQsCaptures[] = {StageQsCaptures, StageEnd};

// Reads the moving piece from its origin square, so the board must still be in the position before
// the move. Piece index 2 going to square 28 gives 2 * 64 + 28 = 156; the largest index is 11 * 64
// + 63 = 767.
int history_index(Move m, const Board* board) {
  return index12_of_piece[board->square[m.from()]] * 64 + m.to64();
}

int clamp_height(int height) { return height < 0 ? 0 : (height >= KillerHeights ? KillerHeights - 1 : height); }

// Fills the list for one stage, rewinds pos and picks the filter that accept will apply to each
// move. The work is put off until the stage is reached, so a cutoff on an early move saves
// generating and sorting the later ones.
void prepare_stage(MoveOrderer* o, Stage stage) {
  o->pos = 0;
  MoveList* list = &o->list;
  switch (stage) {
    case StageTableMove:
      list_clear(list);
      if (o->tt_move != NoMove) list_add(list, o->tt_move);
      o->filter = FilterTableMove;
      break;
    case StageGoodCaptures:
      generate_captures(list, o->board);
      score_captures(list, o->board);
      list_order(list);
      // accept fills bad_captures while this stage's list is walked, so it has to be emptied
      // before the first move is handed out.
      list_clear(&o->bad_captures);
      o->filter = FilterGoodCaptures;
      break;
    case StageBadCaptures:
      // No sort is needed: the unsafe captures were set aside in the order of the already sorted
      // capture list.
      list_duplicate(list, &o->bad_captures);
      o->filter = FilterBadCaptures;
      break;
    case StageKillers:
      list_clear(list);
      if (o->killer1 != NoMove) list_add(list, o->killer1);
      if (o->killer2 != NoMove) list_add(list, o->killer2);
      o->filter = FilterKillers;
      break;
    case StageQuiet:
      generate_quiet_moves(list, o->board);
      if (list->size >= 2) {
        for (int i = 0; i < list->size; i++) {
          // The sum fits 16 bits: a history score of 16383 becomes -24000 + 16383 = -7617.
          list->value[i] = int16_t(OrderQuietBase + tables.history_score[history_index(list->move[i], o->board)]);
        }
        list_order(list);
      }
      o->filter = FilterQuiet;
      break;
    case StageEvasions:
      // Prepared by orderer_start; never reached through the sequence.
      list_clear(list);
      o->filter = FilterNone;
      break;
    case StageQsEvasions:
      generate_evasions(list, o->board, o->check_info, false);
      if (list->size >= 2) {
        for (int i = 0; i < list->size; i++) {
          const Move m = list->move[i];
          // Quiet evasions all get the same low value, which puts them behind the tactical ones.
          list->value[i] = int16_t(is_tactical(m, o->board) ? capture_order_value(m, o->board) : -24000);
        }
        list_order(list);
      }
      o->filter = FilterLegal;
      break;
    case StageQsCaptures:
      generate_captures(list, o->board);
      score_captures(list, o->board);
      list_order(list);
      o->filter = FilterQsCaptures;
      break;
    case StageQsChecks:
      generate_quiet_checks(list, o->board);
      o->filter = FilterQsChecks;
      break;
    case StageEnd:
      list_clear(list);
      o->filter = FilterNone;
      break;
  }
}

bool legal(Move m, const MoveOrderer* o) { return pseudo_move_is_legal(m, o->board); }

// Applies the current stage's filter; true when the move is to be searched.
bool accept(MoveOrderer* o, Move m) {
  switch (o->filter) {
    case FilterNone:
      return true;
    case FilterTableMove:
      // The table move was not generated from this board, so it has to pass the pseudo-legality
      // test before the legality test means anything.
      return move_is_pseudo_legal(m, o->board) && legal(m, o);
    case FilterGoodCaptures:
      // The table move already had its turn in the first stage; searching it again here would be
      // wasted work.
      if (m == o->tt_move) return false;
      if (!capture_is_safe(m, o->board)) {
        // Set aside without a legality test, which FilterBadCaptures makes later if the search
        // gets that far.
        list_add(&o->bad_captures, m);
        return false;
      }
      return legal(m, o);
    case FilterBadCaptures:
    case FilterLegal:
      return legal(m, o);
    case FilterKillers:
      if (m == o->tt_move) return false;
      // A killer was recorded in another position at this height, so its piece may be gone or its
      // path blocked here.
      return quiet_move_is_pseudo_legal(m, o->board) && legal(m, o);
    case FilterQuiet: {
      if (m == o->tt_move || m == o->killer1 || m == o->killer2) return false;
      if (!legal(m, o)) return false;
      const int index = history_index(m, o->board);
      // Share of tries that succeeded, on a scale of HistoryMax: 3 hits in 4 tries give 3 * 16384
      // / 4 = 12288. Hits never exceed tries and tries start at 1, so the result stays within the
      // scale.
      o->history_ratio = tables.history_hits[index] * HistoryMax / tables.history_tries[index];
      return true;
    }
    case FilterQsCaptures:
      // Unlike in the full search, unsafe captures are dropped here and not kept for a later
      // stage.
      return capture_is_safe(m, o->board) && legal(m, o);
    case FilterQsChecks:
      return see_value(m, o->board) >= 0 && legal(m, o);
  }
  return false;
}

// Hands out accepted moves from the current list and prepares the next stage once it runs dry.
// stage_index is not moved past StageEnd, so further calls after the last move keep returning
// NoMove. history_ratio is set to full before each test, and only the quiet filter lowers it.
Move next_move(MoveOrderer* o) {
  for (;;) {
    while (o->pos < o->list.size) {
      const Move m = o->list.move[o->pos++];
      o->history_ratio = HistoryMax;
      if (accept(o, m)) return m;
    }
    const Stage stage = *o->stage_index;
    if (stage == StageEnd) return NoMove;
    o->stage_index++;
    prepare_stage(o, stage);
  }
}

}  // namespace

void ordering_reset() {
  for (auto& k : tables.killer_moves) k[0] = k[1] = NoMove;
  for (int i = 0; i < HistorySize; i++) {
    tables.history_score[i] = 0;
    // Starting hits and tries at 1 gives an untried move the full ratio and keeps the divisor
    // above zero.
    tables.history_hits[i] = 1;
    tables.history_tries[i] = 1;
  }
}

void orderer_start(MoveOrderer* o, Board* board, const CheckInfo* check_info, int depth, int height,
                   Move tt_move) {
  o->depth = depth;
  o->height = height;
  o->tt_move = tt_move;
  // The killers are copied, so the killer stage and the quiet filter agree on them even if deeper
  // searches replace the table's pair meanwhile.
  o->killer1 = tables.killer_moves[clamp_height(height)][0];
  o->killer2 = tables.killer_moves[clamp_height(height)][1];
  o->board = board;
  o->check_info = check_info;
  o->history_ratio = HistoryMax;
  if (check_info->count > 0) {
    // In check the whole list is built and sorted at once. FilterNone passes every move on
    // untested, so this list must already hold legal moves only.
    generate_evasions(&o->list, board, check_info, true);
    score_moves(&o->list, board, height, tt_move);
    list_order(&o->list);
    // Points straight at StageEnd, because the evasions are already in the list.
    o->stage_index = SequenceEvasions + 1;
    o->filter = FilterNone;
  } else {
    list_clear(&o->list);
    o->stage_index = SequenceNormal;
    o->filter = FilterNone;
  }
  list_clear(&o->bad_captures);
  o->pos = 0;
}

Move orderer_next(MoveOrderer* o) { return next_move(o); }

// Starts without table move or killers, so no filter has duplicates to skip. Being in check takes
// precedence over checks_wanted: all evasions are then searched.
void orderer_start_qs(MoveOrderer* o, Board* board, const CheckInfo* check_info, bool checks_wanted) {
  o->depth = 0;
  o->height = 0;
  o->tt_move = NoMove;
  o->killer1 = NoMove;
  o->killer2 = NoMove;
  o->board = board;
  o->check_info = check_info;
  o->history_ratio = HistoryMax;
  list_clear(&o->list);
  list_clear(&o->bad_captures);
  o->filter = FilterNone;
  if (check_info->count > 0) {
    o->stage_index = SequenceQsEvasions;
  } else if (checks_wanted) {
    o->stage_index = SequenceQsChecks;
  } else {
    o->stage_index = SequenceQsCaptures;
  }
  o->pos = 0;
}

// Ranks mainly by victim, then by the cheaper attacker: victim order 3 taken by attacker order 1
// gives 6 * 3 - 1 + 5 = 22. A move to an empty square that is not en passant is taken to be a
// promotion, so quiet moves must not be passed in.
int capture_order_value(Move m, const Board* board) {
  if (m.is_en_passant()) return 5;
  const int victim = board->square[m.to()];
  if (victim != Empty) {
    return 6 * piece_slot_order[victim] - piece_slot_order[board->square[m.from()]] + 5;
  }
  return piece_slot_order[move_promote_piece(m)] - 5;
}

// Settles the cheap cases first and runs the exchange evaluation only when the capturer is worth
// more than its victim, or for a promotion on an empty square. Under-promotions count as unsafe
// even when they capture.
bool capture_is_safe(Move m, const Board* board) {
  if (m.is_en_passant()) return true;
  if (move_is_under_promotion(m)) return false;
  const int victim = board->square[m.to()];
  if (victim != Empty) {
    if (m.is_promotion()) return true;
    if (piece_value[victim] >= piece_value[board->square[m.from()]]) return true;
  }
  return see_value(m, board) >= 0;
}

void score_captures(MoveList* list, const Board* board) {
  if (list->size < 2) return;
  for (int i = 0; i < list->size; i++) list->value[i] = int16_t(capture_order_value(list->move[i], board));
}

// Scores a mixed list in bands: table move, good captures near 4000, killers at 4 and 3, quiet
// moves from -24000 up, bad captures near -28000. A bad capture worth 22 gets -27978, below a
// quiet move without history. Lists shorter than two moves keep their values unwritten, so callers
// must check the size before reading them.
void score_moves(MoveList* list, const Board* board, int height, Move tt_move) {
  if (list->size < 2) return;
  const int h = clamp_height(height);
  for (int i = 0; i < list->size; i++) {
    const Move m = list->move[i];
    int value;
    if (m == tt_move) {
      value = OrderTableMove;
    } else if (is_tactical(m, board)) {
      value = capture_order_value(m, board) + (capture_is_safe(m, board) ? OrderGoodCapture : OrderBadCapture);
    } else if (m == tables.killer_moves[h][0]) {
      value = OrderKiller1;
    } else if (m == tables.killer_moves[h][1]) {
      value = OrderKiller2;
    } else {
      value = OrderQuietBase + tables.history_score[history_index(m, board)];
    }
    list->value[i] = int16_t(value);
  }
}

// Takes the board as it stands before the move is made, as history_index requires. Tactical moves
// are ignored because the capture stages order them already.
void record_best_move(Move m, const Board* board, int depth, int height) {
  if (is_tactical(m, board)) return;
  Move* killers = tables.killer_moves[clamp_height(height)];
  // Skipping a repeat of the first killer keeps the two slots from holding the same move.
  if (m != killers[0]) {
    killers[1] = killers[0];
    killers[0] = m;
  }
  const int index = history_index(m, board);
  const int score = tables.history_score[index] + depth * depth;
  tables.history_score[index] = uint16_t(score < 65535 ? score : 65535);
  // Halving the whole table, not just this entry, keeps the moves' relative order. Rounding up
  // stops a nonzero score from fading to 0.
  if (score >= HistoryMax) {
    for (auto& entry : tables.history_score) entry = uint16_t((entry + 1) / 2);
  }
}

namespace {

// Halves both counters when tries reach HistoryMax, so the ratio is nearly kept while newer
// results weigh more: 4097 hits in 16384 tries become 2049 in 8192.
void count_try(int index) {
  if (++tables.history_tries[index] >= HistoryMax) {
    tables.history_tries[index] = uint16_t((tables.history_tries[index] + 1) / 2);
    tables.history_hits[index] = uint16_t((tables.history_hits[index] + 1) / 2);
  }
}

}  // namespace

void history_success(Move m, const Board* board) {
  if (is_tactical(m, board)) return;
  const int index = history_index(m, board);
  // Counted before count_try, so that a halving there covers the new hit too.
  tables.history_hits[index]++;
  count_try(index);
}

// Raises tries alone, which lowers the ratio: a fresh 1 of 1 becomes 1 of 2, or 8192.
void history_failure(Move m, const Board* board) {
  if (is_tactical(m, board)) return;
  count_try(history_index(m, board));
}

int history_score_of(Move m, const Board* board) { return tables.history_score[history_index(m, board)]; }
int history_hits_of(Move m, const Board* board) { return tables.history_hits[history_index(m, board)]; }
int history_tries_of(Move m, const Board* board) { return tables.history_tries[history_index(m, board)]; }
Move killer_of(int height, int slot) { return tables.killer_moves[clamp_height(height)][slot & 1]; }

}  // namespace engine

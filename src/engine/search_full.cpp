// Full search and quiescence. Scores are negamax centipawns for the side to move; mate scores move
// away from zero by the height when they go into the table and back when they come out.
#include "engine/search_full.h"

#include <algorithm>

#include "engine/attack.h"
#include "engine/endgame.h"
#include "engine/eval.h"
#include "engine/make_move.h"
#include "engine/option.h"
#include "engine/order.h"
#include "engine/search.h"
#include "engine/see.h"
#include "engine/tt.h"
#include "engine/util.h"

namespace engine {

namespace {

struct SearchParameters {
  bool null_enabled;
  bool null_eval_gate;
  int null_reduction;
  bool verify_enabled;
  bool verify_endgame_only;
  int verify_reduction;
  bool history_pruning;
  int history_threshold;
  bool futility_enabled;
  int futility_margin;
  bool delta_enabled;
  int delta_margin;
  int qs_check_plies;
  int qs_check_depth;
};

SearchParameters params;
bool tt_enabled = true;  // "hashon"/"hashoff"; a search does not reset it

constexpr int NullMinDepth = 2;
constexpr int IidMinDepth = 3;
constexpr int IidReduction = 2;
constexpr int HistoryMinDepth = 3;
constexpr int HistoryMinPlayed = 3;
constexpr int PvWriteDepth = -127;

bool is_mate_score(int value) { return value > ScoreEvalLimit || value < -ScoreEvalLimit; }

// A three-way option: "Always" on, "Never" off, anything else on but only where its condition holds.
void read_mode(const char* name, bool* enabled, bool* conditional) {
  const char* text = option_get_text(name);
  const bool never = text_equal_nocase(text, "Never");
  *enabled = !never;
  *conditional = !never && !text_equal_nocase(text, "Always");
}

void read_parameters() {
  read_mode("NullMove Pruning", &params.null_enabled, &params.null_eval_gate);
  params.null_reduction = option_get_number("NullMove Reduction");
  read_mode("Verification Search", &params.verify_enabled, &params.verify_endgame_only);
  params.verify_reduction = option_get_number("Verification Reduction");
  params.history_pruning = option_get_flag("History Pruning");
  params.history_threshold = (option_get_number("History Threshold") * HistoryMax + 50) / 100;
  params.futility_enabled = option_get_flag("Futility Pruning");
  params.futility_margin = option_get_number("Futility Margin");
  params.delta_enabled = option_get_flag("Delta Pruning");
  params.delta_margin = option_get_number("Delta Margin");
  params.qs_check_plies = option_get_number("Quiescence Check Plies");
  params.qs_check_depth = 1 - params.qs_check_plies;
}

bool pawn_to_rank(Move m, const Board* board, int min_relative_rank) {
  const int piece = board->square[m.from()];
  if (!piece_is_pawn(piece)) return false;
  return relative_rank_of(piece_colour(piece), m.to()) >= min_relative_rank;
}

bool pawn_to_seventh(Move m, const Board* board) {
  const int piece = board->square[m.from()];
  return piece_is_pawn(piece) && relative_rank_of(piece_colour(piece), m.to()) == Rank7;
}

// Mate-distance bounds; true when the node is decided by them and `result` holds its value. Unless
// mated here, the side to move can be mated two plies on at the soonest, and can mate one ply on.
bool mate_distance_prune(const Board* board, int& alpha, int& beta, int height, int& result) {
  int bound = mated_in(height + 2);
  if (alpha < bound && is_checkmate(board)) bound = mated_in(height);
  if (bound > alpha) {
    if (bound >= beta) {
      result = bound;
      return true;
    }
    alpha = bound;
  }
  bound = mate_in(height + 1);
  if (bound < beta) {
    if (alpha >= bound) {
      result = bound;
      return true;
    }
    beta = bound;
  }
  return false;
}

// Search of the real moves after a null move failed high, as part of the same node.
int verify_null(Board* board, int alpha, int beta, int depth, int height, Move tt_move, Move* best_move,
                Move* pv) {
  search_count_node(height);
  pv[0] = NoMove;
  *best_move = NoMove;
  CheckInfo info;
  find_checkers(board, &info);
  MoveOrderer orderer;
  orderer_start(&orderer, board, &info, depth, height, tt_move);
  Move child_pv[PvCapacity];
  int best = ScoreNone;
  for (Move m = orderer_next(&orderer); m != NoMove; m = orderer_next(&orderer)) {
    const int child_depth = next_depth(depth, m, board, false, false);
    UndoInfo undo;
    make_move(board, m, &undo);
    const int value = -node_search(board, -beta, -alpha, child_depth, height + 1, child_pv, AllNode);
    unmake_move(board, m, &undo);
    if (value > best) {
      best = value;
      pv_prepend(pv, m, child_pv);
      if (value > alpha) {
        alpha = value;
        *best_move = m;
        if (value >= beta) break;
      }
    }
  }
  if (best == ScoreNone) best = 0;
  return best;
}

// Delta pruning leaves alone the captures that can change the game more than their victim says.
bool capture_is_dangerous(Move m, const Board* board) {
  if (pawn_to_rank(m, board, Rank7)) return true;
  const int mover = board->square[m.from()];
  const int victim = board->square[m.to()];
  if ((victim & QueenBits) == QueenBits) return true;
  return piece_is_pawn(victim) && relative_rank_of(piece_colour(mover), m.to()) <= Rank2;
}

int capture_gain(Move m, const Board* board) {
  if (m.is_en_passant()) return PawnValue;
  int gain = piece_value[board->square[m.to()]];
  if (m.is_promotion()) gain += QueenValue - PawnValue;
  return gain;
}

}  // namespace

void search_use_table(bool on) { tt_enabled = on; }

void search_prepare(MoveList* list, Board* board) {
  read_parameters();
  list_set_order_values(list);
  list_order(list);
  Move tt_move = NoMove;
  TableProbe probe;
  if (tt_enabled && tt_probe(board->key, probe)) tt_move = probe.move;
  score_moves(list, board, 0, tt_move);
  list_order(list);
}

int next_depth(int depth, Move m, Board* board, bool single_reply, bool in_pv) {
  if (single_reply) return depth;
  if (in_pv && m.to() == board->capture_square && see_value(m, board) > 0) return depth;
  if (in_pv && pawn_to_seventh(m, board) && see_value(m, board) >= 0) return depth;
  if (move_gives_check(m, board)) return depth;
  return depth - 1;
}

int root_search(MoveList* list, Board* board, int depth, RootMode mode) {
  search_count_node(0);
  if (list->size == 0) return ScoreNone;
  for (int i = 0; i < list->size; i++) list->value[i] = int16_t(ScoreNone);
  int alpha = -ScoreInfinite;
  const int beta = ScoreInfinite;
  int best = ScoreNone;
  CheckInfo info;
  find_checkers(board, &info);
  const bool single_reply = info.count > 0 && list->size == 1;
  RootState* root = search_root_state();
  BestLine* line = search_best_line();
  Move child_pv[PvCapacity];
  for (int i = 0; i < list->size; i++) {
    const Move m = list->move[i];
    root->depth = depth;
    root->move = m;
    root->move_index = i;
    root->move_count = list->size;
    report_current_move();
    const int new_depth = next_depth(depth, m, board, single_reply, true);
    UndoInfo undo;
    make_move(board, m, &undo);
    int value;
    if (mode == RootShort || best == ScoreNone) {
      value = -node_search(board, -beta, -alpha, new_depth, 1, child_pv, PvNode);
    } else {
      value = -node_search(board, -alpha - 1, -alpha, new_depth, 1, child_pv, CutNode);
      if (value > alpha) {
        root->changed = true;
        root->easy = false;
        root->done = false;
        report_current_move();
        value = -node_search(board, -beta, -alpha, new_depth, 1, child_pv, PvNode);
      }
    }
    unmake_move(board, m, &undo);
    list->value[i] = int16_t(value <= alpha ? -ScoreInfinite : (value >= beta ? ScoreInfinite : value));
    if (value > best && (best == ScoreNone || value > alpha)) {
      line->move = m;
      line->value = value;
      line->bound = value <= alpha ? BoundUpper : (value >= beta ? BoundLower : BoundExact);
      line->depth = depth;
      pv_prepend(line->pv, m, child_pv);
      report_best();
    }
    if (value > best) {
      best = value;
      if (value > alpha) {
        if (mode == RootNormal) alpha = value;
        if (value >= beta) break;
      }
    }
  }
  list_order(list);
  if (tt_enabled && best > -ScoreInfinite && best < ScoreInfinite) pv_to_table(line->pv, board);
  return best;
}

int node_search(Board* board, int alpha, int beta, int depth, int height, Move* pv, int kind) {
  if (depth <= 0) return quiesce(board, alpha, beta, 0, height, pv);
  search_count_node(height);
  pv[0] = NoMove;
  if (board_is_rule_draw(board) || recognised_draw(board)) return 0;
  int result;
  if (mate_distance_prune(board, alpha, beta, height, result)) return result;

  Move tt_move = NoMove;
  if (tt_enabled) {
    TableProbe probe;
    if (tt_probe(board->key, probe)) {
      tt_move = probe.move;
      if (kind != PvNode) {
        int lower_depth = probe.lower_depth;
        int upper_depth = probe.upper_depth;
        // Proven mates hold at any depth.
        if (probe.lower_value > ScoreEvalLimit && lower_depth < depth) lower_depth = depth;
        if (probe.upper_value < -ScoreEvalLimit && upper_depth < depth) upper_depth = depth;
        int min = -ScoreInfinite;
        if (lower_depth >= depth) {
          min = score_from_table(probe.lower_value, height);
          if (min >= beta) return min;
        }
        int max = ScoreInfinite;
        if (upper_depth >= depth) {
          max = score_from_table(probe.upper_value, height);
          if (max <= alpha) return max;
        }
        if (min == max) return min;
      }
    }
  }
  if (height >= PlyLimit - 1) return evaluate(board);

  const int old_alpha = alpha;
  int best = ScoreNone;
  Move best_move = NoMove;
  Move played[MoveListCapacity];
  int played_count = 0;
  CheckInfo info;
  find_checkers(board, &info);
  const bool in_check = info.count > 0;
  Move child_pv[PvCapacity];
  const int me = board->turn;
  bool allow_iid = true;

  if (params.null_enabled && depth >= NullMinDepth && kind != PvNode && !in_check && !is_mate_score(beta) &&
      board->piece_count[me] >= 2 &&
      (!params.null_eval_gate || depth <= params.null_reduction + 1 || evaluate(board) >= beta)) {
    UndoInfo undo;
    make_null_move(board, &undo);
    const int value =
        -node_search(board, -beta, -beta + 1, depth - params.null_reduction - 1, height + 1, child_pv, -kind);
    unmake_null_move(board, &undo);
    if (params.verify_enabled && value >= beta && depth > params.verify_reduction) {
      if (params.verify_endgame_only && board->piece_count[me] > 2) {
        best = std::min(value, ScoreEvalLimit);
        goto store;
      }
      Move verified_move;
      const int verified =
          verify_null(board, alpha, beta, depth - params.verify_reduction, height, tt_move, &verified_move, pv);
      if (verified >= beta) {
        played_count = 0;
        if (verified_move != NoMove) played[played_count++] = verified_move;
        best_move = verified_move;
        best = verified;
        goto feedback;
      }
      allow_iid = false;
    } else if (value >= beta) {
      best = std::min(value, ScoreEvalLimit);  // an unproven mate is never returned
      goto store;
    }
  }

  if (allow_iid && kind == PvNode && depth >= IidMinDepth && tt_move == NoMove) {
    int value = node_search(board, alpha, beta, depth - IidReduction, height, child_pv, PvNode);
    if (value <= alpha) value = node_search(board, -ScoreInfinite, beta, depth - IidReduction, height, child_pv, PvNode);
    tt_move = child_pv[0];
  }

  {
    MoveOrderer orderer;
    orderer_start(&orderer, board, &info, depth, height, tt_move);
    const bool single_reply = in_check && orderer.list.size == 1;
    int opt_value = ScoreInfinite;
    pv[0] = NoMove;
    for (Move m = orderer_next(&orderer); m != NoMove; m = orderer_next(&orderer)) {
      int new_depth = next_depth(depth, m, board, single_reply, kind == PvNode);
      bool reduced = false;
      if (params.history_pruning && depth >= HistoryMinDepth && kind != PvNode && !in_check &&
          played_count >= HistoryMinPlayed && new_depth < depth && orderer.history_ratio < params.history_threshold) {
        new_depth--;
        reduced = true;
      }
      if (params.futility_enabled && depth == 1 && kind != PvNode && !in_check && new_depth == 0 &&
          !is_tactical(m, board) && !pawn_to_rank(m, board, Rank7)) {
        if (opt_value == ScoreInfinite) opt_value = evaluate(board) + params.futility_margin;
        if (opt_value <= alpha) {
          if (opt_value > best) {
            best = opt_value;
            pv[0] = NoMove;
          }
          continue;
        }
      }
      UndoInfo undo;
      make_move(board, m, &undo);
      int value;
      if (kind != PvNode || best == ScoreNone) {
        value = -node_search(board, -beta, -alpha, new_depth, height + 1, child_pv, -kind);
      } else {
        value = -node_search(board, -alpha - 1, -alpha, new_depth, height + 1, child_pv, CutNode);
        if (value > alpha) value = -node_search(board, -beta, -alpha, new_depth, height + 1, child_pv, PvNode);
      }
      if (reduced && value >= beta) {
        value = -node_search(board, -beta, -alpha, new_depth + 1, height + 1, child_pv, -kind);
      }
      unmake_move(board, m, &undo);
      played[played_count++] = m;
      if (value > best) {
        best = value;
        pv_prepend(pv, m, child_pv);
        if (value > alpha) {
          alpha = value;
          best_move = m;
          if (value >= beta) break;
        }
      }
      if (kind == CutNode) kind = AllNode;
    }
  }
  if (best == ScoreNone) return in_check ? mated_in(height) : 0;

feedback:
  if (best_move != NoMove) {
    record_best_move(best_move, board, depth, height);
    if (best >= beta && !is_tactical(best_move, board)) {
      for (int i = 0; i + 1 < played_count; i++) history_failure(played[i], board);
      history_success(best_move, board);
    }
  }

store:
  if (tt_enabled) {
    const int lower = best > old_alpha ? score_to_table(best, height) : -ScoreInfinite;
    const int upper = best < beta ? score_to_table(best, height) : ScoreInfinite;
    tt_store(board->key, best_move, depth, lower, upper);
  }
  return best;
}

int quiesce(Board* board, int alpha, int beta, int depth, int height, Move* pv) {
  search_count_node(height);
  pv[0] = NoMove;
  if (board_is_rule_draw(board) || recognised_draw(board)) return 0;
  int result;
  if (mate_distance_prune(board, alpha, beta, height, result)) return result;
  CheckInfo info;
  find_checkers(board, &info);
  const bool in_check = info.count > 0;
  if (in_check) depth++;
  if (height >= PlyLimit - 1) return evaluate(board);

  const int old_alpha = alpha;
  int best = ScoreNone;
  int opt_value = ScoreInfinite;
  if (!in_check) {
    if (cornered_king_stalemate(board)) return 0;
    const int value = evaluate(board);
    best = value;
    if (value > alpha) {
      if (value >= beta) return value;
      alpha = value;
    }
    if (params.delta_enabled) opt_value = value + params.delta_margin;
  }

  MoveOrderer orderer;
  orderer_start_qs(&orderer, board, &info, depth >= params.qs_check_depth);
  Move child_pv[PvCapacity];
  for (Move m = orderer_next_qs(&orderer); m != NoMove; m = orderer_next_qs(&orderer)) {
    if (params.delta_enabled && beta == old_alpha + 1 && !in_check && !move_gives_check(m, board) &&
        !capture_is_dangerous(m, board)) {
      const int value = opt_value + capture_gain(m, board);
      if (value <= alpha) {
        if (value > best) {
          best = value;
          pv[0] = NoMove;
        }
        continue;
      }
    }
    UndoInfo undo;
    make_move(board, m, &undo);
    const int value = -quiesce(board, -beta, -alpha, depth - 1, height + 1, child_pv);
    unmake_move(board, m, &undo);
    if (value > best) {
      best = value;
      pv_prepend(pv, m, child_pv);
      if (value > alpha) {
        if (value >= beta) return value;
        alpha = value;
      }
    }
  }
  if (best == ScoreNone) return mated_in(height);
  return best;
}

bool cornered_king_stalemate(const Board* board) {
  const int me = board->turn;
  if (board->piece_count[me] != 1 || board->pawn_count[me] != 0) return false;
  const int king = king_square(board, me);
  if (king != A1 && king != H1 && king != A8 && king != H8) return false;
  const int opp = opposite(me);
  for (int step : KingSteps) {
    const int s = king + step;
    if (!square_valid(s)) continue;
    const int piece = board->square[s];
    if (piece != Empty && (piece & colour_flag(opp)) == 0) continue;
    if (!square_attacked_by(board, s, opp)) return false;
  }
  return true;
}

void pv_to_table(const Move* pv, Board* board) {
  const Move m = pv[0];
  if (m == NoMove || m == NullMove) return;
  UndoInfo undo;
  make_move(board, m, &undo);
  pv_to_table(pv + 1, board);
  unmake_move(board, m, &undo);
  tt_store(board->key, m, PvWriteDepth, -ScoreInfinite, ScoreInfinite);
}

}  // namespace engine

// Full search and quiescence. Scores are negamax centipawns for the side to move; mate scores move
// away from zero by the height when they go into the table and back when they come out.
#include "engine/search_full.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "engine/attack.h"
#include "engine/endgame.h"
#include "engine/eval.h"
#include "engine/make_move.h"
#include "engine/option.h"
#include "engine/order.h"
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

thread_local SearchParameters params;  // each search thread reads them as it starts
thread_local SearchLink driver;         // and keeps the link its driver gave
// "hashon"/"hashoff": the command loop may switch it while helper threads search.
std::atomic<bool> tt_enabled{true};

bool table_on() { return tt_enabled.load(std::memory_order_relaxed); }

// Some positions (long chains of pawns that can all take each other, many pieces) make the
// capture sequences explode: the orders of independent captures multiply. A quiescence search
// that grows past QsGrowthLimit nodes from its entry marks the search; from then on its
// quiescence searches hold to recaptures beyond their first QsFreePlies plies. Ordinary positions
// stay far below the limit and are searched in full.
constexpr uint64_t QsGrowthLimit = 16384;
constexpr int QsFreePlies = 4;

struct QsGrowth {
  uint64_t nodes;        // quiescence nodes of this search
  uint64_t entry_nodes;  // `nodes` when the current quiescence search began
  int entry_height;
  bool bounded;
};
thread_local QsGrowth qs_growth;

constexpr int NullMinDepth = 2;
constexpr int IidMinDepth = 3;
constexpr int IidReduction = 2;
constexpr int HistoryMinDepth = 3;
constexpr int HistoryMinPlayed = 3;
constexpr int PvWriteDepth = -127;

bool is_mate_score(int value) { return value > ScoreEvalLimit || value < -ScoreEvalLimit; }

// A three-way option: "Always" on, "Never" off, anything else on but only where its condition holds.
void read_mode(const char* name, bool* enabled, bool* conditional) {
  const char* text = option_get(name);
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
  driver.count_node(height);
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

void search_use_table(bool on) { tt_enabled.store(on, std::memory_order_relaxed); }
bool search_uses_table() { return tt_enabled.load(std::memory_order_relaxed); }

void search_prepare(MoveList* list, Board* board, const SearchLink& link) {
  read_parameters();
  driver = link;
  qs_growth = QsGrowth{};
  list_set_order_values(list);
  list_order(list);
  Move tt_move = NoMove;
  TableProbe probe;
  if (table_on() && tt_probe(board->key, probe)) tt_move = probe.move;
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

void lines_insert(RootLines* lines, int wanted, Move m, int value, const Move* child_pv) {
  if (lines->count == wanted && value <= lines->line[wanted - 1].value) return;
  int i = lines->count < wanted ? lines->count++ : wanted - 1;
  while (i > 0 && lines->line[i - 1].value < value) {
    lines->line[i] = lines->line[i - 1];
    i--;
  }
  lines->line[i].value = value;
  pv_prepend(lines->line[i].pv, m, child_pv);
}

void root_note_raise(const SearchLink& link, RootLines* lines, int value, int best) {
  RootState* root = link.root;
  if (lines == nullptr || value > best) {
    root->changed = true;
    root->easy = false;
    root->done = false;
  }
  link.report_current_move();
}

void root_record(const SearchLink& link, MoveList* list, int i, int depth, int value, int alpha, int beta, int best,
                 RootLines* lines, int wanted, const Move* child_pv) {
  const Move m = list->move[i];
  list->value[i] = int16_t(value <= alpha ? -ScoreInfinite : (value >= beta ? ScoreInfinite : value));
  if (lines != nullptr && value > alpha) lines_insert(lines, wanted, m, value, child_pv);
  if (value > best && (best == ScoreNone || value > alpha)) {
    BestLine* line = link.best;
    line->move = m;
    line->value = value;
    line->bound = value <= alpha ? BoundUpper : (value >= beta ? BoundLower : BoundExact);
    line->depth = depth;
    pv_prepend(line->pv, m, child_pv);
    link.report_best();
  }
}

int root_search(MoveList* list, Board* board, int depth, RootMode mode) {
  driver.count_node(0);
  if (list->size == 0) return ScoreNone;
  for (int i = 0; i < list->size; i++) list->value[i] = int16_t(ScoreNone);
  int alpha = -ScoreInfinite;
  const int beta = ScoreInfinite;
  int best = ScoreNone;
  CheckInfo info;
  find_checkers(board, &info);
  const bool single_reply = info.count > 0 && list->size == 1;
  RootState* root = driver.root;
  BestLine* line = driver.best;
  // With several lines wanted, alpha is the value of the last of them once there are that many.
  const int wanted = std::min(root->lines, MaxLines);
  RootLines* lines = wanted > 1 ? driver.lines : nullptr;
  if (lines != nullptr) lines->count = 0;
  Move child_pv[PvCapacity];
  for (int i = 0; i < list->size; i++) {
    const Move m = list->move[i];
    root->depth = depth;
    root->move = m;
    root->move_index = i;
    root->move_count = list->size;
    driver.report_current_move();
    const int new_depth = next_depth(depth, m, board, single_reply, true);
    bool open_window = mode == RootShort || best == ScoreNone;
    if (lines != nullptr && mode == RootNormal) {
      open_window = lines->count < wanted;
      alpha = open_window ? -ScoreInfinite : lines->line[wanted - 1].value;
    }
    UndoInfo undo;
    make_move(board, m, &undo);
    int value;
    if (open_window) {
      value = -node_search(board, -beta, -alpha, new_depth, 1, child_pv, PvNode);
    } else {
      value = -node_search(board, -alpha - 1, -alpha, new_depth, 1, child_pv, CutNode);
      if (value > alpha) {
        root_note_raise(driver, lines, value, best);
        value = -node_search(board, -beta, -alpha, new_depth, 1, child_pv, PvNode);
      }
    }
    unmake_move(board, m, &undo);
    root_record(driver, list, i, depth, value, alpha, beta, best, lines, wanted, child_pv);
    if (value > best) {
      best = value;
      if (value > alpha) {
        if (mode == RootNormal && lines == nullptr) alpha = value;
        if (value >= beta) break;
      }
    }
  }
  list_order(list);
  if (table_on() && best > -ScoreInfinite && best < ScoreInfinite) pv_to_table(line->pv, board);
  return best;
}

namespace {

// What a node of the full search carries from one step to the next.
struct Node {
  Board* board;
  int alpha;
  int beta;
  int depth;
  int height;
  int kind;
  int old_alpha;
  Move tt_move;
  CheckInfo info;
  bool in_check;
  int best;
  Move best_move;
  int played_count;
  Move played[MoveListCapacity];  // the moves searched, in order, for the history
};

// The table's move for the node and, away from the principal variation, a cut-off by its bounds:
// true when `result` decides the node.
bool probe_table(const Board* board, int alpha, int beta, int depth, int height, int kind, Move& tt_move,
                 int& result) {
  if (!table_on()) return false;
  TableProbe probe;
  if (!tt_probe(board->key, probe)) return false;
  tt_move = probe.move;
  if (kind == PvNode) return false;
  int lower_depth = probe.lower_depth;
  int upper_depth = probe.upper_depth;
  // Proven mates hold at any depth.
  if (probe.lower_value > ScoreEvalLimit && lower_depth < depth) lower_depth = depth;
  if (probe.upper_value < -ScoreEvalLimit && upper_depth < depth) upper_depth = depth;
  int min = -ScoreInfinite;
  if (lower_depth >= depth) {
    min = score_from_table(probe.lower_value, height);
    if (min >= beta) return result = min, true;
  }
  int max = ScoreInfinite;
  if (upper_depth >= depth) {
    max = score_from_table(probe.upper_value, height);
    if (max <= alpha) return result = max, true;
  }
  if (min == max) return result = min, true;
  return false;
}

enum NullOutcome : int {
  NullNotCut,    // not tried, or failed low: the moves are searched as usual
  NullRefuted,   // failed high but the verification did not hold: the moves are searched, without IID
  NullCut,       // failed high: `best` is the node's value
  NullVerified,  // failed high and the verification found the move that holds: `best_move`, `best`
};

// Null move: the side to move passes. Where even that holds beta, the node is cut, after a
// verification search of the real moves at reduced depth unless the options say otherwise.
NullOutcome null_move(Node& n, Move* pv, Move* child_pv) {
  Board* board = n.board;
  const int me = board->turn;
  if (!params.null_enabled || n.depth < NullMinDepth || n.kind == PvNode || n.in_check || is_mate_score(n.beta) ||
      board->piece_count[me] < 2) {
    return NullNotCut;
  }
  if (params.null_eval_gate && n.depth > params.null_reduction + 1 && evaluate(board) < n.beta) return NullNotCut;
  UndoInfo undo;
  make_null_move(board, &undo);
  const int value = -node_search(board, -n.beta, -n.beta + 1, n.depth - params.null_reduction - 1, n.height + 1,
                                 child_pv, -n.kind);
  unmake_null_move(board, &undo);
  if (value < n.beta) return NullNotCut;
  const bool verify = params.verify_enabled && n.depth > params.verify_reduction;
  if (!verify || (params.verify_endgame_only && board->piece_count[me] > 2)) {
    n.best = std::min(value, ScoreEvalLimit);  // an unproven mate is never returned
    return NullCut;
  }
  Move verified_move;
  const int verified =
      verify_null(board, n.alpha, n.beta, n.depth - params.verify_reduction, n.height, n.tt_move, &verified_move, pv);
  if (verified < n.beta) return NullRefuted;
  n.played_count = 0;
  if (verified_move != NoMove) n.played[n.played_count++] = verified_move;
  n.best_move = verified_move;
  n.best = verified;
  return NullVerified;
}

// Internal iterative deepening: a principal-variation node without a table move finds one by a
// shallower search of its own.
void internal_deepening(Node& n, Move* child_pv) {
  if (n.kind != PvNode || n.depth < IidMinDepth || n.tt_move != NoMove) return;
  const int depth = n.depth - IidReduction;
  int value = node_search(n.board, n.alpha, n.beta, depth, n.height, child_pv, PvNode);
  if (value <= n.alpha) value = node_search(n.board, -ScoreInfinite, n.beta, depth, n.height, child_pv, PvNode);
  n.tt_move = child_pv[0];
}

// The move loop: moves in the orderer's sequence, with history reductions, futility pruning at
// the frontier, and zero-window searches after the first move of a principal-variation node.
void search_moves(Node& n, Move* pv, Move* child_pv) {
  Board* board = n.board;
  const int depth = n.depth;
  MoveOrderer orderer;
  orderer_start(&orderer, board, &n.info, depth, n.height, n.tt_move);
  const bool single_reply = n.in_check && orderer.list.size == 1;
  int opt_value = ScoreInfinite;
  pv[0] = NoMove;
  for (Move m = orderer_next(&orderer); m != NoMove; m = orderer_next(&orderer)) {
    int new_depth = next_depth(depth, m, board, single_reply, n.kind == PvNode);
    bool reduced = false;
    if (params.history_pruning && depth >= HistoryMinDepth && n.kind != PvNode && !n.in_check &&
        n.played_count >= HistoryMinPlayed && new_depth < depth && orderer.history_ratio < params.history_threshold) {
      new_depth--;
      reduced = true;
    }
    if (params.futility_enabled && depth == 1 && n.kind != PvNode && !n.in_check && new_depth == 0 &&
        !is_tactical(m, board) && !pawn_to_rank(m, board, Rank7)) {
      if (opt_value == ScoreInfinite) opt_value = evaluate(board) + params.futility_margin;
      if (opt_value <= n.alpha) {
        if (opt_value > n.best) {
          n.best = opt_value;
          pv[0] = NoMove;
        }
        continue;
      }
    }
    const int child_height = n.height + 1;
    UndoInfo undo;
    make_move(board, m, &undo);
    int value;
    if (n.kind != PvNode || n.best == ScoreNone) {
      value = -node_search(board, -n.beta, -n.alpha, new_depth, child_height, child_pv, -n.kind);
    } else {
      value = -node_search(board, -n.alpha - 1, -n.alpha, new_depth, child_height, child_pv, CutNode);
      if (value > n.alpha) value = -node_search(board, -n.beta, -n.alpha, new_depth, child_height, child_pv, PvNode);
    }
    if (reduced && value >= n.beta) {
      value = -node_search(board, -n.beta, -n.alpha, new_depth + 1, child_height, child_pv, -n.kind);
    }
    unmake_move(board, m, &undo);
    n.played[n.played_count++] = m;
    if (value > n.best) {
      n.best = value;
      pv_prepend(pv, m, child_pv);
      if (value > n.alpha) {
        n.alpha = value;
        n.best_move = m;
        if (value >= n.beta) break;
      }
    }
    if (n.kind == CutNode) n.kind = AllNode;
  }
}

// Killers and history learn from the best move; a quiet move that cut off counts as a success
// and the quiet moves searched before it as failures.
void learn_from_best(const Node& n) {
  if (n.best_move == NoMove) return;
  record_best_move(n.best_move, n.board, n.depth, n.height);
  if (n.best >= n.beta && !is_tactical(n.best_move, n.board)) {
    for (int i = 0; i + 1 < n.played_count; i++) history_failure(n.played[i], n.board);
    history_success(n.best_move, n.board);
  }
}

int store_result(const Node& n) {
  if (table_on()) {
    const int lower = n.best > n.old_alpha ? score_to_table(n.best, n.height) : -ScoreInfinite;
    const int upper = n.best < n.beta ? score_to_table(n.best, n.height) : ScoreInfinite;
    tt_store(n.board->key, n.best_move, n.depth, lower, upper);
  }
  return n.best;
}

}  // namespace

int node_search(Board* board, int alpha, int beta, int depth, int height, Move* pv, int kind) {
  if (depth <= 0) {
    qs_growth.entry_nodes = qs_growth.nodes;
    qs_growth.entry_height = height;
    return quiesce(board, alpha, beta, 0, height, pv);
  }
  driver.count_node(height);
  pv[0] = NoMove;
  if (board_is_rule_draw(board) || recognised_draw(board)) return 0;
  int result;
  if (mate_distance_prune(board, alpha, beta, height, result)) return result;
  Move tt_move = NoMove;
  if (probe_table(board, alpha, beta, depth, height, kind, tt_move, result)) return result;
  if (height >= PlyLimit - 1) return evaluate(board);

  Node n;
  n.board = board;
  n.alpha = alpha;
  n.beta = beta;
  n.depth = depth;
  n.height = height;
  n.kind = kind;
  n.old_alpha = alpha;
  n.tt_move = tt_move;
  find_checkers(board, &n.info);
  n.in_check = n.info.count > 0;
  n.best = ScoreNone;
  n.best_move = NoMove;
  n.played_count = 0;

  Move child_pv[PvCapacity];
  switch (null_move(n, pv, child_pv)) {
    case NullCut:
      return store_result(n);
    case NullVerified:
      learn_from_best(n);
      return store_result(n);
    case NullNotCut:
      internal_deepening(n, child_pv);
      break;
    case NullRefuted:
      break;
  }
  search_moves(n, pv, child_pv);
  if (n.best == ScoreNone) return n.in_check ? mated_in(height) : 0;
  learn_from_best(n);
  return store_result(n);
}

int quiesce(Board* board, int alpha, int beta, int depth, int height, Move* pv) {
  driver.count_node(height);
  if (++qs_growth.nodes - qs_growth.entry_nodes > QsGrowthLimit) qs_growth.bounded = true;
  const bool recaptures_only = qs_growth.bounded && height - qs_growth.entry_height >= QsFreePlies;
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
  for (Move m = orderer_next(&orderer); m != NoMove; m = orderer_next(&orderer)) {
    if (recaptures_only && !in_check && m.to() != board->capture_square) continue;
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

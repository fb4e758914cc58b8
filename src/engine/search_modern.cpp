// The default search. Scores are negamax centipawns for the side to move, mates as in the classic
// search. Nodes are counted, and the clock polled, through the driver's link, so a "stop" or a
// limit ends this search as promptly as the classic one.
#include "engine/search_modern.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/attack.h"
#include "engine/endgame.h"
#include "engine/eval.h"
#include "engine/eval_tuned.h"
#include "engine/history.h"
#include "engine/make_move.h"
#include "engine/option.h"
#include "engine/picker.h"
#include "engine/search_full.h"
#include "engine/search_tunables.h"
#include "engine/see.h"
#include "engine/tt.h"
#include "engine/util.h"

namespace engine {

namespace {

// The techniques, each one switch, so that what each brings can be measured on its own.
constexpr bool UseTableCuts = true;          // table bounds end nodes of the full and quiescence searches
constexpr bool UseReductions = true;         // late moves searched shallower, by a log table
constexpr bool UseNullMove = true;           // reduction growing with depth, verified when deep
constexpr bool UseReverseFutility = true;    // static value far above beta at low depth: cut
constexpr bool UseRazoring = true;           // static value far below alpha: quiescence decides
constexpr bool UseMoveCountPruning = true;   // late quiet moves at low depth are not searched
constexpr bool UseFutility = true;           // quiet moves that cannot reach alpha at low depth
constexpr bool UseSeePruning = true;         // quiet moves and captures that lose material
constexpr bool UseHistoryPruning = true;     // quiet moves with a poor record at low depth
constexpr bool UseAspiration = true;         // root window around the last iteration's value
constexpr bool UseCheckExtension = true;     // checks that do not lose material search one ply more
constexpr bool UseCountermove = true;
constexpr bool UseContinuation = true;       // histories by the moves one and two plies before
constexpr bool UseCaptureHistory = true;
constexpr bool UseInternalReduction = true;  // no table move at high depth: one ply less
constexpr bool UseImproving = true;          // a static value above the one two plies before
constexpr bool KeepHistories = true;         // the histories last from one search to the next
constexpr bool UseQuiescenceChecks = true;  // quiet checks at the first quiescence ply
constexpr bool UseCorrection = true;        // static values corrected by what searches found for the same men

// The tuned margins and weights: constants here, options of a tuning build read at each search.
#ifdef TARVIK_TUNE
#define MODERN_TUNABLE(name, value, low, high) thread_local int name = value;
#else
#define MODERN_TUNABLE(name, value, low, high) constexpr int name = value;
#endif
MODERN_TUNABLES(MODERN_TUNABLE)
#undef MODERN_TUNABLE

constexpr int NullMinDepth = 3;
constexpr int NullVerifyDepth = 12;
constexpr int ReverseFutilityDepth = 8;
constexpr int RazorDepth = 3;
constexpr int MoveCountDepth = 8;
constexpr int FutilityDepth = 7;
constexpr int SeePruneDepth = 8;
constexpr int HistoryPruneDepth = 3;
constexpr int QuiescenceFreePlies = 6;
constexpr int AspirationDepth = 4;
constexpr int AspirationOpen = 1000;  // a window wider than this is opened completely
constexpr int InternalReductionDepth = 4;
constexpr int CorrectionLimit = 96 * CorrectionGrain;  // no one entry moves a static value more than this
constexpr int CorrectionMaxWeight = 16;                // of 256: how much one deep node moves its entry

// Move order bands: table move first, then captures that keep material, killers, the
// countermove, quiet moves by history, captures that lose material, under-promotions.
constexpr int OrderGoodCapture = 1 << 24;
constexpr int OrderKiller = 1 << 22;
constexpr int OrderCounter = OrderKiller - 2;
constexpr int OrderBadCapture = -(1 << 24);
constexpr int OrderUnderPromotion = -(1 << 26);
constexpr int GoodCaptureDivisor = 18;  // a capture may lose its order score / this by the exchange and stay good

constexpr int NoPieceTo = PieceToCount;

struct PlyRecord {
  int eval;     // static value, ScoreNone in check
  int piece_to; // man and destination of the move made from here; NoPieceTo for a null move
};

// What one search thread carries through a search; the stack runs two plies below the root so
// that looking two plies back never leaves it.
struct Context {
  SearchLink link;  // the driver's records and node count
  Histories* h;
  PlyRecord stack[PlyLimit + 4];
  int root_depth;
  int null_min_height;  // below a verification, no null move before this height
  bool null_enabled;
  bool reductions_enabled;
  bool table_enabled;
};

thread_local Context ctx;

PlyRecord& ply(int height) { return ctx.stack[height + 2]; }

using Reductions = std::array<std::array<int8_t, 64>, 64>;

// Reductions for a move at `depth` that is the `count`-th searched. A lambda, so that the normal
// build's table can be filled in at compile time.
constexpr auto reductions_made = [] {
  Reductions table{};
  const double base = ReductionBase / 100.0;
  const double divisor = ReductionDivisor / 100.0;
  for (int d = 1; d < 64; d++) {
    for (int c = 1; c < 64; c++) table[d][c] = static_cast<int8_t>(base + std::log(d) * std::log(c) / divisor);
  }
  return table;
};

#ifdef TARVIK_TUNE
thread_local Reductions ReductionTable = reductions_made();

// Each search takes the tuning options' values, and remakes the reduction table from them.
void tunables_read() {
#define MODERN_TUNABLE(name, value, low, high) name = option_get_number(#name);
  MODERN_TUNABLES(MODERN_TUNABLE)
#undef MODERN_TUNABLE
  ReductionTable = reductions_made();
}
#else
const Reductions ReductionTable = reductions_made();
#endif

int reduction(int depth, int count) { return ReductionTable[std::min(depth, 63)][std::min(count, 63)]; }

bool is_mate_value(int value) { return value > ScoreEvalLimit || value < -ScoreEvalLimit; }

// The one place where this search asks for a static value.
// The tuned evaluation: it plays better here than the hand-set one, at fixed nodes and on the clock.
constexpr bool UseTunedEvaluation = true;
int static_value(const Board* board) { return UseTunedEvaluation ? evaluate_tuned(board) : evaluate(board); }

constexpr bool UsePieceCorrection = true;         // by the pieces and king of each colour
constexpr bool UseMaterialCorrection = true;      // by the material of both sides
constexpr bool UseContinuationCorrection = true;  // by the two moves that led here
constexpr int CorrectionTables = 5;  // the most entries that correct one position

// The entries that correct the static value of the position at `height`: by pawn structure, by
// the pieces and king of each colour, by material and by the two moves before. Returns how many.
int correction_entries(const Board* board, int height, int16_t* entries[CorrectionTables]) {
  const int turn = board->turn;
  int count = 0;
  entries[count++] = &ctx.h->correction[turn][board->pawn_key & (CorrectionSize - 1)];
  if (UsePieceCorrection) {
    entries[count++] = &ctx.h->piece_correction[turn][White][piece_correction_index(board, White)];
    entries[count++] = &ctx.h->piece_correction[turn][Black][piece_correction_index(board, Black)];
  }
  if (UseMaterialCorrection) {
    entries[count++] = &ctx.h->material_correction[turn][board->material_key & (CorrectionSize - 1)];
  }
  if (UseContinuationCorrection) {
    entries[count++] = &ctx.h->continuation_correction[ply(height - 2).piece_to][ply(height - 1).piece_to];
  }
  return count;
}

// The static value, moved by what earlier searches found in positions that share men or the
// moves before with this one.
int corrected_value(const Board* board, int height) {
  const int raw = static_value(board);
  if (!UseCorrection) return raw;
  int16_t* entries[CorrectionTables];
  const int count = correction_entries(board, height, entries);
  int sum = 0;
  for (int i = 0; i < count; i++) sum += *entries[i];
  return std::clamp(raw + sum / CorrectionGrain, -ScoreEvalLimit + 1, ScoreEvalLimit - 1);
}

// Moves the corrections towards `diff`, the searched value less the corrected static one, the
// more the deeper the search that found it.
void correction_learn(const Board* board, int height, int depth, int diff) {
  int16_t* entries[CorrectionTables];
  const int count = correction_entries(board, height, entries);
  const int weight = std::min(depth + 1, CorrectionMaxWeight);
  const int target = std::clamp(diff, -CorrectionLimit / CorrectionGrain, CorrectionLimit / CorrectionGrain);
  for (int i = 0; i < count; i++) {
    const int value = (*entries[i] * (256 - weight) + target * CorrectionGrain * weight) / 256;
    *entries[i] = static_cast<int16_t>(std::clamp(value, -CorrectionLimit, CorrectionLimit));
  }
}

int history_bonus(int depth) { return std::min(BonusMax, BonusQuad * depth * depth + BonusLinear * depth); }

int victim_kind(Move m, const Board* board) {
  if (m.is_en_passant()) return 0;
  const int victim = board->square[m.to()];
  return victim == Empty ? 0 : piece_slot_order[victim];
}

int victim_value(Move m, const Board* board) {
  int value = m.is_en_passant() ? PawnValue : piece_value[board->square[m.to()]];
  if (m.is_promotion() && m.promotion() == QueenBits) value += QueenValue - PawnValue;
  return value;
}

int16_t* continuation_row(int height, int back) {
  return ctx.h->continuation[ply(height - back).piece_to];
}

// The history rows that a quiet move's score reads at a node, found once for all its moves.
struct QuietRows {
  const int16_t (*quiet)[64];
  const int16_t* before1;
  const int16_t* before2;
};

QuietRows quiet_rows(const Board* board, int height) {
  return QuietRows{ctx.h->quiet[board->turn], continuation_row(height, 1), continuation_row(height, 2)};
}

int quiet_score(Move m, const Board* board, const QuietRows& rows) {
  const int pt = piece_to_of(m, board);
  int score = rows.quiet[m.from64()][m.to64()];
  if (UseContinuation) score += rows.before1[pt] + rows.before2[pt];
  return score;
}

int quiet_score(Move m, const Board* board, int height) { return quiet_score(m, board, quiet_rows(board, height)); }

int capture_score(Move m, const Board* board) {
  int score = 8 * victim_value(m, board);
  if (UseCaptureHistory) score += ctx.h->capture[piece_to_of(m, board)][victim_kind(m, board)] / 32;
  return score;
}

// A capture that loses no more than `allowance` by the exchange on its square.
bool capture_keeps_material(Move m, const Board* board, int allowance = 0) {
  if (m.is_en_passant()) return true;
  const int victim = board->square[m.to()];
  if (victim != Empty && piece_value[victim] >= piece_value[board->square[m.from()]]) return true;
  return see_value(m, board) >= -allowance;
}

void picker_fill(Picker& p, Board* board, const CheckInfo& info, Move tt_move, int height, Move counter) {
  if (info.count > 0) {
    generate_evasions(&p.list, board, &info, true);
  } else {
    generate_all_moves(&p.list, board);
  }
  picker_start(p);
  const Move* killers = ctx.h->killers[std::min(height, HistoryHeights - 1)];
  const QuietRows rows = quiet_rows(board, height);
  for (int i = 0; i < p.list.size; i++) {
    const Move m = p.list.move[i];
    int score;
    if (m == tt_move) {
      score = OrderUnderPromotion * 2;  // already searched: moved to the end and skipped
    } else if (move_is_under_promotion(m)) {
      score = OrderUnderPromotion;
    } else if (is_tactical(m, board)) {
      // A big victim, or a capture that has often paid, stays among the good ones for a small loss.
      score = capture_score(m, board);
      score += capture_keeps_material(m, board, score / GoodCaptureDivisor) ? OrderGoodCapture : OrderBadCapture;
    } else if (m == killers[0]) {
      score = OrderKiller;
    } else if (m == killers[1]) {
      score = OrderKiller - 1;
    } else if (UseCountermove && m == counter) {
      score = OrderCounter;
    } else {
      score = quiet_score(m, board, rows);
    }
    p.score[i] = score;
  }
}

void store(const Board* board, Move move, int depth, int best, int old_alpha, int beta, int height) {
  if (!ctx.table_enabled) return;
  const int lower = best > old_alpha ? score_to_table(best, height) : -ScoreInfinite;
  const int upper = best < beta ? score_to_table(best, height) : ScoreInfinite;
  tt_store(board->key, move, depth, lower, upper);
}

// A table entry read for a node: its move, and its bounds where they are deep enough.
struct TableView {
  bool found = false;
  Move move = NoMove;
  int lower = -ScoreInfinite;  // holds at the depth asked for
  int upper = ScoreInfinite;
  int any_lower = -ScoreInfinite;  // at whatever depth, for refining the static value
  int any_upper = ScoreInfinite;
};

TableView table_read(const Board* board, int depth, int height) {
  TableView view;
  TableProbe probe;
  if (!ctx.table_enabled || !tt_probe(board->key, probe)) return view;
  view.found = true;
  view.move = probe.move;
  if (probe.lower_depth > -128) {
    view.any_lower = score_from_table(probe.lower_value, height);
    if (probe.lower_depth >= depth || view.any_lower > ScoreEvalLimit) view.lower = view.any_lower;
  }
  if (probe.upper_depth > -128) {
    view.any_upper = score_from_table(probe.upper_value, height);
    if (probe.upper_depth >= depth || view.any_upper < -ScoreEvalLimit) view.upper = view.any_upper;
  }
  return view;
}

// `qs_ply` counts the plies from the quiescence search's entry. Its first ply also tries the quiet
// checks that lose nothing, so that a mate one move beyond the horizon is seen; from
// QuiescenceFreePlies on only recaptures are tried, as long chains of pawns that can all take
// each other would otherwise multiply the orders of independent captures beyond any budget.
int quiesce_modern(Board* board, int alpha, int beta, int height, Move* pv, int qs_ply) {
  ctx.link.count_node(height);
  pv[0] = NoMove;
  if (board_is_rule_draw(board) || recognised_draw(board)) return 0;
  if (height >= PlyLimit - 1) return static_value(board);
  const bool pv_node = beta - alpha > 1;
  const TableView table = table_read(board, 0, height);
  if (UseTableCuts && !pv_node) {
    if (table.lower >= beta) return table.lower;
    if (table.upper <= alpha) return table.upper;
  }
  CheckInfo info;
  find_checkers(board, &info);
  const bool in_check = info.count > 0;
  const int old_alpha = alpha;
  int best = ScoreNone;
  int stand = ScoreNone;
  if (!in_check) {
    stand = corrected_value(board, height);
    if (cornered_king_stalemate(board)) return 0;
    if (table.any_lower > stand && !is_mate_value(table.any_lower)) stand = table.any_lower;
    if (table.any_upper < stand && !is_mate_value(table.any_upper)) stand = table.any_upper;
    if (stand >= beta) return stand;
    best = stand;
    if (stand > alpha) alpha = stand;
  }

  Picker p;
  if (in_check) {
    generate_evasions(&p.list, board, &info, true);
  } else {
    generate_captures(&p.list, board);
    if (UseQuiescenceChecks && qs_ply == 0) {
      MoveList quiet_checks;
      generate_quiet_checks(&quiet_checks, board);
      for (int i = 0; i < quiet_checks.size && p.list.size < MoveListCapacity; i++) {
        p.list.move[p.list.size++] = quiet_checks.move[i];
      }
    }
  }
  picker_start(p);
  for (int i = 0; i < p.list.size; i++) {
    const Move m = p.list.move[i];
    p.score[i] = m == table.move ? OrderGoodCapture * 2
                 : is_tactical(m, board) ? capture_score(m, board)
                                         : quiet_score(m, board, height) - OrderGoodCapture;
  }
  Move child_pv[PvCapacity];
  Move best_move = NoMove;
  int legal_count = 0;
  int score;
  for (Move m = picker_next(p, &score); m != NoMove; m = picker_next(p, &score)) {
    if (!in_check) {
      if (move_is_under_promotion(m)) continue;
      if (qs_ply >= QuiescenceFreePlies && m.to() != board->capture_square) continue;
      if (!pseudo_move_is_legal(m, board)) continue;
      const bool promotion = m.is_promotion();
      if (!promotion && stand + victim_value(m, board) + QuiescenceDelta <= alpha && !move_gives_check(m, board)) {
        continue;
      }
      if (is_tactical(m, board) ? !capture_keeps_material(m, board) : see_value(m, board) < 0) continue;
    }
    legal_count++;
    ply(height).piece_to = piece_to_of(m, board);
    UndoInfo undo;
    make_move(board, m, &undo);
    if (ctx.table_enabled) tt_prefetch(board->key);
    const int value = -quiesce_modern(board, -beta, -alpha, height + 1, child_pv, qs_ply + 1);
    unmake_move(board, m, &undo);
    if (value > best) {
      best = value;
      if (value > alpha) {
        best_move = m;
        pv_prepend(pv, m, child_pv);
        if (value >= beta) break;
        alpha = value;
      }
    }
  }
  if (in_check && legal_count == 0) return mated_in(height);
  store(board, best_move, 0, best, old_alpha, beta, height);
  return best;
}

// After a quiet move cut off: it gains in the histories, the quiet moves tried before it lose,
// and it becomes a killer and the countermove of the move before.
void reward_quiet(Board* board, Move best, const Move* quiets, int quiet_count, int depth, int height) {
  Histories* h = ctx.h;
  const int bonus = history_bonus(depth);
  const auto update = [&](Move m, int b) {
    history_update(h->quiet[board->turn][m.from64()][m.to64()], b);
    if (UseContinuation) {
      const int pt = piece_to_of(m, board);
      for (int back = 1; back <= 2; back++) {
        if (ply(height - back).piece_to != NoPieceTo) history_update(continuation_row(height, back)[pt], b);
      }
    }
  };
  update(best, bonus);
  for (int i = 0; i < quiet_count; i++) {
    if (quiets[i] != best) update(quiets[i], -bonus);
  }
  Move* killers = h->killers[std::min(height, HistoryHeights - 1)];
  if (killers[0] != best) {
    killers[1] = killers[0];
    killers[0] = best;
  }
  if (UseCountermove && ply(height - 1).piece_to != NoPieceTo) h->counter[ply(height - 1).piece_to] = best;
}

void reward_captures(Board* board, Move best, const Move* captures, int capture_count, int depth) {
  if (!UseCaptureHistory) return;
  const int bonus = history_bonus(depth);
  for (int i = 0; i < capture_count; i++) {
    const Move m = captures[i];
    history_update(ctx.h->capture[piece_to_of(m, board)][victim_kind(m, board)], m == best ? bonus : -bonus);
  }
}

constexpr int TriedCapacity = 64;

int node_modern(Board* board, int alpha, int beta, int depth, int height, Move* pv, bool cut_node);

// What the steps of one node of the full search share.
struct Node {
  int depth;
  int height;
  bool pv_node;
  bool cut_node;
  bool in_check;
  bool has_pieces;   // the side to move has a man besides king and pawns
  bool improving;
  int static_eval;   // corrected static value, ScoreNone in check
  int eval;          // the same, refined by the table's bounds
};

// Reads the static value into the node and the ply's record, and whether it improves on the
// value of the side's previous move.
void node_evaluate(Board* board, Node& n, const TableView& table) {
  n.eval = n.static_eval = ScoreNone;
  n.improving = false;
  if (n.in_check) {
    ply(n.height).eval = ScoreNone;
    return;
  }
  n.eval = n.static_eval = corrected_value(board, n.height);
  ply(n.height).eval = n.eval;
  if (UseImproving) {
    int before = ply(n.height - 2).eval;
    if (before == ScoreNone && n.height >= 2) before = ply(n.height - 4).eval;
    n.improving = before == ScoreNone || n.eval > before;
  }
  if (table.any_lower > n.eval && !is_mate_value(table.any_lower)) n.eval = table.any_lower;
  if (table.any_upper < n.eval && !is_mate_value(table.any_upper)) n.eval = table.any_upper;
}

// Razoring, reverse futility and the null move: a value that ends the node before any move is
// searched, or ScoreNone.
int cut_before_moves(Board* board, const Node& n, int alpha, int beta) {
  if (n.pv_node || n.in_check) return ScoreNone;
  const int depth = n.depth;
  const int height = n.height;
  const int eval = n.eval;
  Move child_pv[PvCapacity];
  if (UseRazoring && depth <= RazorDepth && eval + RazorBase + RazorMargin * depth * depth <= alpha) {
    const int value = quiesce_modern(board, alpha, alpha + 1, height, child_pv, 0);
    if (value <= alpha) return value;
  }
  if (UseReverseFutility && depth <= ReverseFutilityDepth && !is_mate_value(beta) && n.has_pieces &&
      eval - ReverseFutilityMargin * (depth - (n.improving ? 1 : 0)) >= beta) {
    return eval;
  }
  if (UseNullMove && ctx.null_enabled && depth >= NullMinDepth && eval >= beta && n.has_pieces &&
      !is_mate_value(beta) && ply(height - 1).piece_to != NoPieceTo && height >= ctx.null_min_height) {
    const int r = 3 + depth / 3 + std::min((eval - beta) / NullEvalDivisor, 3);
    ply(height).piece_to = NoPieceTo;
    UndoInfo undo;
    make_null_move(board, &undo);
    int value = -node_modern(board, -beta, -beta + 1, depth - r, height + 1, child_pv, !n.cut_node);
    unmake_null_move(board, &undo);
    if (value >= beta) {
      if (value > ScoreEvalLimit) value = beta;  // an unproven mate is never returned
      if (depth < NullVerifyDepth) return value;
      // Deep: the real moves, searched without null moves near here, must hold beta too.
      const int saved = ctx.null_min_height;
      ctx.null_min_height = height + 3 * (depth - r) / 4;
      const int verified = node_modern(board, beta - 1, beta, depth - r, height, child_pv, false);
      ctx.null_min_height = saved;
      if (verified >= beta) return value;
    }
  }
  return ScoreNone;
}

// A move as the loop meets it: its order score and what it is.
struct MoveFacts {
  Move move;
  int score;
  bool quiet;
  bool gives_check;
  int count;      // its number among the moves searched here
  int lmr_depth;  // the depth it would be searched at after its reduction
};

// Move-count, history, futility and exchange pruning, once a move has kept the node from being
// lost. Quiet checks stay for the exchange test alone: they are the moves that mates begin with.
// A move-count prune also skips the quiet moves after this one.
bool move_pruned(const Board* board, const Node& n, const MoveFacts& f, int best, int alpha, bool* skip_quiets) {
  if (best <= -ScoreEvalLimit || n.in_check || !n.has_pieces) return false;
  const int depth = n.depth;
  if (!f.quiet) {
    return UseSeePruning && depth <= SeePruneDepth && f.score < OrderGoodCapture / 2 &&
           see_value(f.move, board) < -SeeCaptureMargin * depth;
  }
  if (UseMoveCountPruning && depth <= MoveCountDepth && f.count > (3 + depth * depth) / (n.improving ? 1 : 2)) {
    *skip_quiets = true;
    if (!f.gives_check) return true;
  }
  if (UseHistoryPruning && ctx.reductions_enabled && depth <= HistoryPruneDepth && f.score < OrderCounter &&
      f.score < -HistoryPruneMargin * depth && !f.gives_check) {
    return true;
  }
  if (UseFutility && f.lmr_depth <= FutilityDepth && n.eval + FutilityBase + FutilityPerDepth * f.lmr_depth <= alpha &&
      !f.gives_check) {
    return true;
  }
  return UseSeePruning && depth <= SeePruneDepth && see_value(f.move, board) < -SeeQuietMargin * f.lmr_depth * f.lmr_depth;
}

// How many plies less a late move is searched: the table's amount, less for principal lines,
// killers, checks and a good history, more at cut nodes, without improvement and for a poor history.
int late_move_reduction(const Node& n, const MoveFacts& f) {
  int r = reduction(n.depth, f.count);
  if (!f.quiet) return r / 2;
  if (n.pv_node) r--;
  if (n.cut_node) r++;
  if (!n.improving) r++;
  if (f.score >= OrderCounter) {
    r--;
  } else {
    r -= f.score / ReductionHistory;
  }
  if (f.gives_check) r--;
  return r;
}

// After the moves: the histories learn from a cut, and the static-value corrections from a
// value that the static one missed.
void node_learn(Board* board, const Node& n, Move best_move, int best, int old_alpha, int beta, const Move* quiets,
                int quiet_count, Move* captures, int capture_count) {
  if (best >= beta && best_move != NoMove) {
    if (!is_tactical(best_move, board)) {
      reward_quiet(board, best_move, quiets, quiet_count, n.depth, n.height);
    } else if (capture_count < TriedCapacity) {
      captures[capture_count++] = best_move;
    }
    reward_captures(board, best_move, captures, capture_count, n.depth);
  }
  const int static_eval = n.static_eval;
  if (UseCorrection && !n.in_check && (best_move == NoMove || !is_tactical(best_move, board)) && !is_mate_value(best) &&
      !(best >= beta && best <= static_eval) && !(best <= old_alpha && best >= static_eval)) {
    correction_learn(board, n.height, n.depth, best - static_eval);
  }
}

int node_modern(Board* board, int alpha, int beta, int depth, int height, Move* pv, bool cut_node) {
  if (depth <= 0) return quiesce_modern(board, alpha, beta, height, pv, 0);
  ctx.link.count_node(height);
  pv[0] = NoMove;
  if (board_is_rule_draw(board) || recognised_draw(board)) return 0;
  if (height >= PlyLimit - 1) return static_value(board);
  // Mate-distance bounds: no line from here mates sooner than the next ply.
  alpha = std::max(alpha, mated_in(height));
  beta = std::min(beta, mate_in(height + 1));
  if (alpha >= beta) return alpha;

  Node n{};
  n.depth = depth;
  n.height = height;
  n.pv_node = beta - alpha > 1;
  n.cut_node = cut_node;
  const bool pv_node = n.pv_node;
  const int old_alpha = alpha;
  const TableView table = table_read(board, depth, height);
  if (UseTableCuts && !pv_node) {
    if (table.lower >= beta) return table.lower;
    if (table.upper <= alpha) return table.upper;
  }
  Move tt_move = table.move;

  CheckInfo info;
  find_checkers(board, &info);
  n.in_check = info.count > 0;
  n.has_pieces = board->piece_count[board->turn] >= 2;
  node_evaluate(board, n, table);
  const int early = cut_before_moves(board, n, alpha, beta);
  if (early != ScoreNone) return early;
  if (UseInternalReduction && depth >= InternalReductionDepth && tt_move == NoMove) n.depth = --depth;

  const Move counter = ctx.h->counter[ply(height - 1).piece_to];
  Picker p;
  p.list.size = 0;
  picker_start(p);
  bool generated = false;
  // The table move is tried before any move is generated: it often ends the node by itself.
  const bool tt_playable = tt_move != NoMove && move_is_pseudo_legal(tt_move, board) &&
                           pseudo_move_is_legal(tt_move, board);
  if (!tt_playable) tt_move = NoMove;

  Move child_pv[PvCapacity];
  Move quiets[TriedCapacity];
  Move captures[TriedCapacity];
  int quiet_count = 0;
  int capture_count = 0;
  int move_count = 0;
  int best = ScoreNone;
  Move best_move = NoMove;
  bool skip_quiets = false;
  for (;;) {
    MoveFacts f{};
    f.score = OrderGoodCapture * 2;
    if (move_count == 0 && tt_move != NoMove && !generated) {
      f.move = tt_move;
    } else {
      if (!generated) {
        picker_fill(p, board, info, tt_move, height, counter);
        generated = true;
      }
      f.move = picker_next(p, &f.score);
      if (f.move == NoMove) break;
      if (f.move == tt_move) continue;
      if (!n.in_check && !pseudo_move_is_legal(f.move, board)) continue;
    }
    const Move m = f.move;
    f.quiet = !is_tactical(m, board);
    f.gives_check = move_gives_check(m, board);
    if (f.quiet && skip_quiets && !f.gives_check) continue;
    f.count = ++move_count;
    f.lmr_depth = std::max(depth - 1 - reduction(depth, move_count), 0);
    if (move_pruned(board, n, f, best, alpha, &skip_quiets)) continue;

    int extension = 0;
    if (UseCheckExtension && f.gives_check && height < 2 * ctx.root_depth && (!f.quiet || see_value(m, board) >= 0)) {
      extension = 1;
    }
    const int new_depth = depth - 1 + extension;
    ply(height).piece_to = piece_to_of(m, board);
    UndoInfo undo;
    make_move(board, m, &undo);
    if (ctx.table_enabled) tt_prefetch(board->key);
    int value;
    const bool good_capture = !f.quiet && f.score >= OrderGoodCapture / 2;
    if (UseReductions && ctx.reductions_enabled && depth >= 3 && move_count > 1 + (pv_node ? 1 : 0) &&
        !good_capture) {
      const int reduced = std::clamp(new_depth - late_move_reduction(n, f), 1, new_depth);
      value = -node_modern(board, -alpha - 1, -alpha, reduced, height + 1, child_pv, true);
      if (value > alpha && reduced < new_depth) {
        value = -node_modern(board, -alpha - 1, -alpha, new_depth, height + 1, child_pv, !cut_node);
      }
    } else if (!pv_node || move_count > 1) {
      value = -node_modern(board, -alpha - 1, -alpha, new_depth, height + 1, child_pv, !cut_node);
    } else {
      value = alpha + 1;  // the first move of a principal-variation node: searched below with the full window
    }
    if (pv_node && (move_count == 1 || value > alpha)) {
      value = -node_modern(board, -beta, -alpha, new_depth, height + 1, child_pv, false);
    }
    unmake_move(board, m, &undo);

    if (value > best) {
      best = value;
      if (value > alpha) {
        best_move = m;
        pv_prepend(pv, m, child_pv);
        if (value >= beta) break;
        alpha = value;
      }
    }
    if (f.quiet) {
      if (quiet_count < TriedCapacity) quiets[quiet_count++] = m;
    } else if (capture_count < TriedCapacity) {
      captures[capture_count++] = m;
    }
  }

  if (move_count == 0) return n.in_check ? mated_in(height) : 0;
  node_learn(board, n, best_move, best, old_alpha, beta, quiets, quiet_count, captures, capture_count);
  store(board, best_move, depth, best, old_alpha, beta, height);
  return best;
}

int root_modern(MoveList* list, Board* board, int depth, int alpha, int beta) {
  ctx.link.count_node(0);
  ctx.root_depth = depth;
  ctx.null_min_height = 0;
  for (int i = 0; i < list->size; i++) list->value[i] = int16_t(ScoreNone);
  CheckInfo info;
  find_checkers(board, &info);
  const bool in_check = info.count > 0;
  ply(0).eval = in_check ? ScoreNone : corrected_value(board, 0);
  RootState* root = ctx.link.root;
  BestLine* line = ctx.link.best;
  const int wanted = std::min(root->lines, MaxLines);
  RootLines* lines = wanted > 1 ? ctx.link.lines : nullptr;
  if (lines != nullptr) lines->count = 0;
  // The first iteration gives every root move an exact value, for the easy-move rule.
  const bool all_open = depth == 1;
  int best = ScoreNone;
  Move child_pv[PvCapacity];
  for (int i = 0; i < list->size; i++) {
    const Move m = list->move[i];
    root->depth = depth;
    root->move = m;
    root->move_index = i;
    root->move_count = list->size;
    ctx.link.report_current_move();
    const bool quiet = !is_tactical(m, board);
    const bool gives_check = move_gives_check(m, board);
    int new_depth = depth - 1;
    if ((in_check && list->size == 1) || (UseCheckExtension && gives_check)) new_depth = depth;
    bool open_window = all_open || best == ScoreNone;
    if (lines != nullptr && !all_open) {
      open_window = lines->count < wanted;
      if (!open_window) alpha = lines->line[wanted - 1].value;
    }
    ply(0).piece_to = piece_to_of(m, board);
    UndoInfo undo;
    make_move(board, m, &undo);
    int value;
    if (open_window) {
      value = -node_modern(board, all_open ? -ScoreInfinite : -beta, all_open ? ScoreInfinite : -alpha, new_depth,
                           1, child_pv, false);
    } else {
      value = ScoreNone;
      if (UseReductions && ctx.reductions_enabled && depth >= 3 && i >= 3 && quiet && !gives_check) {
        const int reduced = std::max(new_depth - std::max(reduction(depth, i + 1) - 1, 0), 1);
        if (reduced < new_depth) value = -node_modern(board, -alpha - 1, -alpha, reduced, 1, child_pv, true);
      }
      if (value == ScoreNone || value > alpha) {
        value = -node_modern(board, -alpha - 1, -alpha, new_depth, 1, child_pv, true);
      }
      if (value > alpha) {
        root_note_raise(ctx.link, lines, value, best);
        value = -node_modern(board, -beta, -alpha, new_depth, 1, child_pv, false);
      }
    }
    unmake_move(board, m, &undo);
    root_record(ctx.link, list, i, depth, value, all_open ? -ScoreInfinite : alpha, all_open ? ScoreInfinite : beta,
                best, lines, wanted, child_pv);
    if (value > best) {
      best = value;
      if (value > alpha && !all_open) {
        if (lines == nullptr) alpha = value;
        if (value >= beta) break;
      }
    }
  }
  list_order(list);
  if (ctx.table_enabled && line->bound == BoundExact) pv_to_table(line->pv, board);
  return best;
}

}  // namespace

bool modern_available() { return thread_histories() != nullptr; }

void modern_prepare(MoveList* list, Board* board, const SearchLink& link) {
  ctx.link = link;
  ctx.h = thread_histories();
#ifdef TARVIK_TUNE
  tunables_read();
#endif
  killers_clear(ctx.h);
  if (!KeepHistories) histories_clear();
  ctx.null_enabled = !text_equal_nocase(option_get("NullMove Pruning"), "Never");
  ctx.reductions_enabled = option_get_flag("History Pruning");
  ctx.table_enabled = search_uses_table();
  for (PlyRecord& record : ctx.stack) record = PlyRecord{ScoreNone, NoPieceTo};
  Move tt_move = NoMove;
  TableProbe probe;
  if (ctx.table_enabled && tt_probe(board->key, probe)) tt_move = probe.move;
  for (int i = 0; i < list->size; i++) {
    const Move m = list->move[i];
    int score = m == tt_move ? 30000 : 0;
    if (score == 0 && is_tactical(m, board)) score = 10000 + victim_value(m, board);
    list->value[i] = int16_t(score);
  }
  list_order(list);
}

int modern_iteration(MoveList* list, Board* board, int depth, int previous) {
  if (list->size == 0) return ScoreNone;
  const bool several_lines = ctx.link.root->lines > 1;
  if (!UseAspiration || depth < AspirationDepth || previous == ScoreNone || is_mate_value(previous) || several_lines) {
    return root_modern(list, board, depth, -ScoreInfinite, ScoreInfinite);
  }
  int delta = AspirationWindow;
  int alpha = std::max(previous - delta, -ScoreInfinite);
  int beta = std::min(previous + delta, +ScoreInfinite);
  for (;;) {
    const int value = root_modern(list, board, depth, alpha, beta);
    if (value <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(value - delta, -ScoreInfinite);
    } else if (value >= beta) {
      beta = std::min(value + delta, +ScoreInfinite);
    } else {
      return value;
    }
    delta += delta;
    if (delta > AspirationOpen) {
      alpha = -ScoreInfinite;
      beta = ScoreInfinite;
    }
  }
}

}  // namespace engine

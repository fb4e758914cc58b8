// Search driver: "go" parsing with the clock rules, iterative deepening with the easy-move and
// bad-move rules, the poll every 1000 nodes, the helper threads, several best lines, the limited
// strength, the answer lines, and the bench command.
#include "engine/search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <pthread.h>

#include "engine/attack.h"
#include "engine/book.h"
#include "engine/fen.h"
#include "engine/history.h"
#include "engine/make_move.h"
#include "engine/material.h"
#include "engine/option.h"
#include "engine/order.h"
#include "engine/pawn.h"
#include "engine/prepare.h"
#include "engine/search_full.h"
#include "engine/search_modern.h"
#include "engine/time_alloc.h"
#include "engine/tt.h"
#include "engine/util.h"

namespace engine {

namespace {

// About one poll a millisecond at this engine's speed, so that a time limit is overstepped by
// little more than that.
constexpr int PollInterval = 1000;
constexpr int MaxIterations = 64;
constexpr int PvTextSize = 512;
constexpr int MaxThreads = 64;
constexpr double MinThreadedSeconds = 0.1;

// When a search on the clock ends early. The first iteration calls the best move easy when it
// leads the second by EasyMoveMargin; an easy move is played after EasyMoveShare of the time
// planned, a best move that neither changed nor dropped after SteadyMoveShare of it. A best
// value BadMoveDrop or more below the last iteration's keeps the search going.
constexpr int EasyMoveMargin = 150;
constexpr double EasyMoveShare = 0.2;
constexpr double SteadyMoveShare = 0.6;
constexpr int BadMoveDrop = 50;
// A single legal reply is searched this deep only, for a score to show.
constexpr int SingleReplyDepth = 4;

// The records below start afresh with every "go" (reset_records assigns each a new value).
struct GoLimits {
  bool infinite;
  bool depth_limited;
  int depth_limit;
  bool time_limited;
  double soft_limit;
  double hard_limit;
  bool node_limited;      // "go nodes N": end once `node_limit` nodes are searched
  uint64_t node_limit;
  bool node_budget_only;  // the node limit is the limited strength's budget, not the line's own
  bool book_allowed;      // the "go" plays a game move: the engine's own book may answer it
  int mate_limit;         // "go mate N": end once a mate in N or fewer is found (0: none)
  bool unlimited;         // no limit at all on the line: searched until "stop", also after "ponderhit"
  MoveList search_moves;  // "go searchmoves ...": the root moves to search (empty: all)
  int shown_lines = 1;    // "MultiPV": the lines printed at the end of each iteration
  TimeRequest clock;      // the clock as the line gave it, for the default search's own plan
};

// The default search's clock, kept by the main thread between iterations: the planned time, the
// best move's recent changes and value, and the nodes each root move took in this iteration.
struct PlannedClock {
  bool on;
  double planned;
  double changes;
  Move last_best;
  int last_value;
  Move counted;  // the root move being searched, whose nodes are counted from `counted_from`
  uint64_t counted_from;
  int count;
  std::array<Move, MoveListCapacity> moves;
  std::array<uint64_t, MoveListCapacity> nodes;
};

// Limited strength ("UCI_LimitStrength" with "UCI_Elo"): the search it plays, a node budget, and
// a misjudgement of close moves that grows as the rating falls.
struct StrengthLimit {
  bool on;
  StrengthLevel level;
};

constexpr int StrengthLines = 4;

// The strength scale, measured in games against Stockfish at its own UCI_Elo (10 s + 0.1 s): the
// node budget and the misjudgement at each rating, taken between ratings on a log scale of nodes.
// The classic search covers the scale up to its last point; above it the default search plays,
// from its own point at that rating on.
struct StrengthPoint {
  int elo;
  double nodes;
  int noise;
};
constexpr StrengthPoint ClassicScale[] = {
    {1000, 150, 160},
    {1400, 750, 100},
    {1800, 15000, 30},
    {2000, 300000, 0},
};
constexpr StrengthPoint ModernScale[] = {
    {2000, 20000, 0},
    {2100, 50000, 0},
    {2200, 135000, 0},
    {2300, 450000, 0},
    {2400, 2000000, 0},
};

struct SearchControl {
  bool can_stop;
  bool stop;
  int poll_countdown = PollInterval;
  int poll_interval = PollInterval;
  double last_stats_time;
  uint64_t last_stats_nodes = UINT64_MAX;  // node count of the last statistics pair printed
};

struct SearchProgress {
  Stopwatch stopwatch;
  int max_height;
  uint64_t nodes;
  double elapsed;
  double nps;
  double cpu_load;
};

// The position of the "go", its legal moves, and the board the search works on: large, and always
// written before they are read, so they stand apart from the records that each "go" resets. Each
// helper thread searches a board of its own.
Board go_position;
MoveList go_legal_moves;
thread_local Board search_board;

// The limits, the strength and the lines belong to the main thread; each helper thread has its own
// control, root, best line and progress records.
GoLimits limits;
StrengthLimit strength;
PlannedClock planned;
thread_local SearchControl control;
thread_local RootState root;
thread_local BestLine best;
thread_local SearchProgress progress;
RootLines lines;           // the iteration being searched, when several lines are wanted
RootLines finished_lines;  // the last iteration searched to its end
int finished_depth;        // its depth (0: none yet)
// Loop state: a "go" is being searched; its answer is withheld; the "go" asked for pondering or
// infinite analysis and nothing has ended that yet.
struct LoopState {
  bool search_running;
  bool bestmove_held;
  bool go_infinite;
};
LoopState loop_state;

LoopState* uci_state() { return &loop_state; }

// bench: no progress lines, no book, and input waits until the bench is over, so that commands
// queued behind it (a "quit" piped after "bench") run after it.
bool bench_mode = false;

// What the input poll calls for each line waiting while the search runs (the command loop's line
// handler); none until the loop installs it.
InputLineHandler input_line_handler = nullptr;

void reset_records();
void reset_thread_records();

// What the tree searches call as they go: the node count with its poll, and the progress lines.
void search_count_node(int height);
void report_best();
void report_current_move();

// The calling thread's records and the calls above, for the tree search it prepares.
SearchLink thread_link() {
  return SearchLink{&root, &best, &lines, search_count_node, report_best, report_current_move};
}

// Thrown by the poll to leave every node of an abandoned search at once; caught by search_run.
struct SearchAbandoned {};

// --- Helper threads ("Threads" above 1) ---
// Each helper searches the same root on its own board, ordering tables and evaluation caches and
// shares only the transposition table with the others. The main thread decides and answers; it
// stops every helper and waits for it before its search ends.

thread_local bool helper_thread = false;
thread_local int helper_index = 0;
int helper_count = 0;  // helpers of the current search
std::atomic<bool> helpers_stop{false};
std::array<std::atomic<uint64_t>, MaxThreads> helper_nodes{};  // as each helper last told them

struct HelperStart {
  Board board;
  MoveList moves;  // the root moves as the main thread ordered them
  int index;       // 1 .. helper_count
  bool classic;    // the classic search, or the default one
};

// The last iteration each helper of the default search finished, for the choice of the answer.
struct HelperResult {
  int depth;  // 0: none yet
  int value;
  Move pv[PvCapacity];
};
std::array<HelperResult, MaxThreads> helper_results{};
std::atomic<bool> classic_selected{false};  // set before the helpers start, read by every thread
std::mutex helper_results_lock;

void helper_main(const HelperStart& start);

// The helper threads, started when a search first wants them and then parked between searches,
// so that a "go" does not pay for starting threads and their caches stay warm. Each gets the
// engine thread's stack, as deep a search needs as much. The pool is never destroyed: parked
// threads end with the process.
struct HelperPool {
  std::mutex lock;
  std::condition_variable wake;  // a new round of work, for the helpers up to `active`
  std::condition_variable idle;  // the last busy helper is done
  uint64_t round = 0;
  int active = 0;   // helpers that take part in the current round
  int busy = 0;     // of those, the ones not yet done
  int started = 0;  // threads running, helpers 1 .. started
  HelperStart start[MaxThreads];
};

HelperPool& helper_pool() {
  static HelperPool* const pool = new HelperPool;
  return *pool;
}

void* helper_entry(void* argument) {
  const int index = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  HelperPool& pool = helper_pool();
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(pool.lock);
      pool.wake.wait(guard, [&] { return pool.round != seen && index <= pool.active; });
      seen = pool.round;
    }
    helper_main(pool.start[index]);
    const std::lock_guard<std::mutex> guard(pool.lock);
    if (--pool.busy == 0) pool.idle.notify_all();
  }
  return nullptr;
}

// Starts threads until `count` helpers run, as far as the system gives them; how many run.
int helper_pool_grow(HelperPool& pool, int count) {
  if (pool.started >= count) return pool.started;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return pool.started;
  pthread_attr_setstacksize(&attributes, EngineStackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  while (pool.started < count) {
    pthread_t thread;
    void* index = reinterpret_cast<void*>(static_cast<intptr_t>(pool.started + 1));
    if (pthread_create(&thread, &attributes, helper_entry, index) != 0) break;  // search with the ones running
    pool.started++;
  }
  pthread_attr_destroy(&attributes);
  return pool.started;
}

// The helpers of one search: set to work with it, stopped and waited for when it ends, also when
// it is left by an exception.
class HelperCrew {
 public:
  HelperCrew() = default;
  HelperCrew(const HelperCrew&) = delete;
  HelperCrew& operator=(const HelperCrew&) = delete;
  ~HelperCrew() { stop(); }

  void start(int count, const Board& board, const MoveList& moves, bool classic) {
    helpers_stop.store(false);
    helper_count = 0;
    if (count <= 0) return;
    HelperPool& pool = helper_pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    const int helpers = helper_pool_grow(pool, std::min(count, MaxThreads - 1));
    if (helpers == 0) return;
    for (int i = 1; i <= helpers; i++) {
      helper_nodes[i].store(0, std::memory_order_relaxed);
      {
        const std::lock_guard<std::mutex> results_guard(helper_results_lock);
        helper_results[i].depth = 0;
      }
      HelperStart& record = pool.start[i];
      board_duplicate(&record.board, &board);
      list_duplicate(&record.moves, &moves);
      record.index = i;
      record.classic = classic;
    }
    helper_count = helpers;
    pool.active = helpers;
    pool.busy = helpers;
    pool.round++;
    working_ = true;
    pool.wake.notify_all();
  }

  void stop() {
    helpers_stop.store(true);
    if (!working_) return;
    HelperPool& pool = helper_pool();
    std::unique_lock<std::mutex> guard(pool.lock);
    pool.idle.wait(guard, [&] { return pool.busy == 0; });
    working_ = false;
  }

  int count() const { return helper_count; }

 private:
  bool working_ = false;  // helpers set to work and not yet waited for
};

// Nodes of the current or last search, the helpers' included.
uint64_t searched_nodes() {
  uint64_t nodes = progress.nodes;
  for (int i = 1; i <= helper_count; i++) nodes += helper_nodes[i].load(std::memory_order_relaxed);
  return nodes;
}

void progress_refresh() {
  progress.elapsed = stopwatch_wall(&progress.stopwatch);
  progress.nps = progress.elapsed > 0.0 ? static_cast<double>(searched_nodes()) / progress.elapsed : 0.0;
  progress.cpu_load = stopwatch_load(&progress.stopwatch);
}

void print_stats() {
  const uint64_t nodes = searched_nodes();
  engine_print("info time %.0f nodes %lld nps %.0f cpuload %.0f", progress.elapsed * 1000.0,
               static_cast<long long>(nodes), progress.nps, progress.cpu_load * 1000.0);
  tt_report_fill();
  control.last_stats_nodes = nodes;
}

// A node-limited search polls when the limit is reached, not up to a poll interval later.
void poll_no_later_than_node_limit() {
  if (!limits.node_limited || progress.nodes >= limits.node_limit) return;
  const uint64_t left = limits.node_limit - progress.nodes;
  if (left < static_cast<uint64_t>(control.poll_countdown)) control.poll_countdown = static_cast<int>(left);
}

// Counted over every thread: "go nodes N" is the whole search's count.
bool node_limit_reached() { return limits.node_limited && searched_nodes() >= limits.node_limit; }

// "go mate N": the best line mates within N moves.
bool mate_limit_reached() {
  if (limits.mate_limit <= 0) return false;
  const int mate = score_to_mate(best.value);
  return mate > 0 && mate <= limits.mate_limit && best.bound == BoundExact;
}

void drain_input() {
  while (!control.stop && input_line_handler != nullptr && input_available()) input_line_handler();
}

void search_poll() {
  if (helper_thread) {
    helper_nodes[helper_index].store(progress.nodes, std::memory_order_relaxed);
    if (helpers_stop.load(std::memory_order_relaxed)) throw SearchAbandoned{};
    return;
  }
  progress_refresh();
  if (bench_mode) return;
  if (progress.elapsed >= control.last_stats_time + 1.0) {
    control.last_stats_time = progress.elapsed;
    print_stats();
  }
  drain_input();
  if (limits.depth_limited && root.depth > limits.depth_limit) root.done = true;
  if (node_limit_reached()) root.done = true;
  poll_no_later_than_node_limit();
  if (limits.time_limited) {
    if (progress.elapsed >= limits.hard_limit) root.done = true;
    if (progress.elapsed >= limits.soft_limit && !root.bad_now && !root.bad_before && root.move_index == 0) {
      root.done = true;
    }
  }
  // "stop", the line's own node limit and the most time the move may take end any iteration, the
  // first included; the other limits wait until an iteration has finished. A node limit ends a
  // ponder search too: its answer is then held.
  const bool hard_time = limits.time_limited && !limits.infinite && progress.elapsed >= limits.hard_limit;
  const bool own_nodes = node_limit_reached() && !limits.node_budget_only;
  if (control.stop || own_nodes || hard_time) throw SearchAbandoned{};
  if (control.can_stop && (node_limit_reached() || (root.done && !limits.infinite))) throw SearchAbandoned{};
}

// The deepest ply reached, never less than the iteration's depth: table cut-offs can end an
// iteration before any line reaches its depth.
int seldepth(int depth) { return std::max(progress.max_height, depth); }

// One line of the search's view: `number` is its rank among several lines, 0 when only one is shown.
void print_line(int depth, int number, int value, const char* bound, const Move* pv, uint64_t nodes) {
  char pv_text[PvTextSize];
  pv_to_text(pv, pv_text, sizeof pv_text);
  char rank[24] = "";
  if (number > 0) std::snprintf(rank, sizeof rank, " multipv %d", number);
  const int mate = score_to_mate(value);
  engine_print("info depth %d seldepth %d%s score %s %d%s time %.0f nodes %lld pv %s", depth, seldepth(depth),
               rank, mate != 0 ? "mate" : "cp", mate != 0 ? mate : value, bound, progress.elapsed * 1000.0,
               static_cast<long long>(nodes), pv_text);
}

// The lines of a finished iteration: kept for the limited strength's choice and printed, best
// first, when more than one was asked for.
void finish_lines() {
  if (root.lines <= 1) return;
  finished_lines.count = lines.count;
  for (int i = 0; i < lines.count; i++) finished_lines.line[i] = lines.line[i];
  finished_depth = root.depth;
  if (bench_mode || limits.shown_lines <= 1) return;
  const int shown = std::min(limits.shown_lines, lines.count);
  const uint64_t nodes = searched_nodes();
  for (int i = 0; i < shown; i++) print_line(root.depth, i + 1, lines.line[i].value, "", lines.line[i].pv, nodes);
}

// A search stopped inside an iteration that had searched some root moves: its lines are printed
// again, then those of the last finished iteration for the moves it had not reached, each line at
// its own depth, so that the last lines shown name each move once and line 1 is the answer. The
// limited strength keeps choosing among the finished iteration's lines, as measured.
void print_stopped_lines() {
  if (bench_mode || limits.shown_lines <= 1 || lines.count == 0 || root.depth <= finished_depth) return;
  const uint64_t nodes = searched_nodes();
  int shown = 0;
  for (int i = 0; i < lines.count && shown < limits.shown_lines; i++) {
    shown++;
    print_line(root.depth, shown, lines.line[i].value, "", lines.line[i].pv, nodes);
  }
  for (int i = 0; i < finished_lines.count && shown < limits.shown_lines; i++) {
    const RootLine& line = finished_lines.line[i];
    bool searched = false;
    for (int k = 0; k < lines.count && !searched; k++) searched = lines.line[k].pv[0] == line.pv[0];
    if (searched) continue;
    shown++;
    print_line(finished_depth, shown, line.value, "", line.pv, nodes);
  }
}

// The default search's answer with helpers: each finished line votes for its first move by its
// depth and by how far its value stands above the worst; the deepest line of the move with the
// most votes is played. A mate found is played whatever the votes.
void choose_among_threads() {
  struct Candidate {
    int depth;
    int value;
    const Move* pv;
  };
  std::array<Candidate, MaxThreads> candidates;
  int count = 0;
  if (move_valid(best.move)) candidates[count++] = Candidate{best.depth, best.value, best.pv};
  const std::lock_guard<std::mutex> guard(helper_results_lock);
  for (int i = 1; i <= helper_count; i++) {
    const HelperResult& result = helper_results[i];
    if (result.depth > 0 && list_contains(&go_legal_moves, result.pv[0])) {
      candidates[count++] = Candidate{result.depth, result.value, result.pv};
    }
  }
  if (count < 2) return;
  int lowest = candidates[0].value;
  for (int i = 1; i < count; i++) lowest = std::min(lowest, candidates[i].value);
  const auto votes = [&](Move m) {
    long long total = 0;
    for (int i = 0; i < count; i++) {
      if (candidates[i].pv[0] == m) total += static_cast<long long>(candidates[i].value - lowest + 14) * candidates[i].depth;
    }
    return total;
  };
  int chosen = 0;
  for (int i = 1; i < count; i++) {
    const Candidate& c = candidates[i];
    const Candidate& b = candidates[chosen];
    const bool better = score_to_mate(b.value) > 0
                            ? score_to_mate(c.value) > 0 && c.value > b.value
                            : (score_to_mate(c.value) > 0 ||
                               votes(c.pv[0]) > votes(b.pv[0]) ||
                               (votes(c.pv[0]) == votes(b.pv[0]) && c.depth > b.depth));
    if (better) chosen = i;
  }
  if (chosen == 0) return;
  const Candidate& c = candidates[chosen];
  best.move = c.pv[0];
  best.value = c.value;
  best.bound = BoundExact;
  best.depth = c.depth;
  pv_duplicate(best.pv, c.pv);
  report_best();
}

// The default search on the clock plans its own time: the pieces on the board tell how many moves
// are left when the line does not.
void plan_clock() {
  const int pieces = go_position.piece_count[White] + go_position.piece_count[Black] - 2;
  const TimeAllocation allocation = allocate_modern_time(limits.clock, pieces);
  limits.soft_limit = allocation.soft_limit;
  limits.hard_limit = allocation.hard_limit;
  planned.on = true;
  planned.planned = allocation.soft_limit;
}

// The nodes searched since the last call go to the root move then being searched; `next` is
// searched from here on (NoMove: the iteration has ended).
void count_root_nodes(Move next) {
  if (planned.counted != NoMove) {
    int i = 0;
    while (i < planned.count && planned.moves[i] != planned.counted) i++;
    if (i == planned.count && planned.count < MoveListCapacity) {
      planned.moves[planned.count] = planned.counted;
      planned.nodes[planned.count++] = 0;
    }
    if (i < planned.count) planned.nodes[i] += progress.nodes - planned.counted_from;
  }
  planned.counted = next;
  planned.counted_from = progress.nodes;
}

// After an iteration of the default search: the planned time, stretched or shortened by the best
// move's steadiness, the fall of its value and its share of the iteration's nodes, is the limit
// for the next iteration to start (and for its first move to go on). True: stop now.
bool planned_time_over(int depth) {
  count_root_nodes(NoMove);
  double scale = 1.0;
  if (depth > 1) {
    planned.changes = planned.changes / 2 + (best.move != planned.last_best ? 1.0 : 0.0);
    uint64_t total = 0, on_best = 0;
    for (int i = 0; i < planned.count; i++) {
      total += planned.nodes[i];
      if (planned.moves[i] == best.move) on_best = planned.nodes[i];
    }
    const double share = total > 0 ? static_cast<double>(on_best) / static_cast<double>(total) : 1.0;
    scale = planned_time_scale(planned.changes, planned.last_value - best.value, share);
  }
  planned.count = 0;
  planned.last_best = best.move;
  planned.last_value = best.value;
  limits.soft_limit = std::min(planned.planned * scale, limits.hard_limit);
  return progress.elapsed >= limits.soft_limit;
}

// The steps of search_run below.

// For a game move the book may answer: its move is reported as the best line. False when the book
// may not answer or has no move.
bool play_book_move() {
  // A restricted root may not hold the book's move; the book's keys and moves are standard chess's.
  if (!bench_mode && limits.book_allowed && option_get_flag("OwnBook") && !chess960_rules) {
    const Move m = book_choose_move(&go_position);
    if (m != NoMove) {
      best.move = m;
      best.value = 1;
      best.bound = BoundExact;
      best.depth = 1;
      best.pv[0] = m;
      best.pv[1] = NoMove;
      report_best();
      return true;
    }
  }
  return false;
}

// The moves the search chooses among: the legal ones, or those of "searchmoves". False when there
// is none (a depth-0 line says mate or stalemate). A single reply is searched to a small depth.
bool list_root_moves() {
  generate_legal_moves(&go_legal_moves, &go_position);
  if (go_legal_moves.size == 0) {
    // Mated or stalemated: the score says which, for clients that read one from every search.
    if (!bench_mode) engine_print("info depth 0 score %s", board_in_check(&go_position) ? "mate 0" : "cp 0");
    return false;
  }
  if (limits.search_moves.size > 0) list_duplicate(&go_legal_moves, &limits.search_moves);
  if (go_legal_moves.size <= 1) {
    limits.depth_limited = true;
    limits.depth_limit = SingleReplyDepth;
  }
  return true;
}

// Chooses the tree search and hands it the root and its records; true for the classic one.
bool prepare_tree_search() {
  list_duplicate(&root.moves, &go_legal_moves);
  board_duplicate(&search_board, &go_position);
  tt_new_search();
  // The limited strength is calibrated on the classic search.
  const bool classic =
      (strength.on && strength.level.classic) || option_get_flag("Classic Search") || !modern_available();
  classic_selected.store(classic, std::memory_order_relaxed);
  if (!classic && limits.time_limited && limits.clock.movetime < 0.0) plan_clock();
  if (classic) {
    ordering_reset();
    search_prepare(&root.moves, &search_board, thread_link());
  } else {
    modern_prepare(&root.moves, &search_board, thread_link());
  }
  return classic;
}

// The threads that search, this one included.
int search_thread_count() {
  // A limited strength is measured on one thread. A search of a few hundredths of a second gains
  // nothing from helpers, and on a busy machine waiting for them to start and stop would cost
  // more than the move has.
  const bool short_search = limits.time_limited && limits.hard_limit < MinThreadedSeconds;
  return strength.on || short_search ? 1 : std::clamp(option_get_number("Threads"), 1, MaxThreads);
}

// One iteration to `depth` on a fresh copy of the position, and its progress line; true when the
// planned time is over.
bool search_iteration(int depth, bool classic, int* previous) {
  if (!bench_mode) engine_print("info depth %d", depth);
  root.bad_now = false;
  root.changed = false;
  board_duplicate(&search_board, &go_position);
  if (classic) {
    root_search(&root.moves, &search_board, depth, depth == 1 ? RootShort : RootNormal);
  } else {
    *previous = modern_iteration(&root.moves, &search_board, depth, *previous);
  }
  const bool planned_over = planned.on && planned_time_over(depth);
  progress_refresh();
  if (!bench_mode) {
    engine_print("info depth %d seldepth %d time %.0f nodes %lld nps %.0f", depth, seldepth(depth),
                 progress.elapsed * 1000.0, static_cast<long long>(searched_nodes()), progress.nps);
  }
  return planned_over;
}

// After an iteration: the search may stop from now on; an easy move after the first, the bad-move
// flags passed on after the others; the lines finished. Then whether the search is done: a limit
// reached, or the time rules (the plan's, else the classic ones).
void judge_iteration(int depth, bool planned_over) {
  control.can_stop = true;
  if (depth == 1) {
    if (root.moves.size >= 2 && root.moves.value[0] >= root.moves.value[1] + EasyMoveMargin) root.easy = true;
  } else {
    root.bad_before = root.bad_now;
    root.bad_now = false;
  }
  root.last_value = best.value;
  finish_lines();
  if (limits.depth_limited && depth >= limits.depth_limit) root.done = true;
  if (node_limit_reached() || mate_limit_reached()) root.done = true;
  if (planned.on) {
    if (planned_over) root.done = true;
  } else if (limits.time_limited) {
    const double elapsed = progress.elapsed;
    if (elapsed >= limits.soft_limit && !root.bad_before) root.done = true;
    if (elapsed >= EasyMoveShare * limits.soft_limit && root.easy) root.done = true;
    if (elapsed >= SteadyMoveShare * limits.soft_limit && !root.bad_before && !root.changed) root.done = true;
  }
}

// No further iteration: "stop", a depth or node limit, or done and not analysing.
bool iterations_over(int depth) {
  if (control.stop) return true;
  // Depth and node limits hold while pondering too; the answer then waits for "ponderhit" or "stop".
  if ((limits.depth_limited && depth >= limits.depth_limit) || node_limit_reached()) return true;
  return root.done && !limits.infinite;
}

// Stopped before any root move was searched to its end: the first in the search's order.
void fall_back_to_first_move() {
  if (!move_valid(best.move) && root.moves.size > 0) {
    best.move = root.moves.move[0];
    best.pv[0] = best.move;
    best.pv[1] = NoMove;
  }
}

void search_run() {
  stopwatch_reset(&progress.stopwatch);
  stopwatch_start(&progress.stopwatch);
  if (play_book_move() || !list_root_moves()) return;
  HelperCrew crew;
  bool classic = true;
  try {
    classic = prepare_tree_search();
    crew.start(search_thread_count() - 1, go_position, root.moves, classic);
    int previous = ScoreNone;
    for (int depth = 1; depth < MaxIterations; depth++) {
      const bool planned_over = search_iteration(depth, classic, &previous);
      judge_iteration(depth, planned_over);
      if (iterations_over(depth)) break;
    }
  } catch (const SearchAbandoned&) {
    progress_refresh();
  }
  crew.stop();
  print_stopped_lines();
  if (!classic && crew.count() > 0 && root.lines <= 1) choose_among_threads();
  fall_back_to_first_move();
}

// The level between the two points of `scale` that bracket `elo`, held to the scale's ends.
template <size_t N>
StrengthLevel level_on_scale(const StrengthPoint (&scale)[N], int elo) {
  elo = std::clamp(elo, scale[0].elo, scale[N - 1].elo);
  size_t i = 0;
  while (i + 2 < N && scale[i + 1].elo < elo) i++;
  const StrengthPoint& low = scale[i];
  const StrengthPoint& high = scale[i + 1];
  const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
  StrengthLevel level;
  level.classic = true;
  level.node_budget = static_cast<uint64_t>(low.nodes * std::pow(high.nodes / low.nodes, t));
  level.noise = static_cast<int>(low.noise + (high.noise - low.noise) * t);
  level.max_loss = 2 * level.noise;
  return level;
}

// Limited strength: among the lines of the last finished iteration that lie within max_loss of the
// best, plays the one that looks best once each is seen up to `noise` better than it is. A mate
// found is always played, a line that is mated never chosen.
void choose_weaker_move() {
  const StrengthLevel& level = strength.level;
  if (!strength.on || level.noise <= 0 || finished_lines.count < 2) return;
  const RootLine& first = finished_lines.line[0];
  if (first.pv[0] != best.move || score_to_mate(first.value) > 0) return;
  int chosen = 0;
  int chosen_view = first.value + random_below(level.noise);
  for (int i = 1; i < finished_lines.count; i++) {
    const RootLine& line = finished_lines.line[i];
    if (first.value - line.value > level.max_loss || score_to_mate(line.value) < 0) break;
    const int view = line.value + random_below(level.noise);
    if (view > chosen_view) {
      chosen = i;
      chosen_view = view;
    }
  }
  if (chosen == 0) return;
  const RootLine& line = finished_lines.line[chosen];
  best.move = line.pv[0];
  best.value = line.value;
  best.bound = BoundExact;
  pv_duplicate(best.pv, line.pv);
}

void emit_bestmove() {
  // The pair is not repeated when the poll printed it just before, with the same figures.
  if (control.last_stats_nodes != searched_nodes()) print_stats();
  char move_text[8] = "0000";  // the null move: there is no legal move
  char ponder_text[8];
  if (move_valid(best.move)) move_to_text(best.move, move_text, sizeof move_text);
  if (move_valid(best.move) && best.pv[0] == best.move && move_valid(best.pv[1])) {
    move_to_text(best.pv[1], ponder_text, sizeof ponder_text);
    engine_print("bestmove %s ponder %s", move_text, ponder_text);
  } else {
    engine_print("bestmove %s", move_text);
  }
}

// One token of a "go" line: a pointer into the line and its length.
struct Token {
  const char* text;
  int length;
};

bool next_token(const char*& p, Token& token) {
  while (*p == ' ') p++;
  if (*p == '\0') return false;
  token.text = p;
  while (*p != '\0' && *p != ' ') p++;
  token.length = static_cast<int>(p - token.text);
  return true;
}

bool token_is(const Token& token, const char* word) {
  const int n = static_cast<int>(std::strlen(word));
  return token.length == n && std::strncmp(token.text, word, n) == 0;
}

// Reads a token as atoi does (leading white space, optional sign, digits up to the first other
// character) but saturates instead of overflowing.
long long token_number(const Token& token, long long limit) {
  const char* p = token.text;
  const char* end = token.text + token.length;
  while (p < end && (*p == '\t' || *p == '\v' || *p == '\f' || *p == '\r' || *p == '\n')) p++;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long long value = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    const int digit = *p++ - '0';
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  return negative ? -value : value;
}

// A token that starts as a number does: digits, after at most one sign.
bool token_is_number(const Token& token) {
  int i = 0;
  if (i < token.length && (token.text[i] == '+' || token.text[i] == '-')) i++;
  return i < token.length && token.text[i] >= '0' && token.text[i] <= '9';
}

// A token written as a move: two squares and at most a promotion letter.
bool token_is_move(const Token& token) {
  const char* t = token.text;
  const auto square = [](const char* q) { return q[0] >= 'a' && q[0] <= 'h' && q[1] >= '1' && q[1] <= '8'; };
  return (token.length == 4 || token.length == 5) && square(t) && square(t + 2);
}

// Skips the move tokens after "searchmoves"; the first other token ends them.
void skip_move_tokens(const char*& p) {
  for (;;) {
    const char* before = p;
    Token token;
    if (!next_token(p, token)) return;
    if (!token_is_move(token)) {
      p = before;
      return;
    }
  }
}

// The moves listed from `p` on that are legal on `board`, each once.
void read_search_moves(const char* p, Board* board, MoveList* moves) {
  MoveList legal;
  generate_legal_moves(&legal, board);
  list_clear(moves);
  Token token;
  while (next_token(p, token) && token_is_move(token)) {
    char text[8] = {};
    std::memcpy(text, token.text, token.length);
    const Move m = move_from_text(text, board);
    if (m != NoMove && list_contains(&legal, m) && !list_contains(moves, m)) list_add(moves, m);
  }
}

// The words of a "go" line; -1, false or null where the line does not give one.
struct GoWords {
  double binc = -1.0, btime = -1.0, winc = -1.0, wtime = -1.0, movetime = -1.0;
  int depth = -1, mate = -1, movestogo = -1;
  long long nodes = -1;
  bool infinite = false, ponder = false;
  const char* search_moves = nullptr;  // where the moves after "searchmoves" start
};

GoWords read_go_words(const char* line) {
  GoWords go;
  const char* p = line;
  Token token;
  next_token(p, token);  // "go"
  while (next_token(p, token)) {
    double* seconds = nullptr;
    int* count = nullptr;
    long long* big = nullptr;
    if (token_is(token, "binc")) seconds = &go.binc;
    else if (token_is(token, "btime")) seconds = &go.btime;
    else if (token_is(token, "winc")) seconds = &go.winc;
    else if (token_is(token, "wtime")) seconds = &go.wtime;
    else if (token_is(token, "movetime")) seconds = &go.movetime;
    else if (token_is(token, "depth")) count = &go.depth;
    else if (token_is(token, "mate")) count = &go.mate;
    else if (token_is(token, "movestogo")) count = &go.movestogo;
    else if (token_is(token, "nodes")) big = &go.nodes;
    else if (token_is(token, "infinite")) go.infinite = true;
    else if (token_is(token, "ponder")) go.ponder = true;
    else if (token_is(token, "searchmoves")) {
      go.search_moves = p;
      skip_move_tokens(p);
    }
    if (seconds == nullptr && count == nullptr && big == nullptr) continue;
    // A keyword without its number is skipped; the word after it is read as a token of its own.
    const char* before = p;
    Token number;
    if (!next_token(p, number) || !token_is_number(number)) {
      p = before;
      continue;
    }
    if (seconds != nullptr) {
      // A negative clock (already overdrawn) counts as no time left rather than as no clock.
      const long long ms = token_number(number, INT_MAX);
      *seconds = ms < 0 ? 0.0 : static_cast<double>(ms) / 1000.0;
    } else if (count != nullptr) {
      *count = static_cast<int>(token_number(number, INT_MAX));
    } else {
      *big = token_number(number, LLONG_MAX);
    }
  }
  return go;
}

// The side to move's clock and the move time into the time limits.
void set_time_limits(const GoWords& go, const Board& position) {
  double time = go.btime, inc = go.binc;
  if (position.turn == White) {
    time = go.wtime;
    inc = go.winc;
  }
  TimeRequest request;
  request.time = time;
  request.increment = inc;
  request.moves_to_go = go.movestogo;
  request.movetime = go.movetime;
  request.ponder = option_get_flag("Ponder");
  request.overhead = option_get_number("Move Overhead") / 1000.0;
  const TimeAllocation allocation = allocate_time(request);
  limits.time_limited = allocation.time_limited;
  limits.soft_limit = allocation.soft_limit;
  limits.hard_limit = allocation.hard_limit;
  limits.clock = request;
}

// The depth, time and node limits, the lines wanted and a limited strength's budget.
void set_search_limits(const GoWords& go, const Board& position) {
  if (go.depth >= 0) {
    limits.depth_limited = true;
    limits.depth_limit = go.depth;
  } else if (go.mate >= 0) {
    limits.depth_limited = true;
    limits.depth_limit = go.mate > 1000 ? 2000 : 2 * go.mate - 1;
  }
  set_time_limits(go, position);
  if (go.nodes >= 0) {
    limits.node_limited = true;
    limits.node_limit = static_cast<uint64_t>(go.nodes);
  }
  limits.shown_lines = std::clamp(option_get_number("MultiPV"), 1, MaxLines);
  root.lines = limits.shown_lines;
  // Analysis ("go infinite") is never held back; the budget is a limit, so a bare "go" ends with it.
  if (option_get_flag("UCI_LimitStrength") && !go.infinite) {
    strength.on = true;
    strength.level = strength_level(option_get_number("UCI_Elo"), option_get_flag("Classic Search"));
    if (!limits.node_limited || limits.node_limit > strength.level.node_budget) {
      limits.node_limit = strength.level.node_budget;
      limits.node_budget_only = true;
    }
    limits.node_limited = true;
    // The classic scale was measured with several lines searched; the default search's levels
    // never misjudge, and search one line only as at full strength.
    if (strength.level.classic) root.lines = std::max(root.lines, StrengthLines);
  }
  if (go.mate > 0) limits.mate_limit = go.mate;
}

// The search with the loop's state showing it runs; then the answer unless it is held.
void search_and_answer() {
  LoopState* state = uci_state();
  state->search_running = true;
  state->bestmove_held = false;
  state->go_infinite = limits.infinite;
  search_run();
  progress_refresh();
  choose_weaker_move();
  state->search_running = false;
  state->bestmove_held = state->go_infinite;
  if (!state->bestmove_held) emit_bestmove();
}

void parse_go(const char* line, const Board& position) {
  const GoWords go = read_go_words(line);
  reset_records();
  board_duplicate(&go_position, &position);
  set_search_limits(go, position);
  if (go.search_moves != nullptr) read_search_moves(go.search_moves, &go_position, &limits.search_moves);
  // Only a game move is played from the book: a clock on the line, no limit or restriction of an
  // analysis, and a single line wanted.
  limits.book_allowed = (go.wtime >= 0.0 || go.btime >= 0.0) && go.depth < 0 && go.nodes < 0 && go.mate < 0 &&
                        !go.infinite && !go.ponder && go.search_moves == nullptr && limits.shown_lines == 1;
  // With no limit at all the search runs until "stop", as a bare "go" asks.
  limits.unlimited = !limits.depth_limited && !limits.time_limited && !limits.node_limited;
  if (go.infinite || go.ponder || limits.unlimited) limits.infinite = true;
  poll_no_later_than_node_limit();
  search_and_answer();
}

// Positions for "bench": openings, middlegames with tactics, and endgames of every kind.
constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pp1n1ppp/2pp4/4p3/2BPP3/5N2/PPP2PPP/RNBQK2R w KQkq - 0 5",
    "rnbqkbnr/pp3ppp/4p3/3p4/2PP4/8/PP3PPP/RNBQKBNR w KQkq - 0 4",
    "rnbqk2r/ppppp1bp/5np1/5p2/2PP4/2N3P1/PP2PPBP/R1BQK1NR b KQkq - 0 5",
    "rnbqk2r/pp1p1ppp/4pn2/2p5/1bPP4/2N5/PPQ1PPPP/R1B1KBNR w KQkq - 0 5",
    "rnbqk2r/ppp1bppp/4p3/3pP1B1/3Pn3/2N5/PPP2PPP/R2QKBNR w KQkq - 0 6",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPPP2/2N5/PP4PP/R1BQKBNR w KQ - 1 6",
    "rnbqkbnr/ppp3pp/8/3pN3/2B1p3/8/PPPP1PPP/RNBQK2R w KQkq - 0 5",
    "rnb1kbnr/pp3ppp/2p5/q3P3/2PpN3/8/PP2PPPP/R1BQKBNR w KQkq - 0 6",
    "r1bqkbnr/pp3ppp/2n5/1Bpp4/3P4/8/PPPN1PPP/R1BQK1NR w KQkq - 0 6",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1b2rk1/pp1nqppp/2pbpn2/3p4/2PP4/2NBPN2/PPQ2PPP/R1B2RK1 w - - 2 10",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PB3PPP/R2Q1RK1 w - - 0 11",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
    "3r2k1/pp3ppp/2n5/2b5/4P3/2N2N2/PP3PPP/3R2K1 w - - 0 20",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "2r3k1/pp3ppp/8/8/8/8/PP3PPP/2R3K1 w - - 0 30",
    "8/8/1p6/p1p5/P1P2k2/1P6/6K1/8 w - - 0 40",
    "8/3k4/8/3KP3/8/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/5k2/8/8/8/8/1R6/4K3 w - - 0 1",
    "8/8/4k3/8/8/4K3/2B5/3N4 w - - 0 1",
    "6k1/8/6K1/8/8/8/8/7Q w - - 0 1",
    "8/p7/1p6/2p5/2P5/1P6/P7/k1K5 w - - 0 1",
    "8/8/3k4/8/2R5/8/2r2PK1/8 b - - 0 50",
    "8/1b6/8/3k4/8/4K3/3P4/1N6 w - - 0 45",
    "r5k1/5ppp/8/8/8/8/5PPP/1Q4K1 b - - 0 35",
    "4r1k1/1q3ppp/8/8/2B5/8/1Q3PPP/4R1K1 w - - 0 28",
};
constexpr int BenchCount = sizeof(BenchPositions) / sizeof(BenchPositions[0]);
constexpr int BenchDefaultDepth = 8;

}  // namespace

void search_reset() {
  loop_state = LoopState{};
  reset_records();
}

namespace {

void reset_records() {
  limits = GoLimits{};
  strength = StrengthLimit{};
  planned.on = false;
  planned.changes = 0.0;
  planned.last_best = NoMove;
  planned.counted = NoMove;
  planned.count = 0;
  lines.count = 0;
  finished_lines.count = 0;
  finished_depth = 0;
  helper_count = 0;
  reset_thread_records();
}

void reset_thread_records() {
  control = SearchControl{};
  root = RootState{};
  best = BestLine{};
  progress = SearchProgress{};
}

// Helpers of the default search skip iterations in patterns of their own, so that the threads
// spread over several depths; each finished iteration is offered for the choice of the answer.
constexpr int SkipPatterns = 20;
constexpr int SkipSize[SkipPatterns] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SkipPhase[SkipPatterns] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

void helper_modern(const HelperStart& start) {
  histories_adopt(start.index);
  if (!modern_available()) return;
  modern_prepare(&root.moves, &search_board, thread_link());
  const int pattern = (start.index - 1) % SkipPatterns;
  int previous = ScoreNone;
  for (int depth = 1; depth < MaxIterations; depth++) {
    if (depth > 1 && ((depth + SkipPhase[pattern]) / SkipSize[pattern]) % 2 != 0) continue;
    board_duplicate(&search_board, &start.board);
    previous = modern_iteration(&root.moves, &search_board, depth, previous);
    if (helpers_stop.load(std::memory_order_relaxed)) break;
    const std::lock_guard<std::mutex> guard(helper_results_lock);
    HelperResult& result = helper_results[start.index];
    result.depth = depth;
    result.value = best.value;
    pv_duplicate(result.pv, best.pv);
  }
}

void helper_main(const HelperStart& start) {
  if (helpers_stop.load(std::memory_order_relaxed)) return;  // the search ended before this one began
  helper_thread = true;
  helper_index = start.index;
  reset_thread_records();
  pawn_table_create();
  material_table_create();
  list_duplicate(&root.moves, &start.moves);
  board_duplicate(&search_board, &start.board);
  try {
    if (start.classic) {
      ordering_reset();
      search_prepare(&root.moves, &search_board, thread_link());
      // Every other helper runs one iteration ahead, so that the threads spread over two depths.
      for (int depth = 1 + start.index % 2; depth < MaxIterations; depth++) {
        board_duplicate(&search_board, &start.board);
        root_search(&root.moves, &search_board, depth, depth == 1 ? RootShort : RootNormal);
        if (helpers_stop.load(std::memory_order_relaxed)) break;
      }
    } else {
      helper_modern(start);
    }
  } catch (const SearchAbandoned&) {
  }
  // The tables stay with the parked thread; the next search's start wipes them.
  helper_nodes[helper_index].store(progress.nodes, std::memory_order_relaxed);
}

}  // namespace

void search_set_input_handler(InputLineHandler handler) { input_line_handler = handler; }

void search_go(const char* line, const Board& position) {
  if (search_busy()) return;
  parse_go(line, position);
}

bool search_is_running() { return uci_state()->search_running; }
bool search_answer_held() { return uci_state()->bestmove_held; }
bool search_busy() { return search_is_running() || search_answer_held(); }

void search_ponderhit() {
  LoopState* state = uci_state();
  if (state->search_running) {
    limits.infinite = limits.unlimited;
    state->go_infinite = false;
  } else if (state->bestmove_held) {
    emit_bestmove();
    state->bestmove_held = false;
  }
}

void search_stop() {
  LoopState* state = uci_state();
  if (state->search_running) {
    control.stop = true;
    state->go_infinite = false;
  } else if (state->bestmove_held) {
    emit_bestmove();
    state->bestmove_held = false;
  }
}

bool search_classic() { return classic_selected.load(std::memory_order_relaxed); }

StrengthLevel strength_level(int elo, bool classic_only) {
  if (classic_only || elo <= std::end(ClassicScale)[-1].elo) return level_on_scale(ClassicScale, elo);
  StrengthLevel level = level_on_scale(ModernScale, elo);
  level.classic = false;
  return level;
}

int strength_elo_min() { return ClassicScale[0].elo; }
int strength_elo_max() { return std::end(ModernScale)[-1].elo; }

namespace {

void search_count_node(int height) {
  progress.nodes++;
  if (height > 0 && height > progress.max_height) progress.max_height = height;
  // The root does not poll: the countdown waits for the next node, which does.
  if (--control.poll_countdown <= 0 && height > 0) {
    control.poll_countdown += control.poll_interval;
    search_poll();
  }
}

void report_best() {
  if (helper_thread) return;
  progress_refresh();
  if (!bench_mode) {
    const char* bound = best.bound == BoundLower ? " lowerbound" : (best.bound == BoundUpper ? " upperbound" : "");
    print_line(best.depth, limits.shown_lines > 1 ? 1 : 0, best.value, bound, best.pv, searched_nodes());
  }
  if (best.depth > 1) {
    if (best.value <= root.last_value - BadMoveDrop) {
      root.bad_now = true;
      root.easy = false;
      root.done = false;
    } else {
      root.bad_now = false;
    }
  }
}

void report_current_move() {
  if (helper_thread) return;
  if (planned.on) count_root_nodes(root.move);
  progress_refresh();
  if (bench_mode || progress.elapsed < 1.0) return;
  char text[8];
  move_to_text(root.move, text, sizeof text);
  engine_print("info currmove %s currmovenumber %d", text, root.move_index + 1);
}

}  // namespace

void search_bench(const char* line) {
  if (search_busy()) return;
  int depth = BenchDefaultDepth;
  const char* p = line;
  Token token;
  next_token(p, token);  // "bench"
  if (next_token(p, token)) {
    const long long n = token_number(token, 63);
    if (n >= 1) depth = static_cast<int>(n);
  }
  LoopState* state = uci_state();
  state->search_running = true;
  bench_mode = true;
  uint64_t total_nodes = 0;
  const double start = now_real();
  for (int i = 0; i < BenchCount; i++) {
    char error[128];
    Board* board = &search_board;  // reused as scratch: the search fills it from go_position
    if (!board_try_fen(board, BenchPositions[i], error, sizeof error)) continue;
    reset_records();
    board_duplicate(&go_position, board);
    limits.depth_limited = true;
    limits.depth_limit = depth;
    tt_clear();
    histories_clear();
    const double t0 = now_real();
    search_run();
    const double t1 = now_real();
    total_nodes += searched_nodes();
    char move_text[8];
    move_to_text(best.move, move_text, sizeof move_text);
    engine_print("bench %d/%d depth %d nodes %llu time %.0f bestmove %s score %d", i + 1, BenchCount, depth,
                 static_cast<unsigned long long>(searched_nodes()), (t1 - t0) * 1000.0, move_text, best.value);
  }
  const double seconds = now_real() - start;
  bench_mode = false;
  state->search_running = false;
  tt_clear();
  engine_print("Nodes searched: %llu", static_cast<unsigned long long>(total_nodes));
  engine_print("Nodes/second: %llu",
               static_cast<unsigned long long>(seconds > 0.0 ? static_cast<double>(total_nodes) / seconds : 0.0));
}

}  // namespace engine

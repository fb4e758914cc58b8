// Search states: what the engine does for the adapter after each command and each move, the
// "position" and "go" lines, book moves, the engine's moves, result lines and thinking output.
#include "adapter/states.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/book.h"
#include "adapter/notation.h"
#include "adapter/settings.h"
#include "adapter/uci_client.h"

namespace adapter {

namespace {

// Compared as text with what board_write_fen produces, so spacing and counters must match that
// writer exactly. On a mismatch the same position still goes out, in the longer "fen" form.
constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// A "position" line lists at most this many moves; a longer game is sent from a later position,
// which still covers every move that counts for repetitions and the fifty-move rule.
constexpr int MaxPositionMoves = 2000;
// With 2000 moves played the whole game is sent from its start. With 2001 the line starts at the
// position after move 1001 and lists the last 1000 moves.
constexpr int PositionTailMoves = 1000;
constexpr double MaxMilliseconds = 2147483647.0;

State state;
Game game;
XbSettings given;  // the front end's settings; the xboard interpreter writes them
Game probe;  // scratch record for testing where a move leads

// With several lines the engine also reports its best line each time it improves within an
// iteration: the best line waits for the second, so that each depth shows its set once.
bool best_line_held = false;

// Reads the option's current value on each call, so a changed MultiPV counts from the next engine
// line on. An engine without the option counts as showing one line.
bool several_lines() {
  const EngineOption* option = engine_find_option(engine_link(), "MultiPV");
  return option != nullptr && std::strtol(option->opt_value, nullptr, 10) > 1;
}



const char* on_off(bool flag) { return flag ? "true" : "false"; }

// Seconds as whole milliseconds for a "go" line, never negative, never beyond a 32-bit count.
double milliseconds(double seconds) {
  double value = seconds * 1000.0;
  // The negated comparison also catches NaN, which fails every comparison and so would slip past
  // "value < 0".
  if (!(value >= 0.0)) return 0.0;
  // Adding a half before floor rounds to the nearest millisecond: 0.0126 s gives 12.6, then
  // floor(13.1) = 13.
  return value > MaxMilliseconds ? MaxMilliseconds : std::floor(value + 0.5);
}

bool engine_plays_side_to_move() { return state.engine_plays[game_to_move(&game)]; }

// "position", the game's start as "startpos" or a FEN, and its moves (with the pondered one).
void send_position_line() {
  int played = game_played(&game);
  int first = played > MaxPositionMoves ? played - PositionTailMoves : 0;
  AdapterBoard board;
  // The board starts at the position the line begins with and is then advanced move by move,
  // because each move's text is made from the position before it.
  game_board_at(&game, &board, first);
  char fen[LineSize];
  board_write_fen(&board, fen, sizeof fen);
  engine_write_part("position");
  if (std::strcmp(fen, StartFen) == 0) {
    engine_write_part(" startpos");
  } else {
    engine_write_part(" fen %s", fen);
  }
  // The pondered move is not in the game record, so it is appended after the played ones. The
  // engine then searches the position in which the opponent has made the expected reply.
  bool ponder_move = state.phase == PONDER && state.expected_move != NoMove;
  if (played > first || ponder_move) {
    engine_write_part(" moves");
    char text[MoveTextSize];
    for (int i = first; i < played; i++) {
      Move move = game_move_at(&game, i);
      if (!move_to_can(move, &board, text, sizeof text)) adapter_fatal("launch_search(): move_to_can() failed\n");
      engine_write_part(" %s", text);
      board_apply(&board, move);
    }
    if (ponder_move) {
      if (!move_to_can(state.expected_move, &board, text, sizeof text)) {
        adapter_fatal("launch_search(): move_to_can() failed\n");
      }
      engine_write_part(" %s", text);
    }
  }
  // The empty write ends the line that the engine_write_part calls have put together.
  engine_write("%s", "");
}

// In PONDER `searched` is the position after the expected move, so its side to move is the
// engine's and the clocks fall to the right colours. An analysis takes neither clocks nor a depth
// limit.
void send_go_line(const AdapterBoard* searched) {
  if (state.phase == ANALYSE) {
    engine_write("go infinite");
    return;
  }
  const XbSettings* xb = xb_settings();
  char clocks[LineSize];
  go_line_clocks(searched, clocks, sizeof clocks);
  engine_write_part("go%s", clocks);
  if (xb->depth_on) engine_write_part(" depth %d", xb->depth_value);
  if (state.phase == PONDER) engine_write_part(" ponder");
  engine_write("%s", "");
}

// A book move is played at once, as if the engine had found it.
bool play_book_move() {
  // Fills the link's fields as a finished search would, so that comp_move can treat both alike. No
  // "go" is sent, so no bestmove becomes due. False leaves the move to launch_search's normal
  // search.
  EngineLink* link = engine_link();
  board_clone(&link->search_board, &game.current);
  Move move = book_select_move(&game.current, option_flag("BookRandom"), option_flag("BookWorst"));
  if (move == NoMove || !move_allowed(move, &game.current)) return false;
  adapter_log("VESKAR *BOOK MOVE*\n");
  restart_search_info();
  link->found_move = move;
  AdapterBoard after;
  board_clone(&after, &game.current);
  board_apply(&after, move);
  Move ponder = book_top_move(&after);
  link->found_ponder = ponder;
  link->info_pv[0] = move;
  link->info_pv[1] = ponder;
  // NoMove ends the line. If the book has no reply, `ponder` is NoMove itself and the line ends
  // after the book move.
  link->info_pv[2] = NoMove;
  comp_move(move);
  return true;
}

void set_phase_wait() {
  state.phase = WAIT;
  adapter_log("VESKAR WAIT\n");
}

}  // namespace

State* play_state() { return &state; }
XbSettings* xb_settings() { return &given; }
Game* adapter_game() { return &game; }

// Puts the engine on Black with nothing running. The front end's settings in `given` are left as
// they are, and no stop is sent to the engine.
void states_reset() {
  game_reset(&game);
  state.phase = WAIT;
  state.engine_plays[0] = false;
  state.engine_plays[White] = false;
  state.engine_plays[Black] = true;
  state.expected_move = NoMove;
  state.resign_nb = 0;
  state.resigned = false;
  state.hint_move = NoMove;
  state.hint_key = 0;
  stopwatch_reset(&state.search_watch);
}

bool engine_should_work() {
  const XbSettings* xb = xb_settings();
  if (xb->analysis_mode) return true;  // a finished position is analysed too
  if (game_outcome(&game) != GAME_ON) return false;
  bool plays = state.engine_plays[White] || state.engine_plays[Black];
  return plays && !xb->hold && !xb->result_seen;
}

// The CanPonder setting allows pondering even when the engine declares no "Ponder" option; the
// front end must have turned pondering on in either case.
bool may_ponder() {
  return xb_settings()->pondering_on &&
         (option_flag("CanPonder") || engine_has_option(engine_link(), "Ponder"));
}

bool ponder_move_usable(Move move) {
  if (move == NoMove || !move_allowed(move, &game.current)) return false;
  // A full record has no room for the trial move added below, so this test must come before it.
  if (game_played(&game) >= GameCapacity) return false;
  probe = game;
  game_add_move(&probe, move);
  if (game_outcome(&probe) != GAME_ON) return false;
  // If the book knows the position after the expected reply, the next move can come from the book
  // and a ponder search would be wasted.
  return !(book_in_use() && book_knows(&probe.current));
}

// With SyncStop the engine's answer is waited for. Without it a new "go" may be sent while the old
// search still owes its bestmove, which is why launch_search counts them in bestmove_due.
void halt_search() {
  adapter_log("VESKAR STOP SEARCH\n");
  if (option_flag("SyncStop")) {
    engine_stop_wait(engine_link());
  } else {
    engine_stop(engine_link());
  }
}

void restart_search_info() {
  engine_clear_info(engine_link());
  stopwatch_reset(&state.search_watch);
  stopwatch_start(&state.search_watch);
}

// Plans from nothing but the current game and settings. A running search is stopped before the
// phase changes, and the resign count starts over. Pondering is not resumed here; it starts only
// from THINK in advance_after_move.
void replan() {
  state.resign_nb = 0;
  state.expected_move = NoMove;
  stopwatch_reset(&state.search_watch);
  if (engine_link()->engine_searching) halt_search();
  if (engine_should_work() && xb_settings()->analysis_mode) {
    state.phase = ANALYSE;
    adapter_log("VESKAR ANALYSE\n");
  } else if (engine_should_work() && engine_plays_side_to_move()) {
    state.phase = THINK;
    adapter_log("VESKAR THINK\n");
  } else {
    set_phase_wait();
  }
  launch_search();
}

// The move must already be in the game, so the side to move is the one that answers it. `move`
// itself serves only to tell a ponder hit from a miss.
void advance_after_move(Move move) {
  EngineLink* link = engine_link();
  if (!engine_should_work()) {
    if (link->engine_searching) halt_search();
    state.expected_move = NoMove;
    set_phase_wait();
    launch_search();
    return;
  }
  switch (state.phase) {
    case THINK:
      // A search still running means the move was not the engine's: drop that search and plan
      // afresh as from WAIT.
      if (link->engine_searching) {
        halt_search();
        // With the phase at WAIT the second call takes another branch, so this recursion goes one
        // level deep.
        state.phase = WAIT;
        advance_after_move(move);
        return;
      }
      if (may_ponder() && ponder_move_usable(link->found_ponder)) {
        state.expected_move = link->found_ponder;
        state.phase = PONDER;
        adapter_log("VESKAR THINK -> PONDER\n");
      } else {
        state.expected_move = NoMove;
        state.phase = WAIT;
        adapter_log("VESKAR THINK -> WAIT\n");
      }
      launch_search();
      return;
    case PONDER:
      // On a hit the engine is already searching the right position, so "ponderhit" replaces a new
      // "position" and "go". The watch restarts because the engine's own clock runs only from the
      // opponent's move.
      if (move == state.expected_move && link->engine_searching) {
        stopwatch_reset(&state.search_watch);
        stopwatch_start(&state.search_watch);
        adapter_log("VESKAR PONDER -> THINK (*** HIT ***)\n");
        engine_write("ponderhit");
        state.expected_move = NoMove;
        state.phase = THINK;
        // Shown after the phase is THINK, so the line gathered while pondering goes out in the
        // plain form, without the expected move in brackets.
        if (link->pv_depth != 0) emit_thinking();
        return;
      }
      adapter_log("VESKAR PONDER -> THINK (miss)\n");
      // The expected move also ends up here when no search is running, since "ponderhit" would
      // then have nothing to act on.
      if (link->engine_searching) halt_search();
      state.expected_move = NoMove;
      state.phase = THINK;
      launch_search();
      return;
    case ANALYSE:
      adapter_log("VESKAR ANALYSE -> ANALYSE\n");
      if (link->engine_searching) halt_search();
      launch_search();
      return;
    case WAIT:
      state.expected_move = NoMove;
      if (engine_plays_side_to_move()) {
        state.phase = THINK;
        adapter_log("VESKAR WAIT -> THINK\n");
      } else {
        set_phase_wait();
      }
      launch_search();
      return;
  }
}

void go_line_clocks(const AdapterBoard* searched, char* buffer, int size) {
  const XbSettings* xb = xb_settings();
  int used = 0;
  // snprintf returns the length it wanted to write, which can exceed the room left. Holding `used`
  // at size - 1 keeps the next offset inside the buffer and makes later calls do nothing.
  auto add = [&](const char* format, auto... values) {
    if (used >= size - 1) return;
    int n = std::snprintf(buffer + used, static_cast<size_t>(size - used), format, values...);
    if (n > 0) used = std::min(used + n, size - 1);
  };
  buffer[0] = '\0';
  bool white = searched->to_move == White;
  // `own` belongs to the side to move in `searched`. With 60 s against 30 s, White to move gives
  // "wtime 60000 btime 30000" and Black to move the reverse.
  double own = milliseconds(xb->own_clock);
  double other = milliseconds(xb->opponent_clock);
  // A fixed time per move is the limit; the clocks beside it mark a game move for the engine.
  if (xb->movetime_on) {
    // A time that rounds down to 0 is sent as 1 ms.
    add(" movetime %.0f", std::max(1.0, milliseconds(xb->movetime_seconds)));
    add(" wtime %.0f btime %.0f", white ? own : other, white ? other : own);
    return;
  }
  add(" wtime %.0f btime %.0f", white ? own : other, white ? other : own);
  if (xb->increment_seconds != 0) {
    double increment = milliseconds(xb->increment_seconds);
    add(" winc %.0f binc %.0f", increment, increment);
  }
  if (xb->moves_per_control > 0) {
    // With 40 moves per control and 45 full moves done, 40 - 5 = 35 are left. At exactly 40 done
    // the result is 40, never 0.
    add(" movestogo %d", xb->moves_per_control - searched->fullmoves_done % xb->moves_per_control);
  }
}

// Starts what state.phase asks for, so callers set the phase and expected_move first. The guards
// run in order: nothing to do in WAIT, a book move instead of a search, then a finished position
// that has no move to analyse.
void launch_search() {
  if (state.phase == WAIT) return;
  best_line_held = false;
  EngineLink* link = engine_link();
  const XbSettings* xb = xb_settings();
  if (state.phase == THINK && book_in_use() && play_book_move()) return;
  if (state.phase == ANALYSE && board_count_moves(&game.current) == 0) {
    post_finished_position();
    return;
  }
  adapter_log("VESKAR START SEARCH\n");
  // Options go out before "position" and "go" because UCI has them set while the engine is not
  // searching.
  engine_set_option(link, "UCI_Chess960", "%s", on_off(option_flag("Chess960")));
  if (option_int("UCIVersion") > 1) {
    engine_set_option(link, "UCI_Opponent", "none none %s %s",
                      xb->opponent_is_computer ? "computer" : "human", xb->opponent_name);
    engine_set_option(link, "UCI_AnalyseMode", "%s", on_off(xb->analysis_mode));
  }
  engine_set_option(link, "Ponder", "%s", on_off(may_ponder()));
  // Thinking lines are turned into SAN from search_board, so when pondering it must include the
  // expected move, just as the "position" line does.
  board_clone(&link->search_board, &game.current);
  if (state.phase == PONDER && state.expected_move != NoMove) {
    board_apply(&link->search_board, state.expected_move);
  }
  char fen[LineSize];
  board_write_fen(&link->search_board, fen, sizeof fen);
  adapter_log("VESKAR FEN %s\n", fen);
  send_position_line();
  send_go_line(&link->search_board);
  restart_search_info();
  // Each "go" is answered by one bestmove, so the count rises by one per search and can exceed one
  // after a stop that was not waited for.
  link->bestmove_due++;
  link->engine_searching = true;
}

// Handles one engine line. A bestmove acts only in THINK; in the other phases it leads to no move
// here.
void engine_line_step() {
  EngineLink* link = engine_link();
  XbSettings* xb = xb_settings();
  char line[LineSize];
  engine_read(line, sizeof line);
  int events = engine_parse_line(link, line);
  if ((events & UCI_EV_READYOK) && !link->first_readyok_seen) {
    link->first_readyok_seen = true;
    // Tells the interface that the feature list is complete. It is sent once, on the first
    // "readyok", and only to interfaces of protocol 2 or later.
    if (xb->protover > 1) xboard_write("feature done=1");
  }
  if ((events & UCI_EV_BESTMOVE) && state.phase == THINK && link->found_move == NoMove) {
    adapter_log("VESKAR NO LEGAL MOVE\n");  // the game is over: nothing to play
  } else if ((events & UCI_EV_BESTMOVE) && state.phase == THINK) {
    stopwatch_stop(&state.search_watch);
    // Estimates the clock until the interface sends its own figure: 60 s left, 5 s used and a 2 s
    // increment give 57 s. This comes before comp_move, which may launch a ponder search whose
    // "go" line reads own_clock.
    double clock = xb->own_clock - stopwatch_wall(&state.search_watch) + xb->increment_seconds;
    // The move is not in the game yet, hence the + 1: with 40 moves per control and 39 full moves
    // played, this one earns the next period's time.
    if (xb->moves_per_control > 0 && (game_fullmoves(&game) + 1) % xb->moves_per_control == 0) {
      clock += xb->control_seconds;
    }
    xb->own_clock = clock < 0 ? 0 : clock;
    comp_move(link->found_move);
  }
  if ((events & UCI_EV_PV) && link->pv_depth != 0) {
    best_line_held = several_lines();
    if (!best_line_held) emit_thinking();
  }
  if (events & UCI_EV_OTHER_PV) {
    // The held best line goes out first, so the set starts with it and the other line follows.
    if (best_line_held) emit_thinking();
    best_line_held = false;
    emit_other_line();
  }
}

void comp_move(Move move) {
  EngineLink* link = engine_link();
  // The last line again, as the move's reason; a set of several lines was shown whole already.
  if (link->pv_depth != 0) emit_thinking(best_line_held || !several_lines());
  best_line_held = false;
  if (move_allowed(move, &game.current)) {
    char text[MoveTextSize];
    // Chess960 castling is sent in SAN, because the king's squares alone can look like an ordinary
    // king move.
    if (move_castles(move, &game.current) && option_flag("Chess960")) {
      if (!move_to_san(move, &game.current, text, sizeof text)) {
        adapter_fatal("comp_move(): move_to_san() failed\n");
      }
    } else if (!move_to_can(move, &game.current, text, sizeof text)) {
      adapter_fatal("comp_move(): move_to_can() failed\n");
    }
    xboard_write("move %s", text);
    // A forced move neither adds to the resign count nor resets it.
    if (option_flag("Resign") && link->root_legal_count > 1) {
      // The sign of ResignScore is ignored. With 900 or -900, a score of -900 counts towards
      // resigning and -899 resets the count, so the bad scores must come in a row.
      if (link->pv_score > -std::labs(static_cast<long>(option_int("ResignScore")))) {
        if (state.resign_nb > 0) {
          adapter_log("VESKAR resign reset (State->resign_nb=%d)\n", state.resign_nb);
        }
        state.resign_nb = 0;
      } else {
        state.resign_nb++;
        adapter_log("VESKAR %d move%s with resign score\n", state.resign_nb,
                    state.resign_nb > 1 ? "s" : "");
        if (state.resign_nb >= option_int("ResignMoves") && !state.resigned) {
          adapter_log("VESKAR *** RESIGN ***\n");
          xboard_write("resign");
          state.resigned = true;
        }
      }
    }
  }
  move_step(move);  // an illegal move ends the program here
  // Read before advance_after_move, which may start a search and clear the link's info. The key is
  // that of the position after the move, tying the hint to it.
  state.hint_move = link->found_ponder;
  state.hint_key = game.current.hash_key;
  advance_after_move(move);
}

void move_step(Move move) {
  if (move != NoMove && move_allowed(move, &game.current)) {
    char san[MoveTextSize];
    // SAN depends on the position before the move, so it is written before game_add_move. A
    // failure costs only the log its text.
    if (!move_to_san(move, &game.current, san, sizeof san)) std::strcpy(san, "?");
    adapter_log("VESKAR MOVE %s\n", san);
    game_add_move(&game, move);
    send_result_line();
    return;
  }
  // "0000", the UCI null move, is what the messages show when there is no move at all.
  char text[MoveTextSize] = "0000";
  if (move != NoMove) move_to_can(move, &game.current, text, sizeof text);
  adapter_log("VESKAR ILLEGAL MOVE \"%s\"\n", text);
  board_dump_log(&game.current);
  adapter_fatal("move_step(): illegal move \"%s\"\n", text);
}

void send_result_line() {
  // An interface's analysis shows the end of a game as a thinking line; it claims nothing.
  if (xb_settings()->analysis_mode && xb_settings()->protover >= 2) return;
  switch (game_outcome(&game)) {
    case GAME_MATE_BY_WHITE: xboard_write("1-0 {White mates}"); break;
    case GAME_MATE_BY_BLACK: xboard_write("0-1 {Black mates}"); break;
    case GAME_STALEMATE: xboard_write("1/2-1/2 {Stalemate}"); break;
    case GAME_NO_MATERIAL: xboard_write("1/2-1/2 {Draw by insufficient material}"); break;
    case GAME_FIFTY_MOVES: xboard_write("1/2-1/2 {Draw by fifty-move rule}"); break;
    case GAME_THREEFOLD: xboard_write("1/2-1/2 {Draw by repetition}"); break;
    default: break;
  }
}

namespace {

// The SAN of the move pondered on, when there is one that is legal in the game.
bool expected_move_text(char* text, int size) {
  // The legality test matters after the game has moved on: an expected move that no longer fits
  // yields no text.
  return state.expected_move != NoMove && move_allowed(state.expected_move, &game.current) &&
         move_to_san(state.expected_move, &game.current, text, size);
}

// The thinking line of one searched line, when thinking output is on. Interfaces read a mate in N
// as 100000 + N and being mated in N as -100000 - N.
void post_line(int depth, int score, int mate, const Move* line) {
  const EngineLink* link = engine_link();
  if (!xb_settings()->post_on) return;
  char pv[LineSize];
  if (!line_write_san(line, &link->search_board, pv, sizeof pv)) pv[0] = '\0';
  char expected[MoveTextSize] = "";
  long long nodes = static_cast<long long>(link->info_nodes);
  // The thinking line counts time in hundredths of a second: 1.5 s is posted as 150.
  double centis = link->info_time * 100.0;
  long long posted = score;
  // `mate` carries its own sign: 3 becomes 100003 and -2 becomes -100002.
  if (mate != 0) posted = (mate > 0 ? 100000LL : -100000LL) + mate;
  // Lines found while pondering are posted only with ShowPonder, led by the expected move in
  // brackets; otherwise nothing is posted.
  if (state.phase != PONDER) {
    xboard_write("%d %+lld %.0f %lld %s", depth, posted, centis, nodes, pv);
  } else if (option_flag("ShowPonder") && expected_move_text(expected, sizeof expected)) {
    xboard_write("%d %+lld %.0f %lld (%s) %s", depth, posted, centis, nodes, expected, pv);
  }
}

}  // namespace

void post_finished_position() {
  // The side to move is mated (the interfaces' mate in 0) or has no move and no loss.
  board_clone(&engine_link()->search_board, &game.current);
  restart_search_info();
  const bool mated = game_outcome(&game) == GAME_MATE_BY_WHITE || game_outcome(&game) == GAME_MATE_BY_BLACK;
  // The score is from the side to move, so either mate is negative: "0 -100000 0 0", and "0 +0 0
  // 0" for a stalemate.
  if (xb_settings()->post_on) xboard_write("0 %+d 0 0", mated ? -100000 : 0);
}

// Posts the info fields of the line just parsed, whereas emit_thinking uses the pv fields that
// keep the best line.
void emit_other_line() {
  const EngineLink* link = engine_link();
  post_line(link->info_depth, link->info_score, link->info_mate, link->info_pv);
}

// `post` governs only the thinking line; whether to kibitz is decided separately below.
void emit_thinking(bool post) {
  const EngineLink* link = engine_link();
  char pv[LineSize];
  if (!line_write_san(link->pv_line, &link->search_board, pv, sizeof pv)) pv[0] = '\0';
  char expected[MoveTextSize] = "";
  bool pondering = state.phase == PONDER;
  bool expected_ok = expected_move_text(expected, sizeof expected);
  long long nodes = static_cast<long long>(link->info_nodes);
  if (post) post_line(link->pv_depth, link->pv_score, link->pv_mate, link->pv_line);
  // During a search KibitzPV decides, and only once KibitzDelay seconds have passed: with 5, a
  // line at 4.9 s is not kibitzed. With no search running, the line is the played move's and
  // KibitzMove decides.
  bool kibitz = link->engine_searching
                    ? option_flag("KibitzPV") && link->info_time >= option_real("KibitzDelay")
                    : option_flag("KibitzMove");
  if (!kibitz) return;
  const char* command = option_get("KibitzCommand");
  // Centipawns become pawns: -135 is shown as -1.35.
  double score = link->pv_score / 100.0;
  if (!pondering) {
    xboard_write("%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"%s\"", command,
                 link->pv_depth, link->info_time, nodes, link->info_nps, score, pv);
  } else if (expected_ok) {
    xboard_write("%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"(%s) %s\"", command,
                 link->pv_depth, link->info_time, nodes, link->info_nps, score, expected, pv);
  }
}

}  // namespace adapter

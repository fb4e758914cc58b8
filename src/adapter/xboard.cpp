// The adapter's main loop and xboard command interpreter: every command line of the front end is
// matched against the command table in its order; anything else is read as a move.
#include "adapter/xboard.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/book_make.h"
#include "adapter/channel.h"
#include "adapter/game.h"
#include "adapter/notation.h"
#include "adapter/settings.h"
#include "adapter/states.h"
#include "adapter/uci_client.h"

namespace adapter {

namespace {

// Clock and level values beyond these are taken as these (about 31 years, and a control of a
// million moves); the "go" line clamps its milliseconds on top of that.
constexpr double MaxSeconds = 1e9;
constexpr long MaxCount = 1000000;

XbSettings& xb = *xb_settings();  // the record lives with the play states that read it

// Set when "book add" failed; the "quit" that follows at once then ends with a failure status,
// so that compiling a book from the command line reports it.
bool book_make_failed = false;

// A status asked for with "." goes out once no other line has come for this long: a client that
// ends the analysis right after asking ("exit") gets no status of an analysis it has left.
constexpr double StatusDelaySeconds = 0.05;
bool status_due = false;
double status_due_at = 0;

// --- Matching ---

struct Matcher {
  const char* line;
  const char* pattern;
  int starts[MaxPatternArgs];
  int ends[MaxPatternArgs];
  std::vector<char> failed;  // (pattern index, line index) pairs already known not to match
  int line_length;

  int pattern_length;

  size_t slot(int pi, int li) const { return static_cast<size_t>(pi) * (line_length + 1) + li; }
  bool known_failure(int pi, int li) const { return !failed.empty() && failed[slot(pi, li)] != 0; }
  // The table is made at the first failed run, so most lines never need it.
  void note_failure(int pi, int li) {
    if (failed.empty()) failed.assign(slot(pattern_length + 1, 0), 0);
    failed[slot(pi, li)] = 1;
  }

  // Matches pattern[pi..] against line[li..], filling the stars from `star` on.
  bool from(int pi, int li, int star) {
    for (;;) {
      char p = pattern[pi];
      if (p == '\0') {
        while (line[li] == ' ') li++;
        return line[li] == '\0';
      }
      if (p == ' ') {
        if (line[li] != ' ') return false;
        while (line[li] == ' ') li++;
        pi++;
        continue;
      }
      if (p != '*') {
        if (line[li] != p) return false;
        pi++;
        li++;
        continue;
      }
      while (line[li] == ' ') li++;
      if (line[li] == '\0' || star >= MaxPatternArgs || known_failure(pi, li)) return false;
      for (int end = li; line[end] != '\0'; end++) {
        if (line[end] == ' ') continue;
        if (from(pi + 1, end + 1, star + 1)) {
          starts[star] = li;
          ends[star] = end + 1;
          return true;
        }
      }
      note_failure(pi, li);
      return false;
    }
  }
};

// --- Numbers: decimal integers (leading digits, none give 0), saturated rather than overflowing.

long read_integer(const char* text) {
  errno = 0;
  long value = std::strtol(text, nullptr, 10);
  return std::clamp(value, -MaxCount * 1000, MaxCount * 1000);
}

double read_real(const char* text) {
  double value = std::strtod(text, nullptr);
  if (!(value >= -MaxSeconds)) return 0;  // negative overflow and NaN
  return std::min(value, MaxSeconds);
}

double clock_from_centiseconds(const char* text) {
  double value = static_cast<double>(read_integer(text)) / 100.0;
  return value < 0 ? 0 : value;
}

double non_negative_seconds(double value) { return std::clamp(value, 0.0, MaxSeconds); }

// --- Engine options an interface sets ---

// Engine options offered through "feature option" (the Engine Settings dialog of an interface) and
// set with "option NAME=VALUE": the name shown and the engine's option; each is offered only when
// the engine declares it. Shown names have no blank, as client libraries split the feature at
// blanks; "option" takes a blank for an underscore, as older settings files wrote it.
struct OfferedOption {
  const char* shown;
  const char* engine_name;
};

constexpr OfferedOption OfferedOptions[] = {
    {"Lines", "MultiPV"},
    {"Limit_Strength", "UCI_LimitStrength"},
    {"Elo", "UCI_Elo"},
    {"Classic_Search", "Classic Search"},
};

// The shown name, read without regard to case and with a blank for each underscore.
bool names_offered(const char* shown, const char* given) {
  for (; *shown != '\0' && *given != '\0'; ++shown, ++given) {
    const bool both_gaps = *shown == '_' && (*given == ' ' || *given == '_');
    if (!both_gaps && std::tolower(static_cast<unsigned char>(*shown)) !=
                          std::tolower(static_cast<unsigned char>(*given))) {
      return false;
    }
  }
  return *shown == *given;
}

bool is_spin(const EngineOption* option) { return std::strcmp(option->opt_type, "spin") == 0; }
bool is_check(const EngineOption* option) { return std::strcmp(option->opt_type, "check") == 0; }

int clamp_to_range(const EngineOption* option, long value) {
  return static_cast<int>(std::clamp(value, static_cast<long>(option->opt_min), static_cast<long>(option->opt_max)));
}

void announce_option(const EngineLink* link, const OfferedOption& offered) {
  const EngineOption* option = engine_find_option(link, offered.engine_name);
  if (option == nullptr) return;
  if (is_spin(option)) {
    const int value = clamp_to_range(option, std::strtol(option->opt_value, nullptr, 10));
    xboard_write("feature option=\"%s -spin %d %d %d\"", offered.shown, value, option->opt_min, option->opt_max);
  } else if (is_check(option)) {
    xboard_write("feature option=\"%s -check %d\"", offered.shown, text_equal_nocase(option->opt_value, "true") ? 1 : 0);
  }
}

// The engine reads its options when a search starts and ignores them while it searches, so a
// running search is stopped, the option set, and the search started again.
void change_engine_option(const char* name, const char* value) {
  EngineLink* link = engine_link();
  const bool searching = link->engine_searching;
  if (searching) halt_search();
  engine_set_option(link, name, "%s", value);
  if (searching) replan();
}

// A whole decimal number (blanks around it allowed) into `value`, saturated; false otherwise.
bool read_whole_number(const char* text, long* value) {
  char* end = nullptr;
  errno = 0;
  long read = std::strtol(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ') end++;
  if (*end != '\0') return false;
  *value = std::clamp(read, -MaxCount * 1000, MaxCount * 1000);
  return true;
}

// --- Commands ---

Game* game() { return adapter_game(); }
State* state() { return play_state(); }

void set_sides(bool white, bool black) {
  state()->engine_plays[White] = white;
  state()->engine_plays[Black] = black;
}

void play_user_move(Move move) {
  xb.hold = false;
  xb.result_seen = false;
  move_step(move);
  advance_after_move(move);
}

// A line that is no command: a move in SAN or coordinate notation.
void read_move_line(const char* text, bool prefixed) {
  Move move = move_read_san(text, &game()->current);
  if (move == NoMove && !prefixed) {
    xboard_write("Error (unknown command): %s", text);
  } else if (move == NoMove || !move_allowed(move, &game()->current)) {
    xboard_write("Illegal move: %s", text);
  } else if (game_played(game()) >= GameCapacity) {
    // A full record is no reason to end the program: the move is refused with the limit.
    xboard_write("Illegal move (game too long, at most %d plies): %s", GameCapacity, text);
  } else {
    play_user_move(move);
  }
}

void cmd_nothing(char**) {}

void cmd_analyze(char**) {
  set_sides(false, false);
  xb.analysis_mode = true;
  xb.hold = false;
  xb.result_seen = false;
  replan();
}

// With no book move to show, bk and hint say so rather than nothing.
constexpr const char* NoBookMove = "no book move in this position";

void cmd_bk(char**) {
  if (book_in_use() && book_top_move(&game()->current) != NoMove) {
    book_print(&game()->current);
  } else {
    xboard_write(" %s%s", book_in_use() ? "" : "the book is off: ", NoBookMove);
    xboard_write("%s", "");
  }
}

void cmd_black(char**) {
  if (game_to_move(game()) != Black) return;
  set_sides(true, false);
  xb.hold = true;
  xb.result_seen = false;
  replan();
}

void cmd_computer(char**) { xb.opponent_is_computer = true; }

void cmd_easy(char**) {
  xb.pondering_on = false;
  replan();
}

void cmd_exit(char**) {
  set_sides(false, false);
  xb.analysis_mode = false;
  replan();
}

void cmd_force(char**) {
  set_sides(false, false);
  replan();
}

// The engine plays `side` only, with no hold: "go" gives it the side to move, "playother" the other.
void engine_takes_side(int side) {
  state()->engine_plays[side] = true;
  state()->engine_plays[side ^ 3] = false;
  xb.hold = false;
  xb.result_seen = false;
  if (xb.protover >= 2 && !xb.analysis_mode) send_result_line();  // a finished game is claimed
  replan();
}

void cmd_go(char**) { engine_takes_side(game_to_move(game())); }

void cmd_hard(char**) {
  xb.pondering_on = true;
  replan();
}

// The book's best move; out of book, the reply the engine expected to its last move.
void cmd_hint(char**) {
  const AdapterBoard* board = &game()->current;
  char san[MoveTextSize];
  Move move = book_in_use() ? book_top_move(board) : NoMove;
  if (move == NoMove && state()->hint_key == board->hash_key) move = state()->hint_move;
  if (move != NoMove && move_allowed(move, board) && move_to_san(move, board, san, sizeof san)) {
    xboard_write("Hint: %s", san);
  } else if (!book_in_use()) {
    xboard_write("Hint: none, the book is off: %s", NoBookMove);
  } else {
    xboard_write("Hint: none, %s", NoBookMove);
  }
}

// A clock set by "level" replaces a fixed time per move set earlier by "st".
void set_level(const char* moves, double seconds, const char* increment) {
  xb.movetime_on = false;
  xb.moves_per_control = static_cast<int>(std::clamp(read_integer(moves), 0L, MaxCount));
  xb.control_seconds = non_negative_seconds(seconds);
  xb.increment_seconds = non_negative_seconds(read_real(increment));
}

void cmd_level_clock(char** args) {
  set_level(args[0], read_real(args[1]) * 60 + read_real(args[2]), args[3]);
}

void cmd_level(char** args) { set_level(args[0], read_real(args[1]) * 60, args[2]); }

void cmd_name(char** args) { text_assign(&xb.opponent_name, args[0]); }

void cmd_new(char**) {
  adapter_log("VESKAR NEW GAME\n");
  // An interface names the variant after every "new" that is not standard chess.
  option_put("Chess960", chess960_by_default() ? "true" : "false");
  game_reset(game());
  state()->resigned = false;
  set_sides(false, !xb.analysis_mode);
  text_assign(&xb.opponent_name, "<empty>");
  xb.hold = true;
  xb.result_seen = false;
  xb.depth_on = false;
  xb.movetime_on = false;  // a new game is played on the clock until an "st" says otherwise
  xb.opponent_is_computer = false;
  send_result_line();
  replan();
  engine_newgame(engine_link());
}

void cmd_nopost(char**) { xb.post_on = false; }

void cmd_otim(char** args) { xb.opponent_clock = clock_from_centiseconds(args[0]); }

void send_status();

// The pong follows every answer to the lines before it, a status not yet sent included.
void cmd_ping(char** args) {
  if (status_due) send_status();
  xboard_write("pong %s", args[0]);
}

void cmd_playother(char**) { engine_takes_side(game_to_move(game()) ^ 3); }

void cmd_post(char**) { xb.post_on = true; }

// The name as it can stand between the feature's double quotes: no quote, no control character.
std::string quotable_name(const char* name) {
  std::string text;
  for (const char* p = name; *p != '\0' && text.size() < 200; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c != '"' && c >= 32 && c != 127) text += static_cast<char>(c);
  }
  return text;
}

void cmd_protover(char** args) {
  xb.protover = static_cast<int>(read_integer(args[0]));
  EngineLink* link = engine_link();
  xboard_write("feature done=0");
  xboard_write("feature analyze=1");
  xboard_write("feature colors=0");
  xboard_write("feature draw=1");
  xboard_write("feature ics=1");
  xboard_write("feature memory=1");
  xboard_write("feature myname=\"%s\"", quotable_name(option_get("EngineName")).c_str());
  xboard_write("feature name=1");
  xboard_write("feature pause=0");
  xboard_write("feature ping=1");
  xboard_write("feature playother=1");
  xboard_write("feature reuse=1");
  xboard_write("feature san=0");
  xboard_write("feature setboard=1");
  xboard_write("feature sigint=0");
  xboard_write("feature sigterm=0");
  xboard_write("feature time=1");
  xboard_write("feature usermove=1");
  if (engine_has_option(link, "UCI_Chess960")) {
    xboard_write("feature variants=\"normal,fischerandom\"");
  } else {
    xboard_write("feature variants=\"normal\"");
  }
  if (engine_has_option(link, "Threads")) xboard_write("feature smp=1");
  for (const OfferedOption& offered : OfferedOptions) announce_option(link, offered);
  if (link->first_readyok_seen) xboard_write("feature done=1");
}

void cmd_cores(char** args) {
  const EngineOption* option = engine_find_option(engine_link(), "Threads");
  long cores = 0;
  if (option == nullptr || !read_whole_number(args[0], &cores)) {
    xboard_write("Error (bad number of cores): cores %s", args[0]);
    return;
  }
  char value[16];
  std::snprintf(value, sizeof value, "%d", is_spin(option) ? clamp_to_range(option, cores) : static_cast<int>(cores));
  change_engine_option("Threads", value);
}

void cmd_option(char** args) {
  char text[LineSize];
  std::snprintf(text, sizeof text, "%s", args[0]);
  char* equals = std::strchr(text, '=');
  if (equals != nullptr) *equals = '\0';
  const char* given = equals != nullptr ? equals + 1 : "";
  for (char* end = text + std::strlen(text); end > text && end[-1] == ' '; end--) end[-1] = '\0';
  while (*given == ' ') given++;
  const OfferedOption* offered = nullptr;
  for (const OfferedOption& candidate : OfferedOptions) {
    if (names_offered(candidate.shown, text)) offered = &candidate;
  }
  const EngineOption* option = offered != nullptr ? engine_find_option(engine_link(), offered->engine_name) : nullptr;
  if (option == nullptr) {
    xboard_write("Error (unknown option): option %s", args[0]);
    return;
  }
  char value[16];
  long number = 0;
  if (is_spin(option) && read_whole_number(given, &number)) {
    std::snprintf(value, sizeof value, "%d", clamp_to_range(option, number));
  } else if (is_check(option) && (std::strcmp(given, "1") == 0 || text_equal_nocase(given, "true"))) {
    std::snprintf(value, sizeof value, "true");
  } else if (is_check(option) && (std::strcmp(given, "0") == 0 || text_equal_nocase(given, "false"))) {
    std::snprintf(value, sizeof value, "false");
  } else {
    xboard_write("Error (bad value): option %s", args[0]);
    return;
  }
  change_engine_option(offered->engine_name, value);
}

[[noreturn]] void end_adapter() {
  if (book_make_failed) {
    // A failed book compile must not end through the engine's "quit", whose status is success.
    adapter_log("VESKAR *** QUIT ***\n");
    adapter_exit(1);
  }
  adapter_quit();
}

void cmd_quit(char**) {
  adapter_log("VESKAR *** \"quit\" from XBoard ***\n");
  end_adapter();
}

void take_back(int plies) {
  if (game_played(game()) < plies) return;
  game_seek(game(), game_played(game()) - plies);
  xb.hold = false;
  xb.result_seen = false;
  send_result_line();
  replan();
}

void cmd_remove(char**) { take_back(2); }

void cmd_undo(char**) { take_back(1); }

void cmd_result(char** args) {
  adapter_log("VESKAR GAME END\n");
  xb.result_seen = true;
  replan();
  if (!book_in_use() || !option_flag("BookLearn")) return;
  const State* s = state();
  if (!s->engine_plays[White] && !s->engine_plays[Black]) return;  // no side to learn for
  // The first word: a result may come without its comment, or with one after it.
  const std::string word(args[0], std::strcspn(args[0], " "));
  int result;
  if (word == "1-0") {
    result = 1;
  } else if (word == "0-1") {
    result = -1;
  } else if (word == "1/2-1/2") {
    result = 0;
  } else {
    return;
  }
  // A book that refuses the update is said once; the game and the session go on without learning.
  std::string failure;
  if (!learn(game(), s->engine_plays[White], s->engine_plays[Black], result, &failure)) {
    xboard_write("tellusererror %s", failure.c_str());
  }
}

void cmd_sd(char** args) {
  xb.depth_on = true;
  xb.depth_value = static_cast<int>(std::clamp(read_integer(args[0]), 1L, static_cast<long>(MaxDepth)));
}

void cmd_setboard(char** args) {
  adapter_log("VESKAR FEN %s\n", args[0]);
  if (!game_try_setup(game(), args[0])) {
    // The game goes on unchanged: a position the adapter cannot read or play is refused.
    xboard_write("tellusererror Illegal position");
    return;
  }
  state()->resigned = false;  // a new game for the resignation rule
  set_sides(false, false);
  xb.hold = true;
  xb.result_seen = false;
  // An interface knows the position it set up: a finished one is claimed only when the engine is
  // asked to play on in it (or analysed).
  if (xb.protover < 2) send_result_line();
  replan();
}

void cmd_st(char** args) {
  xb.movetime_on = true;
  // Whole seconds from an interface; the console may also give a fraction ("st 0.5").
  xb.movetime_seconds = non_negative_seconds(read_real(args[0]));
}

void cmd_time(char** args) { xb.own_clock = clock_from_centiseconds(args[0]); }

void cmd_usermove(char** args) { read_move_line(args[0], true); }

void cmd_variant(char** args) {
  option_put("Chess960", std::strcmp(args[0], "fischerandom") == 0 ? "true" : "false");
}

void cmd_white(char**) {
  if (game_to_move(game()) != White) return;
  set_sides(false, true);
  xb.hold = true;
  xb.result_seen = false;
  replan();
}

void cmd_status(char**) {
  if (state()->phase != ANALYSE) return;
  status_due = true;
  status_due_at = now_real() + StatusDelaySeconds;
}

void send_status() {
  status_due = false;
  if (state()->phase != ANALYSE) return;
  const EngineLink* link = engine_link();
  const AdapterBoard* board = &link->search_board;
  long long nodes = static_cast<long long>(link->info_nodes);
  double centis = link->info_time * 100.0;
  char san[MoveTextSize];
  if (link->info_currmove != NoMove && move_allowed(link->info_currmove, board) &&
      move_to_san(link->info_currmove, board, san, sizeof san)) {
    xboard_write("stat01: %.0f %lld %d %d %d %s", centis, nodes, link->info_depth,
                 link->root_legal_count - link->info_currmove_index - 1, link->root_legal_count, san);
  } else {
    xboard_write("stat01: %.0f %lld %d %d %d", centis, nodes, link->info_depth, 0, 0);
  }
}

void cmd_stop(char**) {
  if (state()->phase != THINK || !engine_link()->engine_searching) return;
  // A bare "stop": the search stays current, so its "bestmove" is played as usual.
  adapter_log("VESKAR STOP SEARCH\n");
  engine_write("stop");
}

// A failed "book add" is told to the front end, once; book making has put its reasons on
// standard error.
void book_add_failed(const char* format, const char* file, const char* reason) {
  char message[LineSize];
  std::snprintf(message, sizeof message, format, file, reason);
  adapter_log("VESKAR %s\n", message);
  xboard_write("tellusererror %s", message);
  book_make_failed = true;
}

void book_add(const char* file) {
  if (file == nullptr) {
    book_add_failed("book add: a PGN file name is needed%s%s", "", "");
    return;
  }
  if (std::FILE* probe = std::fopen(file, "r")) {
    std::fclose(probe);
  } else {
    book_add_failed("book add: can't open file \"%s\": %s", file, std::strerror(errno));
    return;
  }
  if (!book_make(file)) {
    book_add_failed("book add: no book made from \"%s\"%s", file, "");
    return;
  }
  // The book in use is read again, so that the new book plays and shows at once when it is the
  // one the settings name.
  std::string reason;
  if (option_flag("Book") && !book_open_for_play(option_get("BookFile"), option_flag("BookLearn"), &reason)) {
    xboard_write("tellusererror book add: %s", reason.c_str());
  }
}

void cmd_book(char** args) {
  char* words[3] = {nullptr, nullptr, nullptr};
  int count = 0;
  for (char* word = std::strtok(args[0], " "); word != nullptr && count < 3;
       word = std::strtok(nullptr, " ")) {
    words[count++] = word;
  }
  if (count == 0) return;
  const char* first = words[0];
  if (std::strcmp(first, "add") == 0) {
    book_add(words[1]);
  } else if (std::strcmp(first, "on") == 0) {
    engine_book_follow(true);
    std::string reason;
    if (!book_open_for_play(option_get("BookFile"), option_flag("BookLearn"), &reason)) {
      // Refused rather than fatal: the game goes on as it was.
      xboard_write("tellusererror book on: %s", reason.c_str());
      return;
    }
    option_put("Book", "true");
  } else if (std::strcmp(first, "off") == 0) {
    option_put("Book", "false");
    engine_book_follow(false);
  } else if (std::strcmp(first, "best") == 0) {
    option_put("BookRandom", "false");
    option_put("BookWorst", "false");
  } else if (std::strcmp(first, "worst") == 0) {
    option_put("BookWorst", "true");
  } else if (std::strcmp(first, "random") == 0) {
    // The front end sends it for its "book random"; it undoes "best" and "worst".
    option_put("BookRandom", "true");
    option_put("BookWorst", "false");
  }
}

void cmd_hashon(char**) { engine_write("hashon"); }
void cmd_hashoff(char**) { engine_write("hashoff"); }

// Set when the engine was asked for a new table size and has not yet said what it made.
bool hash_answer_due = false;

// The size in use: an idle engine is first given the time to make the table asked for, and to
// say when memory was short (a searching one makes it after its search and says so then).
void cmd_memory(char**) {
  EngineLink* link = engine_link();
  if (hash_answer_due && !link->engine_searching) {
    hash_answer_due = false;
    engine_isready(link);
    while (link->readyok_due > 0) engine_line_step();
  }
  xboard_write("Current HashSize is %d MB", hash_size());
}

void cmd_memory_set(char** args) {
  char* end = nullptr;
  long megabytes = std::strtol(args[0], &end, 10);
  if (end != args[0] && megabytes >= 0) {
    // The engine is asked for the size within its range; a size it was asked for already keeps
    // the table it made then, and the size it said it used.
    EngineLink* link = engine_link();
    const EngineOption* option = engine_find_option(link, "Hash");
    const std::string asked_before = option != nullptr ? option->opt_value : "";
    const int used = hash_size();
    set_hash_size(megabytes);
    engine_set_option(link, "Hash", "%d", hash_size());
    if (option != nullptr) {
      if (asked_before == option->opt_value) set_hash_size_used(used);
      hash_answer_due = true;
    }
  }
  // The console shows the engine's options afresh; an interface, which sends "memory" before
  // every game, wants no answer.
  if (xb.protover < 2) engine_write("uci");
}

// Back to the engine's own default pruning, the one it plays best with.
void cmd_nullon(char**) {
  const EngineOption* option = engine_find_option(engine_link(), "NullMove Pruning");
  if (option != nullptr) engine_set_option(engine_link(), "NullMove Pruning", "%s", option->opt_default);
}
void cmd_nulloff(char**) { engine_set_option(engine_link(), "NullMove Pruning", "%s", "Never"); }

struct Command {
  const char* pattern;
  void (*run)(char** args);
};

// The command table, tried in this order; the first pattern that matches is run.
constexpr Command Commands[] = {
    {"accepted *", cmd_nothing},
    {"analyze", cmd_analyze},
    {"bk", cmd_bk},
    {"black", cmd_black},
    {"computer", cmd_computer},
    {"cores *", cmd_cores},
    {"draw", cmd_nothing},
    {"easy", cmd_easy},
    {"edit", nullptr},
    {"exit", cmd_exit},
    {"force", cmd_force},
    {"go", cmd_go},
    {"hard", cmd_hard},
    {"hint", cmd_hint},
    {"ics *", cmd_nothing},
    {"level * *:* *", cmd_level_clock},
    {"level * * *", cmd_level},
    {"name *", cmd_name},
    {"new", cmd_new},
    {"nopost", cmd_nopost},
    {"option *", cmd_option},
    {"otim *", cmd_otim},
    {"pause", nullptr},
    {"ping *", cmd_ping},
    {"playother", cmd_playother},
    {"post", cmd_post},
    {"protover *", cmd_protover},
    {"quit", cmd_quit},
    {"random", cmd_nothing},
    {"rating * *", cmd_nothing},
    {"remove", cmd_remove},
    {"rejected *", cmd_nothing},
    {"reset", nullptr},
    {"result * {*}", cmd_result},
    {"result * {* }", cmd_result},
    {"result * { *}", cmd_result},
    {"result * { * }", cmd_result},
    {"result *", cmd_result},
    {"resume", nullptr},
    {"sd *", cmd_sd},
    {"setboard *", cmd_setboard},
    {"st *", cmd_st},
    {"time *", cmd_time},
    {"undo", cmd_undo},
    {"usermove *", cmd_usermove},
    {"variant *", cmd_variant},
    {"white", cmd_white},
    {"xboard", cmd_nothing},
    {".", cmd_status},
    {"?", cmd_stop},
    {"book *", cmd_book},
    {"hashon", cmd_hashon},
    {"hashoff", cmd_hashoff},
    {"memory", cmd_memory},
    {"memory *", cmd_memory_set},
    {"nullon", cmd_nullon},
    {"nulloff", cmd_nulloff},
};

}  // namespace

void xb_settings_reset() {
  text_free(&xb.opponent_name);
  xb = XbSettings{};
  text_assign(&xb.opponent_name, "<empty>");
  book_make_failed = false;
  status_due = false;
  hash_answer_due = false;
}

bool match_pattern(char* line, const char* pattern, char* args[MaxPatternArgs]) {
  Matcher m;
  m.line = line;
  m.pattern = pattern;
  m.line_length = static_cast<int>(std::strlen(line));
  m.pattern_length = static_cast<int>(std::strlen(pattern));
  int stars = static_cast<int>(std::count(pattern, pattern + m.pattern_length, '*'));
  if (stars > MaxPatternArgs) return false;
  if (!m.from(0, 0, 0)) return false;
  for (int i = 0; i < stars; i++) {
    line[m.ends[i]] = '\0';
    args[i] = line + m.starts[i];
  }
  return true;
}

void xboard_execute(char* line) {
  char original[LineSize];
  std::snprintf(original, sizeof original, "%s", line);
  // A failed "book add" counts only for the command right after it (a ping asking whether it is
  // done aside).
  bool failure_pending = book_make_failed;
  book_make_failed = false;
  for (const Command& command : Commands) {
    char* args[MaxPatternArgs] = {};
    if (!match_pattern(line, command.pattern, args)) continue;
    if (command.run == nullptr) {
      xboard_write("Error (unknown command): %s", original);
      return;
    }
    if (command.run == cmd_quit || command.run == cmd_ping) book_make_failed = failure_pending;
    command.run(args);
    return;
  }
  read_move_line(original, false);
}

void xboard_step() {
  char line[LineSize];
  if (!io_get_line(xboard_channel(), line, sizeof line)) {
    adapter_log("VESKAR *** EOF from XBoard ***\n");
    end_adapter();
  }
  xboard_execute(line);
}

void adapter_step(int frontend_in, int frontend_out) {
  states_reset();
  channel_open(xboard_channel(), frontend_in, frontend_out, "XBOARD");
  xb_settings_reset();
  for (;;) {
    LineChannel* front = xboard_channel();
    LineChannel* engine = engine_channel();
    if (channel_has_line(front)) {
      xboard_step();
      continue;
    }
    while (channel_has_line(engine)) engine_line_step();
    timeval wait{};
    if (status_due) {
      const double left = status_due_at - now_real();
      if (left <= 0) {
        send_status();
        continue;
      }
      wait.tv_sec = static_cast<time_t>(left);
      wait.tv_usec = static_cast<suseconds_t>((left - static_cast<double>(wait.tv_sec)) * 1e6);
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(front->read_fd, &readable);
    FD_SET(engine->read_fd, &readable);
    int highest = std::max(front->read_fd, engine->read_fd);
    if (select(highest + 1, &readable, nullptr, nullptr, status_due ? &wait : nullptr) < 0) {
      if (errno == EINTR) continue;
      adapter_fatal("adapter_step(): select(): %s\n", std::strerror(errno));
    }
    if (FD_ISSET(front->read_fd, &readable)) io_get_update(front);
    if (FD_ISSET(engine->read_fd, &readable)) io_get_update(engine);
    usleep(0);
  }
}

}  // namespace adapter

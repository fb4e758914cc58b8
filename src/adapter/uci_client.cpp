// The UCI client: handshake, readiness, stop, new game, options, and the reader of engine lines.
#include "adapter/uci_client.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter/notation.h"
#include "adapter/settings.h"

namespace adapter {

namespace {

std::string own_book_setting;  // the engine's OwnBook after the INI file: what "book on" restores

EngineLink the_link;

// A word or argument cannot be longer than the line it comes from, so buffers of this size take
// any part of a line of LineSize bytes uncut.
constexpr int ArgSize = LineSize;

// The word points into the middle of a line and has no terminator of its own, so the lengths are
// compared first. Without that, "depthx" cut to five characters and "depth" could not be told from
// longer or shorter keywords. Case counts.
bool word_is_stop(const WordReader* reader, const char* word, int length) {
  for (int i = 0; i < reader->stop_count; i++) {
    const char* stop = reader->stops[i];
    if (static_cast<int>(std::strlen(stop)) == length && std::strncmp(stop, word, length) == 0) {
      return true;
    }
  }
  return false;
}

// Only the pointers are stored, so the words must outlive the reader; the callers pass static
// tables of literals.
void add_stops(WordReader* reader, const char* const* words, int count) {
  for (int i = 0; i < count; i++) words_add_stop(reader, words[i]);
}

void log_unknown(const char* word, const char* command) {
  adapter_log("VESKAR unknown option \"%s\" for command \"%s\"\n", word, command);
}

// Out of range numbers are clamped to the ends of int instead of wrapping, also where long is
// wider than int. Text without a leading number gives 0, which the callers' range checks then
// accept or refuse.
int read_int(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > 0x7fffffffL) return 0x7fffffff;
  if (value < -0x7fffffffL - 1) return -0x7fffffff - 1;
  return static_cast<int>(value);
}

// Turns a mate distance in moves into a score counted in half-moves, so that a shorter mate scores
// higher. With a MateScore of 10000, mate in 3 gives 10000 + 1 - 6 = 9995, and being mated in 2
// (-2) gives -10000 + 4 = -9996. A count of 0 gives 0.
int mate_score(int moves) {
  // Worked out wide and held well inside int, so that no "mate" count or MateScore overflows.
  const long long mate = option_int("MateScore");
  long long score = 0;
  if (moves > 0) score = mate + 1 - 2LL * moves;
  if (moves < 0) score = -mate - 2LL * moves;
  constexpr long long limit = 0x3fffffffLL;
  return static_cast<int>(score > limit ? limit : score < -limit ? -limit : score);
}

// Takes the answer to the current search. The moves are read on search_board, which must therefore
// still hold the position the engine was given. engine_parse_line calls this only while a search
// is running and exactly one answer is due, so setting the count to 0 settles it.
int parse_bestmove(EngineLink* link, WordReader* reader) {
  char arg[ArgSize];
  link->engine_searching = false;
  link->bestmove_due = 0;
  // Registered before the move is read, so that "e2e4 ponder e7e5" yields "e2e4" and leaves
  // "ponder" for the loop below.
  words_add_stop(reader, "ponder");
  if (!words_until_stop(reader, arg, sizeof arg)) adapter_fatal("parse_bestmove(): missing argument\n");
  link->found_move = move_read_coord(arg, &link->search_board);
  // "0000" is the engine's word for no legal move: an answer, though there is nothing to play.
  const bool null_move = std::strcmp(arg, "0000") == 0;
  if (link->found_move == 0 && !null_move) adapter_fatal("parse_bestmove(): not a move \"%s\"\n", arg);
  char word[ArgSize];
  while (words_next(reader, word, sizeof word)) {
    if (std::strcmp(word, "ponder") == 0) {
      words_until_stop(reader, arg, sizeof arg);
      link->found_ponder = 0;
      // The reply is read on the position after the best move, so that move must be legal.
      if (move_allowed(link->found_move, &link->search_board)) {
        // The best move is played on a copy, because search_board has to stay the searched
        // position.
        AdapterBoard after = link->search_board;
        board_apply(&after, link->found_move);
        link->found_ponder = move_read_coord(arg, &after);
      }
    } else {
      log_unknown(word, "bestmove");
    }
  }
  return UCI_EV_BESTMOVE;
}

// Both values may hold spaces, so each runs up to the next keyword or the end of the line, not
// just to the next word.
void parse_id(EngineLink* link, WordReader* reader) {
  static const char* const keys[] = {"author", "name"};
  add_stops(reader, keys, 2);
  char word[ArgSize];
  char arg[ArgSize];
  while (words_next(reader, word, sizeof word)) {
    if (std::strcmp(word, "name") == 0) {
      words_until_stop(reader, arg, sizeof arg);
      text_assign(&link->engine_name, arg);
    } else if (std::strcmp(word, "author") == 0) {
      words_until_stop(reader, arg, sizeof arg);
      text_assign(&link->engine_author, arg);
    } else {
      log_unknown(word, "id");
    }
  }
}

// Works on the value parse_info has already cut out, such as "cp 35 lowerbound", with a reader of
// its own because the keywords differ from those of the "info" line.
void parse_score(EngineLink* link, const char* text) {
  static const char* const keys[] = {"cp", "lowerbound", "mate", "upperbound"};
  WordReader reader;
  words_begin(&reader, text);
  add_stops(&reader, keys, 4);
  char word[ArgSize];
  char arg[ArgSize];
  while (words_next(&reader, word, sizeof word)) {
    if (std::strcmp(word, "cp") == 0) {
      words_until_stop(&reader, arg, sizeof arg);
      link->info_score = read_int(arg);
      // Cleared so that a mate count from an earlier line does not stay beside a plain score.
      link->info_mate = 0;
    } else if (std::strcmp(word, "mate") == 0) {
      words_until_stop(&reader, arg, sizeof arg);
      link->info_mate = read_int(arg);
      link->info_score = mate_score(link->info_mate);
    } else if (std::strcmp(word, "lowerbound") == 0 || std::strcmp(word, "upperbound") == 0) {
      // The bound mark is consumed and not recorded: "cp 35 lowerbound" leaves the score at 35.
      words_until_stop(&reader, arg, sizeof arg);
    } else {
      log_unknown(word, "score");
    }
  }
  words_end(&reader);
}

// One "info" field and its value into the link's info record; returns the events it makes
// (a deeper depth, a new line) and sets `multipv` from its field.
int read_info_field(EngineLink* link, const char* word, const char* arg, int* multipv) {
  if (std::strcmp(word, "cpuload") == 0) {
    int n = read_int(arg);
    // The engine sends thousandths, so 500 is kept as 0.5; "hashfull" below is handled the same
    // way.
    if (n >= 0) link->info_cpuload = n / 1000.0;
  } else if (std::strcmp(word, "currline") == 0) {
    line_read_coord(link->info_currline, &link->search_board, arg, MaxLineMoves);
  } else if (std::strcmp(word, "currmove") == 0) {
    link->info_currmove = move_read_coord(arg, &link->search_board);
  } else if (std::strcmp(word, "currmovenumber") == 0) {
    int n = read_int(arg);
    // The engine counts moves from 1 and the index starts at 0. A number above the count of legal
    // moves at the root is ignored, so the index stays within the move list.
    if (n > 0 && n <= link->root_legal_count) link->info_currmove_index = n - 1;
  } else if (std::strcmp(word, "depth") == 0) {
    int n = read_int(arg);
    if (n >= 0) {
      // The event means a rise over the last depth stored: 5 after 5 makes none, 6 after 5 makes
      // one. A smaller depth is stored too, without an event.
      int events = n > link->info_depth ? UCI_EV_DEPTH : 0;
      link->info_depth = n;
      return events;
    }
  } else if (std::strcmp(word, "hashfull") == 0) {
    int n = read_int(arg);
    if (n >= 0) link->info_hashfull = n / 1000.0;
  } else if (std::strcmp(word, "multipv") == 0) {
    int n = read_int(arg);
    if (n >= 1) *multipv = n;
  } else if (std::strcmp(word, "nodes") == 0) {
    long long n = std::strtoll(arg, nullptr, 10);
    if (n >= 0) link->info_nodes = n;
  } else if (std::strcmp(word, "nps") == 0) {
    long long n = std::strtoll(arg, nullptr, 10);
    if (n >= 0) link->info_nps = static_cast<double>(n);
  } else if (std::strcmp(word, "pv") == 0) {
    line_read_coord(link->info_pv, &link->search_board, arg, MaxLineMoves);
    return UCI_EV_PV;
  } else if (std::strcmp(word, "refutation") == 0) {
    // Shares the buffer with "pv" but raises no event, so on its own it does not make parse_info
    // replace the kept best line.
    line_read_coord(link->info_pv, &link->search_board, arg, MaxLineMoves);
  } else if (std::strcmp(word, "score") == 0) {
    parse_score(link, arg);
  } else if (std::strcmp(word, "seldepth") == 0) {
    int n = read_int(arg);
    if (n >= 0) link->info_seldepth = n;
  } else if (std::strcmp(word, "time") == 0) {
    int n = read_int(arg);
    // Milliseconds from the engine, kept as seconds: 1500 becomes 1.5.
    if (n >= 0) link->info_time = n / 1000.0;
  }
  // "string" and "tbhits" are read and ignored.
  return 0;
}

int parse_info(EngineLink* link, WordReader* reader) {
  static const char* const keys[] = {"cpuload",  "currline", "currmove", "currmovenumber",
                                     "depth",    "hashfull", "multipv",  "nodes",
                                     "nps",      "pv",       "refutation", "score",
                                     "seldepth", "string",   "tbhits",   "time"};
  add_stops(reader, keys, 16);
  int events = 0;
  // A line without a "multipv" field counts as the best line, which is what an engine showing a
  // single line sends.
  int multipv = 1;
  char word[ArgSize];
  char arg[ArgSize];
  while (words_next(reader, word, sizeof word)) {
    if (!word_is_stop(reader, word, static_cast<int>(std::strlen(word)))) {
      log_unknown(word, "info");
      continue;
    }
    if (!words_until_stop(reader, arg, sizeof arg)) arg[0] = '\0';
    // Events are only gathered here. "multipv" and "score" may stand before or after "pv", so
    // which line this is can be judged only once all fields are read.
    events |= read_info_field(link, word, arg, &multipv);
  }
  // Only the best line is the engine's opinion (score, resign rule, kibitz); the others are shown.
  if ((events & UCI_EV_PV) && multipv > 1) events = (events & ~UCI_EV_PV) | UCI_EV_OTHER_PV;
  // The info fields are overwritten by later lines, including those of the second and third best
  // moves. This copy keeps score, depth and moves of the best line together as one consistent set.
  if (events & UCI_EV_PV) {
    link->pv_score = link->info_score;
    link->pv_mate = link->info_mate;
    link->pv_depth = link->info_depth;
    link->pv_seldepth = link->info_seldepth;
    std::memcpy(link->pv_line, link->info_pv, sizeof link->pv_line);
  }
  return events;
}

// True when an option of the same name was declared before `option`, the latest entry.
bool declared_before(const EngineLink* link, const EngineOption* option) {
  // The end of the scan is a pointer comparison, so `option` must be an entry of this link's own
  // table.
  for (const EngineOption* earlier = link->options; earlier < option; ++earlier) {
    if (text_equal_nocase(earlier->opt_name, option->opt_name)) return true;
  }
  return false;
}

// Each declaration takes the next table entry, even when the name is already there; a declaration
// beyond MaxEngineOptions is dropped whole.
void parse_option_line(EngineLink* link, WordReader* reader) {
  if (link->option_count >= MaxEngineOptions) return;
  EngineOption* option = &link->options[link->option_count++];
  // Every field gets a start value because a declaration may omit any of them, and the "var"
  // branch appends to opt_vars and so needs a string there.
  text_assign(&option->opt_name, "<empty>");
  text_assign(&option->opt_value, "<empty>");
  text_assign(&option->opt_default, "<empty>");
  text_assign(&option->opt_vars, "");
  option->opt_type[0] = '\0';
  option->opt_min = 0;
  option->opt_max = 0;
  static const char* const keys[] = {"default", "max", "min", "name", "type", "var"};
  add_stops(reader, keys, 6);
  char word[ArgSize];
  char arg[ArgSize];
  long least = -1, most = -1;  // the range, kept for the hash size the engine really uses
  while (words_next(reader, word, sizeof word)) {
    if (!word_is_stop(reader, word, static_cast<int>(std::strlen(word)))) {
      log_unknown(word, "option");
      continue;
    }
    bool has_text = words_until_stop(reader, arg, sizeof arg);
    if (std::strcmp(word, "name") == 0) {
      if (has_text) text_assign(&option->opt_name, arg);
    } else if (std::strcmp(word, "default") == 0) {
      if (has_text) {
        // The current value starts out as the default, so engine_set_option sends nothing when
        // asked for what the engine already has.
        text_assign(&option->opt_value, arg);
        text_assign(&option->opt_default, arg);
        // Only the first declaration gives the size: a later one (the options asked for again
        // after "memory") would undo the size set since, as soon as it came.
        if (text_equal(option->opt_name, "Hash") && !declared_before(link, option)) {
          set_hash_size(read_int(arg));
        }
      }
    } else if (std::strcmp(word, "type") == 0 && has_text) {
      // A type longer than the field is none the adapter knows.
      if (std::strlen(arg) < sizeof option->opt_type) std::memcpy(option->opt_type, arg, std::strlen(arg) + 1);
    } else if (std::strcmp(word, "min") == 0 && has_text) {
      least = read_int(arg);
      option->opt_min = least;
    } else if (std::strcmp(word, "max") == 0 && has_text) {
      most = read_int(arg);
      option->opt_max = most;
    } else if (std::strcmp(word, "var") == 0 && has_text) {
      // Choices are collected one per line: "var Solid var Normal" becomes "Solid" and "Normal",
      // each followed by a newline. The joined string is complete before text_assign replaces the
      // old one.
      text_assign(&option->opt_vars, (std::string(option->opt_vars) + arg + "\n").c_str());
    }
  }
  // Done after the loop because both limits must be known, whatever their order on the line. A
  // missing limit is still -1 and fails the test, as does a maximum below the minimum.
  if (text_equal(option->opt_name, "Hash") && least >= 0 && most >= least) set_hash_limits(least, most);
}

}  // namespace

EngineLink* engine_link() { return &the_link; }

// Resets the link, then sends "uci" and reads until "uciok". The "id" and "option" lines in
// between go through engine_parse_line, which fills the names and the option table, so the reset
// has to come before the request.
void engine_link_open(EngineLink* link, LineChannel* channel) {
  link->link_channel = channel;
  text_assign(&link->engine_name, "<empty>");
  text_assign(&link->engine_author, "<empty>");
  // The entries own their texts. They are released while option_count still tells how many there
  // are.
  for (int i = 0; i < link->option_count; i++) {
    text_free(&link->options[i].opt_name);
    text_free(&link->options[i].opt_value);
    text_free(&link->options[i].opt_default);
    text_free(&link->options[i].opt_vars);
  }
  link->option_count = 0;
  link->first_readyok_seen = false;
  link->readyok_due = 0;
  link->bestmove_due = 0;
  link->engine_searching = false;
  // Must come before engine_clear_info, which counts the legal moves of this board.
  board_set_initial(&link->search_board);
  engine_clear_info(link);
  engine_write("uci");
  char line[LineSize];
  do {
    engine_read(line, sizeof line);
  } while ((engine_parse_line(link, line) & UCI_EV_UCIOK) == 0);
}

// Assigns a fresh record to the SearchInfo part of the link only; what the link holds outside it,
// is left alone. Call it after search_board is set, since the legal move count that checks
// "currmovenumber" is taken from that board.
void engine_clear_info(EngineLink* link) {
  static_cast<SearchInfo&>(*link) = SearchInfo{};
  link->root_legal_count = board_count_moves(&link->search_board);
}

void engine_isready(EngineLink* link) {
  engine_write("isready");
  // Requests are counted, and engine_parse_line reports UCI_EV_READYOK only for the last one due:
  // after two requests the first "readyok" passes silently.
  link->readyok_due++;
}

void engine_stop(EngineLink* link) {
  engine_write("stop");
  // bestmove_due is left as it is, because a stopped engine still answers with a "bestmove". With
  // this flag off, engine_parse_line counts that answer and drops it instead of playing it.
  link->engine_searching = false;
}

void engine_stop_wait(EngineLink* link) {
  engine_stop(link);
  // With no search outstanding no "bestmove" will come; waiting would never end.
  if (link->bestmove_due <= 0) return;
  char line[LineSize];
  // Lines read here are handled as usual, but their events other than UCI_EV_STOPPED are not
  // passed to the caller.
  do {
    engine_read(line, sizeof line);
  } while ((engine_parse_line(link, line) & UCI_EV_STOPPED) == 0);
}

void engine_newgame(EngineLink*) {
  if (option_int("UCIVersion") >= 2) engine_write("ucinewgame");
}

// Sends an option only if the engine declared it, ignoring case, and only if the value differs
// from the one last known. The new value is then remembered, so repeating a call sends nothing.
// The value is built printf-style and cut to the buffer size.
void engine_set_option(EngineLink* link, const char* name, const char* format, ...) {
  char value[LineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(value, sizeof value, format, args);
  va_end(args);
  for (int i = 0; i < link->option_count; i++) {
    EngineOption* option = &link->options[i];
    if (!text_equal_nocase(option->opt_name, name) || text_equal(option->opt_value, value)) continue;
    engine_write("setoption name %s value %s", name, value);
    text_assign(&option->opt_value, value);
  }
}

bool engine_has_option(const EngineLink* link, const char* name) { return engine_find_option(link, name) != nullptr; }

// The first declaration of a name wins; a name the engine never declared gives nullptr. The
// pointer leads into the link's table, whose entries engine_link_open releases.
const EngineOption* engine_find_option(const EngineLink* link, const char* name) {
  for (int i = 0; i < link->option_count; i++) {
    if (text_equal_nocase(link->options[i].opt_name, name)) return &link->options[i];
  }
  return nullptr;
}

// Dispatches one engine line on its first word, updates the link and returns the events the caller
// must act on. Lines with an unknown first word change nothing and return 0.
int engine_parse_line(EngineLink* link, const char* line) {
  WordReader reader;
  words_begin(&reader, line);
  char command[ArgSize];
  int events = 0;
  if (!words_next(&reader, command, sizeof command)) {
    // An empty line is ignored.
  } else if (std::strcmp(command, "bestmove") == 0) {
    // Answers come in the order of the searches, so only the last one due belongs to the current
    // search. With two due, the first "bestmove" lowers the count to 1 and is dropped, and the
    // second is parsed.
    if (link->engine_searching && link->bestmove_due == 1) {
      events = parse_bestmove(link, &reader);
    } else if (link->bestmove_due > 0) {
      // A stopped or older search: its answer is dropped.
      if (--link->bestmove_due == 0) events = UCI_EV_STOPPED;
    }
  } else if (std::strcmp(command, "id") == 0) {
    parse_id(link, &reader);
  } else if (std::strcmp(command, "info") == 0) {
    // A table smaller than asked is said whenever the engine makes it, in a search or not; a
    // message about a size asked before the last one is out of date.
    int asked = 0, used = 0;
    const EngineOption* hash = engine_find_option(link, "Hash");
    // The size in the message must equal the Hash value last set: with Hash at 256, a message
    // about 512 MB is skipped. The null test comes first because the last comparison reads the
    // option.
    const bool current = hash != nullptr && std::sscanf(line, "info string hash of %d MB", &asked) == 1 &&
                         asked == read_int(hash->opt_value);
    // The asked size is matched but neither stored nor counted, so a result of 1 means that `used`
    // was filled.
    if (current && std::sscanf(line, "info string hash of %*d MB cannot be allocated, %d MB used", &used) == 1) {
      set_hash_size_used(used);
    } else if (current && std::strstr(line, "cannot be allocated, searching without a table") != nullptr) {
      set_hash_size_used(0);
    } else if (link->engine_searching && link->bestmove_due == 1) {
      // Same condition as for "bestmove": late lines of a stopped search must not be read as moves
      // on the board of the next one.
      events = parse_info(link, &reader);
    }
  } else if (std::strcmp(command, "option") == 0) {
    parse_option_line(link, &reader);
  } else if (std::strcmp(command, "readyok") == 0) {
    if (link->readyok_due > 0 && --link->readyok_due == 0) events = UCI_EV_READYOK;
  } else if (std::strcmp(command, "uciok") == 0) {
    events = UCI_EV_UCIOK;
  }
  words_end(&reader);
  return events;
}

// --- Word reader ---

void words_begin(WordReader* reader, const char* line) {
  // The reader keeps a pointer and no copy, so the line must stay unchanged while it is read. A
  // null line reads as an empty one.
  reader->line = line != nullptr ? line : "";
  reader->pos = 0;
  reader->stop_count = 0;
}

void words_add_stop(WordReader* reader, const char* word) {
  // A word beyond the limit is not registered and would then be read as part of the argument
  // before it, so MaxStopWords must cover the longest keyword table.
  if (reader->stop_count >= MaxStopWords) return;
  reader->stops[reader->stop_count++] = word;
}

// Reads the next word, keyword or not. At the end of the line it returns false with an empty
// buffer.
bool words_next(WordReader* reader, char* buffer, int size) {
  const char* line = reader->line;
  int pos = reader->pos;
  while (line[pos] == ' ') pos++;
  if (line[pos] == '\0') {
    reader->pos = pos;
    if (size > 0) buffer[0] = '\0';
    return false;
  }
  int stored = 0;
  for (; line[pos] != '\0' && line[pos] != ' '; pos++) {
    // A word too long for the buffer is cut, but the position still moves past all of it, so the
    // next read does not start in its middle.
    if (stored + 1 < size) buffer[stored++] = line[pos];
  }
  if (size > 0) buffer[stored] = '\0';
  reader->pos = pos;
  return true;
}

// Collects the words up to the next keyword or the end of the line, keeping the spaces between
// them. After "name", the rest "Clear Hash type button" gives "Clear Hash" and the next words_next
// returns "type". The result is false when no text stands before the keyword or the end.
bool words_until_stop(WordReader* reader, char* buffer, int size) {
  const char* line = reader->line;
  int pos = reader->pos;
  while (line[pos] == ' ') pos++;
  int stored = 0;
  for (;;) {
    // Remembers where the spaces before the word begin, so that the reader can step back there if
    // the word turns out to be a keyword.
    int gap = pos;
    while (line[pos] == ' ') pos++;
    // Leaving before the copy keeps spaces at the end of the line out of the result.
    if (line[pos] == '\0') break;
    int start = pos;
    while (line[pos] != '\0' && line[pos] != ' ') pos++;
    if (word_is_stop(reader, line + start, pos - start)) {
      pos = gap;  // the keyword is left unread
      break;
    }
    // The word goes in with the spaces before it (none before the first).
    for (int i = gap; i < pos; i++) {
      if (stored + 1 < size) buffer[stored++] = line[i];
    }
  }
  while (stored > 0 && buffer[stored - 1] == ' ') stored--;  // a cut may end on a space
  if (size > 0) buffer[stored] = '\0';
  reader->pos = pos;
  return stored > 0;
}

void words_end(WordReader* reader) {
  reader->stop_count = 0;
}

// Copies the text, so the caller's buffer need not last. Null is kept as an empty string, which
// engine_book_follow takes as no own book.
void engine_book_keep(const char* value) { own_book_setting = value != nullptr ? value : ""; }

void engine_book_follow(bool on) {
  if (own_book_setting.empty()) return;  // the engine has no own book
  // Turning the book on restores the kept setting, so if that was "false" the book stays off. The
  // value goes through "%s" so that a percent sign in it is not read as a format.
  engine_set_option(engine_link(), "OwnBook", "%s", on ? own_book_setting.c_str() : "false");
}

}  // namespace adapter

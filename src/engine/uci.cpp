// The UCI command loop: reads command lines, matches them in a fixed order and carries them out
// on the engine's current position; "go" and its companions are handed to the search driver.
#include "engine/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/book.h"
#include "engine/fen.h"
#include "engine/history.h"
#include "engine/make_move.h"
#include "engine/movegen.h"
#include "engine/option.h"
#include "engine/prepare.h"
#include "engine/pst.h"
#include "engine/search.h"
#include "engine/search_full.h"
#include "engine/tt.h"
#include "engine/util.h"

namespace engine {

namespace {

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Board position;
// The reason the last "position" was refused, or empty: a "go" then has no position to search.
char refused_reason[128];
char line_buffer[UciLineSize];
char fen_buffer[UciLineSize];

// "setoption" lines that came during a search, applied in order once it has ended.
constexpr int MaxDeferredOptions = 64;
std::vector<std::string> deferred_options;

// An evaluation weight changed after the preparation: the tables are built again before the
// next command that evaluates.
bool evaluation_stale = false;

// Outside text as it may be shown in a message: printable, and cut short with "..." past `limit`.
std::string shown_text(const char* text, std::size_t limit = 32) {
  std::string shown;
  for (const char* q = text; *q != '\0'; ++q) {
    if (shown.size() == limit) return shown + "...";
    shown += (*q >= 32 && *q <= 126) ? *q : '?';
  }
  return shown;
}

bool is_evaluation_weight(const char* name) {
  for (const char* weight : {"Material", "Piece Activity", "King Safety", "Pawn Structure", "Passed Pawns"}) {
    if (text_equal_nocase(name, weight)) return true;
  }
  return false;
}

// Preparation builds the piece-square tables, so the sums of the position already held are
// computed again from them.
void prepare_if_needed() {
  if (engine_ready() && !evaluation_stale) return;
  if (engine_ready()) {
    engine_setup_evaluation();
    tt_clear();  // its scores were found with the old weights
  } else {
    engine_prepare();
  }
  evaluation_stale = false;
  position.pst_opening = board_opening_sum(&position);
  position.pst_endgame = board_endgame_sum(&position);
}

void apply_deferred_options() {
  std::vector<std::string> lines;
  lines.swap(deferred_options);
  for (const std::string& line : lines) apply_setoption(line.c_str());
}

void print_uci_reply() {
  engine_print("id name Tarvik Chess 6.2.1");
  engine_print("id author Tarvik Chess team");
  options_announce();
  engine_print("uciok");
}

// Plays the moves of a "position" line from `text` on the current position.
void play_moves(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  while (*p != '\0') {
    char move_text[6] = {};
    int length = 0;
    while (length < 4 && p[length] != '\0') {
      move_text[length] = p[length];
      ++length;
    }
    if (length == 4 && p[4] != '\0' && p[4] != ' ') move_text[length++] = p[4];
    p += length;

    const Move m = length >= 4 ? move_from_text(move_text, &position) : NoMove;
    MoveList legal;
    generate_legal_moves(&legal, &position);
    // Anything after a fifth letter belongs to no move: treat the token as a whole.
    const bool whole_token = *p == '\0' || *p == ' ';
    if (m == NoMove || !whole_token || !list_contains(&legal, m)) {
      // Show the offending token, shortened and with unprintable bytes replaced.
      char shown[33];
      int n = 0;
      for (const char* q = p - length; *q != '\0' && *q != ' ' && n < 32; ++q) {
        shown[n++] = (*q >= 33 && *q <= 126) ? *q : '?';
      }
      shown[n] = '\0';
      engine_print("info string illegal move %s, moves from here on are ignored", shown);
      return;
    }
    UndoInfo undo;
    make_move(&position, m, &undo);
    board_trim_key_stack(&position);
    while (*p == ' ') ++p;
  }
}

// The first place where `word` stands as a whole word of `line`, or nullptr.
const char* find_word(const char* line, const char* word) {
  const std::size_t length = std::strlen(word);
  for (const char* at = std::strstr(line, word); at != nullptr; at = std::strstr(at + 1, word)) {
    const bool starts = at == line || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return at;
  }
  return nullptr;
}

}  // namespace

void apply_position(const char* line) {
  const char* fen = find_word(line, "fen");
  const char* moves = find_word(line, "moves");
  if (fen != nullptr) {
    const char* start = fen[3] == ' ' ? fen + 4 : fen + 3;
    std::size_t length = std::strlen(start);
    if (moves != nullptr && moves >= start) length = static_cast<std::size_t>(moves - start);
    // The fields with single blanks between them, however the client spaced them.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length && kept + 1 < sizeof fen_buffer; ++i) {
      if (start[i] == ' ' && (kept == 0 || fen_buffer[kept - 1] == ' ')) continue;
      fen_buffer[kept++] = start[i];
    }
    fen_buffer[kept] = '\0';
    Board candidate;
    char error[96];
    if (!board_try_fen(&candidate, fen_buffer, error, sizeof error)) {
      engine_print("info string %s, position unchanged", error);
      std::snprintf(refused_reason, sizeof refused_reason, "%s", error);
      return;
    }
    board_duplicate(&position, &candidate);
  } else {
    board_from_fen(&position, StartFen);
  }
  refused_reason[0] = '\0';
  if (moves != nullptr) play_moves(moves + 5);
}

void apply_setoption(const char* line) {
  const char* name = std::strstr(line, "name ");
  const char* value = std::strstr(line, "value ");
  if (name == nullptr || value == nullptr || name >= value) return;
  // The name's words joined by single blanks, as the table writes them, however the client
  // spaced them.
  char name_text[256];
  std::size_t length = 0;
  for (const char* p = name + 5; p < value; ++p) {
    if (*p == ' ' && (length == 0 || name_text[length - 1] == ' ')) continue;
    if (length + 1 >= sizeof name_text) return;  // no option has so long a name
    name_text[length++] = *p;
  }
  while (length > 0 && name_text[length - 1] == ' ') --length;
  name_text[length] = '\0';
  const char* value_text = value + 6;
  while (*value_text == ' ') ++value_text;
  const EngineOption* option = option_lookup(name_text);
  if (option == nullptr) return;
  if (!option_assign(option->name, value_text)) {
    engine_print("info string option %s: value %s refused, %s kept", option->name, shown_text(value_text).c_str(),
                 option_get(option->name));
    return;
  }
  if (text_equal_nocase(option->name, "UCI_Chess960") && chess960_rules != option_get_flag("UCI_Chess960")) {
    // A position read under the other rules may hold rights these cannot play: start afresh.
    chess960_rules = !chess960_rules;
    board_from_fen(&position, StartFen);
  }
  // A book turned on or named after start-up is opened then (it is opened at start-up only when on).
  const bool book_named = text_equal_nocase(option->name, "BookFile");
  if (engine_ready() && book_named) engine_book_reset();
  if (engine_ready() && (book_named || text_equal_nocase(option->name, "OwnBook")) && option_get_flag("OwnBook")) {
    book_open(option_get("BookFile"));
    if (book_entry_count() == 0) {
      engine_print("info string no book entries in %s: the engine's own book is off",
                   shown_text(option_get("BookFile"), 200).c_str());
    }
  }
  if (engine_ready() && is_evaluation_weight(option->name)) evaluation_stale = true;
  if (engine_ready() && text_equal_nocase(option->name, "Hash")) {
    tt_release();
    tt_allocate();
  }
}

namespace {

// "perft" counts on a copy, reading input between subtrees of this depth or less, so that it
// answers "isready", "stop" and "quit" as a search does.
constexpr int PerftPollDepth = 3;
Board perft_board;
bool perft_running = false;
bool perft_stop = false;
struct PerftStopped {};

bool busy() { return search_busy() || perft_running; }

unsigned long long perft_polled(Board* board, int depth) {
  if (depth <= PerftPollDepth) return perft_count(board, depth);
  while (!perft_stop && input_available()) uci_handle_line();
  if (perft_stop) throw PerftStopped{};
  MoveList list;
  generate_legal_moves(&list, board);
  unsigned long long total = 0;
  for (int i = 0; i < list.size; ++i) {
    UndoInfo undo;
    make_move(board, list.move[i], &undo);
    total += perft_polled(board, depth - 1);
    unmake_move(board, list.move[i], &undo);
  }
  return total;
}

}  // namespace

void apply_perft(const char* line) {
  // The number after "perft"; none reads as 0, and a huge one cannot overflow.
  const long asked = std::strtol(line + 5, nullptr, 10);
  const int depth = asked > 32 ? 32 : static_cast<int>(asked < 0 ? 0 : asked);
  if (depth < 1) {
    engine_print("%s", "");
    engine_print("Nodes searched: 1");
    return;
  }
  board_duplicate(&perft_board, &position);
  MoveList list;
  generate_legal_moves(&list, &perft_board);
  unsigned long long total = 0;
  perft_running = true;
  perft_stop = false;
  try {
    for (int i = 0; i < list.size; ++i) {
      UndoInfo undo;
      make_move(&perft_board, list.move[i], &undo);
      const unsigned long long count = depth > 1 ? perft_polled(&perft_board, depth - 1) : 1;
      unmake_move(&perft_board, list.move[i], &undo);
      char text[8];
      move_to_text(list.move[i], text, sizeof text);
      engine_print("%s: %llu", text, count);
      total += count;
    }
  } catch (const PerftStopped&) {
    engine_print("info string perft stopped: the count is of the moves above only");
  }
  perft_running = false;
  engine_print("%s", "");
  engine_print("Nodes searched: %llu", total);
}

namespace {

void run_command(const char* line) {
  // The command is the line's first word; what follows it is read by the command's handler.
  char word[16];
  std::size_t length = 0;
  while (line[length] != '\0' && line[length] != ' ' && length + 1 < sizeof word) {
    word[length] = line[length];
    ++length;
  }
  if (line[length] != '\0' && line[length] != ' ') return;  // longer than any command
  word[length] = '\0';
  const auto is = [&word](const char* command) { return std::strcmp(word, command) == 0; };
  if (is("debug")) {
    return;
  } else if (is("go")) {
    if (busy()) return;
    prepare_if_needed();
    if (refused_reason[0] != '\0') {
      // Never a move of the position kept from before: the client has moved on from it.
      engine_print("info string no position to search, the last one was refused: %s", refused_reason);
      engine_print("bestmove 0000");
      return;
    }
    search_go(line, position);
  } else if (is("isready")) {
    if (!busy()) prepare_if_needed();
    engine_print("readyok");
  } else if (is("ponderhit")) {
    search_ponderhit();
  } else if (is("position")) {
    if (busy()) return;
    prepare_if_needed();
    apply_position(line);
  } else if (is("quit")) {
    engine_exit(0);
  } else if (is("setoption")) {
    if (!busy()) {
      apply_setoption(line);
    } else if (deferred_options.size() < MaxDeferredOptions) {
      deferred_options.emplace_back(line);
    } else {
      engine_print("info string too many options set during the search, ignored: %s", shown_text(line).c_str());
    }
  } else if (is("stop")) {
    if (perft_running) perft_stop = true;
    search_stop();
  } else if (is("uci")) {
    print_uci_reply();
  } else if (is("ucinewgame")) {
    if (!busy() && engine_ready()) {
      tt_clear();
      histories_clear();
    }
  } else if (is("hashon")) {
    search_use_table(true);
  } else if (is("hashoff")) {
    search_use_table(false);
  } else if (is("perft")) {
    if (busy()) return;
    apply_perft(line);
  } else if (is("bench")) {
    if (busy()) return;
    prepare_if_needed();
    search_bench(line);
  }
}

}  // namespace

void uci_execute(const char* line) {
  run_command(line);
  // Options set during a search take effect once it has ended and its answer is out.
  if (!deferred_options.empty() && !busy()) apply_deferred_options();
}

void uci_normalise_line(char* line) {
  for (char* p = line; *p != '\0'; ++p) {
    if (*p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') *p = ' ';
  }
  std::size_t start = 0;
  while (line[start] == ' ') ++start;
  std::size_t end = std::strlen(line);
  while (end > start && line[end - 1] == ' ') --end;
  std::memmove(line, line + start, end - start);
  line[end - start] = '\0';
}

void uci_handle_line() {
  if (!engine_read_whole_line(line_buffer, sizeof line_buffer)) {
    engine_print("info string command line too long, ignored");
    return;
  }
  uci_normalise_line(line_buffer);
  uci_execute(line_buffer);
}

void uci_main_loop() {
  search_set_input_handler(uci_handle_line);
  search_reset();
  // A loop ended by an exit hook that returns by throwing (tests) may have left these set.
  refused_reason[0] = '\0';
  deferred_options.clear();
  perft_running = false;
  perft_stop = false;
  board_from_fen(&position, StartFen);
  for (;;) uci_handle_line();
}

}  // namespace engine

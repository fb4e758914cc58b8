#pragma once
// The adapter's side of UCI: what it knows of the engine (name, declared options, the running
// search and its latest information), the game-independent commands, and the reader of every
// engine line.
#include <cstdint>

#include "adapter/board.h"
#include "adapter/channel.h"

namespace adapter {

constexpr int MaxEngineOptions = 256;
constexpr int MaxLineMoves = 256;  // a move line: at most 255 moves and a terminating 0
constexpr int MaxStopWords = 256;

// Event flags of engine_parse_line; several may be set at once.
enum : int {
  UCI_EV_UCIOK = 1,     // "uciok" read
  UCI_EV_READYOK = 2,   // the last outstanding "isready" was answered
  UCI_EV_STOPPED = 4,   // the "bestmove" of a stopped search arrived; none is outstanding now
  UCI_EV_BESTMOVE = 8,  // the current search's "bestmove" is in found_move / found_ponder
  UCI_EV_PV = 16,       // an "info" line carried "pv"
  UCI_EV_DEPTH = 32,    // an "info" line raised info_depth
  UCI_EV_OTHER_PV = 64,  // an "info" line carried the "pv" of a line after the first ("multipv" 2..)
};

struct EngineOption {
  char* opt_name;   // "<empty>" until the "name" word
  char* opt_value;  // the declared default, later the last value sent; "<empty>" when none
  char* opt_default;  // the declared default; "<empty>" when none
  char* opt_vars;     // a combo's values, each followed by a line feed; "" when none
  char opt_type[8];  // "spin", "check", ...; "" when not declared
  int opt_min;       // a spin's range as declared (0 when not)
  int opt_max;
};

// What the engine has told of the current search; engine_clear_info starts it afresh as one record.
struct SearchInfo {
  Move found_move;
  Move found_ponder;
  int info_score;  // centipawns
  int info_depth;
  int info_seldepth;
  Move info_pv[MaxLineMoves];
  int pv_score;  // copies of the four above, taken from every line with "pv"
  int pv_depth;
  int pv_seldepth;
  Move pv_line[MaxLineMoves];
  int64_t info_nodes;
  double info_time;     // seconds
  double info_nps;      // nodes per second
  double info_cpuload;  // fraction
  double info_hashfull;  // fraction
  Move info_currline[MaxLineMoves];
  Move info_currmove;
  int info_currmove_index;
  int root_legal_count;  // legal moves in search_board when the information was cleared
  int info_mate;  // moves to mate of the last "score mate" (negative: being mated), 0 for "cp"
  int pv_mate;    // info_mate as it stood at the last line with "pv"
};

struct EngineLink : SearchInfo {
  LineChannel* link_channel;
  char* engine_name;    // from "id name"; "<empty>" until then
  char* engine_author;  // from "id author"; "<empty>" until then
  int option_count;
  EngineOption options[MaxEngineOptions];
  bool first_readyok_seen;  // kept by the search states
  int readyok_due;          // "isready" sent and not yet answered
  bool engine_searching;    // a search was started and neither stopped nor answered
  int bestmove_due;         // searches started whose "bestmove" has not arrived
  AdapterBoard search_board;  // position of the current search, set before each "go"
};

// The adapter's one engine record.
EngineLink* engine_link();

// Keeps the engine's OwnBook value as the INI file left it (null or empty: the engine has none).
void engine_book_keep(const char* value);
// Turns the engine's own book (OwnBook) off, or back to the kept value, so that "book off" and
// Book = false mean no book move from either book.
void engine_book_follow(bool on);

// Opens the link on `channel`, sends "uci" and reads engine lines until "uciok".
void engine_link_open(EngineLink* link, LineChannel* channel);
// Clears the search information; root_legal_count from search_board.
void engine_clear_info(EngineLink* link);
// Sends "isready" and counts it; does not wait.
void engine_isready(EngineLink* link);
// Sends "stop"; does not wait.
void engine_stop(EngineLink* link);
// Sends "stop" and reads engine lines until the stopped search's "bestmove" has arrived.
void engine_stop_wait(EngineLink* link);
// Sends "ucinewgame" when UCIVersion is 2 or more.
void engine_newgame(EngineLink* link);
// Sends "setoption name N value V" only when the engine declared N (letter case ignored) and V
// differs from the value it reported or was last sent.
void engine_set_option(EngineLink* link, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool engine_has_option(const EngineLink* link, const char* name);
// The engine's declaration of option `name` (letter case ignored), or nullptr.
const EngineOption* engine_find_option(const EngineLink* link, const char* name);
// Reads one engine line into the record and returns its UCI_EV_* flags.
int engine_parse_line(EngineLink* link, const char* line);

// Word reader over one engine line, with keywords that end a multi-word argument.
struct WordReader {
  const char* line;
  int pos;
  int stop_count;
  const char* stops[MaxStopWords];  // borrowed: each keyword text must outlive the reader
};

void words_begin(WordReader* reader, const char* line);
void words_add_stop(WordReader* reader, const char* word);  // ignored beyond 256 keywords
// The next word (at most size-1 characters); false when nothing is left.
bool words_next(WordReader* reader, char* buffer, int size);
// The words up to the next keyword, with the spaces between them; false when empty.
bool words_until_stop(WordReader* reader, char* buffer, int size);
void words_end(WordReader* reader);  // forgets the keywords

}  // namespace adapter

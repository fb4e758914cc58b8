// The front end's channel to the adapter, the steps of the polling main loop, and the --uci
// pass-through between the user and the engine thread.
#include "frontend/engine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/display.h"
#include "frontend/epd.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"
#include "frontend/pgn_writer.h"
#include "frontend/session.h"

namespace frontend {

int to_adapter[2] = {-1, -1};
int from_adapter[2] = {-1, -1};
int to_engine[2] = {-1, -1};
int from_engine[2] = {-1, -1};

namespace {

Channel channel_state;
InterpreterHooks interpreter_hooks;

// Bytes read from a descriptor and not yet taken as lines. A line that does not fit is dropped
// up to its newline, so the buffer never grows past its end.
struct Pending {
  char text[BUF_SIZE];
  bool discarding;  // inside an over-long line: drop bytes up to the next newline
  bool closed;      // the descriptor has reached its end
};

Pending user_input;
Pending adapter_output;
char* const pending_user_input = user_input.text;
char* const pending_adapter_output = adapter_output.text;

bool user_input_closed = false;  // --uci pass-through
bool prompt_on_screen = false;   // the prompt is the last thing shown: output after it repeats it
double last_reply_time = 0;      // when the last line from the adapter was handled
int prompt_pings_sent = 0;       // pings sent to bring the prompt back after a reply
int prompt_ping = 0;             // the one whose pong is awaited, 0 for none
double prompt_ping_time = 0;     // when it was sent
// How long a line typed ahead waits for the reply to the command before it (a hint, the book's
// moves) before it is taken anyway.
constexpr double kTypedAheadWaitSeconds = 5;
int stale_pings_sent = 0;        // pings sent when a command left the analysed position
int stale_ping = 0;              // thinking lines are dropped until its pong, 0 for none

// A reply often comes as several lines in a row (a move and the result line, the book's moves):
// the prompt waits until the adapter has been quiet this long, so that it follows them once.
constexpr double kReplySettleSeconds = 0.02;
bool awaiting_move = false;      // "Thinking..." shown, the adapter's move not yet arrived
double input_end_time = 0;       // when standard input reached its end

// After the end of a piped script, how long an awaited reply may take before the program ends.
constexpr double kReplyGraceSeconds = 60;
// How long the replies to the lines before an interface's "quit" may take to come.
constexpr double kQuitReplySeconds = 5;
// How often the loop looks whether the program's output is still read.
constexpr double kOutputCheckSeconds = 0.05;
double last_output_check = 0;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool Readable(int fd, const char* error_text) {
  errno = 0;
  if (fd < 0) return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval zero{0, 0};
  int ready = select(fd + 1, &set, nullptr, nullptr, &zero);
  if (ready < 0 && errno != EINTR) std::printf("%s\n", error_text);
  return ready > 0;
}

// Appends what one read brings to a pending buffer, never past its end. Returns 1 when bytes
// came, -1 at the end of the input, 0 otherwise.
int PollInto(int fd, Pending& pending, const char* error_text, bool tell_user) {
  if (pending.closed) return 0;
  if (!Readable(fd, error_text)) {
    if (errno != EBADF) return 0;
    pending.closed = true;  // no such descriptor (standard input closed): nothing will come
    return -1;
  }
  std::size_t used = std::strlen(pending.text);
  if (used + 1 >= BUF_SIZE) {
    if (std::strchr(pending.text, '\n') != nullptr) return 1;  // let the loop take lines first
    // One line fills the whole buffer: refuse it rather than cut it into pieces.
    if (tell_user) {
      std::printf("Input line too long (more than %zu characters); ignored.\n", BUF_SIZE - 2);
      // The refusal is a reply like any other: the prompt follows it, unless a move is awaited.
      prompt_on_screen = false;
      if (!awaiting_move) channel_state.show_prompt = 1;
    }
    Trace("Over-long line dropped\n");
    pending.text[0] = '\0';
    pending.discarding = true;
    used = 0;
  }
  char chunk[BUF_SIZE];
  ssize_t n = read(fd, chunk, BUF_SIZE - 1 - used);
  if (n < 0) return 0;
  if (n == 0) {
    pending.closed = true;
    // A last line without its newline is still a line.
    if (!pending.discarding && used > 0 && pending.text[used - 1] != '\n') {
      pending.text[used] = '\n';
      pending.text[used + 1] = '\0';
    }
    return -1;
  }
  for (ssize_t i = 0; i < n; ++i) {
    char c = chunk[i];
    if (pending.discarding) {
      if (c == '\n') pending.discarding = false;
      continue;
    }
    pending.text[used++] = c == '\0' ? ' ' : c;  // a NUL byte would hide the rest of the line
  }
  pending.text[used] = '\0';
  return 1;
}

[[noreturn]] void SendFailed() {
  std::printf("Error sending message to engine.\n");
  std::fflush(stdout);
  std::_Exit(1);
}

// At the console a command's reply comes before the next line is taken: a hint typed before a
// move is the hint for the position it was asked in, shown before the move.
bool TypedAheadHeld() {
  return prompt_ping != 0 && !(flags & XBOARD) && Now() - prompt_ping_time < kTypedAheadWaitSeconds;
}

// Waits briefly for a byte from the user or the adapter when the loop has nothing else to do,
// so that the console does not spin while it waits.
void WaitForAnyInput() {
  if ((std::strchr(pending_user_input, '\n') != nullptr && !TypedAheadHeld()) ||
      std::strchr(pending_adapter_output, '\n') != nullptr)
    return;
  if (channel_state.show_prompt && !(flags & XBOARD) && prompt_ping == 0) return;  // the prompt is due
  if ((flags & (THINKING | MANUAL | BOARD_WRONG)) == THINKING) return;
  fd_set set;
  FD_ZERO(&set);
  int top = -1;
  if (!user_input.closed) {
    FD_SET(0, &set);
    top = 0;
  }
  if (!adapter_output.closed && from_adapter[0] >= 0) {
    FD_SET(from_adapter[0], &set);
    if (from_adapter[0] > top) top = from_adapter[0];
  }
  timeval wait{0, 20000};
  select(top + 1, top >= 0 ? &set : nullptr, nullptr, nullptr, &wait);
}

// The number of a pong that answers a ping sent for the prompt, 0 for any other line.
int PromptPongNumber(const char* line) {
  int number = 0;
  if (prompt_pings_sent == 0 || std::sscanf(line, "pong prompt.%d", &number) != 1) return 0;
  return number;
}

// The number of a pong that answers a ping sent as an analysis left its position, 0 for any other.
int StalePongNumber(const char* line) {
  int number = 0;
  if (stale_pings_sent == 0 || std::sscanf(line, "pong analysis.%d", &number) != 1) return 0;
  return number;
}

bool IsThinkingLine(const char* line) {
  char text[BUF_SIZE];
  return FormatThinkingLine(line, 0, text, sizeof text);
}

// With several lines each depth's set comes in order, best first: each is numbered in its set
// ("#2 depth 7 ..."); a new depth or a full set starts again at 1.
void NumberAmongLines(const char* line, char* text, std::size_t size) {
  static long last_depth = -1;
  static int number = 0;
  if (session().lines_shown <= 1) return;
  const long depth = std::strtol(line, nullptr, 10);
  number = depth == last_depth && number < session().lines_shown ? number + 1 : 1;
  last_depth = depth;
  char prefix[16];
  const std::size_t prefix_length =
      static_cast<std::size_t>(std::snprintf(prefix, sizeof prefix, "#%d ", number));
  std::size_t length = strnlen(text, size - 1);
  if (length + prefix_length >= size) length = size - 1 - prefix_length;
  std::memmove(text + prefix_length, text, length);
  std::memcpy(text, prefix, prefix_length);
  text[prefix_length + length] = '\0';
}

// What the console shows for an adapter line: thinking and analysis status as labelled fields,
// anything else as it came.
const char* ConsoleText(const char* line) {
  static char text[BUF_SIZE];
  // The score is the searching side's: the side to move while the program thinks or analyses,
  // the program's side (not to move) while it ponders.
  const int score_side = (flags & ANALYZE) || awaiting_move ? board.side : board.side ^ 1;
  if (FormatThinkingLine(line, score_side, text, sizeof text)) {
    NumberAmongLines(line, text, sizeof text);
    return text;
  }
  if (FormatStatusLine(line, text, sizeof text)) return text;
  // A message for the user: at the console the message itself is what the user reads.
  if (std::strncmp(line, "tellusererror ", 14) == 0) return line + 14;
  return line;
}

// At the console the program's resignation is the game's result: shown as one, the game is over,
// and the adapter is told the result as a declared one, so it stops and learns from it.
void AnnounceResignation() {
  awaiting_move = false;
  if (GameIsOver()) return;
  const char* result = session().computer_side == WHITE ? "0-1 {White resigns}" : "1-0 {Black resigns}";
  if (prompt_on_screen) std::fputs("\n", stdout);
  std::printf("%s\n", result);
  std::fflush(stdout);
  EndGame(result);
  FinishGameLog(result);
  char line[64];
  std::snprintf(line, sizeof line, "result %s", result);
  SendTextToEngine(line);
  channel_state.show_prompt = 1;
  prompt_on_screen = false;
}

// The answers to pings, and the analysis lines they make stale; true when `line` was one.
bool TakePingAnswer(const char* line) {
  if (const int pong = PromptPongNumber(line); pong != 0) {
    // The reply is complete; an earlier ping's answer is only dropped.
    if (pong == prompt_ping) {
      prompt_ping = 0;
      channel_state.show_prompt = 1;
    }
    return true;
  }
  if (const int pong = StalePongNumber(line); pong != 0) {
    if (pong == stale_ping) stale_ping = 0;
    return true;
  }
  // The analysis sent this line before the adapter took the command that left its position.
  if (stale_ping != 0 && IsThinkingLine(line)) {
    Trace("Stale analysis line dropped\n");
    return true;
  }
  return false;
}

// A result line ends the game: no move will follow, and the user is shown where to type.
void EndGameOnResultLine(const char* line) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2"}) {
    if (std::strncmp(line, result, std::strlen(result)) != 0) continue;
    awaiting_move = false;
    const std::string ended(line, std::strcspn(line, "\r\n"));
    // At the console no interface declares the result: the adapter is told, as an interface
    // would tell it, so that a learning book counts the game.
    if (!GameIsOver()) {
      if (!(flags & XBOARD)) SendTextToEngine(("result " + ended).c_str());
      // The game's files are written however it ended, once: a result declared after it
      // finds them finished.
      FinishGameLog(ended.c_str());
    }
    EndGame(ended.c_str());
    channel_state.show_prompt = 1;
  }
}

// Any line but a move: shown to the user (at the console without its protocol word).
void ShowAdapterLine(const char* line) {
  Trace("USER <: %s\n", line);
  if (flags & XBOARD) {
    std::fputs(line, stdout);
  } else {
    if (prompt_on_screen) std::fputs("\n", stdout);  // never on the prompt's line
    std::fputs(ConsoleText(line), stdout);
  }
  std::fflush(stdout);
  if (prompt_on_screen) channel_state.show_prompt = 1;
  prompt_on_screen = false;
  if (std::strncmp(line, "resign", 6) == 0) awaiting_move = false;
  EndGameOnResultLine(line);
}

// The adapter's "move" line: the move made on the board and shown; 1 when it was made.
int MakeAdapterMove(const char* line) {
  char text[BUF_SIZE] = "";
  if (std::sscanf(line, "move %4095s", text) != 1) text[0] = '\0';
  MoveEntry* entry = PositionIsPlayable() ? ReadMove(text) : nullptr;
  if (entry == nullptr) {
    Trace("Bad move from engine\n");
    return 0;
  }
  awaiting_move = false;
  Trace("Engine move: <%s> (%d,%d)\n", text, entry->move, entry->score);
  MoveToSan(entry->move, 1);
  // The side it actually plays, for the game file and the players list.
  session().computer_side = board.side;
  PlayMove(board.side, entry);
  if (interpreter_hooks.engine_moved != nullptr) interpreter_hooks.engine_moved(san_text);
  if (flags & XBOARD) {
    // The protocol's own word: an interface or client library reads nothing else as a move.
    std::printf("move %s\n", text);
    std::fflush(stdout);
  } else {
    PrintBoard();
    std::printf("\nMy move is : %s\n", san_text);
    std::fflush(stdout);
  }
  channel_state.show_prompt = 1;
  prompt_on_screen = false;
  return 1;
}

// Interprets one line the adapter sent; returns 1 when it was a move that was made.
int HandleAdapterLine(const char* line) {
  Trace("< ENGINE: %s\n", line);
  last_reply_time = Now();
  if (TakePingAnswer(line)) return 0;
  if (std::strncmp(line, "resign", 6) == 0 && !(flags & XBOARD)) {
    AnnounceResignation();
    return 0;
  }
  if (std::strncmp(line, "move", 4) != 0) {
    ShowAdapterLine(line);
    return 0;
  }
  return MakeAdapterMove(line);
}

// Waits up to a tenth of a second for the adapter to write, then takes in what it wrote.
void AwaitAdapterOutput() {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(from_adapter[0], &set);
  timeval wait{0, 100000};
  select(from_adapter[0] + 1, &set, nullptr, nullptr, &wait);
  PollAdapterOutput();
}

// Waits for the adapter's next complete line until `deadline`; false when none comes.
bool TakeAdapterLineBefore(double deadline, char* line) {
  while (!TakeLine(pending_adapter_output, line)) {
    if (adapter_output.closed || Now() > deadline) return false;
    AwaitAdapterOutput();
  }
  return true;
}

}  // namespace

Channel& channel() { return channel_state; }

void SetInterpreterHooks(const InterpreterHooks& hooks) { interpreter_hooks = hooks; }

int SendToEngine(char* line) {
  std::size_t length = std::strlen(line);
  line[length] = '\n';
  line[length + 1] = '\0';
  if (write(to_adapter[1], line, length + 1) != static_cast<ssize_t>(length + 1)) SendFailed();
  return 1;
}

void SendTextToEngine(const char* text) {
  char line[BUF_SIZE];
  std::size_t length = strnlen(text, BUF_SIZE - 2);
  std::memcpy(line, text, length);
  line[length] = '\0';
  SendToEngine(line);
}

void PollUserInput() {
  WaitForAnyInput();
  if (PollInto(0, user_input, "Error reading user input.", true) < 0) input_end_time = Now();
}

int PollAdapterOutput() {
  return PollInto(from_adapter[0], adapter_output, "Error reading engine input.", false);
}

int TakeLine(char* buffer, char* line) {
  char* newline = std::strchr(buffer, '\n');
  if (newline == nullptr) return 0;
  std::size_t length = static_cast<std::size_t>(newline - buffer) + 1;
  std::memcpy(line, buffer, length);
  line[length] = '\0';
  std::memmove(buffer, newline + 1, std::strlen(newline + 1) + 1);
  return 1;
}

const char* AskForPromptAfterReply() {
  static char text[32];
  prompt_ping = ++prompt_pings_sent;
  prompt_ping_time = Now();
  std::snprintf(text, sizeof text, "ping prompt.%d", prompt_ping);
  return text;
}

void PrintPrompt() {
  if (!channel_state.show_prompt || (flags & XBOARD) || prompt_ping != 0) return;
  if (std::strchr(pending_adapter_output, '\n') != nullptr ||
      Now() - last_reply_time < kReplySettleSeconds)
    return;
  // The prompt is for the side to move in the position shown, whoever plays it.
  std::printf("%s (%d) : ", board.side == BLACK ? "Black" : "White",
              MoveNumberOfPly(game_record.last_ply + 1));
  std::fflush(stdout);
  channel_state.show_prompt = 0;
  prompt_on_screen = true;
}

void NextUserCommand() {
  if (pending_user_input[0] == '\0') {
    // A script piped into the program has ended: stop once its last awaited reply is in. An
    // interface that goes away waits for nothing: the program ends at once.
    const bool reply_awaited = awaiting_move && !(flags & XBOARD);
    if (user_input.closed && (!reply_awaited || Now() - input_end_time > kReplyGraceSeconds)) {
      SendTextToEngine("quit");
      SetFlag(QUIT);
    }
    return;
  }
  if (TypedAheadHeld()) return;
  if (!TakeLine(pending_user_input, channel_state.inputstr)) return;
  prompt_on_screen = false;  // the user's line ends the prompt's line
  Trace("USER >: %s\n", channel_state.inputstr);
  Trace("TimeLimit[0] = %g\n", static_cast<double>(clocks().TimeLimit[0]));
  Trace("TimeLimit[1] = %g\n", static_cast<double>(clocks().TimeLimit[1]));
  const bool was_analysing = (flags & (ANALYZE | XBOARD)) == ANALYZE;
  if (interpreter_hooks.interpret_line != nullptr) interpreter_hooks.interpret_line();
  if (channel_state.command_for_adapter[0] != '\0') {
    Trace("> ENGINE: %s\n", channel_state.command_for_adapter);
    SendTextToEngine(channel_state.command_for_adapter);
    // A command that ends the analysis or moves it to another position makes the lines still on
    // their way stale: they are dropped up to the answer to a ping sent behind the command.
    if (was_analysing && (channel_state.refresh_prompt || !(flags & ANALYZE))) {
      char ping[32];
      stale_ping = ++stale_pings_sent;
      std::snprintf(ping, sizeof ping, "ping analysis.%d", stale_ping);
      SendTextToEngine(ping);
    }
    if (channel_state.auto_go && channel_state.user_move_entered) {
      // The "go" comes first; what the user typed ahead stays pending behind it.
      std::size_t kept = strnlen(pending_user_input, BUF_SIZE - 4);
      std::memmove(pending_user_input + 3, pending_user_input, kept);
      std::memcpy(pending_user_input, "go\n", 3);
      pending_user_input[kept + 3] = '\0';
      channel_state.auto_go = 0;
    }
  }
  channel_state.show_prompt = channel_state.expect_reply ? 0 : 1;
  if ((flags & MANUAL) && channel_state.user_move_entered) channel_state.show_prompt = 1;
  std::fflush(stdout);
}

void PrintThinkingIfDue() {
  if ((flags & (THINKING | MANUAL | BOARD_WRONG)) != THINKING) return;
  // A move and the "go" fed back after it start one search: one line for it. An analysis shows
  // its lines instead.
  if (!(flags & (XBOARD | ANALYZE)) && !awaiting_move) {
    std::printf("Thinking...\n");
    std::fflush(stdout);
  }
  ClearFlag(THINKING);
  awaiting_move = !(flags & ANALYZE);  // an analysis brings no move
}

void NextAdapterReply() {
  char line[BUF_SIZE];
  if (pending_adapter_output[0] == '\0' || !TakeLine(pending_adapter_output, line)) return;
  HandleAdapterLine(line);
}

namespace {

bool OutputClosed() {
  if (std::ferror(stdout)) return true;
  const double now = Now();
  if (now - last_output_check < kOutputCheckSeconds) return false;
  last_output_check = now;
  // A pipe whose reader has gone reports an error, a terminal that hung up a hang-up.
  pollfd out{1, 0, 0};
  return poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace

void QuitWhenOutputClosed() {
  if ((flags & QUIT) || !OutputClosed()) return;
  SendTextToEngine("quit");
  SetFlag(QUIT);
}

void DeliverRepliesBeforeQuit() {
  if (!(flags & XBOARD) || OutputClosed()) return;
  SendTextToEngine("ping quit");
  const double deadline = Now() + kQuitReplySeconds;
  char line[BUF_SIZE];
  while (TakeAdapterLineBefore(deadline, line)) {
    if (std::strcmp(line, "pong quit\n") == 0) return;
    HandleAdapterLine(line);
  }
}

namespace {

// A solve run stops at once at the end of the user's input or when "quit" has been typed; the
// main loop then ends the program.
bool UserStopsTheRun() {
  PollInto(0, user_input, "Error reading user input.", true);
  if (user_input.closed) return true;
  for (const char* line = pending_user_input; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) break;
    const char* word = line;
    while (word < end && (*word == ' ' || *word == '\t')) ++word;
    if (std::strncmp(word, "quit", 4) == 0 &&
        std::strspn(word + 4, " \t\r") == static_cast<std::size_t>(end - word - 4))
      return true;
    line = end + 1;
  }
  return false;
}

// Sends the position and a search of the solving time; returns that time.
double StartSolvingSearch(const char* epd) {
  char line[BUF_SIZE];
  std::size_t length = std::strlen(epd);
  while (length > 0 && (epd[length - 1] == '\n' || epd[length - 1] == '\r')) --length;
  std::snprintf(line, sizeof line - 2, "setboard %.*s", static_cast<int>(length), epd);
  SendToEngine(line);
  // The solving time is given for this search only: the game's own control follows the "go".
  char setting[64] = "";
  if (!(flags & XBOARD)) {
    setting[0] = '\n';
    FormatTimeSetting(setting + 1, sizeof setting - 1);
  }
  const double seconds = clocks().search_seconds;
  std::snprintf(line, sizeof line - 2, "st %g\ngo%s", seconds, setting);
  SendToEngine(line);
  return seconds;
}

// A game already over (mate, stalemate, no mating material) brings its result, not a move: said,
// and true, when `line` is one.
bool ReportGameAlreadyOver(char* line) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2", "tellusererror"}) {
    if (std::strncmp(line, result, std::strlen(result)) == 0) {
      line[std::strcspn(line, "\r\n")] = '\0';
      std::printf("No move to find, the game is over (%s): the position is not solved.\n", line);
      std::fflush(stdout);
      return true;
    }
  }
  return false;
}

// What the adapter says after its move (a mate's result line) belongs to this position: it
// comes before the answer to a ping sent now.
void TakeLinesAfterSolvingMove() {
  char line[BUF_SIZE];
  SendTextToEngine(AskForPromptAfterReply());
  while (prompt_ping != 0 && TakeAdapterLineBefore(Now() + 10.0, line)) HandleAdapterLine(line);
  prompt_ping = 0;
}

}  // namespace

bool SolvePosition(char* solution, const char* epd) {
  solution[0] = '\0';
  std::printf("\nSolve position:\n\t%s\n", epd);
  std::fflush(stdout);
  const double seconds = StartSolvingSearch(epd);

  // The adapter's own clock governs the search; give up only when it stays silent far too long.
  const double give_up = Now() + 3.0 * seconds + 30.0;
  char engineinput[BUF_SIZE];
  for (;;) {
    if (!TakeLine(pending_adapter_output, engineinput)) {
      if (adapter_output.closed || Now() > give_up) {
        std::printf("No move from the engine: the position is not solved.\n");
        std::fflush(stdout);
        return true;
      }
      if (UserStopsTheRun()) {
        std::printf("Solving stopped.\n");
        std::fflush(stdout);
        return false;
      }
      AwaitAdapterOutput();
      continue;
    }
    if (std::strncmp(engineinput, "move", 4) == 0) {
      // An unreadable move leaves the solution empty: the position counts as not solved.
      if (HandleAdapterLine(engineinput))
        std::snprintf(solution, 8, "%s", game_record.plies[game_record.last_ply].san);
      break;
    }
    if (ReportGameAlreadyOver(engineinput)) return true;
    std::puts(engineinput);
    std::fflush(stdout);
  }
  TakeLinesAfterSolvingMove();
  return true;
}

bool TakeTypedWord(const char* word) {
  PollInto(0, user_input, "Error reading user input.", true);
  const std::size_t length = std::strlen(word);
  for (char* line = pending_user_input; *line != '\0';) {
    char* end = std::strchr(line, '\n');
    if (end == nullptr) break;
    const char* p = line + std::strspn(line, " \t");
    if (std::strncmp(p, word, length) == 0 &&
        p + length + std::strspn(p + length, " \t\r") == end) {
      std::memmove(line, end + 1, std::strlen(end + 1) + 1);
      return true;
    }
    line = end + 1;
  }
  return false;
}

bool TakeAdapterLineWithin(double seconds, char* line) {
  return TakeAdapterLineBefore(Now() + seconds, line);
}

void ResetChannel() {
  user_input = Pending{};
  adapter_output = Pending{};
  awaiting_move = false;
  input_end_time = 0;
  prompt_on_screen = false;
  last_reply_time = 0;
  prompt_pings_sent = prompt_ping = 0;
  stale_pings_sent = stale_ping = 0;
}

int WaitForUserKey() {
  for (;;) {
    char line[BUF_SIZE];
    if (TakeLine(pending_user_input, line)) return static_cast<unsigned char>(line[0]);
    if (user_input.closed) return -1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(0, &set);
    select(1, &set, nullptr, nullptr, nullptr);
    PollInto(0, user_input, "Error reading user input.", true);
  }
}

namespace {

// Writes all `length` bytes, however many writes the pipe takes.
bool WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The bytes go on as they came: a line longer than one read reaches the engine whole.
void ForwardUserInputToEngine() {
  if (user_input_closed || !Readable(0, "Error reading user input.")) return;
  char buffer[BUF_SIZE];
  ssize_t n = read(0, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    // End of standard input: close the engine's input so that it ends the process normally.
    user_input_closed = true;
    close(to_engine[1]);
    return;
  }
  if (!WriteAll(to_engine[1], buffer, static_cast<std::size_t>(n))) SendFailed();
}

int ForwardEngineOutputToUser() {
  if (!Readable(from_engine[0], "Error reading engine input.")) return 0;
  char buffer[BUF_SIZE];
  ssize_t n = read(from_engine[0], buffer, BUF_SIZE);
  if (n <= 0 || WriteAll(1, buffer, static_cast<std::size_t>(n))) return 0;
  const int error = errno != 0 ? errno : -1;
  // No one reads the answers: end the engine (and its search) as the end of input does.
  if (!user_input_closed) {
    user_input_closed = true;
    close(to_engine[1]);
  }
  return error;
}

bool PassThroughUserClosed() { return user_input_closed; }

bool HiddenAtConsole(const char* line) {
  return PromptPongNumber(line) != 0 || StalePongNumber(line) != 0 || IsThinkingLine(line) ||
         std::strncmp(line, "move ", 5) == 0;
}

bool AwaitingMove() { return awaiting_move; }
void ForgetAwaitedMove() { awaiting_move = false; }

}  // namespace frontend

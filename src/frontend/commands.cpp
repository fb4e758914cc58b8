// The console's command interpreter: the command table, the handlers and what each sends to the
// adapter, moves typed by the user, and the help texts.
#include "frontend/commands.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "frontend/annotate.h"
#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/display.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"
#include "frontend/pgn_reader.h"
#include "frontend/pgn_writer.h"
#include "frontend/players.h"
#include "frontend/settings.h"
#include "frontend/startup.h"

namespace frontend {

int16_t replay_mode = 0;
int replay_last = -1;
int computer_side = BLACK;
int computer_rating = 0;
int opponent_rating = 0;
char opponent_name[50] = "";
float TimeLimit[2] = {300, 300};
int TCMove = 0;
float tc_minutes = 0;
float tc_increment = 0;
float search_seconds = 5;
int lines_shown = 1;
bool position_refused = false;

namespace {

// Views into inputstr: the line from its first, second and third word on.
const char* cmd_line = "";
const char* cmd_args = "";
const char* cmd_args2 = "";

double last_move_time = 0;  // when the last move was made, for the seconds each move took

// The search depth the user set, 0 for none: the adapter forgets it at a new game.
int depth_limit = 0;
constexpr int MaxDepth = 127;

// What the adapter forgets at "new" and the user set at the console: the time per move and the
// depth, given again after it ("\nst 1\nsd 5"; a level it keeps).
void FormatSettingsAfterNew(char* text, std::size_t size) {
  text[0] = '\0';
  if (flags & XBOARD) return;  // an interface sends its controls after "new" itself
  char setting[64] = "";
  if (FixedTimePerMove()) {
    setting[0] = '\n';
    FormatTimeSetting(setting + 1, sizeof setting - 1);
  }
  if (depth_limit > 0)
    std::snprintf(text, size, "%s\nsd %d", setting, depth_limit);
  else
    std::snprintf(text, size, "%s", setting);
}

// The number of moves `side` has made in the game record so far.
int MovesMadeBy(int side) {
  return (game_record.last_ply + 1 + (game_record.first_side == side ? 1 : 0)) / 2;
}

// The line that starts the program's search, with both clocks before it at the console, so that
// the engine is given the time the user set ("time N\notim M\ngo").
void SendWithClocks(const char* text) {
  if (flags & (XBOARD | ANALYZE)) {
    std::snprintf(command_for_adapter, BUF_SIZE - 2, "%s", text);
    return;
  }
  char clocks[64];
  FormatClockLines(clocks, sizeof clocks, board.side);
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "%s%s", clocks, text);
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* SkipBlanks(const char* p) {
  while (*p != '\0' && IsSpace(*p)) ++p;
  return p;
}

const char* SkipWord(const char* p) {
  while (*p != '\0' && !IsSpace(*p)) ++p;
  return p;
}

// Integer value of the text's leading number, 0 when there is none; clamped to int.
int IntValue(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Reads the leading integer of `*text` into `value`, moving past it; false when there is none.
bool ReadInt(const char*& text, int& value) {
  char* end = nullptr;
  long read = std::strtol(text, &end, 10);
  if (end == text) return false;
  value = read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : static_cast<int>(read);
  text = end;
  return true;
}

bool ReadFloat(const char*& text, float& value) {
  char* end = nullptr;
  float read = std::strtof(text, &end);
  if (end == text) return false;
  value = read;
  text = end;
  return true;
}

void Send(const char* text) { std::snprintf(command_for_adapter, BUF_SIZE - 2, "%s", text); }
void Forward() { Send(cmd_line); }

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ShowBoardUnlessXboard() {
  if (!(flags & XBOARD)) PrintBoard();
}

void TakeBackLastMove() {
  MoveEntry entry{game_record.plies[game_record.last_ply].move, 0};
  const bool was_over = GameIsOver();
  TakeBackMove(board.side, &entry);
  if (was_over && !GameIsOver()) ReopenGameLog();
}

// Makes the next move of the game record again, keeping its SAN and comment. False when the
// record holds no move there.
bool ReplayNextMove() {
  GamePly& ply = game_record.plies[game_record.last_ply + 1];
  if (MoveFrom(ply.move) == MoveTo(ply.move)) return false;
  char san[sizeof ply.san];
  std::memcpy(san, ply.san, sizeof san);
  MoveEntry entry{ply.move & ~(7 << 15), 0};
  PlayMove(board.side, &entry);
  std::memcpy(ply.san, san, sizeof san);
  return true;
}

void PrintLastMoveNumberAndSan() {
  if (game_record.last_ply < 0) return;  // back at the start: no move to name
  std::printf("%d. ", MoveNumberOfPly(game_record.last_ply));
  std::puts(game_record.plies[game_record.last_ply].san);
}

// Whether an unreadable word was meant as a move: castling, or only the letters, digits and signs
// of move notation with a digit (e9, g1-h3) or in a short capture (ed, NxB). Anything else is an
// unknown command.
bool LooksLikeMove(const char* text) {
  for (const char* castling : {"O-O", "o-o", "0-0"})
    if (std::strncmp(text, castling, 3) == 0) return true;
  std::size_t length = 0;
  bool digit = false;
  for (; text[length] != '\0'; ++length) {
    if (std::strchr("abcdefgh0123456789PNBRQKnrqkx+#=!?.- ", text[length]) == nullptr) return false;
    digit = digit || (text[length] >= '0' && text[length] <= '9');
  }
  return length >= 2 && (digit || length <= 3);
}

int WordCount(const char* text) {
  int count = 0;
  for (const char* p = SkipBlanks(text); *p != '\0'; p = SkipBlanks(SkipWord(p))) ++count;
  return count;
}

bool SideToMoveCanMove() {
  ListLegalMoves(1);
  return ply_list[2] != ply_list[1];
}

// The move after a move number typed before it ("1. e4", "12...Nf6"), nullptr when the line does
// not begin with one.
const char* AfterMoveNumber(const char* text) {
  const char* p = text;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (p == text || *p != '.') return nullptr;
  while (*p == '.') ++p;
  return SkipBlanks(p);
}

// The reply to a line that is no move the front end can make: the interface's own wording in
// xboard mode, the same words at the console.
void RefuseMove(const char* text, bool prefixed, const char* reason) {
  if (!prefixed && reason == nullptr && !LooksLikeMove(text))
    std::printf("Error (unknown command): %s\n", text);
  else if (reason != nullptr)
    std::printf("Illegal move (%s): %s\n", reason, text);
  else
    std::printf("Illegal move: %s\n", text);
  std::fflush(stdout);
}

// At the console a finished game takes no more moves: the user is told how to go on. An interface
// keeps the protocol's rules (it ends and starts games itself).
bool RefusedAsGameOver() {
  if (!GameIsOver() || (flags & XBOARD)) return false;
  std::printf("The game is over (%s). Type \"new\" to start a new game.\n", game_record.result);
  std::fflush(stdout);
  return true;
}

// A move typed by the user, or sent by an interface after "usermove" (`prefixed`). The adapter
// gets the move made in coordinate notation, which it always reads as the front end did.
void UserMove(const char* text, bool prefixed) {
  if (RefusedAsGameOver()) return;
  if (position_refused && (flags & XBOARD)) {
    RefuseMove(text, prefixed, nullptr);
    return;
  }
  if (AwaitingMove()) {
    // The side to move is the program's: the move would be made for it.
    RefuseMove(text, true, "wait for my move");
    return;
  }
  if (!PositionIsPlayable()) {
    RefuseMove(text, true, "no position to play on");
    return;
  }
  MoveEntry* entry = ReadMove(text);
  if (entry == nullptr) {
    if (!move_refusal_shown && !prefixed && !(flags & XBOARD) && WordCount(text) > 2)
      std::printf("That looks like a list of moves: type one move at a time, or save the game "
                  "in a file and load it with \"pgnload FILE\".\n");
    else if (!move_refusal_shown)
      RefuseMove(text, prefixed, nullptr);
    std::fflush(stdout);
    return;
  }
  user_move_entered = 1;
  char move_line[32];
  std::snprintf(move_line, sizeof move_line, "%s%s", prefixed ? "usermove " : "",
                MoveToCoordinates(entry->move, true));
  replay_mode = 0;
  // An analysis brings no move: at the console the prompt, for the side now to move, follows.
  const bool analysing = (flags & ANALYZE) && !(flags & XBOARD);
  expect_reply = analysing ? 0 : 1;
  if (analysing) refresh_prompt = 1;
  MoveToSan(entry->move, 1);
  const int number = MoveNumberOfPly(game_record.last_ply + 1);
  PlayMove(board.side, entry);
  RecordMoveSan(san_text);
  // The program answers the move at once unless it was told not to move: its clocks go first.
  if (flags & MANUAL)
    Send(move_line);
  else
    SendWithClocks(move_line);
  // An interface knows the move it sent: only the console shows it back, as the game records it.
  if (!(flags & XBOARD)) {
    std::printf("%d%s %s\n", number, board.side == WHITE ? "..." : ".",
                game_record.plies[game_record.last_ply].san);
    std::fflush(stdout);
  }
  if (log_stream != stdout) std::fprintf(log_stream, "%d. %s", number, text);
  if (log_stream != stdout) {
    std::fprintf(log_stream, "\n");
    std::fflush(log_stream);
  }
  ShowBoardUnlessXboard();
  // A move that mates or stalemates leaves nothing to think about: the result line follows.
  if (!analysing && !(flags & MANUAL) && !SideToMoveCanMove()) {
    auto_go = 0;
    return;
  }
  SetFlag(THINKING);
}

// ---- the help texts: headings, and description lines that begin with a blank ----

const char* const help_table[] = {
    "quit", " Quits the program.",
    "exit", " In analysis mode this stops analysis, otherwise it quits the program.",
    "help", " Produces a help blurb corresponding to this list of commands.",
    "book",
    " add - compiles book.bin from a pgn book file",
    " on - plays moves from both books: the program's book and the\n"
    "      engine's own (OwnBook) (default)",
    " off - plays no move from either book: every move is searched",
    " worst - plays worst move from book",
    " best - plays best move from book",
    " prefer - same as 'book on' (default)",
    " random - plays any move from book",
    "version", " Prints out the version of this program.",
    "previous", "p", " Backs up one move in pgn loaded game.",
    "pgnsave FILENAME", " Saves the game so far from memory to the file.",
    "pgnload FILENAME", " Loads the game in the file into memory.",
    "pgnreplay FILENAME",
    " Loads the game in the file into memory, and enables\n"
    " the commands 'first', 'last', 'next', 'previous'.",
    "next", "n", " Advances one move in pgn loaded game.",
    "first", " Goes to begin position of pgn loaded game.",
    "last", " Goes to end position of pgn loaded game.",
    "force", "manual",
    " Makes the program stop moving. You may now enter moves\n"
    " to reach some position in the future.",
    " ",
    "white", " Program plays white: at once when White is to move, else after your move.",
    "black", " Program plays black: at once when Black is to move, else after your move.",
    "go",
    " Computer takes whichever side is on move and begins its\n"
    " thinking immediately.",
    "post",
    " Shows the thinking, one line per step: the depth, the score in pawns\n"
    " from White's side, the time in seconds, the nodes and the line.",
    "nopost", " Turns off verbose thinking output.",
    "name NAME",
    " Lets you input your name. Also writes the log.nnn and\n"
    " corresponding game.nnn files, as GameFiles in tarvikchess.ini\n"
    " says (by default at the console, not under an interface).",
    "result RESULT [{COMMENT}]",
    " Ends the game with RESULT (1-0, 0-1 or 1/2-1/2) and the reason in\n"
    " COMMENT; against an opponent named with 'name' it writes the game\n"
    " file and counts the game in the players list, as a mate, a draw or\n"
    " a resignation does by itself. A game over keeps its result: 'undo'\n"
    " takes a move back to reopen it.",
    "list [score|name|reverse]",
    " Lists the players with their own wins, losses and draws against the\n"
    " program and their score: 'score' puts the best first, 'reverse' the\n"
    " worst first, 'name' sorts by name.",
    "activate",
    " Not available in this program. A game ended by a mate, a draw or a\n"
    " result is reopened by 'undo' or 'remove'; after a lost clock, use\n"
    " 'level' or 'time'.",
    "rating COMPUTERRATING OPPONENTRATING",
    " Inputs the estimated rating for computer and for its opponent.",
    "new", " Sets up a new game (i.e. pieces in original positions).",
    "variant fischerandom [N]",
    " Sets up a new Chess960 game from start position N (0 to 959;\n"
    " 518 is the standard array), or from a random one without N.\n"
    " Castle with O-O or O-O-O, or move the king onto its rook.\n"
    " 'variant normal' sets up a new game of standard chess.",
    "time N",
    " Inputs time left in game for computer in hundredths of a second.\n"
    " Mostly used by Internet Chess Server. 'otim N' sets the opponent's.",
    "hash",
    " on - enables using the memory hash table to speed up search",
    " off - disables the memory hash table",
    "memory N", " Sets the hash table to permit storage of N MB.",
    "cores N", " Searches on N threads at once (1 to 64; default 1).",
    "lines N",
    " Shows the N best moves, each with its line, in the thinking output\n"
    " of 'analyze' and 'post' (1 to 64; default 1).",
    "elo N",
    " Plays at about N Elo (1000 to 2000, the scale of engine rating lists):\n"
    " a shorter search and now and then a slightly weaker move.",
    " off - plays at full strength again (default)",
    "classic",
    " on - searches as the program's first engine did, move for move",
    " off - searches with the stronger default search (default)",
    "null",
    " on - enables using the null-move heuristic to speed up search",
    " off - disables using the null-move heuristic",
    "xboard",
    " on - enables use of xboard/winboard",
    " off - disables use of xboard/winboard",
    "depth N",
    " Sets the program to look N ply (half-moves) deep for every\n"
    " search it performs. If there is a checkmate or other condition\n"
    " that does not allow that depth, then it will not be.",
    "level MOVES MINUTES INCREMENT",
    " Sets time control to be MOVES in MINUTES, with each move giving\n"
    " an INCREMENT (in seconds, i.e. a Fischer-style clock). MOVES 0 is\n"
    " the whole game; MINUTES may be MINUTES:SECONDS (level 0 2:30 1).\n"
    " Both clocks start full, and again at every new game.",
    "load", "epdload", " Loads a position in EPD format from disk into memory.",
    "save", "epdsave", " Saves game position into EPD format from memory to disk.",
    "switch", " Switches side to move (the game so far is kept as a set-up position).",
    "setboard FEN", " Sets up the position of the FEN; the game starts from there.",
    "solve FILENAME", "solveepd FILENAME", " Solves the positions in FILENAME.",
    "remove", " Backs up two moves in game history.",
    "undo", " Backs up one move in game history.",
    "usage", " Displays command line syntax.",
    "show",
    " board - displays the current board",
    " time - displays the time settings",
    " moves - shows all legal moves",
    " escape - shows moves that escape from check using one call to routine",
    " noncapture - shows non-capture moves",
    " capture - shows capture moves",
    " eval [or score] - not available in this program",
    " game - shows moves in game history",
    " pin - not available in this program",
    "test", " Not available in this program.",
    "hint",
    " Suggests a move: the opening book's best move here, or out of book\n"
    " the reply the program expected to its last move.",
    "st SECONDS",
    " Sets the time to think per move, in seconds (0.1 to 86400);\n"
    " it replaces a level, as a level replaces it.",
    "analyze",
    " The program thinks about the position without moving; you may\n"
    " enter moves and take them back. 'exit' ends the analysis, and the\n"
    " game goes on. Each line shows the depth, the score in pawns from\n"
    " White's side, the time in seconds, the nodes and the line; '.'\n"
    " shows the status.",
    ".", " In analysis, shows its depth, time, nodes and the move being searched.",
    "annotate [FILE] [graph FILE.svg] [time SECONDS] [depth N]",
    " Reviews the game so far (or loads FILE's first game and reviews it):\n"
    " every position searched (1 second each by default; the books are not\n"
    " used), each move given its evaluation, and a per-side summary and a\n"
    " graph shown. A move that lowers the mover's expected score (its winning\n"
    " chances from the evaluation, 0 to 100%) by 5 points is an inaccuracy\n"
    " (?!), by 10 a mistake (?), by 15 a blunder (?\?); each gets the better\n"
    " line. 'graph' also writes the graph as an SVG picture; 'pgnsave' keeps\n"
    " the review: evaluations as [%eval] comments, NAGs and variations.\n"
    " 'stop' typed during the review ends it with the moves reviewed so far.",
    "?", " Makes the program move now, with the best move found so far.",
    "easy", " Turns pondering (thinking on your time) off.",
    "hard", " Turns pondering on (default).",
    "ping N", " Answers 'pong N' once every command before it has been handled.",
    "usermove MOVE", " Plays MOVE, as typing the move itself does.",
    "bk", " Shows moves from opening book.",
    "graphic", " Enables display board in graphic mode.",
    "nographic", " Disables graphic mode and display classical view.",
    "",
};

bool IsHeading(const char* text) { return text[0] != ' '; }

void PrintHelpTopic(const char* topic) {
  std::size_t length = std::strlen(topic);
  int found = -1;
  for (int i = 0; help_table[i][0] != '\0' && found < 0; ++i)
    if (length > 0 && std::strncmp(help_table[i], topic, length) == 0) found = i;
  if (found >= 0) {
    std::puts(help_table[found]);
    int i = found + 1;
    while (help_table[i][0] != '\0' && IsHeading(help_table[i])) ++i;  // its aliases
    for (; help_table[i][0] != '\0' && !IsHeading(help_table[i]); ++i) std::puts(help_table[i]);
    return;
  }
  int count = 0;
  for (int i = 0; help_table[i][0] != '\0'; ++i) {
    if (!IsHeading(help_table[i])) continue;
    const char* text = help_table[i];
    int word = static_cast<int>(std::strcspn(text, " "));
    std::printf("%.*s  ", word, text);
    count += word + 2;
    if (count > 60) {
      std::printf("\n");
      count = 0;
    }
  }
  std::printf("\n");
}

// ---- the handlers ----

void CmdNothing() {}
void CmdForward() { Forward(); }
void CmdQuestion() { Send("?"); }
// At the console the prompt follows the adapter's whole reply, which may be empty.
void SendForReply(const char* text) {
  if (flags & XBOARD) {
    Send(text);
    return;
  }
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "%s\n%s", text, AskForPromptAfterReply());
}

void CmdBk() { SendForReply("bk"); }

// Pondering off and on; the flag tells what an analysis, which ponders, must give back.
void CmdEasy() {
  ClearFlag(HARD);
  Forward();
}
void CmdHard() {
  SetFlag(HARD);
  Forward();
}

// "." at the console: the analysis's depth, time, nodes and the move being searched.
void CmdStatus() {
  if (flags & ANALYZE) {
    SendForReply(".");
  } else {
    std::printf("No analysis running: \".\" shows the status of one (see \"help analyze\").\n");
    std::fflush(stdout);
  }
}
void CmdHint() { SendForReply("hint"); }

void CmdAnalyze() {
  if (!(flags & ANALYZE)) saved_flags = flags;
  SetFlag(ANALYZE);
  Send("hard\npost\nanalyze");
}

// The adapter hears "quit" too: it stops the engine, whose thread would otherwise sit in a read
// while the process ends.
void Quit() {
  DeliverRepliesBeforeQuit();
  SendTextToEngine("quit");
  SetFlag(QUIT);
}

void CmdExit() {
  if (flags & ANALYZE) {
    flags = saved_flags & ~static_cast<uint32_t>(ANALYZE);
    Trace("Clear 0x%x\n", static_cast<unsigned>(ANALYZE));
    // The analysis turned thinking output and pondering on: at the console they go back to
    // what they were (an interface sets them itself).
    const bool console = !(flags & XBOARD);
    std::snprintf(command_for_adapter, BUF_SIZE - 2, "exit%s%s",
                  console && !(flags & POST) ? "\nnopost" : "",
                  console && !(flags & HARD) ? "\neasy" : "");
    // The adapter leaves analysis playing neither side: at the console the next move is
    // answered again, as after a set-up position.
    if (!(flags & (XBOARD | MANUAL))) auto_go = 1;
  } else if (!(flags & XBOARD)) {
    Quit();
  }  // an interface ends an analysis with "exit" and the program with "quit"
}

void CmdQuit() { Quit(); }

// The program stops moving: no search is awaited, and no "go" follows the next move.
void StopMoving() {
  SetFlag(MANUAL);
  ForgetAwaitedMove();
  auto_go = 0;
}

void CmdForce() {
  StopMoving();
  Forward();
}

void CmdManual() {
  StopMoving();
  Send("force");
}

void CmdGo() {
  if (RefusedAsGameOver()) return;
  SetFlag(THINKING);
  ClearFlag(MANUAL);
  ClearFlag(BOARD_WRONG);
  computer_side = board.side;
  expect_reply = 1;
  refresh_prompt = 1;
  replay_mode = 0;
  SendWithClocks(cmd_line);
}

// "white" and "black" at the console: the program takes that side, thinking at once when it is
// to move. An interface's "white" and "black" keep their protocol meaning in the adapter.
void PlaySide(int side) {
  if (flags & XBOARD) {
    Forward();
  } else if (board.side == side) {
    CmdGo();
    SendWithClocks("go");
  } else {
    ClearFlag(MANUAL);
    ForgetAwaitedMove();
    auto_go = 0;
    computer_side = side;
    Send("playother");
  }
}

void CmdWhite() { PlaySide(WHITE); }
void CmdBlack() { PlaySide(BLACK); }

void NotAvailable() {
  std::printf("'%.*s' is not available in this program.\n",
              static_cast<int>(SkipWord(cmd_line) - cmd_line), cmd_line);
}

void CmdNew() {
  position_refused = false;
  StartNewGame();
  ResetGameState();
  // The record of a replayed game belongs to the old position.
  replay_mode = 0;
  if (!(flags & ANALYZE)) ClearFlag(MANUAL);
  ClearFlag(THINKING);
  ForgetAwaitedMove();
  auto_go = 0;
  computer_rating = opponent_rating = 0;
  last_move_time = Now();
  if (!(flags & XBOARD)) RefillClocks();
  // The opponent named stays named: the new game gets its own log and game file.
  if (opponent_name[0] != '\0' && GameFilesWanted()) OpenNextLogFile();
  char settings[96];
  FormatSettingsAfterNew(settings, sizeof settings);
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "new%s", settings);
}

void CmdPost() {
  SetFlag(POST);
  // At the console nothing answers "post" at once: the prompt comes back as after any command.
  if (flags & XBOARD) expect_reply = 1;
  Forward();
}

void CmdNopost() {
  ClearFlag(POST);
  Forward();
}

// "<command> on" or "off": sets or clears `mask` and sends `on_text` or `off_text`; else nothing.
// "on" or "off" passes the matching adapter command on; the adapter keeps the switch.
void SwitchCommand(const char* on_text, const char* off_text) {
  if (WordMatch(cmd_args, "off"))
    Send(off_text);
  else if (WordMatch(cmd_args, "on"))
    Send(on_text);
}

void CmdHash() { SwitchCommand("hashon", "hashoff"); }
void CmdNull() { SwitchCommand("nullon", "nulloff"); }

void CmdXboard() {
  if (WordMatch(cmd_args, "off"))
    ClearFlag(XBOARD);
  else
    SetFlag(XBOARD);
  Send("xboard");
}

void CmdBook() {
  if (WordMatch(cmd_args, "add")) {
    if (cmd_args2[0] == '\0')
      std::printf("book add: a PGN file name is needed\n");
    else if (access(cmd_args2, R_OK) != 0)
      std::printf("Cannot open file %s\n", cmd_args2);
    else
    {
      // Book making speaks several times: the prompt waits for the end of it.
      char line[BUF_SIZE - 64];
      std::snprintf(line, sizeof line, "book add %s", cmd_args2);
      SendForReply(line);
    }
  } else if (WordMatch(cmd_args, "on") || WordMatch(cmd_args, "prefer")) {
    Send("book on");
  } else if (WordMatch(cmd_args, "off")) {
    Send("book off");
  } else if (WordMatch(cmd_args, "best")) {
    Send("book best");
  } else if (WordMatch(cmd_args, "worst")) {
    Send("book worst");
  } else if (WordMatch(cmd_args, "random")) {
    Send("book random");
  } else {
    std::printf("book: add FILE, on, off, best, worst or random\n");
  }
}

// A value read from the whole of `text`: false when anything but the number is there.
bool ReadWholeNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end != text && errno != ERANGE && std::isfinite(value) && *SkipBlanks(end) == '\0';
}

void CmdDepth() {
  if (flags & XBOARD) {
    std::snprintf(command_for_adapter, BUF_SIZE - 2, "sd %d", IntValue(cmd_args));
    return;
  }
  int depth = 0;
  const char* p = cmd_args;
  if (!ReadInt(p, depth) || *SkipBlanks(p) != '\0' || depth < 1 || depth > MaxDepth) {
    std::printf("Usage: depth N, the search depth in plies (1 to %d)%s%s\n", MaxDepth,
                cmd_args[0] != '\0' ? ": " : "", cmd_args);
    return;
  }
  depth_limit = depth;
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "sd %d", depth);
  std::printf("Searching %d pl%s deep\n", depth, depth == 1 ? "y" : "ies");
}

void CmdSt() {
  if (flags & XBOARD) {
    const char* p = cmd_args;
    float seconds = 0;
    if (ReadFloat(p, seconds)) search_seconds = seconds;
    Forward();
    return;
  }
  double seconds = 0;
  if (!ReadWholeNumber(cmd_args, seconds) || seconds < kMinMoveSeconds ||
      seconds > kMaxMoveSeconds) {
    std::printf("Usage: st SECONDS, the time per move (%g to %g seconds)%s%s\n", kMinMoveSeconds,
                kMaxMoveSeconds, cmd_args[0] != '\0' ? ": " : "", cmd_args);
    return;
  }
  SetMoveTime(seconds);
  FormatTimeSetting(command_for_adapter, BUF_SIZE - 2);
  PrintTimeControl();
}

// "MINUTES" or "MINUTES:SECONDS", as the base time of a control in seconds.
bool ReadControlTime(const char* text, double& seconds) {
  char* end = nullptr;
  errno = 0;
  const double minutes = std::strtod(text, &end);
  if (end == text || errno == ERANGE || !std::isfinite(minutes) || minutes < 0) return false;
  seconds = minutes * 60;
  if (*end == ':') {
    const char* rest = end + 1;
    const long extra = std::strtol(rest, &end, 10);
    if (end == rest || extra < 0 || extra > 59 || minutes != std::floor(minutes)) return false;
    seconds += static_cast<double>(extra);
  }
  return *end == '\0' || IsSpace(*end);
}

void CmdLevel() {
  if (flags & XBOARD) {
    const char* p = cmd_args;
    if (ReadInt(p, TCMove) && ReadFloat(p, tc_minutes)) ReadFloat(p, tc_increment);
    Forward();
    return;
  }
  const char* p = cmd_args;
  const char* const base_text = cmd_args2;
  const char* const increment_text = SkipBlanks(SkipWord(base_text));
  int moves = 0;
  double base = 0;
  double increment = 0;
  if (*increment_text == '\0') {
    std::printf("Usage: level MOVES MINUTES INCREMENT, e.g. level 40 5 0 or level 0 2:30 1 "
                "(MOVES 0 for the whole game)\n");
    return;
  }
  const bool read = ReadInt(p, moves) && (*p == '\0' || IsSpace(*p)) &&
                    ReadControlTime(base_text, base) &&
                    ReadWholeNumber(increment_text, increment);
  if (!read || moves < 0 || moves > kMaxControlMoves || base <= 0 ||
      base > kMaxControlMinutes * 60 || increment < 0 || increment > kMaxIncrementSeconds) {
    std::printf("Bad time control: %s (MOVES 0 to %d, 0 for the whole game; MINUTES more than 0, "
                "up to %g, or MINUTES:SECONDS; INCREMENT 0 to %g seconds)\n",
                cmd_args, kMaxControlMoves, kMaxControlMinutes, kMaxIncrementSeconds);
    return;
  }
  SetGameClock(moves, base, increment);
  FormatTimeSetting(command_for_adapter, BUF_SIZE - 2);
  PrintTimeControl();
}

// "time N" and "otim N": the program's and its opponent's clocks, in centiseconds.
void SetClock(int side) {
  if (flags & XBOARD) {  // an interface's clocks pass as sent (a fallen flag's may be negative)
    Forward();
    return;
  }
  double centiseconds = 0;
  if (!ReadWholeNumber(cmd_args, centiseconds) || centiseconds < 0 || centiseconds > 1e11) {
    std::printf("Usage: %.*s N, the %s clock in hundredths of a second (0 or more)%s%s\n",
                static_cast<int>(SkipWord(cmd_line) - cmd_line), cmd_line,
                side == computer_side ? "program's" : "opponent's",
                cmd_args[0] != '\0' ? ": " : "", cmd_args);
    return;
  }
  TimeLimit[side] = static_cast<float>(centiseconds / 100);
  Forward();
}

void CmdTime() { SetClock(computer_side); }
void CmdOtim() { SetClock(computer_side ^ 1); }

// The adapter answers with the size in use; the prompt follows that answer.
void CmdMemory() {
  if (cmd_args[0] == '\0') {
    if (flags & XBOARD) expect_reply = 1;
    SendForReply("memory");
    return;
  }
  const auto refuse = [] {
    if (!(flags & XBOARD))
      std::printf("Usage: memory N, the hash table size in megabytes (a whole number; the "
                  "engine holds it to 4 to 1024); \"memory\" alone shows the size in use: %s\n",
                  cmd_args);
  };
  for (const char* p = cmd_args; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      refuse();
      return;
    }
  }
  errno = 0;
  long megabytes = std::strtol(cmd_args, nullptr, 10);
  if (errno == ERANGE || megabytes > INT_MAX) {
    refuse();
    return;
  }
  char text[32];
  // The size in use is shown at the console; an interface that sets it expects no answer.
  std::snprintf(text, sizeof text, "memory %d%s", static_cast<int>(megabytes),
                flags & XBOARD ? "" : "\nmemory");
  SendForReply(text);
}

void CmdRating() {
  computer_rating = IntValue(cmd_args);
  opponent_rating = IntValue(cmd_args2);
}

// The adapter answers: its "pong" follows everything it was sent before the ping. At the console
// the prompt waits for that answer.
void CmdPing() {
  if (flags & XBOARD) {
    Forward();
  } else if (cmd_args[0] == '\0') {
    std::printf("Usage: ping N: the program answers \"pong N\" once it has done everything "
                "typed before\n");
  } else {
    SendForReply(cmd_line);
  }
}

void CmdName() {
  if (cmd_args[0] == '\0' && !(flags & XBOARD)) {
    std::printf("Usage: name NAME, your name for the game files and the players list\n");
    return;
  }
  std::snprintf(opponent_name, sizeof opponent_name, "%s", cmd_args);
  if (GameFilesWanted()) OpenNextLogFile();
  Forward();
}

// Whether the first word of `text` is a result a game can end with.
bool IsGameResult(const char* text) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2"})
    if (WordMatch(text, result)) return true;
  return false;
}

// An interface's result keeps the protocol's meaning (its "*" ends no game). At the console a
// result ends a game that is going on, once; its reason is kept as one comment.
void CmdResult() {
  if (flags & XBOARD) {
    if (IsGameResult(cmd_args)) {
      EndGame(cmd_args);
      FinishGameLog(cmd_args);
    }
    Forward();
    return;
  }
  if (!IsGameResult(cmd_args)) {
    if (cmd_args[0] == '\0')
      std::printf("result: a result is needed: 1-0, 0-1 or 1/2-1/2, with an optional {comment}\n");
    else
      std::printf("Unknown result: %.*s (results: 1-0, 0-1 or 1/2-1/2, with an optional {comment})\n",
                  static_cast<int>(SkipWord(cmd_args) - cmd_args), cmd_args);
    return;
  }
  if (GameIsOver()) {
    std::printf("The game is already over (%s); its result stands. \"undo\" takes a move back "
                "to reopen it, \"new\" starts a new game.\n",
                game_record.result);
    return;
  }
  // The reason as far as the record holds it, and its closing brace.
  const int word = static_cast<int>(SkipWord(cmd_args) - cmd_args);
  const std::string reason = ResultReason(cmd_args);
  char result[sizeof game_record.result];
  if (reason.empty())
    std::snprintf(result, sizeof result, "%.*s", word, cmd_args);
  else
    std::snprintf(result, sizeof result, "%.*s {%.*s}", word, cmd_args,
                  static_cast<int>(sizeof result) - word - 4, reason.c_str());
  EndGame(result);
  FinishGameLog(result);
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "result %s", result);
  // A search going on ends with the game: no move comes, and the prompt names the side to move.
  ForgetAwaitedMove();
  refresh_prompt = 1;
}

void CmdUndo() {
  refresh_prompt = 1;
  ForgetAwaitedMove();
  auto_go = (flags & MANUAL) ? 0 : 1;
  if (game_record.last_ply >= 0) {
    float seconds = game_record.plies[game_record.last_ply].seconds;
    const int mover = board.side ^ 1;
    const int moves_made = MovesMadeBy(mover);
    TakeBackLastMove();
    if (!(flags & XBOARD)) RefundClock(mover, seconds, moves_made);
  }
  ShowBoardUnlessXboard();
  Send("force\nundo");
}

void CmdRemove() {
  ForgetAwaitedMove();
  if (game_record.last_ply >= 0) {
    ClearFlag(BOARD_WRONG);
    TakeBackLastMove();
    if (game_record.last_ply >= 0) {
      TakeBackLastMove();
      ShowBoardUnlessXboard();
    }
    if (GameFilesWanted()) WritePgn("game.log", "", PgnFile::kOwnAppend);
  }
  refresh_prompt = 1;  // the prompt names the position reached
  Forward();
}

void CmdUsermove() {
  if (cmd_args[0] == '\0' && !(flags & XBOARD)) {
    std::printf("Usage: usermove MOVE\n");
    return;
  }
  UserMove(cmd_args, true);
}

// A game that starts from a set-up position keeps that position in the PGN it is saved as;
// without it the saved moves could not be replayed. The half-move clock is the set-up text's.
void RememberSetUpPosition(int halfmove_clock = 0) {
  char epd[160];
  FormatEpd(epd, sizeof epd);
  const std::size_t length = std::strcspn(epd, "\n");
  ClearPgnTags();
  pgn_tags.other_tags = "[SetUp \"1\"]\n[FEN \"" + std::string(epd, length) + " " +
                        std::to_string(halfmove_clock) + " " +
                        std::to_string(game_record.first_move_number) + "\"]\n";
}

// After a position is set up, the user's next move is answered as in a new game, unless the
// program has been told to stop moving (an interface's "setboard" keeps the protocol's meaning:
// the interface says "go" itself).
void AfterSetUp() {
  if (!(flags & XBOARD)) RefillClocks();  // a game from a set-up position starts on full clocks
  replay_mode = 0;
  refresh_prompt = 1;
  ForgetAwaitedMove();
  auto_go = (flags & MANUAL) ? 0 : 1;
}

void CmdSetboard() {
  const FrontBoard before = board;
  const char* why = ReadFen(cmd_args) != 0 ? epd_error : PositionProblem();
  if (why != nullptr) {
    // Neither board changes: the adapter never hears of a position the front end refuses.
    board = before;
    ReportIllegalPosition(why);
    // An interface shows the refused position: the adapter stops and moves for neither side.
    if (flags & XBOARD) {
      position_refused = true;
      Send("force");
    }
    return;
  }
  position_refused = false;
  ResetGameState(epd_fullmove);
  RememberSetUpPosition(epd_halfmove);
  AfterSetUp();
  if (flags & XBOARD) auto_go = 0;
  // A Chess960 position read here makes the adapter's game Chess960 too.
  const char* variant =
      board.chess960 && !before.chess960 && !(flags & XBOARD) ? "variant fischerandom\n" : "";
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "%ssetboard %s", variant, cmd_args);
}

bool IsChess960Name(const char* name) {
  return WordMatch(name, "fischerandom") || WordMatch(name, "chess960") ||
         WordMatch(name, "960");
}

// "variant fischerandom [N]" starts a Chess960 game from start position N (0-959) or a random
// one; "variant normal" a standard game. An interface sends the variant after "new" and then
// sets the position itself: there only the rules change.
void CmdVariant() {
  const bool chess960 = IsChess960Name(cmd_args);
  if (flags & XBOARD) {
    board.chess960 = chess960;
    Forward();
    return;
  }
  if (!chess960 && !WordMatch(cmd_args, "normal")) {
    std::printf("Unknown variant: %.*s (variants: normal, fischerandom [0-959])\n",
                static_cast<int>(SkipWord(cmd_args) - cmd_args), cmd_args);
    return;
  }
  int number = 518;
  if (chess960) {
    const char* p = cmd_args2;
    if (*p == '\0') {
      number = std::rand() % 960;
    } else if (!ReadInt(p, number) || *SkipBlanks(p) != '\0' || number < 0 || number > 959) {
      std::printf("The start position's number must be 0 to 959: %s\n", cmd_args2);
      return;
    }
  }
  CmdNew();
  char settings[96];
  FormatSettingsAfterNew(settings, sizeof settings);
  if (!chess960) {
    std::snprintf(command_for_adapter, BUF_SIZE - 2, "new\nvariant normal%s", settings);
    PrintBoard();
    return;
  }
  SetChess960Position(number);
  RememberSetUpPosition();
  AfterSetUp();
  char epd[160];
  FormatEpd(epd, sizeof epd);
  const std::size_t length = std::strcspn(epd, "\n");
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "new\nvariant fischerandom%s\nsetboard %.*s 0 1",
                settings, static_cast<int>(length), epd);
  std::printf("Chess960 start position %d\n", number);
  PrintBoard();
}

void CmdEpdload() {
  if (!LoadEpdPosition(cmd_args)) return;
  RememberSetUpPosition(epd_halfmove);
  AfterSetUp();
  // The adapter gets the position shown, also for "FILE N" and "next".
  std::size_t length = std::strcspn(epd_line, "\r\n");
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "setboard %.*s", static_cast<int>(length),
                epd_line);
}

void CmdEpdsave() {
  if (cmd_args[0] == '\0')
    std::printf("%.*s: a file name is needed\n", static_cast<int>(SkipWord(cmd_line) - cmd_line),
                cmd_line);
  else
    WriteEpd(cmd_args);
}

// The adapter is given the position the board shows, after `variant` (a variant line when the
// game's rules change), so that a move plays on from there.
void SendShownPosition(const char* variant) {
  char line[160];
  FormatEpd(line, sizeof line);
  const std::size_t length = std::strcspn(line, "\r\n");
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "%ssetboard %.*s 0 %d", variant,
                static_cast<int>(length), line, MoveNumberOfPly(game_record.last_ply + 1));
}

// Loads a PGN game and sends the adapter its final position. Returns the variant line the
// adapter was sent with it (often empty), or nullptr when no game was loaded.
const char* LoadPgnAndSend(int replay) {
  const bool was_chess960 = board.chess960;
  if (!LoadPgnGame(cmd_args, replay)) return nullptr;  // the adapter keeps its game too
  const char* variant = board.chess960 ? "variant fischerandom\n"
                        : was_chess960 ? "variant normal\n"
                                       : "";
  SendShownPosition(variant);
  AfterSetUp();
  return variant;
}

// After a replay step: the prompt and the adapter follow the position shown.
void ShowReplayedPosition(const char* variant = "") {
  refresh_prompt = 1;
  auto_go = (flags & MANUAL) ? 0 : 1;
  ForgetAwaitedMove();
  SendShownPosition(variant);
  PrintBoard();
}

void GoToFirstPosition(const char* variant = "") {
  while (game_record.last_ply >= 0) TakeBackLastMove();
  ClearFlag(BOARD_WRONG);
  ShowReplayedPosition(variant);
}

void CmdPgnload() {
  LoadPgnAndSend(0);
  replay_mode = 0;
}

void CmdPgnreplay() {
  const char* variant = LoadPgnAndSend(1);
  if (variant == nullptr) return;
  replay_mode = 1;
  replay_last = game_record.last_ply;
  GoToFirstPosition(variant);
}

void CmdFirst() {
  if (replay_mode) GoToFirstPosition();
}

void CmdNext() {
  if (!replay_mode || game_record.last_ply >= replay_last) return;
  if (!ReplayNextMove()) return;
  PrintLastMoveNumberAndSan();
  ShowReplayedPosition();
}

void CmdPrevious() {
  if (!replay_mode || game_record.last_ply < 0) return;
  TakeBackLastMove();
  PrintLastMoveNumberAndSan();
  ShowReplayedPosition();
}

void CmdLast() {
  if (!replay_mode) return;
  while (game_record.last_ply < replay_last && ReplayNextMove()) {
  }
  PrintLastMoveNumberAndSan();
  ShowReplayedPosition();
}

void CmdPgnsave() {
  // A finished game is saved with its result and the reason it ended.
  if (cmd_args[0] != '\0') WritePgn(cmd_args, game_record.result);
}

// "annotate [FILE] [graph FILE.svg] ...": reviews the game so far, or the file's first game,
// which it loads as pgnload does.
void CmdAnnotate() {
  if (flags & XBOARD) return;
  std::string file, graph;
  ReviewLimits limits;
  if (!ReadAnnotateArguments(cmd_args, &file, &graph, &limits)) return;
  if (!file.empty()) {
    const char* const typed = cmd_args;
    cmd_args = file.c_str();
    const bool loaded = LoadPgnAndSend(0) != nullptr;
    cmd_args = typed;
    if (!loaded) return;
    replay_mode = 0;
  }
  // The review leaves the adapter on the game with all its moves.
  if (ReviewConsoleGame(graph, limits)) command_for_adapter[0] = '\0';
}

void CmdSolve() {
  if (cmd_args[0] == '\0') {
    std::printf("%.*s: an EPD file name is needed\n",
                static_cast<int>(SkipWord(cmd_line) - cmd_line), cmd_line);
    return;
  }
  replay_mode = 0;  // the solved positions replace the replayed game
  SolveEpdFile(cmd_args, SolvePosition);
}

void ShowList(void (*generate)(int), bool legal_only) {
  ply_list[2] = ply_list[1];
  if (PositionIsPlayable()) {
    generate(1);
    if (legal_only) RemoveIllegalMoves(1);
  }
  PrintMoveList(1);
}

void CmdShow() {
  if (WordMatch(cmd_args, "board"))
    PrintBoard(true);
  else if (WordMatch(cmd_args, "time")) {
    PrintTimeControl();
    if (depth_limit > 0) std::printf("Depth: at most %d pl%s\n", depth_limit, depth_limit == 1 ? "y" : "ies");
  }
  else if (WordMatch(cmd_args, "moves"))
    ShowList(ListAllMoves, true);
  else if (WordMatch(cmd_args, "eval") || WordMatch(cmd_args, "score") ||
           WordMatch(cmd_args, "pin"))
    std::printf("'show %.*s' is not available in this program.\n",
                static_cast<int>(SkipWord(cmd_args) - cmd_args), cmd_args);
  else if (WordMatch(cmd_args, "escape"))
    ShowList(ListCheckEvasions, false);
  else if (WordMatch(cmd_args, "noncapture"))
    ShowList(ListQuietMoves, true);
  else if (WordMatch(cmd_args, "capture"))
    ShowList(ListCaptures, true);
  else if (WordMatch(cmd_args, "game"))
    PrintGameListing();
  else
    std::printf("show what? board, time, moves, escape, noncapture, capture or game\n");
}

// Switches the side to move, as a position set up anew: the moves so far cannot follow it.
void CmdSwitch() {
  const FrontBoard before = board;
  board.side = static_cast<int16_t>(board.side ^ 1);
  board.ep_square = -1;
  if (const char* why = PositionProblem(); why != nullptr) {
    board = before;
    std::printf("Cannot switch sides: %s.\n", why);
    return;
  }
  const int number = MoveNumberOfPly(game_record.last_ply + 1) + (board.side == WHITE ? 1 : 0);
  ResetGameState(number);
  RememberSetUpPosition();
  AfterSetUp();
  SendShownPosition("");
  refresh_prompt = 1;
  PrintBoard();
}

void CmdList() {
  if (cmd_args[0] == '?') return;
  ListPlayers(cmd_args[0] != '\0' ? cmd_args : "rscore", WaitForUserKey);
}

void CmdHelp() { PrintHelpTopic(cmd_args); }
void CmdUsage() { PrintUsage(); }
void CmdVersion() { PrintVersion(); }

void CmdEdit() {
  position_refused = false;
  if (flags & XBOARD) {
    std::printf("tellusererror command 'edit' not implemented\n");
    std::fflush(stdout);
  }
}

// Engine settings: each sends the adapter its command and, at the console, says what it set.
constexpr int MaxCores = 64;
constexpr int MaxLines = 64;
constexpr int MinElo = 1000;
constexpr int MaxElo = 2000;

__attribute__((format(printf, 1, 2))) void Tell(const char* format, ...) {
  if (flags & XBOARD) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// The argument as a whole number within [low, high] (saturated to them); false when it is not one.
bool ReadSetting(int low, int high, int& value) {
  const char* p = cmd_args;
  if (!ReadInt(p, value) || *SkipBlanks(p) != '\0') return false;
  value = value < low ? low : value > high ? high : value;
  return true;
}

void CmdCores() {
  int cores = 0;
  if (!ReadSetting(1, MaxCores, cores)) {
    Tell("Usage: cores N, the number of search threads (1 to %d)\n", MaxCores);
    return;
  }
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "cores %d", cores);
  Tell("Searching on %d thread%s\n", cores, cores == 1 ? "" : "s");
}

void CmdLines() {
  int lines = 0;
  if (!ReadSetting(1, MaxLines, lines)) {
    Tell("Usage: lines N, the number of best moves shown (1 to %d)\n", MaxLines);
    return;
  }
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "option Lines=%d", lines);
  lines_shown = lines;
  if (lines == 1)
    Tell("Showing the best line only\n");
  else
    Tell("Showing the %d best lines\n", lines);
}

void CmdClassic() {
  if (WordMatch(cmd_args, "on")) {
    Send("option Classic Search=1");
    Tell("Searching with the classic search\n");
  } else if (WordMatch(cmd_args, "off")) {
    Send("option Classic Search=0");
    Tell("Searching with the default search\n");
  } else {
    Tell("Usage: classic on, or classic off\n");
  }
}

void CmdElo() {
  if (WordMatch(cmd_args, "off")) {
    Send("option Limit_Strength=0");
    Tell("Playing at full strength\n");
    return;
  }
  int elo = 0;
  if (!ReadSetting(MinElo, MaxElo, elo)) {
    Tell("Usage: elo N (%d to %d), or elo off\n", MinElo, MaxElo);
    return;
  }
  std::snprintf(command_for_adapter, BUF_SIZE - 2, "option Elo=%d\noption Limit_Strength=1", elo);
  Tell("Playing at about %d Elo\n", elo);
}

void CmdGraphic() { graphic_mode = 1; }
void CmdNographic() { graphic_mode = 0; }

struct Command {
  const char* name;
  void (*handler)();
};

constexpr Command command_table[] = {
    {"?", CmdQuestion},       {"accepted", CmdForward}, {"activate", NotAvailable},
    {"analyze", CmdAnalyze},  {"annotate", CmdAnnotate}, {"bk", CmdBk},            {"black", CmdBlack},
    {"book", CmdBook},        {"classic", CmdClassic},  {"cores", CmdCores},      {"depth", CmdDepth},
    {"easy", CmdEasy},     {"elo", CmdElo},
    {"edit", CmdEdit},        {"epdload", CmdEpdload},  {"epdsave", CmdEpdsave},
    {"exit", CmdExit},        {"force", CmdForce},      {"go", CmdGo},
    {"graphic", CmdGraphic},  {"hard", CmdHard},     {"hash", CmdHash},
    {"help", CmdHelp},        {"hint", CmdHint},        {"ics", CmdForward},
    {"last", CmdLast},        {"level", CmdLevel},      {"lines", CmdLines},
    {"list", CmdList},
    {"load", CmdEpdload},     {"manual", CmdManual},    {"memory", CmdMemory},
    {"name", CmdName},        {"new", CmdNew},          {"next", CmdNext},
    {"n", CmdNext},           {"nographic", CmdNographic}, {"nopost", CmdNopost},
    {"null", CmdNull},        {"otim", CmdOtim},     {"pgnload", CmdPgnload},
    {"pgnreplay", CmdPgnreplay}, {"pgnsave", CmdPgnsave}, {"ping", CmdPing},
    {"post", CmdPost},        {"previous", CmdPrevious}, {"p", CmdPrevious},
    {"first", CmdFirst},      {"protover", CmdForward}, {"quit", CmdQuit},
    {"random", CmdForward},   {"rating", CmdRating},    {"rejected", CmdNothing},
    {"remove", CmdRemove},    {"result", CmdResult},    {"save", CmdEpdsave},
    {"setboard", CmdSetboard}, {"show", CmdShow},       {"solve", CmdSolve},
    {"solveepd", CmdSolve},   {"st", CmdSt},            {"switch", CmdSwitch},
    {"test", NotAvailable},     {"time", CmdTime},        {"undo", CmdUndo},
    {"usage", CmdUsage},      {"usermove", CmdUsermove}, {"variant", CmdVariant},
    {"version", CmdVersion},  {"white", CmdWhite},    {"xboard", CmdXboard},
};
static_assert(sizeof command_table / sizeof command_table[0] == 71);

}  // namespace

void RecordMoveSan(const char* san) {
  GamePly& ply = game_record.plies[game_record.last_ply];
  std::snprintf(ply.san, sizeof ply.san, "%s", san);
  double now = Now();
  ply.seconds = last_move_time > 0 ? static_cast<float>(now - last_move_time) : 0.0f;
  last_move_time = now;
  // The clocks run at the console only: an interface keeps its own and sends them.
  const int mover = board.side ^ 1;
  if (!(flags & (XBOARD | ANALYZE))) ChargeClock(mover, ply.seconds, MovesMadeBy(mover));
}

void ResetUserSettings() {
  depth_limit = 0;
  lines_shown = 1;
  SetGameClock(0, 300, 0);
  search_seconds = 5;
}

bool WordMatch(const char* text, const char* word) {
  for (;; ++text, ++word) {
    bool text_end = *text == '\0' || IsSpace(*text);
    bool word_end = *word == '\0' || IsSpace(*word);
    if (text_end || word_end) return text_end && word_end;
    if (*text != *word) return false;
  }
}

void parse_input() {
  Trace("parse_input() called, inputstr = *%s*\n", inputstr);
  command_for_adapter[0] = '\0';
  expect_reply = 0;
  user_move_entered = 0;
  refresh_prompt = 0;

  const char* p = SkipBlanks(inputstr);
  cmd_line = p;
  p = SkipBlanks(SkipWord(p));
  cmd_args = p;
  p = SkipBlanks(SkipWord(p));
  cmd_args2 = p;
  std::size_t length = std::strlen(inputstr);
  while (length > 0 && IsSpace(inputstr[length - 1])) --length;
  inputstr[length] = '\0';

  if (cmd_line[0] == '\0') return;  // an empty line is neither a command nor a move
  if (position_refused && (flags & XBOARD)) {
    // Nothing plays on, takes back or thinks about the game the interface no longer shows.
    for (const char* word : {"go", "playother", "analyze", "undo", "remove", "hint", "?"})
      if (WordMatch(cmd_line, word)) return;
  }
  for (const Command& command : command_table) {
    if (WordMatch(cmd_line, command.name)) {
      command.handler();
      return;
    }
  }
  // An interface also sends protocol commands the console has no use for; the adapter knows them.
  if (flags & XBOARD) {
    for (const char* word : {"sd", ".", "computer", "draw", "playother", "pause", "resume", "option"}) {
      if (WordMatch(cmd_line, word)) {
        Forward();
        return;
      }
    }
  }
  if (WordMatch(cmd_line, ".")) {
    CmdStatus();
    return;
  }
  // "1. e4" is the move e4; a move number before several moves is a pasted list.
  const char* after_number = (flags & XBOARD) ? nullptr : AfterMoveNumber(cmd_line);
  UserMove(after_number != nullptr && *after_number != '\0' && WordCount(after_number) == 1
               ? after_number
               : cmd_line,
           false);
}

}  // namespace frontend

// What the console shows on request: the help texts, the board, move lists and the players.
#include "frontend/commands_base.h"

#include <cstdio>
#include <cstring>

#include "frontend/clock.h"
#include "frontend/display.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/players.h"
#include "frontend/session.h"

namespace frontend {

namespace {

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
    " Plays at about N Elo (1000 to 2400, the scale of engine rating lists):\n"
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

// Tells the two kinds of help_table entry apart by their first character alone, so a description
// must begin with a blank and a heading must not. The empty string that ends the table also counts
// as a heading, so a loop that runs while this is true must test for the end first. The lone " "
// entry counts as description and prints as a blank-looking line after the text of "force" and
// "manual".
bool IsHeading(const char* text) { return text[0] != ' '; }

// Works in two ways: a topic that matches the start of a table entry prints that entry's help, and
// an empty or unknown topic prints the first word of every heading in rows. The search compares
// with descriptions too, but these begin with a blank and CmdHelp passes text whose leading blanks
// are already skipped, so just headings can match.
void PrintHelpTopic(const char* topic) {
  // A bare "help" gives length 0, and strncmp over 0 characters reports equality. The length test
  // in the search keeps that from matching the first entry, "quit", so the full list is reached
  // instead.
  std::size_t length = std::strlen(topic);
  int found = -1;
  // The first match in table order wins, and the comparison covers the whole topic, case included.
  // "help pgn" stops at "pgnsave FILENAME", ahead of pgnload and pgnreplay; "help level 40"
  // matches nothing, since the table has "level MOVES", and falls through to the list. Adding or
  // moving headings can therefore change what a short topic finds.
  for (int i = 0; help_table[i][0] != '\0' && found < 0; ++i)
    if (length > 0 && std::strncmp(help_table[i], topic, length) == 0) found = i;
  if (found >= 0) {
    // The heading is printed in full with its arguments, and it is the one that matched: "help
    // epdload" shows "epdload" although "load" stands before it with the same description.
    std::puts(help_table[found]);
    // Headings that directly follow one another share the description after the last of them. For
    // "help next" this index starts at "n", steps over it and stops at " Advances one move in pgn
    // loaded game." The test for the empty entry is needed here, because that entry passes as a
    // heading and the loop would otherwise run off the table.
    int i = found + 1;
    while (help_table[i][0] != '\0' && IsHeading(help_table[i])) ++i;  // its aliases
    // Prints description entries up to the next heading, so a command may have several, as "book"
    // has one for each of its words. An entry may itself hold line breaks; puts adds the last one.
    for (; help_table[i][0] != '\0' && !IsHeading(help_table[i]); ++i) std::puts(help_table[i]);
    return;
  }
  // Columns written in the current row, counting the two blanks after each word.
  int count = 0;
  for (int i = 0; help_table[i][0] != '\0'; ++i) {
    // Descriptions are left out of the list; aliases are headings and get a place of their own.
    if (!IsHeading(help_table[i])) continue;
    const char* text = help_table[i];
    // Cuts the heading at its first blank, so "level MOVES MINUTES INCREMENT" is listed as
    // "level", 5 characters. A heading without a blank is taken whole. The result is an int
    // because the "%.*s" precision must be one.
    int word = static_cast<int>(std::strcspn(text, " "));
    std::printf("%.*s  ", word, text);
    count += word + 2;
    // The row is broken after the word that takes it past 60, not before it. The first row counts
    // 6, 12, 18, 24, 33, 43, 46, 55 and then 64 with "pgnload", where it ends. The longest command
    // words have 9 letters, so a row reaches at most 60 + 9 + 2 = 71 columns.
    if (count > 60) {
      std::printf("\n");
      count = 0;
    }
  }
  // Ends the last row, which is usually not full.
  std::printf("\n");
}

// Builds a move list at ply 1 with the given generator and prints it. Generator, legality filter
// and printer must all be given the same ply. CmdShow asks for the filter with each list but
// "escape", which shows what the evasion generator gives by itself.
void ShowList(void (*generate)(int), bool legal_only) {
  // Both marks are made equal before anything is generated. When the position is not playable the
  // generator is skipped but the printing below still runs, and it must not work from a mark left
  // by an earlier list.
  ply_list[2] = ply_list[1];
  if (PositionIsPlayable()) {
    generate(1);
    if (legal_only) RemoveIllegalMoves(1);
  }
  PrintMoveList(1);
}

}  // namespace

// Chooses by the first word after "show", which must match whole and in case: "show mov" or a bare
// "show" ends at the line listing the choices. For eval, score and pin the typed word is echoed
// with a length taken from SkipWord, since cmd_args runs on to the end of the typed line.
void CmdShow() {
  if (WordMatch(cmd_args, "board"))
    PrintBoard(true);
  else if (WordMatch(cmd_args, "time")) {
    PrintTimeControl();
    // A limit of 0 means that no depth is set, as after ResetUserSettings, and prints nothing. A
    // limit of 1 gives "at most 1 ply", 5 gives "at most 5 plies".
    if (const int depth = session().depth_limit; depth > 0)
      std::printf("Depth: at most %d pl%s\n", depth, depth == 1 ? "y" : "ies");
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

// Hands the rest of the typed line to ListPlayers as the sort order, or "rscore" when nothing was
// typed. An argument that begins with '?' prints nothing at all.
void CmdList() {
  if (cmd_args[0] == '?') return;
  // WaitForUserKey is passed as a function for ListPlayers to call; it is not called here.
  ListPlayers(cmd_args[0] != '\0' ? cmd_args : "rscore", WaitForUserKey);
}

// The topic is the whole rest of the line, not just one word; parse_input has already cut the
// blanks at its end, which would otherwise spoil the match.
void CmdHelp() { PrintHelpTopic(cmd_args); }
void CmdUsage() { PrintUsage(); }
void CmdVersion() { PrintVersion(); }

// The two handlers just set the mode and draw no board themselves.
void CmdGraphic() { graphic_mode = 1; }
void CmdNographic() { graphic_mode = 0; }

// Under an interface the line is the bare word "Chess", without program name or number.
void PrintVersion() {
  if (flags & XBOARD)
    std::printf("Chess\n");
  else
    std::printf("%s %s\n", "Tarvik Chess", "6.2.1");
}

// Prints and returns; ending the program, as the text for --help promises, is left to the caller,
// because the console command "usage" comes here too and must go on afterwards.
void PrintUsage() {
  // Each row is an option and its explanation, and both strings must be given, as both are printed
  // with %s. An empty option continues the explanation of the row above, as for --annotate.
  static constexpr const char* kOptions[][2] = {
      {"-h, --help", "print this usage text and exit (exit status 1)"},
      {"-v, --version", "print the version line and exit"},
      {"-q, --quiet, --silent", "no start-up notice"},
      {"-x, --xboard", "xboard mode: the program is the engine of a graphical interface"},
      {"-u, --uci", "UCI mode: the bare engine, lines passed through unchanged"},
      {"-p, --post", "show the engine's thinking"},
      {"-e, --easy", "no pondering"},
      {"-m, --manual", "manual mode: the program does not move by itself"},
      {"-g, --graphic", "the coloured board with chess symbols"},
      {"-M N, --memory N", "hash table size in megabytes"},
      {"-a FILE, --addbook FILE", "compile the opening book from the PGN file FILE and exit"},
      {"--annotate FILE", "review every game of the PGN file FILE: the games with evaluations,"},
      {"", "  graded moves and better lines on standard output, then exit"},
      {"--time SECONDS", "with --annotate: the search time per position (default 1)"},
      {"--depth N", "with --annotate: search each position to depth N instead"},
      {"--threads N", "with --annotate: search on N threads"},
      {"--graph FILE.svg", "with --annotate: draw the games' evaluations in FILE.svg"},
  };
  std::printf("\nUsage: tarvikchess [options]\n\n");
  // Options are padded to 24 columns so that the explanations line up. The longest, "-a FILE,
  // --addbook FILE", has 23 characters; one longer than 24 would not be cut but would push its
  // explanation to the right.
  for (const auto& option : kOptions) std::printf("  %-24s %s\n", option[0], option[1]);
  std::printf("\nThe bare words xboard and post among the arguments act as --xboard and --post.\n");
  // Output to a pipe or a file is held in a buffer, so the flush makes the whole text appear at
  // once.
  std::fflush(stdout);
}

}  // namespace frontend

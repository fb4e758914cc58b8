// The command interpreter: word matching, the views of a line, what each command sends to the
// adapter, moves typed by the user, and the help texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console_fixture.h"
#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/commands.h"
#include "frontend/engine.h"
#include "frontend/session.h"
#include "frontend/startup.h"

namespace frontend {
namespace {

TEST(WordMatch, ComparesFirstWordsExactly) {
  struct Case {
    const char* text;
    const char* word;
    bool match;
  } cases[] = {
      {"add foo.pgn", "add", true}, {"addx", "add", false}, {"", "", true},
      {"add", "add foo", true},     {"ad", "add", false},   {"Add", "add", false},
      {"go\t", "go", true},         {"", "go", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WordMatch(c.text, c.word), c.match) << c.text << "|" << c.word;
}

using CommandsTest = ConsoleTest;

TEST_F(CommandsTest, LinesSentToTheAdapter) {
  const std::string existing = std::string(TARVIK_TEST_DATA) + "/perft.txt";
  struct Case {
    std::string typed;
    std::string sent;
  } cases[] = {
      {"go   ", "go"},
      {"goo", ""},
      {"Go", ""},
      {"  hint  ", "hint"},
      {"book add " + existing, "book add " + existing},
      {"book add no-such-file.pgn", ""},  // "Cannot open file" at once
      {"book prefer", "book on"},
      {"book worst", "book worst"},
      {"book", ""},
      {"memory 32", "memory 32"},  // an interface's hash setting, answered by nothing
      {"memory 32x", ""},
      {"hash off", "hashoff"},
      {"hash onx", ""},
      {"null on", "nullon"},
      {"depth 7", "sd 7"},
      {"depth many", "sd 0"},
      {"manual", "force"},
      {"analyze", "hard\npost\nanalyze"},
      {"?", "?"},
      {"bk", "bk"},
      {"activate", ""},
      {"rating 2000 1800", ""},
      {"undo", "force\nundo"},
      {"remove", "remove"},
      {"cores 4", "cores 4"},
      {"cores 0", "cores 1"},
      {"cores 500", "cores 64"},
      {"cores 4x", ""},
      {"cores", ""},
      {"lines 3", "option Lines=3"},
      {"lines -2", "option Lines=1"},
      {"lines three", ""},
      {"elo 1450", "option Elo=1450\noption Limit_Strength=1"},
      {"elo 99999999999", "option Elo=2400\noption Limit_Strength=1"},
      {"elo 800", "option Elo=1000\noption Limit_Strength=1"},
      {"elo off", "option Limit_Strength=0"},
      {"elo of", ""},
      {"e4", "e2e4"},  // the move made, as the adapter reads it
      {"nf3", "g1f3"},
      {"", ""},
      {"   \t ", ""},
  };
  for (const Case& c : cases) {
    Reset();
    flags = XBOARD;  // keeps the board display out of the way
    EXPECT_EQ(Run(c.typed), c.sent) << "typed: " << c.typed;
  }
}

// An interface's protocol commands that the console lacks reach the adapter in xboard mode only.
TEST_F(CommandsTest, InterfaceCommandsPassInXboardModeOnly) {
  for (const char* typed : {"sd 5", ".", "draw", "computer", "playother", "pause", "resume", "option Elo=1500"}) {
    Reset();
    flags = XBOARD;
    EXPECT_EQ(Run(typed), typed);
    Reset();
    flags = 0;
    EXPECT_EQ(Run(typed), "") << typed;
  }
}

// Every refusal at the console says why: a command without its argument names what it needs, a
// bad value gets the accepted range, a word that reads as a move is an illegal move.
TEST_F(CommandsTest, RefusalsSayWhy) {
  struct Case {
    const char* typed;
    const char* said;  // the start of what is printed
  } cases[] = {
      {"ping", "Usage: ping N: the program answers \"pong N\""},
      {"name", "Usage: name NAME, your name"},
      {"usermove", "Usage: usermove MOVE\n"},
      {"memory abc", "Usage: memory N, the hash table size in megabytes"},
      {"memory -5", "Usage: memory N, the hash table size in megabytes"},
      {"e9", "Illegal move: e9\n"},
      {"e2-e5", "Illegal move: e2-e5\n"},
      {"nf6", "Illegal move: nf6\n"},
      {"Ke2", "Illegal move: Ke2\n"},
      {"hello", "Error (unknown command): hello\n"},
      {"1. e4 e5 2. Nf3 Nc6", "That looks like a list of moves"},
      {"e4 e5 Nf3", "That looks like a list of moves"},
  };
  for (const Case& c : cases) {
    Reset();
    const std::string said = Printed(c.typed);
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.typed << ": " << said;
    EXPECT_EQ(std::string(channel().command_for_adapter), "") << c.typed;
    EXPECT_EQ(game_record.last_ply, -1) << c.typed;
  }
  // At the console a ping's answer is followed by the prompt once.
  EXPECT_EQ(Run("ping 7").rfind("ping 7\nping prompt.", 0), 0u);
}

// A move is echoed as the game records it: in SAN, with its check, "..." for Black's.
TEST_F(CommandsTest, MovesAreEchoedInSan) {
  struct Case {
    const char* fen;  // empty: the initial position
    const char* typed;
    const char* echo;
  } cases[] = {
      {"", "e2e4", "1. e4\n"},
      {"", "g1-f3", "1. Nf3\n"},
      {"", "1. e4", "1. e4\n"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "nf6", "1... Nf6\n"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "1... e5", "1... e5\n"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 9", "Nf3", "9. Nf3\n"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "ra8", "1. Ra8+\n"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Ra8", "1. Ra8#\n"},
  };
  for (const Case& c : cases) {
    Reset();
    flags = MANUAL;
    if (c.fen[0] != '\0') Run(std::string("setboard ") + c.fen);
    std::string echo = Printed(c.typed);
    echo = echo.substr(0, echo.find('\n') + 1);
    EXPECT_EQ(echo, c.echo) << c.typed;
  }
}

// The program thinks after a move that leaves it a move to make, not after a mate or stalemate.
TEST_F(CommandsTest, NoThinkingAfterAMateOrStalemate) {
  struct Case {
    const char* fen;
    const char* typed;
    bool thinks;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Ra8", false},
      {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "Qf7", false},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Ra7", true},
  };
  for (const Case& c : cases) {
    Reset();
    Run(std::string("setboard ") + c.fen);
    ClearFlag(THINKING);
    Printed(c.typed);
    EXPECT_EQ((flags & THINKING) != 0, c.thinks) << c.typed;
  }
}

// An interface's clock commands keep the protocol's meaning: they reach the adapter as sent.
TEST_F(CommandsTest, InterfaceClockCommandsPassAsSent) {
  flags = XBOARD;
  for (const char* typed : {"st 10", "level 0 5 0", "level 40 0:30 3", "time 12345", "otim 7",
                            "time -250", "depth 7"}) {
    const std::string printed = Printed(typed);
    EXPECT_EQ(printed, "") << typed;
    EXPECT_EQ(std::string(channel().command_for_adapter), typed[0] == 'd' ? "sd 7" : typed);
  }
  EXPECT_FLOAT_EQ(clocks().search_seconds, 10.0f);
  EXPECT_EQ(Run("new"), "new");  // the interface sends its controls after "new" itself
  Run("depth 99999999999999999999");  // no overflow: clamped
  EXPECT_EQ(std::string(channel().command_for_adapter), "sd 2147483647");
}

// At the console the clock is the one set: what the adapter is sent, what "show time" says, and
// the clocks given before the program's search.
TEST_F(CommandsTest, ConsoleTimeControls) {
  struct Case {
    const char* typed;
    const char* sent;
    const char* shown;   // the start of what "show time" prints after it
    const char* clocks;  // the lines before the program's "go"
  } cases[] = {
      {"", "", "Time control: 5 minutes for the game\nClocks: White 5:00, Black 5:00\n",
       "time 30000\notim 30000\ngo"},
      {"level 0 1 0", "level 0 1 0", "Time control: 1 minute for the game\n",
       "time 6000\notim 6000\ngo"},
      {"level 0 10 5", "level 0 10 5", "Time control: 10 minutes + 5 seconds increment\n",
       "time 60000\notim 60000\ngo"},
      {"level 40 5 0", "level 40 5 0", "Time control: 40 moves in 5 minutes\n",
       "time 30000\notim 30000\ngo"},
      {"level 0 2:30 1", "level 0 2:30 1",
       "Time control: 2 minutes 30 seconds + 1 second increment\nClocks: White 2:30, Black 2:30\n",
       "time 15000\notim 15000\ngo"},
      {"level 0 0.5 0", "level 0 0:30 0", "Time control: 30 seconds for the game\n",
       "time 3000\notim 3000\ngo"},
      {"st 1", "st 1", "Time control: 1 second per move\n", "time 30000\notim 30000\ngo"},
      {"st 0.5", "st 0.5", "Time control: 0.5 seconds per move\n", "time 30000\notim 30000\ngo"},
  };
  for (const Case& c : cases) {
    Reset();
    const std::string said = Printed(c.typed);
    EXPECT_EQ(std::string(channel().command_for_adapter), c.sent) << c.typed;
    EXPECT_EQ(Printed("show time").rfind(c.shown, 0), 0u) << c.typed << ": " << Printed("show time");
    if (c.typed[0] != '\0') {
      EXPECT_EQ(said, Printed("show time")) << c.typed;  // it says what it set
    }
    EXPECT_EQ(Run("go"), c.clocks) << c.typed;
  }
}

// Each refusal names what is accepted; nothing reaches the adapter and the control stays.
TEST_F(CommandsTest, BadTimeControlsAreRefusedWithTheRange) {
  struct Case {
    const char* typed;
    const char* said;
  } cases[] = {
      {"st", "Usage: st SECONDS, the time per move (0.1 to 86400 seconds)\n"},
      {"st 0", "Usage: st SECONDS, the time per move (0.1 to 86400 seconds): 0\n"},
      {"st -1", "Usage: st SECONDS, the time per move (0.1 to 86400 seconds): -1\n"},
      {"st 1x", "Usage: st SECONDS, the time per move (0.1 to 86400 seconds): 1x\n"},
      {"st nan", "Usage: st SECONDS, the time per move (0.1 to 86400 seconds): nan\n"},
      {"level 40 5", "Usage: level MOVES MINUTES INCREMENT"},
      {"level", "Usage: level MOVES MINUTES INCREMENT"},
      {"level a b c", "Bad time control: a b c (MOVES 0 to 1000"},
      {"level 0 0 5", "Bad time control: 0 0 5 ("},
      {"level -1 5 0", "Bad time control: -1 5 0 ("},
      {"level 0 5 -2", "Bad time control: 0 5 -2 ("},
      {"level 0 5:75 0", "Bad time control: 0 5:75 0 ("},
      {"level 0 5 0 9", "Bad time control: 0 5 0 9 ("},
      {"time", "Usage: time N, the program's clock in hundredths of a second (0 or more)\n"},
      {"time -5", "Usage: time N, the program's clock in hundredths of a second (0 or more): -5\n"},
      {"otim x", "Usage: otim N, the opponent's clock in hundredths of a second (0 or more): x\n"},
      {"depth", "Usage: depth N, the search depth in plies (1 to 127)\n"},
      {"depth 0", "Usage: depth N, the search depth in plies (1 to 127): 0\n"},
      {"depth many", "Usage: depth N, the search depth in plies (1 to 127): many\n"},
  };
  for (const Case& c : cases) {
    Reset();
    Run("level 0 3 2");
    const std::string said = Printed(c.typed);
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.typed << ": " << said;
    EXPECT_EQ(std::string(channel().command_for_adapter), "") << c.typed;
    EXPECT_EQ(Printed("show time").rfind("Time control: 3 minutes + 2 seconds increment\n"
                                         "Clocks: White 3:00, Black 3:00\n", 0), 0u) << c.typed;
  }
}

// The clocks run down with each move, gain the increment and the next control's time, are given
// back by a take-back, set by "time" and "otim", and refilled by every new game.
TEST_F(CommandsTest, ClocksRunAndRefill) {
  Run("level 2 1 3");
  Run("new");
  Run("force");
  Run("e4");
  EXPECT_NEAR(clocks().TimeLimit[WHITE], 63.0f, 0.5f);
  Run("e5");
  Run("Nf3");  // White's second move completes the control: a minute more
  EXPECT_NEAR(clocks().TimeLimit[WHITE], 126.0f, 0.5f);
  Run("undo");
  EXPECT_NEAR(clocks().TimeLimit[WHITE], 63.0f, 0.5f);
  Run("time 4200");  // the program's (Black's) clock
  Run("otim 1234");
  EXPECT_FLOAT_EQ(clocks().TimeLimit[BLACK], 42.0f);
  EXPECT_FLOAT_EQ(clocks().TimeLimit[WHITE], 12.34f);
  WriteFile("one.pgn", "[Result \"*\"]\n\n1. e4 e5 *\n");
  for (const char* start : {"new", "variant normal", "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1",
                            "pgnload one.pgn"}) {
    Run("time 4200");
    Run(start);
    EXPECT_FLOAT_EQ(clocks().TimeLimit[WHITE], 60.0f) << start;
    EXPECT_FLOAT_EQ(clocks().TimeLimit[BLACK], 60.0f) << start;
  }
}

// What the user set lasts from game to game: "new" and "variant" give the adapter again what it
// forgets ("st", "depth"); "level" and "st" replace each other.
TEST_F(CommandsTest, SettingsLastAcrossNewGames) {
  struct Case {
    std::vector<const char*> typed;
    const char* after_new;
  } cases[] = {
      {{}, "new"},
      {{"st 1"}, "new\nst 1"},
      {{"depth 5"}, "new\nsd 5"},
      {{"st 2", "depth 4"}, "new\nst 2\nsd 4"},
      {{"st 2", "level 0 1 0"}, "new"},  // the adapter keeps a level itself
      {{"level 0 1 0", "st 3"}, "new\nst 3"},
  };
  for (const Case& c : cases) {
    Reset();
    for (const char* typed : c.typed) Run(typed);
    EXPECT_EQ(Run("new"), c.after_new) << c.typed.size();
    EXPECT_EQ(Run("new"), c.after_new) << "twice: " << c.typed.size();
    EXPECT_EQ(Run("variant normal"), std::string("new\nvariant normal") + (c.after_new + 3));
    EXPECT_NE(Run("variant fischerandom 518").find(std::string("variant fischerandom") +
                                                   (c.after_new + 3) + "\nsetboard "),
              std::string::npos);
  }
}

TEST_F(CommandsTest, FlagCommands) {
  Run("xboard");
  EXPECT_TRUE(flags & XBOARD);
  EXPECT_EQ(Run("xboard off"), "xboard");
  EXPECT_FALSE(flags & XBOARD);

  flags = XBOARD | POST;
  Run("analyze");
  EXPECT_TRUE(flags & ANALYZE);
  Run("nopost");
  Run("xboard off");
  EXPECT_EQ(Run("exit"), "exit");
  EXPECT_EQ(flags, static_cast<uint32_t>(XBOARD | POST));  // as before analysis

  flags = 0;
  EXPECT_EQ(Run("exit"), "");
  EXPECT_TRUE(flags & QUIT);
  flags = XBOARD;  // an interface ends the program with "quit" only
  EXPECT_EQ(Run("exit"), "");
  EXPECT_EQ(flags, static_cast<uint32_t>(XBOARD));

  // At the console the thinking output and pondering that an analysis turns on go back to what
  // they were; an interface sets them itself.
  const struct {
    uint32_t before;
    const char* sent;
  } exits[] = {{0, "exit\nnopost\neasy"}, {POST | HARD, "exit"}, {XBOARD, "exit"}};
  for (const auto& e : exits) {
    flags = e.before;
    EXPECT_EQ(Run("analyze"), "hard\npost\nanalyze");
    EXPECT_EQ(Run("exit"), e.sent) << e.before;
    EXPECT_EQ(flags, e.before);
  }
}

// At the console a command whose answer the adapter prints is followed by a ping, so that the
// prompt comes after the whole answer; an interface gets the command alone.
TEST_F(CommandsTest, AnsweredCommandsAskForThePromptAfterTheAnswer) {
  struct Case {
    const char* typed;
    const char* sent;
    const char* interface_sent;
  } cases[] = {{"memory", "memory", "memory"},
               {"memory 32", "memory 32\nmemory", "memory 32"},
               {"bk", "bk", "bk"},
               {"hint", "hint", "hint"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    flags = 0;
    const std::string sent = Run(c.typed);
    EXPECT_EQ(sent.rfind(std::string(c.sent) + "\nping prompt.", 0), 0u) << sent;
    flags = XBOARD;
    EXPECT_EQ(Run(c.typed), c.interface_sent);
  }
  flags = XBOARD;
  Run("memory");
  EXPECT_EQ(channel().expect_reply, 1);
  flags = 0;
  Run("post");
  EXPECT_EQ(channel().expect_reply, 0);  // nothing answers it: the prompt follows at once
}

// The console shows each move typed with its number; an interface, which sent it, hears nothing.
TEST_F(CommandsTest, UserMovesAreEchoedWithTheirNumberAtTheConsoleOnly) {
  flags = XBOARD;
  EXPECT_EQ(Printed("usermove e2e4"), "");
  EXPECT_EQ(std::string(channel().command_for_adapter), "usermove e2e4");
  EXPECT_EQ(channel().user_move_entered, 1);
  EXPECT_EQ(channel().expect_reply, 1);
  EXPECT_TRUE(flags & THINKING);
  EXPECT_EQ(Printed("e5"), "");
  flags = 0;
  EXPECT_EQ(Printed("Nf3").rfind("2. Nf3\n", 0), 0u);
  flags = XBOARD;
  EXPECT_STREQ(game_record.plies[2].san, "Nf3");
  EXPECT_EQ(Printed("Ke2e4"), "Illegal move: Ke2e4\n");  // refused, nothing sent
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
}

TEST_F(CommandsTest, UndoAndRemoveTakeMovesBack) {
  flags = XBOARD;
  Run("e4");
  Run("e5");
  Run("Nf3");
  Run("undo");
  EXPECT_EQ(game_record.last_ply, 1);
  EXPECT_EQ(channel().auto_go, 1);
  EXPECT_EQ(channel().refresh_prompt, 1);

  flags = MANUAL;  // undo in manual mode does not feed a "go" back; remove shows the board
  Run("undo");
  EXPECT_EQ(channel().auto_go, 0);
  EXPECT_EQ(game_record.last_ply, 0);

  flags = 0;
  std::string printed = Printed("remove");  // one move only: taken back, no board shown
  EXPECT_EQ(game_record.last_ply, -1);
  EXPECT_EQ(printed, "");
  EXPECT_NE(ReadFile("game.log").find("[Event \""), std::string::npos);
  EXPECT_EQ(Run("remove"), "remove");  // also without moves
}

TEST_F(CommandsTest, SetboardRefusesAWrongPositionAndKeepsTheGame) {
  flags = 0;
  EXPECT_EQ(Printed("setboard 8/8/8/8/8/8/8/K6K w - -"), "Illegal position: more than one white king\n");
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
  EXPECT_EQ(Run("e4"), "time 30000\notim 30000\ne2e4");  // at the console the game goes on

  flags = XBOARD;
  const std::string fen = "4k3/8/8/8/8/8/8/4K3 w - - " + std::string(300, 'x');
  Run("setboard " + fen);
  EXPECT_EQ(std::string(channel().command_for_adapter), "setboard " + fen);  // sent whole
  EXPECT_EQ(channel().auto_go, 0);  // an interface says "go" itself
  EXPECT_EQ(Run("Kd2"), "e1d2");

  Run("go");
  EXPECT_EQ(session().computer_side, BLACK);
  EXPECT_FALSE(flags & MANUAL);
  for (uint32_t mode : {0u, static_cast<uint32_t>(MANUAL)}) {
    flags = mode;
    Run("setboard " + fen);
    EXPECT_EQ(channel().auto_go, mode == 0 ? 1 : 0);  // answered as in a new game, unless in force mode
  }
}

// Under an interface a refused position stands: the adapter is stopped, every move is refused and
// nothing plays or takes back on the old game, until "new", "edit" or a good "setboard".
TEST_F(CommandsTest, InterfaceRefusedPositionRefusesMovesUntilANewPosition) {
  const std::string refused = "setboard 8/8/8/8/8/8/8/K6K w - -";
  struct Case {
    const char* line;
    const char* printed;
    const char* sent;
  } while_refused[] = {
      {"e4", "Illegal move: e4\n", ""},
      {"usermove e2e4", "Illegal move: e2e4\n", ""},
      {"frobnicate", "Error (unknown command): frobnicate\n", ""},
      {"go", "", ""},
      {"playother", "", ""},
      {"analyze", "", ""},
      {"undo", "", ""},
      {"remove", "", ""},
      {"ping 3", "", "ping 3"},
  };
  const std::pair<const char*, const char*> clearings[] = {
      {"new", "usermove d2d4"}, {"edit", "usermove e7e5"},
      {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "usermove e1d1"}};
  for (const auto& [clearing, move] : clearings) {
    Reset();
    flags = XBOARD;
    Run("e4");
    EXPECT_EQ(Printed(refused), "tellusererror Illegal position\n");
    EXPECT_EQ(std::string(channel().command_for_adapter), "force");
    for (const Case& c : while_refused) {
      EXPECT_EQ(Printed(c.line), c.printed) << c.line;
      EXPECT_EQ(std::string(channel().command_for_adapter), c.sent) << c.line;
    }
    EXPECT_EQ(game_record.last_ply, 0);  // the old game stays as it was
    Printed(clearing);
    EXPECT_EQ(Printed(move), "") << clearing;  // moves are taken again
    EXPECT_NE(std::string(channel().command_for_adapter), "") << clearing;
  }
}

// "variant fischerandom N" sets up start position N and tells the adapter the variant and the
// position; wrong numbers change nothing.
TEST_F(CommandsTest, VariantStartsAChess960Game) {
  Printed("variant fischerandom 0");
  EXPECT_TRUE(board.chess960);
  EXPECT_EQ(std::string(channel().command_for_adapter),
            "new\nvariant fischerandom\nsetboard bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w "
            "HFhf - 0 1");
  EXPECT_EQ(Printed("variant fischerandom 959").find("Chess960 start position 959"), 0u);
  EXPECT_EQ(std::string(channel().command_for_adapter).substr(0, 90),
            "new\nvariant fischerandom\nsetboard rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w "
            "CAca - 0 1");
  for (const char* typed : {"variant fischerandom 960", "variant fischerandom -1",
                            "variant fischerandom 5x", "variant crazyhouse"}) {
    EXPECT_NE(Printed(typed), "") << typed;
    EXPECT_EQ(std::string(channel().command_for_adapter), "") << typed;
    EXPECT_EQ(board.piece_on[A1], ROOK) << typed;  // still position 959
  }
  Printed("variant fischerandom");  // a random start position
  EXPECT_TRUE(board.chess960);
  EXPECT_EQ(board.castle_rights, 15);
  EXPECT_TRUE(PositionIsSound());
  Printed("variant normal");
  EXPECT_FALSE(board.chess960);
  EXPECT_EQ(std::string(channel().command_for_adapter), "new\nvariant normal");

  // An interface's variant changes the rules only: its setboard follows.
  flags = XBOARD;
  EXPECT_EQ(Run("variant fischerandom"), "variant fischerandom");
  EXPECT_TRUE(board.chess960);
  EXPECT_EQ(Run("setboard 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1"),
            "setboard 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1");
  EXPECT_FALSE(flags & BOARD_WRONG);
  EXPECT_EQ(Printed("usermove O-O"), "");
  EXPECT_EQ(board.piece_on[G1], KING);
  Run("new");
  EXPECT_FALSE(board.chess960);
}

// A Chess960 FEN typed at the console makes the game Chess960, for the adapter too.
TEST_F(CommandsTest, SetboardWithAChess960Fen) {
  flags = MANUAL;
  for (const char* fen : {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",
                          "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1"}) {
    Reset();
    flags = MANUAL;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Run(std::string("setboard ") + fen),
              std::string("variant fischerandom\nsetboard ") + fen);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(board.chess960) << fen;
    EXPECT_FALSE(flags & BOARD_WRONG) << fen;
    EXPECT_NE(Printed("show board").find("white  GBgb"), std::string::npos) << fen;
  }
}

// Every command the README names has a help topic of its own, not the list of all commands.
TEST_F(CommandsTest, EveryDocumentedCommandHasItsHelpTopic) {
  const std::string list = Printed("help");
  for (const char* word :
       {"new", "quit", "go", "force", "undo", "remove", "hint", "bk", "level", "st", "depth",
        "show", "graphic", "nographic", "post", "nopost", "analyze", "exit", "setboard",
        "epdload", "epdsave", "pgnsave", "pgnload", "pgnreplay", "first", "next", "previous",
        "last", "solve", "name", "result", "list", "book", "white", "black", "switch", "."}) {
    const std::string topic = Printed(std::string("help ") + word);
    EXPECT_NE(topic, list) << word;
    EXPECT_EQ(topic.rfind(word, 0), 0u) << topic;
  }
}

// Commands that the help lists do what it says, or say that they are not available.
TEST_F(CommandsTest, ListedCommandsActOrSaySo) {
  flags = 0;
  EXPECT_EQ(Run("white"), "time 30000\notim 30000\ngo");  // White to move: it thinks at once
  EXPECT_EQ(Run("black"), "playother");
  EXPECT_EQ(session().computer_side, BLACK);
  EXPECT_EQ(Printed("test"), "'test' is not available in this program.\n");
  EXPECT_EQ(Printed("activate"), "'activate' is not available in this program.\n");
  EXPECT_EQ(Printed("show pin"), "'show pin' is not available in this program.\n");
  EXPECT_NE(Printed("show moves").find("Nf3"), std::string::npos);
  EXPECT_EQ(Printed("book add no-such-file.pgn"), "Cannot open file no-such-file.pgn\n");
  EXPECT_NE(Printed("help book").find(" off - plays no move from either book"), std::string::npos);
  // "." asks an analysis for its status, with the prompt after the answer; without one it says so.
  EXPECT_EQ(Printed("."), "No analysis running: \".\" shows the status of one (see \"help analyze\").\n");
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
  flags = ANALYZE;
  EXPECT_EQ(Run(".").rfind(".\nping prompt.", 0), 0u);

  flags = XBOARD | MANUAL;
  Run("e4");
  EXPECT_EQ(Run("switch"), "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  EXPECT_EQ(board.side, WHITE);
  EXPECT_EQ(game_record.last_ply, -1);
  EXPECT_EQ(Run("white"), "white");  // an interface's word keeps its protocol meaning
  flags = 0;
  Run("setboard 4r1k1/8/8/8/8/8/8/4K3 w - - 0 1");  // White in check
  EXPECT_EQ(Printed("switch"), "Cannot switch sides: the side not to move is in check.\n");
}

// At the console a result ends a game once: a bad or missing result is refused with the accepted
// forms, and a game over keeps its result. An interface's "*" ends no game.
TEST_F(CommandsTest, ResultIsCheckedAndEndsAGameOnce) {
  const std::string forms = "1-0, 0-1 or 1/2-1/2";
  struct Case {
    const char* typed;
    const char* sent;
    bool refused;  // a message naming the accepted forms
  } cases[] = {
      {"result", "", true},
      {"result 2-0", "", true},
      {"result 1-0x", "", true},
      {"result *", "", true},
      {"result 1/2-1/2   {Agreed}  ", "result 1/2-1/2 {Agreed}", false},
  };
  for (const Case& c : cases) {
    const std::string printed = Printed(c.typed);
    EXPECT_EQ(std::string(channel().command_for_adapter), c.sent) << c.typed;
    EXPECT_EQ(printed.find(forms) != std::string::npos, c.refused) << c.typed << ": " << printed;
  }
  EXPECT_EQ(std::string(game_record.result), "1/2-1/2 {Agreed}");
  const std::string again = Printed("result 1-0");
  EXPECT_NE(again.find("already over (1/2-1/2 {Agreed})"), std::string::npos) << again;
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
  EXPECT_EQ(std::string(game_record.result), "1/2-1/2 {Agreed}");

  Reset();
  flags = XBOARD;
  EXPECT_EQ(Run("result * {aborted}"), "result * {aborted}");
  EXPECT_FALSE(GameIsOver());
  EXPECT_EQ(Run("result 0-1 {White resigns}"), "result 0-1 {White resigns}");
  EXPECT_TRUE(GameIsOver());
}

TEST_F(CommandsTest, HelpTopicPrintsItsHeadingAndDescriptions) {
  EXPECT_EQ(Printed("help p"), "previous\n Backs up one move in pgn loaded game.\n");
  EXPECT_EQ(Printed("help manual"),
            "manual\n Makes the program stop moving. You may now enter moves\n"
            " to reach some position in the future.\n \n");
  EXPECT_EQ(Printed("help hash"),
            "hash\n on - enables using the memory hash table to speed up search\n"
            " off - disables the memory hash table\n");
}

TEST_F(CommandsTest, EngineSettingsSayWhatTheySetAtTheConsoleOnly) {
  EXPECT_EQ(Printed("elo 1300"), "Playing at about 1300 Elo\n");
  EXPECT_EQ(Printed("elo"), "Usage: elo N (1000 to 2400), or elo off\n");
  EXPECT_EQ(Printed("cores 2"), "Searching on 2 threads\n");
  EXPECT_EQ(Printed("cores 0"), "Searching on 1 thread\n");  // held to the range
  EXPECT_EQ(Printed("lines 1"), "Showing the best line only\n");
  EXPECT_EQ(Printed("lines 3"), "Showing the 3 best lines\n");
  EXPECT_EQ(Printed("lines x"), "Usage: lines N, the number of best moves shown (1 to 64)\n");
  flags = XBOARD;  // an interface reads the output: nothing more is said
  EXPECT_EQ(Printed("elo 1300"), "");
  EXPECT_EQ(Printed("help elo").rfind("elo N\n Plays at about N Elo", 0), 0u);
}

TEST_F(CommandsTest, HelpWithoutTopicListsTheCommandWords) {
  std::string list = Printed("help");
  EXPECT_EQ(Printed("help nosuchtopic"), list);
  EXPECT_EQ(list.rfind("quit  exit  help  book  version  previous  p  pgnsave  pgnload  ", 0), 0u)
      << list;
  EXPECT_NE(list.find("bk  graphic  "), std::string::npos);
  EXPECT_NE(list.find("nographic  "), std::string::npos);
  EXPECT_EQ(list.find("FILENAME"), std::string::npos);
  std::istringstream lines(list);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_LE(line.size(), 60u + 12) << line;  // a line ends once it passes 60 characters
  EXPECT_GT(count, 3);
}

TEST_F(CommandsTest, OverLongAndBinaryLinesAreHarmless) {
  flags = XBOARD;
  std::string junk(BUF_SIZE - 2, 'q');
  EXPECT_EQ(Run(junk), "");
  std::string control;
  for (int c = 1; c < 32; ++c) control += static_cast<char>(c == '\n' ? ' ' : c);
  EXPECT_EQ(Run(control + "e4"), "");
  EXPECT_EQ(Printed("ping " + std::string(BUF_SIZE - 10, 'z')), "");  // the adapter answers
  EXPECT_EQ(std::string(channel().command_for_adapter).size(), BUF_SIZE - 5);
  EXPECT_EQ(Run("book add " + std::string(BUF_SIZE - 12, 'f')), "");
}

}  // namespace
}  // namespace frontend

namespace frontend {
namespace {

using PgnCommandsTest = ConsoleTest;

constexpr const char* kGame =
    "[Event \"Test\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *\n";

TEST_F(PgnCommandsTest, PgnloadSendsTheFinalPosition) {
  WriteFile("game.pgn", kGame);
  flags = XBOARD;
  ::testing::internal::CaptureStdout();
  Run("pgnload game.pgn");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(channel().command_for_adapter),
            "setboard r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 3");
  EXPECT_EQ(channel().auto_go, 1);
  EXPECT_EQ(interpreter().replay_mode, 0);
  EXPECT_EQ(game_record.last_ply, 4);
  EXPECT_FALSE(std::filesystem::exists(".tmp.epd"));

  ::testing::internal::CaptureStdout();
  Run("pgnload missing.pgn");  // the board and the adapter keep the game
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Cannot open file missing.pgn\n");
  EXPECT_EQ(std::string(channel().command_for_adapter), "");
  EXPECT_EQ(game_record.last_ply, 4);
}

// A game played on from a set-up position is saved with that position and its counters, and
// loads back there.
TEST_F(PgnCommandsTest, GameFromASetUpPositionIsSavedWithItsFen) {
  flags = XBOARD | MANUAL;
  ::testing::internal::CaptureStdout();
  Run("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 17 30");
  Run("e4");
  Run("pgnsave setup.pgn");
  Run("new");
  Run("pgnload setup.pgn");
  ::testing::internal::GetCapturedStdout();
  const std::string text = ReadFile("setup.pgn");
  EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 17 30\"]\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(std::string(channel().command_for_adapter), "setboard 4k3/8/8/8/4P3/8/8/4K3 b - e3 0 30");
}

// A Chess960 game is saved with its variant and start position, and loads back as Chess960.
TEST_F(PgnCommandsTest, Chess960GameSavesAndLoadsBack) {
  flags = XBOARD | MANUAL;
  ::testing::internal::CaptureStdout();
  Run("variant fischerandom");
  Run("setboard 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1");
  Run("O-O");
  Run("0-0-0");
  Run("pgnsave 960.pgn");
  Run("new");
  Run("pgnload 960.pgn");
  ::testing::internal::GetCapturedStdout();
  const std::string text = ReadFile("960.pgn");
  EXPECT_NE(text.find("[Variant \"Chess960\"]\n[SetUp \"1\"]\n"
                      "[FEN \"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1\"]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("1. O-O O-O-O"), std::string::npos) << text;
  EXPECT_TRUE(board.chess960);
  EXPECT_EQ(game_record.last_ply, 1);
  EXPECT_EQ(std::string(channel().command_for_adapter),
            "variant fischerandom\nsetboard 2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 0 2");

  // Loaded back into a standard game, the adapter is told the variant is standard again.
  WriteFile("game.pgn", kGame);
  Run("pgnload game.pgn");
  EXPECT_FALSE(board.chess960);
  EXPECT_EQ(std::string(channel().command_for_adapter).substr(0, 24), "variant normal\nsetboard ");
}

TEST_F(PgnCommandsTest, ReplayStepsThroughTheLoadedGame) {
  WriteFile("game.pgn", kGame);
  flags = XBOARD;
  ::testing::internal::CaptureStdout();
  Run("pgnreplay game.pgn");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(interpreter().replay_mode, 1);
  EXPECT_EQ(interpreter().replay_last, 4);
  EXPECT_EQ(game_record.last_ply, -1);

  auto Step = [](const char* command) {
    std::string printed = Printed(command);
    return printed.substr(0, printed.find('\n') + 1);  // the line before the board
  };
  EXPECT_EQ(Step("next"), "1. e4\n");
  EXPECT_EQ(Step("n"), "1. e5\n");
  EXPECT_EQ(Step("last"), "3. Bb5\n");
  EXPECT_EQ(Step("next"), "");  // already at the end: nothing happens
  EXPECT_EQ(Step("previous"), "2. Nc6\n");
  EXPECT_EQ(Step("first"), "\n");  // straight to the board
  EXPECT_EQ(game_record.last_ply, -1);
  EXPECT_EQ(Step("p"), "");
  Run("next");
  Run("e5");  // a move of one's own ends the replay
  EXPECT_EQ(interpreter().replay_mode, 0);
  EXPECT_EQ(Printed("next"), "");

  // A new game or position ends it too: the record no longer fits the board.
  for (const char* command : {"new", "setboard 4k3/8/8/8/8/8/8/4K3 w - -"}) {
    ::testing::internal::CaptureStdout();
    Run("pgnreplay game.pgn");
    ::testing::internal::GetCapturedStdout();
    Run(command);
    EXPECT_EQ(Printed("last"), "") << command;
    EXPECT_EQ(game_record.last_ply, -1) << command;
  }
}

}  // namespace
}  // namespace frontend

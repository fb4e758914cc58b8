// The program at the console: a short game on a pseudo-terminal, solving an EPD file, the log,
// game and players files of a named opponent, and the end of a piped script.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "process.h"
#include "terminal.h"

namespace {

const std::string kDataDir = std::string("TARVIKCHESS_PKGDATADIR=") + TARVIK_SOURCE_DATA;

// A working directory of its own for the files the program writes, with settings that need no
// opening book.
struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/tarvik-e2e-XXXXXX";
    path = mkdtemp(pattern);
    std::ofstream(path + "/tarvikchess.ini") << "Book = false\n[engine]\n";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const {
    std::ifstream in(path + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string path;
};

int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

TEST(Console, PlaysAShortGameAtTheTerminal) {
  TempDir dir;
  e2e::Terminal t({}, {kDataDir}, dir.path);
  ASSERT_TRUE(t.WaitFor("White (1) : ")) << t.output();
  t.Type("st 1\n");
  ASSERT_TRUE(t.WaitFor("White (1) : ")) << t.output();

  t.Type("e4\n");
  ASSERT_TRUE(t.WaitFor("1. e4\n")) << t.output();
  ASSERT_TRUE(t.WaitFor("\nblack  KQkq  e3\n")) << t.output();
  ASSERT_TRUE(t.WaitFor("P P P P . P P P \nR N B Q K B N R \n")) << t.output();
  ASSERT_TRUE(t.WaitFor("Thinking...\n")) << t.output();
  ASSERT_TRUE(t.WaitFor("\nwhite  ", 60)) << t.output();  // the board after the reply
  ASSERT_TRUE(t.WaitFor("\nMy move is : ")) << t.output();
  ASSERT_TRUE(t.WaitFor("White (2) : ")) << t.output();

  t.Type("hint\n");
  ASSERT_TRUE(t.WaitFor("White (2) : ")) << t.output();
  t.Type("show board\n");
  ASSERT_TRUE(t.WaitFor("\nwhite  ")) << t.output();
  ASSERT_TRUE(t.WaitFor("White (2) : ")) << t.output();
  t.Type("show game\n");
  ASSERT_TRUE(t.WaitFor("      White   Black\n  1.  e4      ")) << t.output();
  ASSERT_TRUE(t.WaitFor("White (2) : ")) << t.output();

  t.Type("help\n");
  ASSERT_TRUE(t.WaitFor("quit  exit  help  book  version  previous  p  ")) << t.output();
  ASSERT_TRUE(t.WaitFor("nographic  \n")) << t.output();
  t.Type("help p\n");
  ASSERT_TRUE(t.WaitFor("previous\n Backs up one move in pgn loaded game.\n")) << t.output();

  t.Type("graphic\nshow board\n");
  ASSERT_TRUE(t.WaitFor("\n  white  ")) << t.output();
  ASSERT_TRUE(t.WaitFor("8 \x1b[0m\x1b[7;37m")) << t.output();
  t.Type("nographic\nshow board\n");
  ASSERT_TRUE(t.WaitFor("\nwhite  ")) << t.output();

  t.Type("undo\n");
  ASSERT_TRUE(t.WaitFor("\nblack  KQkq  e3\n")) << t.output();
  ASSERT_TRUE(t.WaitFor("Black (1) : ")) << t.output();
  t.Type("remove\n");
  ASSERT_TRUE(t.WaitFor("White (1) : ")) << t.output();

  t.Type("quit\n");
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_NE(dir.File("game.log").find("[Result \"*\"]"), std::string::npos);
}

// Whatever arrives after the prompt (the book's moves, a hint, the engine's move and the result
// line after it, a result, a refusal) is followed by the prompt once, and by nothing after it.
TEST(Console, PromptComesBackOnceAfterEachReply) {
  TempDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = true\n[engine]\n";
  std::ofstream(dir.path + "/two.pgn") << "[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                                          "[Result \"0-1\"]\n\n1. d4 d5 0-1\n";
  e2e::Terminal t({"-q"}, {kDataDir}, dir.path);
  ASSERT_TRUE(t.WaitFor("White (1) : ")) << t.output();
  struct Step {
    const char* typed;
    const char* reply;  // shown before the prompt
    const char* prompt;
  };
  const Step steps[] = {
      {"bk", " e4 (", "White (1) : "},
      {"ping 7", "pong 7\n", "White (1) : "},
      {"book add two.pgn", "", "White (1) : "},  // several messages, the prompt after the last
      {"hint", "Hint: ", "White (1) : "},
      {"depth 3", "", "White (1) : "},
      {"setboard 4r1k1/8/8/8/8/8/P4PPP/6K1 w - - 0 1", "", "White (1) : "},
      {"a3", "\nMy move is : Re1#\n0-1 {Black mates}\n", "White (2) : "},
      {"setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "White (1) : "},
      {"Ra8", "\n1-0 {White mates}\n", "Black (1) : "},
      {"Kb1", "The game is over (1-0 {White mates})", "Black (1) : "},
      {"undo", "\nwhite  \n", "White (1) : "},  // a move taken back reopens the game
      {"Ra8", "\n1-0 {White mates}\n", "Black (1) : "},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    const std::size_t start = t.output().size();
    t.Type(std::string(step.typed) + "\n");
    ASSERT_TRUE(t.WaitFor(step.prompt)) << t.output().substr(start);
    t.WaitFor("\x01", 0.2);  // whatever else comes soon after
    const std::string shown = t.output().substr(start);
    EXPECT_EQ(Count(shown, step.prompt), 1) << shown;
    const std::string reply_and_prompt = std::string(step.reply) + step.prompt;
    ASSERT_GE(shown.size(), std::strlen(step.prompt)) << shown;
    EXPECT_EQ(shown.substr(shown.size() - std::strlen(step.prompt)), step.prompt) << shown;
    EXPECT_NE(shown.find(step.reply), std::string::npos) << shown;
    if (std::strstr(step.reply, "White mates}\n") != nullptr) {
      EXPECT_EQ(shown.find("Thinking"), std::string::npos) << shown;  // the user's own mate
    }
    if (std::strstr(step.reply, "mates}\n") != nullptr) {
      // The result line comes right before the prompt, with no prompt between it and the move.
      EXPECT_EQ(shown.substr(shown.size() - reply_and_prompt.size()), reply_and_prompt) << shown;
    }
  }
  t.Type("quit\n");
  EXPECT_EQ(t.Wait(), 0);
}

TEST(Console, SolveReportsEveryPositionAndTheCount) {
  TempDir dir;
  std::ofstream(dir.path + "/ten.epd")
      << "# ten positions\n"
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4; id \"t1\";\n"
         "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"t2\";\n"
         "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - bm Ra1#; id \"t3\";\n"
         "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4; id \"t4\";\n"
         "4k3/8/8/3q4/4P3/8/8/4K3 w - - bm exd5; id \"t5\";\n"
         "4k3/8/8/8/8/8/8/R3K2R w KQ - bm O-O-O; id \"t6\";\n"
         "7k/8/8/8/8/8/1q6/K7 w - - bm Kxb2; id \"t7\";\n"
         "4k3/P7/8/8/8/8/8/4K3 w - - bm a8=Q+; id \"t8\";\n"
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 bm Nf3; id \"t9\";\n"
         "4k3/8/8/8/8/8/8/3QK3 w - - bm Qd7+; id \"t10\";\n";
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 2\nst 1\nsolve ten.epd\n");
  ASSERT_TRUE(p.WaitFor(" Total=10\n", 120)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  const std::string& out = p.output();
  EXPECT_EQ(Count(out, "\nSolve position:\n\t"), 10) << out;
  EXPECT_EQ(Count(out, "\nid: \"t"), 10) << out;
  std::size_t last = out.find("\nid: \"t10\" : ");
  ASSERT_NE(last, std::string::npos) << out;
  std::string tail = out.substr(last);
  EXPECT_NE(tail.find("  <"), std::string::npos) << tail;
  EXPECT_NE(tail.find("> Qd7+\nCorrect="), std::string::npos) << tail;
  EXPECT_NE(tail.find(" Total=10\n"), std::string::npos) << tail;
}

TEST(Console, NameAndResultWriteLogGameAndPlayersFiles) {
  TempDir dir;
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("force\nname Test Player\ne4\ne5\nshow board\nresult 1-0\nlist\nquit\n");
  EXPECT_EQ(p.Wait(30), 0);
  const std::string log = dir.File("log.000");  // the moves and the boards shown
  EXPECT_NE(log.find("1. e4\n"), std::string::npos) << log;
  EXPECT_NE(log.find("1. e5\n"), std::string::npos) << log;
  // Each board goes to the log and to the screen: after each move, and the one asked for.
  for (const std::string* text : {&log, &p.output()}) {
    EXPECT_EQ(Count(*text, "\nblack  KQkq  e3\n"), 1) << *text;
    EXPECT_EQ(Count(*text, "\nwhite  KQkq  e6\n"), 2) << *text;
  }
  EXPECT_NE(dir.File("log.000").find("result: 1-0\n"), std::string::npos);
  EXPECT_NE(dir.File("game.000").find("[White \"Test Player\"]"), std::string::npos)
      << dir.File("game.000");
  EXPECT_NE(dir.File("game.000").find("\n1. e4 e5 1-0\n"), std::string::npos);
  // The computer had Black: White's win is its loss.
  EXPECT_EQ(dir.File("players.dat"), "TestPlayer 0 1 0\n");
  EXPECT_NE(p.output().find("TestPlayer     1     0     0  100%\n"), std::string::npos)
      << p.output();
}

// A name lasts from game to game: after a win and a loss, each game has its files and `list`
// shows the player's own record, while players.dat keeps the program's counts.
TEST(Console, NameLastsForEveryGameAndListShowsThePlayersOwnRecord) {
  TempDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = false\n[engine]\n";
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 1\nname Bob\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nRa8\n");
  ASSERT_TRUE(p.WaitFor("1-0 {White mates}\n", 30)) << p.output();
  p.Write("new\nsetboard 4r1k1/8/8/8/8/8/P4PPP/6K1 w - - 0 1\na3\n");
  ASSERT_TRUE(p.WaitFor("0-1 {Black mates}\n", 30)) << p.output();
  const std::size_t listed = p.output().size();
  p.Write("list\nquit\n");
  EXPECT_EQ(p.Wait(30), 0);
  EXPECT_NE(p.output().find("Player   Won  Lost Drawn Score\n"
                            "Bob        1     1     0   50%\n",
                            listed),
            std::string::npos)
      << p.output().substr(listed);
  EXPECT_EQ(dir.File("players.dat"), "Bob 1 1 0\n");
  EXPECT_NE(dir.File("game.000").find(" Ra8# {White mates} 1-0\n"), std::string::npos)
      << dir.File("game.000");
  EXPECT_NE(dir.File("game.001").find(" Re1# {Black mates} 0-1\n"), std::string::npos)
      << dir.File("game.001");
  EXPECT_NE(dir.File("log.001").find("result: 0-1 {Black mates}\n"), std::string::npos);
}

// The files of a game against a named opponent are written at the console and not under an
// interface, unless the INI's GameFiles says otherwise.
TEST(Console, GameFilesFollowTheIniSetting) {
  struct Case {
    const char* mode;
    const char* setting;  // the INI line, "" for none
    bool written;
  };
  const Case cases[] = {
      {"-q", "", true},
      {"--xboard", "", false},
      {"--xboard", "GameFiles = true\n", true},
      {"-q", "GameFiles = false\n", false},
      {"-q", "gamefiles = auto ; the default\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.setting);
    TempDir dir;
    std::ofstream(dir.path + "/tarvikchess.ini") << "Book = false\n" << c.setting << "[engine]\n";
    e2e::Process p({c.mode}, {kDataDir}, dir.path);
    p.Write(std::string(c.mode) == "--xboard" ? "xboard\nprotover 2\n" : "");
    p.Write("new\nforce\nname Tester\ne4\ne5\nNf3\nremove\nresult 1-0 {White wins}\nquit\n");
    EXPECT_EQ(p.Wait(30), 0);
    for (const char* name : {"log.000", "game.000", "players.dat", "game.log"})
      EXPECT_EQ(std::filesystem::exists(dir.path + "/" + name), c.written) << name;
  }
}

// However a game against a named opponent ends, its files are written and it is counted once,
// for the side the computer played; a take-back past the end reopens it, and its new end
// replaces the first.
TEST(Console, EveryGameEndWritesTheNamedOpponentsFilesOnce) {
  struct Case {
    const char* name;
    bool xboard;
    std::string play;    // ends the game
    std::string ended;   // what shows that it ended
    std::string after;   // typed after the end
    std::string players; // players.dat at the end
    std::string marker;  // the game file's last result
    int log_results;     // "result:" lines in the log
  };
  const std::string mate_in_one = "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n";
  const std::vector<Case> cases = {
      {"user mates", false, mate_in_one + "Ra8\n", "1-0 {White mates}\n", "", "Bob 0 1 0\n",
       "1-0", 1},
      {"program mates", false, "setboard 4r1k1/8/8/8/8/8/P4PPP/6K1 w - - 0 1\na3\n",
       "0-1 {Black mates}\n", "", "Bob 1 0 0\n", "0-1", 1},
      {"stalemate", false, "setboard 7k/4Q3/6K1/8/8/8/8/8 w - - 0 1\nQf7\n",
       "1/2-1/2 {Stalemate}\n", "", "Bob 0 0 1\n", "1/2-1/2", 1},
      {"program resigns", false, "setboard 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1\nKe2\n",
       "1-0 {Black resigns}\n", "", "Bob 0 1 0\n", "1-0", 1},
      {"result typed after a mate", false, mate_in_one + "Ra8\n", "1-0 {White mates}\n",
       "result 1-0 {White mates}\n", "Bob 0 1 0\n", "1-0", 1},
      {"reopened and drawn", false, mate_in_one + "Ra8\n", "1-0 {White mates}\n",
       "remove\nresult 1/2-1/2 {Agreed}\n", "Bob 0 0 1\n", "1/2-1/2", 2},
      {"interface declares it after a mate", true, mate_in_one + "usermove a1a8\n",
       "1-0 {White mates}\n", "result 1-0 {White mates}\n", "Bob 0 1 0\n", "1-0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::ofstream(dir.path + "/tarvikchess.ini")
        << "Book = false\nResign = true\nResignMoves = 1\nGameFiles = true\n[engine]\n";
    e2e::Process p({c.xboard ? "--xboard" : "-q"}, {kDataDir}, dir.path);
    p.Write(std::string(c.xboard ? "xboard\nprotover 2\nnew\n" : "") + "name Bob\ndepth 1\n" +
            (c.xboard ? "sd 1\n" : "") + c.play);
    ASSERT_TRUE(p.WaitFor(c.ended, 30)) << p.output();
    p.Write(c.after + "quit\n");
    EXPECT_EQ(p.Wait(30), 0);
    EXPECT_EQ(dir.File("players.dat"), c.players);
    EXPECT_EQ(Count(dir.File("log.000"), "result: "), c.log_results) << dir.File("log.000");
    const std::string game = dir.File("game.000");
    EXPECT_EQ(Count(game, "[Event "), 1) << game;
    EXPECT_NE(game.find(" " + c.marker + "\n\n"), std::string::npos) << game;
  }
}

// The PGN checker, or "" when it is not installed (its checks are then left out).
std::string PgnChecker() {
  for (const char* path : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// However a game ended, the game saved with pgnsave carries its result in the Result tag and as
// the movetext's termination, with the reason before it; the PGN checker reads it back without a
// word and finds the result consistent with the moves.
TEST(Console, SavedGameCarriesItsResultAndReason) {
  struct Case {
    const char* name;
    std::string play;    // ends the game
    std::string marker;  // the result
    std::string reason;  // and why, as the console shows it
  };
  const std::vector<Case> cases = {
      {"resignation", "setboard 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1\nKe2\n", "1-0", "Black resigns"},
      {"declared draw", "force\ne4\nresult 1/2-1/2 {Agreed}\n", "1/2-1/2", "Agreed"},
      {"declared loss", "force\ne4\ne5\nresult 0-1 {White resigns}\n", "0-1", "White resigns"},
      {"repetition", "force\nNf3\nNf6\nNg1\nNg8\nNf3\nNf6\nNg1\nNg8\n", "1/2-1/2",
       "Draw by repetition"},
      {"fifty moves", "force\nsetboard 7k/8/8/8/8/8/8/K5R1 w - - 99 80\nRf1\n", "1/2-1/2",
       "Draw by fifty-move rule"},
      {"no material", "force\nsetboard 7k/8/8/8/8/8/1n6/K7 w - - 0 1\nKxb2\n", "1/2-1/2",
       "Draw by insufficient material"},
      {"mate", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nRa8\n", "1-0", "White mates"},
      {"stalemate", "force\nsetboard 7k/8/6Q1/8/8/8/8/K7 w - - 0 1\nQf7\n", "1/2-1/2",
       "Stalemate"},
  };
  TempDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini")
      << "Book = false\nResign = true\nResignMoves = 1\n[engine]\n";
  std::vector<std::unique_ptr<e2e::Process>> sessions;
  for (const Case& c : cases) {
    sessions.push_back(std::make_unique<e2e::Process>(std::vector<std::string>{"-q"},
                                                      std::vector<std::string>{kDataDir}, dir.path));
    sessions.back()->Write("depth 1\n" + c.play);
  }
  const std::string checker = PgnChecker();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    e2e::Process& p = *sessions[i];
    const std::string shown = c.marker + " {" + c.reason + "}";
    if (c.play.find("result ") == std::string::npos) {
      ASSERT_TRUE(p.WaitFor(shown + "\n", 30)) << p.output();
    }
    const std::string file = std::string("g") + std::to_string(i) + ".pgn";
    p.Write("pgnsave " + file + "\nquit\n");
    EXPECT_EQ(p.Wait(), 0);
    const std::string game = dir.File(file);
    EXPECT_NE(game.find("[Result \"" + c.marker + "\"]\n"), std::string::npos) << game;
    std::string ending = " {";
    ending += c.reason;
    ending += "} ";
    ending += c.marker;
    ending += "\n\n";
    ASSERT_GE(game.size(), ending.size()) << game;
    EXPECT_EQ(game.substr(game.size() - ending.size()), ending) << game;
    if (checker.empty()) continue;
    // A game whose result disagrees with its moves is dropped from the checker's output.
    const std::string out = dir.path + "/checked" + std::to_string(i) + ".pgn";
    const std::string command = checker + " -s --nobadresults -o " + out + " -l " + out +
                                ".log " + dir.path + "/" + file + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string checked = dir.File("checked" + std::to_string(i) + ".pgn");
    EXPECT_NE(checked.find("[Result \"" + c.marker + "\"]"), std::string::npos) << game;
    EXPECT_EQ(dir.File("checked" + std::to_string(i) + ".pgn.log"), "");
  }
}

// A move typed while the program thinks is not made for the program's side; the game goes on.
TEST(Console, MoveTypedAheadIsRefusedAndTheGameGoesOn) {
  TempDir dir;
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 3\ne4\nd5\n");
  ASSERT_TRUE(p.WaitFor("My move is : ")) << p.output();
  EXPECT_NE(p.output().find("Illegal move (wait for my move): d5\n"), std::string::npos)
      << p.output();
  const size_t after = p.output().size();
  p.Write("d4\n");
  ASSERT_TRUE(p.WaitFor("My move is : ", 30, after)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(Count(p.output(), "Thinking...\n"), 2) << p.output();  // once per move
  EXPECT_EQ(p.output().find("TimeLimit"), std::string::npos);
  EXPECT_EQ(p.output().find("Illegal move: "), std::string::npos) << p.output();
}

// In analysis the program makes no move of its own: every move typed is taken; after it the
// program answers again.
TEST(Console, MovesInAnalysisAreNeverRefused) {
  TempDir dir;
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 1\nanalyze\ne4\ne5\nNf3\nexit\nshow game\n");
  ASSERT_TRUE(p.WaitFor("  2.  Nf3 ")) << p.output();
  p.Write("Nc6\n");  // after the analysis the program plays again
  ASSERT_TRUE(p.WaitFor("My move is : ")) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.output().find("Illegal"), std::string::npos) << p.output();
}

// The analysis round trip: labelled lines that never start on the prompt's line, the status,
// a move analysed with the prompt for the side then to move, no "Thinking..." in it; after exit
// the game goes on with one "Thinking..." for the reply, and the thinking output is off again.
TEST(Console, AnalysisShowsWhatItsLinesMeanAndTheGameGoesOnAfterExit) {
  TempDir dir;
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 2\nanalyze\n");
  ASSERT_TRUE(p.WaitFor("depth 6  score ")) << p.output();
  p.Write(".\n");
  ASSERT_TRUE(p.WaitFor("Analysis: depth ")) << p.output();
  p.Write("e4\n");
  ASSERT_TRUE(p.WaitFor("Black (1) : ")) << p.output();
  const std::size_t moved = p.output().find("1. e4\n");
  ASSERT_TRUE(p.WaitFor("depth 4  score ", 10, moved)) << p.output();  // the new position's
  // Lines printed before the program took "exit" belong to the analysis: the "." after it, which
  // answers at once outside an analysis, marks where the program stands.
  p.Write("exit\n.\n");
  ASSERT_TRUE(p.WaitFor("No analysis running", 10, moved)) << p.output();
  const std::size_t exited = p.output().find("No analysis running", moved);
  p.Write("e5\n");
  ASSERT_TRUE(p.WaitFor("My move is : ", 30, exited)) << p.output();
  ASSERT_TRUE(p.WaitFor("Black (2) : ", 10, exited)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  const std::string out = p.output();
  const std::string analysis = out.substr(0, exited);
  const std::string after = out.substr(exited);
  EXPECT_NE(analysis.find("\ndepth 1  score "), std::string::npos) << analysis;
  EXPECT_NE(analysis.find(" for White  time 0."), std::string::npos) << analysis;
  EXPECT_EQ(analysis.find(" : depth"), std::string::npos) << analysis;
  EXPECT_EQ(analysis.find("Thinking..."), std::string::npos) << analysis;
  EXPECT_EQ(Count(after, "Thinking...\n"), 1) << after;
  // Lines of the analysis still on their way when the program took "exit" are not shown.
  EXPECT_EQ(after.find("depth "), std::string::npos) << after;
}

// At the console a game's end reaches a learning book as an interface's result would: the
// program's resignation counts as its loss, its mate as its win.
TEST(Console, ResignationAndMateAreLearnedByTheBook) {
  TempDir dir;
  std::filesystem::copy_file(std::string(TARVIK_SOURCE_DATA) + "/book_small.bin",
                             dir.path + "/learning.bin");
  std::ofstream(dir.path + "/tarvikchess.ini")
      << "Book = true\nBookFile = learning.bin\nBookLearn = true\nResign = true\n"
         "ResignMoves = 1\nLog = true\nLogFile = adapter.log\n[engine]\n";
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 1\nsetboard 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1\nKe2\n");
  ASSERT_TRUE(p.WaitFor("1-0 {Black resigns}\n")) << p.output();
  p.Write("new\ndepth 1\nsetboard 4r1k1/8/8/8/8/8/P4PPP/6K1 w - - 0 1\na3\n");
  ASSERT_TRUE(p.WaitFor("0-1 {Black mates}\n")) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  const std::string log = dir.File("adapter.log");
  EXPECT_EQ(Count(log, "VESKAR *LEARN LOSS*"), 1) << log;
  EXPECT_EQ(Count(log, "VESKAR *LEARN WIN*"), 1) << log;
}

// A learning book the program cannot write to (here: a file size limit of 0) is said once, to
// the console user or as the interface's error message; the games go on without learning.
TEST(Console, BookThatCannotBeWrittenIsSaidOnceAndPlayGoesOn) {
  struct Case {
    bool xboard;
    std::string start, move, said;
  };
  const std::string failure = "book file \"learning.bin\" can't be written: File too large; learning is off\n";
  const Case cases[] = {
      {false, "", "e4\n", failure},
      {true, "xboard\nprotover 2\nnew\n", "usermove e2e4\n", "tellusererror " + failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xboard ? "xboard" : "console");
    TempDir dir;
    std::filesystem::copy_file(std::string(TARVIK_SOURCE_DATA) + "/book_small.bin",
                               dir.path + "/learning.bin");
    std::ofstream(dir.path + "/tarvikchess.ini")
        << "Book = true\nBookFile = learning.bin\nBookLearn = true\n[engine]\n";
    // The program inherits the limit, and the signal it raises at its default action: the program
    // itself turns it into failed writes.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    rlimit none = unlimited;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    e2e::Process p({c.xboard ? "--xboard" : "-q"}, {kDataDir}, dir.path);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    const std::string answer = c.xboard ? "\nmove " : "My move is : ";
    p.Write(c.start + c.move);
    ASSERT_TRUE(p.WaitFor(answer, 30)) << p.output();  // a book reply: learning writes
    p.Write("result 1-0\n");
    ASSERT_TRUE(p.WaitFor(c.said, 10)) << p.output();
    const std::size_t said = p.output().size() - 1;  // from the line end before the next reply
    p.Write("new\n" + c.move);
    ASSERT_TRUE(p.WaitFor(answer, 30, said)) << p.output();
    p.Write("result 0-1\nquit\n");
    EXPECT_EQ(p.Wait(30), 0);
    EXPECT_EQ(Count(p.output(), "can't be written"), 1) << p.output();
    std::ifstream shipped(std::string(TARVIK_SOURCE_DATA) + "/book_small.bin", std::ios::binary);
    std::stringstream original;
    original << shipped.rdbuf();
    EXPECT_TRUE(dir.File("learning.bin") == original.str());  // no entry half-written
  }
}

// Out of book a hint is the reply the program expects: the second move of its last line.
TEST(Console, HintOutOfBookIsTheExpectedReply) {
  TempDir dir;  // no book
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("hint\ndepth 3\npost\ne4\n");
  ASSERT_TRUE(p.WaitFor("My move is : ")) << p.output();
  const std::string before = p.output().substr(0, p.output().find("My move is : "));
  p.Write("hint\n");
  ASSERT_TRUE(p.WaitFor("Hint: ", 10, before.size() + 1)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_NE(before.find("Hint: none, the book is off"), std::string::npos) << before;
  const std::size_t line = before.rfind(" line ");
  ASSERT_NE(line, std::string::npos) << before;
  std::istringstream words(before.substr(line + 6));
  std::string mine, reply;
  words >> mine >> reply;
  EXPECT_NE(p.output().find("Hint: " + reply + "\n", before.size()), std::string::npos)
      << p.output().substr(before.size());
}

// After a set-up position the user's move is answered, and moves are numbered from its FEN.
TEST(Console, SetUpPositionIsAnsweredAndNumberedFromItsFen) {
  TempDir dir;
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 1\nsetboard 4k3/8/8/8/8/8/4P3/4K3 b - - 3 23\n");
  ASSERT_TRUE(p.WaitFor("Black (23) : ")) << p.output();
  p.Write("Kd7\n");
  ASSERT_TRUE(p.WaitFor("23... Kd7\n")) << p.output();
  ASSERT_TRUE(p.WaitFor("My move is : ")) << p.output();
  ASSERT_TRUE(p.WaitFor("Black (24) : ")) << p.output();
  p.Write("pgnsave g.pgn\nquit\n");
  EXPECT_EQ(p.Wait(), 0);
  // A game still going on, started by Black from move 23, as a PGN reader takes it.
  const std::string game = dir.File("g.pgn");
  EXPECT_NE(game.find("[Result \"*\"]\n"), std::string::npos) << game;
  EXPECT_NE(game.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 3 23\"]\n"), std::string::npos) << game;
  EXPECT_NE(game.find("\n23... Kd7 24. "), std::string::npos) << game;
  EXPECT_EQ(game.substr(game.size() - 4), " *\n\n") << game;
}

// A replayed game plays on from the position shown, and a PGN file without a game (a directory,
// an empty file) keeps the game being played.
TEST(Console, PgnFilesKeepTheGameAndAReplayPlaysOnFromThePositionShown) {
  TempDir dir;
  std::ofstream(dir.path + "/g.pgn") << "[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n";
  std::ofstream(dir.path + "/empty.pgn") << "\n";
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 1\npgnreplay g.pgn\nnext\nprevious\nnext\nfirst\ne4\n");
  ASSERT_TRUE(p.WaitFor("My move is : ")) << p.output();
  size_t after = p.output().size();
  p.Write("pgnload .\npgnload empty.pgn\nshow game\n");
  ASSERT_TRUE(p.WaitFor("  1.  e4      ", 10, after)) << p.output();
  p.Write("quit\n");
  EXPECT_EQ(p.Wait(), 0);
  const std::string& out = p.output();
  EXPECT_EQ(out.find("Illegal"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot load .: it is a directory; the game is kept.\n"), std::string::npos);
  EXPECT_NE(out.find("Cannot load empty.pgn: the file holds no game; the game is kept.\n"),
            std::string::npos);
}

// A position whose game is over counts as not solved and the run goes on; one without a best
// move is said to have none and is not counted; "quit" stops a run.
TEST(Console, SolveCountsFinishedGamesAsNotSolvedAndStopsAtQuit) {
  TempDir dir;
  std::ofstream(dir.path + "/over.epd")
      << "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mates\";\n"  // its result follows the move
         "4k3/8/8/8/8/8/4P3/4K3 w - - id \"no answer\";\n"
         "4k3/8/8/8/8/8/4P3/4K3 w - -\n"
         "7k/6Q1/6K1/8/8/8/8/8 b - - bm Kxg7; id \"mated\";\n"
         "7k/8/6QK/8/8/8/8/8 b - - bm Kg8; id \"stalemate\";\n"
         "7k/8/8/8/8/8/8/K7 w - - bm Kb2; id \"bare kings\";\n"
         "4k3/8/8/3q4/4P3/8/8/4K3 w - - bm exd5; id \"takes\";\n";
  std::ofstream long_run(dir.path + "/long.epd");
  for (int i = 0; i < 20; ++i) long_run << "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4; id \"x\";\n";
  long_run.close();
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write("depth 2\nst 1\nsolve over.epd\n");
  ASSERT_TRUE(p.WaitFor(" Total=5\n", 60)) << p.output();
  EXPECT_EQ(Count(p.output(), "the game is over ("), 3) << p.output();
  EXPECT_NE(p.output().find("Correct=2 Total=5\n"), std::string::npos) << p.output();
  EXPECT_NE(p.output().find("\"no answer\" : No best move (bm) given: not solved, not counted.\n"),
            std::string::npos)
      << p.output();
  EXPECT_EQ(Count(p.output(), "No best move (bm) given: not solved, not counted.\n"), 2);
  EXPECT_EQ(Count(p.output(), "\nid: "), 5) << p.output();  // a result line per counted position
  p.Write("st 30\nsolve long.epd\nquit\n");
  EXPECT_EQ(p.Wait(15), 0);  // not twenty searches of 30 seconds
  EXPECT_NE(p.output().find("Solving stopped.\n"), std::string::npos);
}

// Once a game has ended (by the rules, or by a declared result) a move or "go" gets one message
// that says so and names "new"; the engine plays no more, and after "new" the next game is played.
TEST(Console, FinishedGameTakesNoMoreMovesUntilNew) {
  struct Case {
    std::string setup;   // commands that end the game
    std::string result;  // the result line that ends it ("" for none: a declared result)
    std::string prompt;  // the prompt shown after it
  };
  const std::vector<Case> cases = {
      {"setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nRa8\n", "1-0 {White mates}", "Black (1) : "},
      {"setboard 7k/4Q3/6K1/8/8/8/8/8 w - - 0 1\nQf7\n", "1/2-1/2 {Stalemate}", "Black (1) : "},
      {"setboard 7k/8/8/8/8/8/1n6/K7 w - - 0 1\nKxb2\n",
       "1/2-1/2 {Draw by insufficient material}", "Black (1) : "},
      {"setboard 7k/8/8/8/8/8/8/K5R1 w - - 99 80\nRf1\n", "1/2-1/2 {Draw by fifty-move rule}",
       "Black (80) : "},
      {"e4\nresult 1/2-1/2 {Agreed}\n", "", "Black (1) : "},
      // The program resigns a lost position at once: its move, then the result.
      {"setboard 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1\nKe2\n", "1-0 {Black resigns}", "White (2) : "},
  };
  TempDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = false\nResign = true\nResignMoves = 1\n"
                                                  "[engine]\n";
  std::vector<std::unique_ptr<e2e::Process>> sessions;
  for (const Case& c : cases) {
    sessions.push_back(std::make_unique<e2e::Process>(std::vector<std::string>{"-q"},
                                                      std::vector<std::string>{kDataDir}, dir.path));
    sessions.back()->Write(std::string("depth 1\n") + (c.result.empty() ? "force\n" : "") + c.setup);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    e2e::Process& p = *sessions[i];
    SCOPED_TRACE(c.setup);
    if (!c.result.empty()) {
      // The result line is followed by the prompt, so the user sees where to type.
      ASSERT_TRUE(p.WaitFor(c.result + "\n" + c.prompt)) << p.output();
    }
    const std::size_t ended = p.output().size();
    p.Write("Kb1\ngo\n");
    const std::string declared = c.result.empty() ? "1/2-1/2 {Agreed}" : c.result;
    const std::string refusal =
        "The game is over (" + declared + "). Type \"new\" to start a new game.\n";
    ASSERT_TRUE(p.WaitFor(refusal + c.prompt + refusal, 10, ended)) << p.output();
    const std::size_t refused = p.output().size();
    p.Write("new\ndepth 1\ne4\n");
    ASSERT_TRUE(p.WaitFor("My move is : ", 30, refused)) << p.output();
    p.Write("quit\n");
    EXPECT_EQ(p.Wait(), 0);
    const std::string over = p.output().substr(ended, refused - ended);
    EXPECT_EQ(over.find("Thinking"), std::string::npos) << over;
    EXPECT_EQ(over.find("My move is"), std::string::npos) << over;
  }
}

// Runs the program to its end in `dir` with `input` on standard input.
std::pair<int, std::string> RunIn(const TempDir& dir, const std::string& input) {
  e2e::Process p({"-q"}, {kDataDir}, dir.path);
  p.Write(input);
  p.CloseInput();
  int status = p.Wait(20);
  return {status, p.output()};
}

TEST(Console, PipedScriptEndsAtEndOfInput) {
  TempDir dir;
  auto [status, out] = RunIn(dir, "force\ne4\n");
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("1. e4\n"), std::string::npos);
}

// "quit" waits for the adapter to stop the engine and finish its log, and every run ends with the
// adapter's status: a failed book compile right before it fails the program each time.
TEST(Console, QuitEndsInOrderEveryRun) {
  TempDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Log = true\nBook = false\n[engine]\n";
  std::ofstream(dir.path + "/one.pgn") << "[Result \"1-0\"]\n\n1. e4 e5 1-0\n";
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    std::filesystem::remove(dir.path + "/adapter.log");
    auto [status, out] = RunIn(dir, "e4\nquit\n");
    EXPECT_EQ(status, 0);
    const std::string log = dir.File("adapter.log");
    const std::size_t quit = log.find("VESKAR *** QUIT ***\n");
    ASSERT_NE(quit, std::string::npos) << log;
    EXPECT_NE(log.find("> ENGINE quit\n", quit), std::string::npos) << log;
    std::tie(status, out) = RunIn(dir, "book add one.pgn\nquit\n");
    EXPECT_EQ(status, 1) << out;
  }
}

TEST(Console, HugeAndBinaryInputLeavesTheGameIntact) {
  std::string input = "force\n" + std::string(100000, 'x') + "\n";
  for (int c = 0; c < 256; ++c) input += static_cast<char>(c == '\n' ? ' ' : c);
  input += "\ne4\nshow game\nquit\n";
  TempDir dir;
  auto [status, out] = RunIn(dir, input);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Input line too long"), std::string::npos);
  EXPECT_NE(out.find("      White   Black\n  1.  e4      "), std::string::npos) << out;
}

// Starts one session per script at once (they run side by side), waits in each for `until` (all
// within one time limit), then ends it with "quit"; returns what each printed.
std::vector<std::string> RunSideBySide(const TempDir& dir, std::vector<std::string> args,
                                       const std::vector<std::string>& scripts,
                                       const std::string& until) {
  std::vector<std::unique_ptr<e2e::Process>> sessions;
  for (const std::string& script : scripts) {
    sessions.push_back(std::make_unique<e2e::Process>(args, std::vector<std::string>{kDataDir},
                                                      dir.path));
    sessions.back()->Write(script);
  }
  std::vector<std::string> outputs;
  const e2e::Deadline deadline = e2e::DeadlineIn(30);
  for (auto& session : sessions) {
    session->WaitFor(until, std::max(0.1, e2e::MillisecondsLeft(deadline) / 1000.0));
    session->Write("quit\n");
    session->Wait(10);
    outputs.push_back(session->output());
  }
  return outputs;
}

// Each spelling the front end reads must reach the adapter as a move it plays: the program
// answers, and nobody reports the move illegal.
TEST(Console, EveryMoveSpellingIsPlayedOnBothBoards) {
  const std::string kCastles = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
  struct Case {
    std::string fen;  // empty: the initial position
    std::string move;
  };
  const std::vector<Case> cases = {
      {kCastles, "0-0"},
      {kCastles, "o-o"},
      {kCastles, "0-0-0"},
      {"", "Pe4"},
      {"", "e2 e4"},
      {"", "e2e4x"},
      {"", "Nf3 !"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ed"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p."},
      {"4k3/8/8/3b4/8/4N3/7P/4K3 w - - 0 1", "NxB"},
      {"8/P6k/8/8/8/8/7P/K7 w - - 0 1", "a8=Q"},
      {"8/P6k/8/8/8/8/7P/K7 w - - 0 1", "a7a8n"},
  };
  TempDir dir;
  for (const char* mode : {"-q", "--xboard"}) {
    const bool xboard = std::string(mode) == "--xboard";
    std::vector<std::string> scripts;
    for (const Case& c : cases) {
      std::string script = xboard ? "xboard\nprotover 2\nnew\n" : "";
      script += "depth 1\n";
      if (!c.fen.empty()) script += "setboard " + c.fen + "\n";
      script += (xboard ? "usermove " : "") + c.move + "\n";
      if (xboard) script += "go\n";
      scripts.push_back(script);
    }
    const std::string answer = xboard ? "\nmove " : "My move is : ";
    std::vector<std::string> outputs = RunSideBySide(dir, {mode}, scripts, answer);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(mode) + " " + cases[i].move);
      EXPECT_NE(outputs[i].find(answer), std::string::npos) << outputs[i];
      EXPECT_EQ(outputs[i].find("Illegal"), std::string::npos) << outputs[i];
    }
  }
}

// A position either board would refuse leaves both where they were, with one message. At the
// console e4 is then played and answered from the initial position; an interface, which shows
// the refused position, has every move refused until its "new".
TEST(Console, RefusedPositionLeavesBothBoardsAsTheyWere) {
  const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
  const std::vector<std::string> fens = {
      kStart,                                            // cut after the pieces
      kStart + " w",                                     // cut after the side
      kStart + " w KQkq",                                // cut before en passant
      kStart + " x KQkq - 0 1",                          // a bad side letter
      kStart + " w KQkx - 0 1",                          // a bad castling letter
      "4k3/8/8/8/8/8/8/4K3 w K - 0 1",                   // castling without a rook
      kStart + " w KQkq e5 0 1",                         // en passant on a wrong rank
      kStart + " w KQkq e6 0 1",                         // en passant with no pawn
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine files
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // a nine
      "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // seven ranks
      "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // no piece letter
      kStart + "  w KQkq - 0 1",                         // doubled blanks
      kStart + " w  KQkq - 0 1",
      "8/8/8/8/8/8/8/4K3 w - - 0 1",                     // no black king
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                  // a pawn on the last rank
      "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",                 // the side not to move in check
  };
  TempDir dir;
  for (const char* mode : {"-q", "--xboard"}) {
    const bool xboard = std::string(mode) == "--xboard";
    std::vector<std::string> scripts;
    for (const std::string& fen : fens)
      scripts.push_back(xboard ? "xboard\nprotover 2\nnew\nsd 1\nsetboard " + fen +
                                     "\nusermove e2e4\ngo\nnew\nsd 1\nusermove e2e4\n"
                               : "depth 1\nsetboard " + fen + "\ne2e4\n");
    const std::string answer = xboard ? "\nmove " : "My move is : ";
    std::vector<std::string> outputs = RunSideBySide(dir, {mode}, scripts, answer);
    const std::string refusal = xboard ? "tellusererror Illegal position\n" : "Illegal position: ";
    for (std::size_t i = 0; i < fens.size(); ++i) {
      SCOPED_TRACE(std::string(mode) + " " + fens[i]);
      EXPECT_EQ(Count(outputs[i], refusal), 1) << outputs[i];
      EXPECT_EQ(Count(outputs[i], "Illegal position"), 1) << outputs[i];
      EXPECT_EQ(Count(outputs[i], answer), 1) << outputs[i];
      EXPECT_EQ(Count(outputs[i], "Illegal move: e2e4\n"), xboard ? 1 : 0) << outputs[i];
    }
  }
}

}  // namespace

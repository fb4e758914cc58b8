// Reviewing games over the real program: the PGN filter of the command line, its odd inputs, the
// progress line, and the console's annotate with pgnsave after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "terminal.h"

namespace {

const std::string kDataEnv = std::string("TARVIKCHESS_PKGDATADIR=") + TARVIK_SOURCE_DATA;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct Review {
  int status;
  std::string out, err;
};

// The command-line review of `pgn` at a low fixed depth, standard output and error apart.
Review Annotate(const e2e::WorkDir& dir, const std::string& pgn, const std::string& extra = "") {
  WriteFile(dir.path + "/in.pgn", pgn);
  const std::string command = kDataEnv + " " + TARVIK_BINARY + " --annotate " + dir.path +
                              "/in.pgn --depth 6 " + extra + " > " + dir.path + "/out.pgn 2> " +
                              dir.path + "/err.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.path + "/out.pgn"),
          ReadFile(dir.path + "/err.txt")};
}

// The first line of the review's annotation of the move `san` (the writer puts it on the line
// after the move's).
std::string AnnotationOf(const std::string& out, const std::string& san) {
  std::size_t at = out.find("\n" + san + " \n");
  if (at == std::string::npos) at = out.find(". " + san + " \n");
  if (at == std::string::npos) return "";
  const std::size_t from = out.find('\n', at + 1) + 1;
  return out.substr(from, out.find('\n', from) - from);
}

TEST(Annotate, HangingQueenIsABlunderAndTheLineTakesIt) {
  e2e::WorkDir dir("tarvik-annotate");
  const Review run = Annotate(dir, "[Event \"Hanging\"]\n\n1. e4 e5 2. Nf3 Qg5 3. d3 Nc6 *\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // Black leaves the queen where the knight takes it; White does not take it.
  EXPECT_EQ(AnnotationOf(run.out, "Qg5").rfind("$4 {[%eval ", 0), 0u) << run.out;
  const std::string missed = AnnotationOf(run.out, "d3");
  EXPECT_EQ(missed.rfind("$4 {[%eval ", 0), 0u) << run.out;
  EXPECT_NE(missed.find("(3. Nxg5 {[%eval "), std::string::npos) << run.out;
  // The sound moves around them are no mistakes (a shallow search may call one inaccurate).
  for (const char* san : {"e4", "e5", "Nf3"}) {
    const std::string annotation = AnnotationOf(run.out, san);
    EXPECT_EQ(annotation.rfind("$2 ", 0), std::string::npos) << san << "\n" << run.out;
    EXPECT_EQ(annotation.rfind("$4 ", 0), std::string::npos) << san << "\n" << run.out;
  }
}

TEST(Annotate, SoundOpeningMovesAreNotMistakes) {
  e2e::WorkDir dir("tarvik-annotate");
  const Review run = Annotate(dir,
                           "[Event \"Ruy Lopez\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 "
                           "6. Re1 b5 7. Bb3 d6 8. c3 O-O *\n\n"
                           "[Event \"Queen's Gambit\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O "
                           "6. Nf3 h6 7. Bh4 b6 *\n",
                           "--depth 10");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::regex graded(R"(\$[24]\b)");
  EXPECT_FALSE(std::regex_search(run.out, graded)) << run.out;
  // Every move has its evaluation (the better lines' own ones aside).
  const std::regex eval(R"(\n(\$\d+ )?\{\[%eval -?\d+\.\d\d\]\})");
  const auto count = std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), eval),
                                   std::sregex_iterator());
  EXPECT_EQ(count, 30) << run.out;
}

// The engine searches on past the depth for as long as the review takes to answer, which depends
// on the machine's load: runs side by side must still give the same review, byte for byte.
TEST(Annotate, AFixedDepthReviewIsTheSameEveryRun) {
  e2e::WorkDir dir("tarvik-annotate");
  WriteFile(dir.path + "/in.pgn", "[Event \"Again\"]\n\n1. e4 e5 2. Nf3 Qg5 3. d3 Nc6 4. Be2 d6 *\n");
  constexpr int kRuns = 6;
  std::string command;
  for (int i = 0; i < kRuns; ++i)
    command += kDataEnv + " " + TARVIK_BINARY + " --annotate " + dir.path + "/in.pgn --depth 5 > " +
               dir.path + "/out" + std::to_string(i) + ".pgn 2>/dev/null &\n";
  ASSERT_EQ(std::system((command + "wait").c_str()), 0);
  const std::string first = ReadFile(dir.path + "/out0.pgn");
  ASSERT_NE(first.find("[%eval "), std::string::npos) << first;
  for (int i = 1; i < kRuns; ++i) EXPECT_EQ(ReadFile(dir.path + "/out" + std::to_string(i) + ".pgn"), first) << i;
}

TEST(Annotate, OddInputs) {
  struct Case {
    const char* name;
    const char* pgn;
    int status;
    std::vector<std::string> out_has;
    std::vector<std::string> out_lacks;
    std::vector<std::string> err_has;
  };
  const Case cases[] = {
      {"set-up position",
       "[Event \"Setup\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K2R w K - 0 1\"]\n[SetUp \"1\"]\n\n1. O-O Kd7 2. Re1 *\n",
       0, {"[FEN \"4k3/8/8/8/8/8/4P3/4K2R w K - 0 1\"]", "1. O-O \n{[%eval ", "2. Re1 \n{[%eval "}, {}, {}},
      {"black to move first",
       "[Event \"Black\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K2R b K - 0 7\"]\n\n7... Kd7 8. O-O *\n",
       0, {"7... Kd7 \n{[%eval ", "8. O-O \n{[%eval "}, {}, {}},
      {"Chess960",
       "[Event \"960\"]\n[Variant \"Chess960\"]\n"
       "[FEN \"nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w GBgb - 0 1\"]\n\n"
       "1. e4 e5 2. Bc4 Bc5 3. Qe2 Qe7 4. O-O O-O *\n",
       0, {"[Variant \"Chess960\"]", "4. O-O \n", "4... O-O \n", "[%eval "}, {}, {}},
      {"no moves", "[Event \"Empty\"]\n[Result \"1/2-1/2\"]\n\n1/2-1/2\n", 0,
       {"[Event \"Empty\"]", "1/2-1/2\n"}, {"[%eval"}, {}},
      {"ends in mate", "[Event \"Mate\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n", 0,
       {"2. g4 \n$4 {[%eval #-1]}", "Qh4# \n{[%eval #0]}", "0-1\n"}, {}, {}},
      // Nf3's own "!?" becomes $5 beside the review's evaluation (and the grade a shallow search may give it).
      {"own comments, NAGs and variations kept",
       "[Event \"Own\"]\n\n{Before} 1. e4 {[%eval 9.99] a good move} e5 $1 (1... c5 2. Nf3) 2. Nf3!? *\n", 0,
       {"\"]\n\n{Before}\n1. e4 \n{[%eval ", "a good move}\n1... e5 \n", "$1 (1... c5 2. Nf3)", "$5 {[%eval "},
       {"9.99", "Nf3!?"}, {}},
      {"bad game skipped, the others reviewed",
       "[Event \"One\"]\n\n1. e4 e5 *\n\n[Event \"Two\"]\n\n1. e4 e5 2. Qz9 Nc6 3. Bc4 *\n\n"
       "[Event \"Three\"]\n\n1. d4 d5 *\n",
       1, {"[Event \"One\"]", "[Event \"Three\"]", "1. d4 \n{[%eval "}, {"[Event \"Two\"]", "Qz9"},
       {"game 2 skipped: Invalid move: Qz9"}},
      {"bad set-up position skipped",
       "[Event \"Bad FEN\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n[Event \"Good\"]\n\n1. e4 *\n",
       1, {"[Event \"Good\"]", "1. e4 \n{[%eval "}, {"Bad FEN"}, {"game 1 skipped: Error: bad FEN"}},
      {"empty file", "", 0, {}, {"[Event"}, {}},
      {"control bytes in a bad game are not echoed",
       "\x1b[2J\x01 junk\n\n[Event \"After\"]\n\n1. e4 *\n", 1, {"[Event \"After\"]"}, {},
       {"game 1 skipped: Invalid character \\x1b in input stream."}},
  };
  e2e::WorkDir dir("tarvik-annotate");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Review run = Annotate(dir, c.pgn, "--depth 4");
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& text : c.out_has) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    for (const std::string& text : c.out_lacks) EXPECT_EQ(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    for (const std::string& text : c.err_has) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    // No progress line where standard error is no terminal.
    EXPECT_EQ(run.err.find("Reviewing"), std::string::npos) << run.err;
  }
}

TEST(Annotate, CommandLineErrors) {
  e2e::WorkDir dir("tarvik-annotate");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--annotate", dir.path + "/missing.pgn"}, "cannot read " + dir.path + "/missing.pgn"},
      {{"--annotate", dir.path}, "Is a directory"},
      {{"--annotate", "x.pgn", "--time", "0"}, "--time takes"},
      {{"--annotate", "x.pgn", "--threads", "many"}, "--threads takes"},
      {{"--annotate", "x.pgn", "--depth", "0"}, "--depth takes"},
      {{"--annotate", "x.pgn", "--uci"}, "cannot be combined"},
      {{"xboard", "--annotate", "x.pgn"}, "cannot be combined"},
  };
  for (const Case& c : cases) {
    auto [status, out] = e2e::RunProgram(c.args, "", 20, {kDataEnv});
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.err), std::string::npos) << out;
  }
  // A graph that cannot be written fails the run, after the games.
  const Review run = Annotate(dir, "1. e4 *\n", "--graph " + dir.path + "/no/such/dir.svg");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("1. e4 \n{[%eval "), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

TEST(Annotate, ProgressLineOnATerminal) {
  e2e::WorkDir dir("tarvik-annotate");
  WriteFile(dir.path + "/in.pgn", "1. e4 e5 2. Nf3 Nc6 *\n\n1. d4 d5 *\n");
  e2e::Terminal terminal({"--annotate", "in.pgn", "--depth", "4"}, {kDataEnv}, dir.path);
  EXPECT_TRUE(terminal.WaitFor("\rReviewing game 2 of 2, move ")) << terminal.output();
  EXPECT_EQ(terminal.Wait(30), 0);
  // The line is cleared before the games' text goes out.
  EXPECT_NE(terminal.output().find("\r\033[K[Event"), std::string::npos) << terminal.output();
}

TEST(Annotate, ConsoleSummaryGraphAndSave) {
  e2e::WorkDir dir("tarvik-annotate");
  WriteFile(dir.path + "/game.pgn", "[White \"Ann\"]\n[Black \"Bob\"]\n\n1. e4 e5 2. Nf3 Qg5 3. d3 {quiet} *\n");
  e2e::Process p({"-q"}, {kDataEnv}, dir.path);
  // Reviewed twice: the second review replaces the first, it does not add to it.
  p.Write("annotate game.pgn depth 6 graph g.svg\nannotate depth 6\npgnsave saved.pgn\nquit\n");
  p.CloseInput();
  EXPECT_EQ(p.Wait(60), 0) << p.output();
  const std::string& out = p.output();
  // Nothing of the first review's searches reaches the second: both find the same.
  const std::size_t first = out.find("White (Ann): "), second = out.find("White (Ann): ", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const std::size_t length = out.find("Positions searched", first) - first;
  EXPECT_EQ(out.substr(second, length), out.substr(first, length)) << out;
  EXPECT_NE(out.find("White (Ann): average loss "), std::string::npos) << out;
  EXPECT_NE(out.find("worst move: 3. d3?? ("), std::string::npos) << out;
  EXPECT_NE(out.find(", better 3. Nxg5"), std::string::npos) << out;
  EXPECT_NE(out.find("worst move: 2... Qg5?? ("), std::string::npos) << out;
  // The graph: clipped at five pawns, the blunders marked at the top of their bars.
  EXPECT_NE(out.find("\n +5 |   B"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  0 +-"), std::string::npos) << out;
  const std::string svg = ReadFile(dir.path + "/g.svg");
  EXPECT_NE(svg.find("<svg "), std::string::npos);
  EXPECT_NE(svg.find(">2... Qg5?\?</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("Ann - Bob"), std::string::npos) << svg;
  const std::string saved = ReadFile(dir.path + "/saved.pgn");
  EXPECT_NE(saved.find("Qg5 \n$4 {[%eval "), std::string::npos) << saved;
  EXPECT_NE(saved.find("(3. Nxg5 {[%eval "), std::string::npos) << saved;
  EXPECT_NE(saved.find("{quiet}"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("$4 $4"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("(3. Nxg5", saved.find("(3. Nxg5") + 1), std::string::npos) << saved;
  // The adapter has the game back: a move plays on from its end.
  e2e::Process q({"-q"}, {kDataEnv}, dir.path);
  q.Write("force\npgnload game.pgn\nannotate depth 4\nNc6\nquit\n");
  q.CloseInput();
  EXPECT_EQ(q.Wait(60), 0);
  EXPECT_EQ(q.output().find("Illegal"), std::string::npos) << q.output();
}

// After a review the program answers the next move as before, under the depth the user set.
TEST(Annotate, ConsoleGameGoesOnWithItsSettings) {
  e2e::WorkDir dir("tarvik-annotate");
  e2e::Process p({"-q"}, {kDataEnv}, dir.path);
  p.Write("book off\ndepth 3\npost\ne4\n");
  ASSERT_TRUE(p.WaitFor("My move is", 30)) << p.output();
  p.Write("annotate depth 5\n");
  ASSERT_TRUE(p.WaitFor("'pgnsave FILE' saves", 30)) << p.output();
  const std::size_t after_review = p.output().size();
  p.Write("d4\n");
  EXPECT_TRUE(p.WaitFor("My move is", 30, after_review)) << p.output().substr(after_review);
  p.Write("quit\n");
  p.CloseInput();
  EXPECT_EQ(p.Wait(30), 0);
  const std::string reply = p.output().substr(after_review);
  EXPECT_NE(reply.find("\ndepth 3 "), std::string::npos) << reply;
  EXPECT_EQ(reply.find("\ndepth 4 "), std::string::npos) << reply;
}

// "stop" typed during the review ends it at the next position; the game and the adapter go on.
TEST(Annotate, ConsoleReviewStopsWhenAsked) {
  e2e::WorkDir dir("tarvik-annotate");
  WriteFile(dir.path + "/game.pgn", "1. e4 e5 2. Nf3 Qg5 3. d3 *\n");
  e2e::Process p({"-q"}, {kDataEnv}, dir.path);
  p.Write("force\npgnload game.pgn\nannotate time 0.5\nstop\nNc6\npgnsave saved.pgn\nquit\n");
  p.CloseInput();
  EXPECT_EQ(p.Wait(60), 0);
  EXPECT_NE(p.output().find("Review stopped: the first 0 moves are reviewed."), std::string::npos)
      << p.output();
  EXPECT_EQ(p.output().find("Illegal"), std::string::npos) << p.output();
  EXPECT_NE(ReadFile(dir.path + "/saved.pgn").find("3. d3 Nc6"), std::string::npos);
}

// A game longer than the channel takes in one text goes back to the adapter whole.
TEST(Annotate, ConsoleGivesALongGameBackWhole) {
  e2e::WorkDir dir("tarvik-annotate");
  WriteFile(dir.path + "/long.pgn", ReadFile(std::string(TARVIK_SOURCE_DATA) + "/../tests/data/long_game.pgn"));
  e2e::Process p({"-q"}, {kDataEnv}, dir.path);
  p.Write("force\npgnload long.pgn\nannotate depth 1\nBd3\nquit\n");
  p.CloseInput();
  EXPECT_EQ(p.Wait(120), 0);
  EXPECT_NE(p.output().find("Reviewing 320 moves"), std::string::npos) << p.output();
  EXPECT_NE(p.output().find("worst move: "), std::string::npos) << p.output();
  EXPECT_NE(p.output().find("(5 moves a column)"), std::string::npos) << p.output();
  for (const char* fault : {"Illegal", "did not take the game back", "review stopped"})
    EXPECT_EQ(p.output().find(fault), std::string::npos) << fault;
}

}  // namespace

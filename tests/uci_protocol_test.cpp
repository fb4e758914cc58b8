// The engine as UCI clients drive it, through the real program in --uci mode: every form of "go",
// any line ending and blanks, option values held to their ranges, and lines longer than a pipe read.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "process.h"

namespace {

// The text of the first line at or after `from` that starts with `prefix`, or "".
std::string LineStarting(const std::string& out, const std::string& prefix, std::size_t from = 0) {
  // The search includes the newline before the prefix, so it steps back one character to find a
  // line that begins exactly at `from`. At 0 there is nothing to step back to, and the very first
  // line of the output, having no newline before it, is not found.
  std::size_t at = out.find("\n" + prefix, from == 0 ? 0 : from - 1);
  if (at == std::string::npos) return "";
  std::size_t end = out.find('\n', at + 1);
  // Both newlines are left out: in "\nuciok\n" `at` is 0 and `end` is 6, which gives 5 characters.
  // A last line without its newline is returned as far as it goes.
  return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The lines that follow the version line: the engine's own output.
struct UciProgram {
  e2e::Process p{{"--uci"}};
  // Sent before any test input, so that the answers and node counts come from a search and not
  // from the book.
  UciProgram() { p.Write("setoption name OwnBook value false\n"); }
  // Runs also when a failed ASSERT leaves the test early, so each engine is told to quit. The exit
  // status is not looked at here.
  ~UciProgram() {
    p.Write("quit\n");
    p.Wait(5);
  }
  // The second wait starts just past the newline that opens the answer line, so it is met only by
  // the one that ends it. Without it Answer() could return half a line. The && keeps find() from
  // running before the text is there.
  bool Answered(double seconds) { return p.WaitFor("\nbestmove ", seconds) && p.WaitFor("\n", 2, p.output().find("\nbestmove ") + 1); }
  std::string Answer() { return LineStarting(p.output(), "bestmove "); }
};

TEST(UciProtocol, GoForms) {
  constexpr const char* Mated = "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
  constexpr const char* Stalemated = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
  // Both king moves mate in two and leave Black a single legal reply, so the ponder move is fixed
  // as well: c6b6 a8b8 h1h8, or c6c7 a8a7 h1a1.
  constexpr const char* MateInTwo = "position fen k7/8/2K5/8/8/8/8/7R w - - 0 1";
  // A limit without its number counts as not given: "go depth" runs until "stop", while "go depth
  // movetime 200" still ends by its time. e7e5 is not legal for White, so that case accepts any
  // move.
  struct Case {
    const char* position;
    const char* go;
    bool until_stop;     // no answer of its own: "stop" brings it
    const char* answer;  // the answer line, as a pattern
  } cases[] = {
      {"position startpos", "go", true, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go infinite", true, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go depth", true, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go movetime", true, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go depth movetime 200", false, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go wtime 1000 btime", false, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go depth 5 searchmoves a2a3 h2h4", false, "bestmove (a2a3|h2h4)( ponder .*)?"},
      {"position startpos", "go depth 3 searchmoves e7e5", false, "bestmove [a-h][1-8][a-h][1-8].*"},
      {"position startpos", "go searchmoves g1h3 nodes 3000", false, "bestmove g1h3( ponder .*)?"},
      {MateInTwo, "go mate 2", false, "bestmove (c6b6 ponder a8b8|c6c7 ponder a8a7)"},
      {Mated, "go depth 5", false, "bestmove 0000"},
      {Stalemated, "go movetime 100", false, "bestmove 0000"},
      {Mated, "go", true, "bestmove 0000"},
  };
  for (const auto& c : cases) {
    UciProgram engine;
    engine.p.Write(std::string(c.position) + "\n" + c.go + "\n");
    if (c.until_stop) {
      // Half a second of silence shows that the engine holds its answer back, even when mated with
      // nothing to search.
      EXPECT_FALSE(engine.p.WaitFor("\nbestmove", 0.5)) << c.go;
      engine.p.Write("stop\n");
    }
    ASSERT_TRUE(engine.Answered(20)) << c.go << "\n" << engine.p.output();
    // The whole line must match, so "bestmove 0000" fails if a ponder move follows it.
    EXPECT_TRUE(std::regex_match(engine.Answer(), std::regex(c.answer))) << c.go << ": " << engine.Answer();
  }
}

TEST(UciProtocol, GoNodesStopsCloseToTheCount) {
  for (long long nodes : {1000LL, 20000LL, 150000LL}) {
    UciProgram engine;
    engine.p.Write("position startpos moves e2e4 c7c5\ngo nodes " + std::to_string(nodes) + "\n");
    ASSERT_TRUE(engine.Answered(20)) << nodes;
    std::smatch m;
    const std::string out = engine.p.output();
    // The last statistics line holds the final count. If there is none, npos + 1 wraps to 0,
    // LineStarting returns "" and the next assertion fails.
    const std::string stats = LineStarting(out, "info time ", out.rfind("\ninfo time ") + 1);
    // The match keeps iterators into `stats`, which must therefore be a named string that outlives
    // `m`.
    ASSERT_TRUE(std::regex_search(stats, m, std::regex(R"( nodes (\d+) )"))) << stats;
    const long long searched = std::stoll(m[1]);
    EXPECT_GE(searched, nodes);
    // One percent plus 100 nodes of overrun is allowed: 1110 for 1000, 20300 for 20000, 151600 for
    // 150000.
    EXPECT_LE(searched, nodes + nodes / 100 + 100);
  }
}

TEST(UciProtocol, AnyLineEndingAndBlanks) {
  struct Case {
    const char* input;
    // Used as a pattern tied to the start of a line only, so more text may follow it.
    const char* shows;  // a line the engine must print
  } cases[] = {
      {"uci\r\n", "uciok"},
      {"isready \n", "readyok"},
      {"\t isready\t\r\n", "readyok"},
      {"setoption\tname  Hash\tvalue 64\r\nuci\r\n", "option name Hash type spin default 64 min 4 max 1024"},
      // The CRLF line's last move is played: the engine answers for Black.
      {"position startpos moves e2e4\r\ngo depth 3\r\n", "bestmove [a-h][78][a-h][1-8]"},
      {"position\tfen 7k/8/8/8/8/8/8/K6R  b - - 0 1\r\ngo\tdepth\t2\r\n", "bestmove h8g[78]"},
  };
  for (const auto& c : cases) {
    UciProgram engine;
    engine.p.Write(c.input);
    const std::regex wanted(std::string("\n") + c.shows);
    bool seen = false;
    // WaitFor is given plain text, so the pattern is tried on the whole output after each wait,
    // for about ten seconds at most.
    for (int wait = 0; wait < 100 && !seen; ++wait) {
      engine.p.WaitFor("\n", 0.1, engine.p.output().size());
      seen = std::regex_search(engine.p.output(), wanted);
    }
    EXPECT_TRUE(seen) << c.input << "\n" << engine.p.output();
  }
}

TEST(UciProtocol, OptionValuesAreHeldToTheirRange) {
  struct Case {
    const char* setoption;
    // "uci" lists the value held as the default: 2000 becomes 1024, and 1 becomes 4. The blank
    // ending "default 2 " keeps 20 from passing.
    const char* announced;
  } cases[] = {
      {"setoption name Hash value 2000", "option name Hash type spin default 1024 min 4 max 1024"},
      {"setoption name Hash value 1", "option name Hash type spin default 4 min 4 max 1024"},
      {"setoption name Hash value lots", "option name Hash type spin default 16 min 4 max 1024"},
      {"setoption name Quiescence Check Plies value 7", "option name Quiescence Check Plies type spin default 2 "},
      {"setoption name History Threshold value -5", "option name History Threshold type spin default 0 "},
      {"setoption name NullMove  Pruning value never", "option name NullMove Pruning type combo default Never var "},
      {"setoption name Verification Search value sometimes", "option name Verification Search type combo default Endgame var "},
      {"setoption name ownbook value No", "option name OwnBook type check default false"},
  };
  for (const auto& c : cases) {
    UciProgram engine;
    // The search afterwards shows the value held is one the engine can use.
    engine.p.Write(std::string(c.setoption) + "\nuci\nposition startpos\ngo depth 6\n");
    ASSERT_TRUE(engine.Answered(20)) << c.setoption << "\n" << engine.p.output();
    EXPECT_EQ(LineStarting(engine.p.output(), c.announced).empty(), false) << c.setoption << "\n"
                                                                          << engine.p.output();
  }
}

TEST(UciProtocol, NodesPerSecondFromTheFirstIteration) {
  UciProgram engine;
  engine.p.Write("position startpos\ngo depth 5\n");
  ASSERT_TRUE(engine.Answered(20));
  const std::string& out = engine.p.output();
  // A match takes both its newlines, so two such lines in direct succession would count as one;
  // the total of 5 relies on another line between them.
  const std::regex iteration(R"(\ninfo depth \d+ seldepth \d+ time (\d+) nodes (\d+) nps (\d+)\n)");
  int seen = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), iteration); it != std::sregex_iterator(); ++it) {
    if (std::stoll((*it)[2]) > 0) {
      EXPECT_GT(std::stoll((*it)[3]), 0) << it->str();
    }
    ++seen;
  }
  EXPECT_EQ(seen, 5);
}

TEST(UciProtocol, PonderhitAnswersWithOneStatisticsPair) {
  UciProgram engine;
  engine.p.Write("position startpos\ngo ponder wtime 2000 btime 2000\n");
  // Depth 3 shows that the ponder search is under way before "ponderhit" is sent.
  ASSERT_TRUE(engine.p.WaitFor("\ninfo depth 3\n", 10));
  // From the last character read, so that a line starting right after it keeps its newline.
  const std::size_t hit = engine.p.output().size() - 1;
  engine.p.Write("ponderhit\n");
  ASSERT_TRUE(engine.Answered(10));
  const std::string after = engine.p.output().substr(hit);
  EXPECT_TRUE(std::regex_search(after, std::regex(R"(\ninfo time \d+ [^\n]*\ninfo hashfull \d+\nbestmove )")))
      << after;
  // First and last position agree only if the line occurs once; the check above has ruled out that
  // both are npos.
  EXPECT_EQ(after.find("\ninfo hashfull"), after.rfind("\ninfo hashfull")) << after;
}

TEST(UciProtocol, PassThroughForwardsLinesLongerThanOneRead) {
  // About 6000 characters: more than one read of the pass-through, which must not cut it.
  std::string moves = "position startpos moves";
  // Each round brings the knights out and back in 20 characters, so the starting position returns
  // with White to move.
  for (int i = 0; i < 300; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
  moves += " e2e4";
  UciProgram engine;
  engine.p.Write(moves + "\ngo depth 3\n");
  ASSERT_TRUE(engine.Answered(20));
  // Only if the final e2e4 arrived is Black to move, with a piece from rank 7 or 8.
  EXPECT_TRUE(std::regex_match(engine.Answer(), std::regex("bestmove [a-h][78][a-h][1-8].*"))) << engine.Answer();
}

}  // namespace

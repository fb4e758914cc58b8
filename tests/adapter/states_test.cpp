// Scripted xboard sessions over real pipes: a whole adapter on a thread with a scripted engine,
// checking the exact "position" and "go" lines, the replies, pondering, analysis, results and the
// resign rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/board.h"
#include "adapter/game.h"
#include "adapter/key.h"
#include "adapter/notation.h"
#include "play_session.h"

namespace {

using play_test::next_line;
using play_test::Session;

// A line that matches the regular expression as a whole.
::testing::AssertionResult Matches(const std::string& line, const char* pattern) {
  if (std::regex_match(line, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << line << "\" does not match " << pattern;
}

bool contains_line(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XboardSession, UserMoveAfterNewMakesTheEngineAnswer) {
  std::string log_path = "/tmp/tarvik_play_" + std::to_string(getpid()) + ".log";
  std::remove(log_path.c_str());
  Session s("Log=true\nLogFile=" + log_path);
  s.send("new");
  s.send("easy");
  s.send("e2e4");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000");
  s.engine_say("info depth 4 score cp 20 time 120 nodes 5000 pv e7e5 g1f3");
  s.engine_say("bestmove e7e5");
  EXPECT_EQ(next_line(s.replies, "move"), "move e7e5");
  EXPECT_EQ(s.finish(), 0);
  std::string log = read_file(log_path);
  EXPECT_NE(log.find("VESKAR WAIT -> THINK\n"), std::string::npos);
  EXPECT_NE(log.find("VESKAR MOVE e5\n"), std::string::npos);
  std::remove(log_path.c_str());
}

TEST(XboardSession, SidesAndHolding) {
  Session s;
  s.send("new");
  s.send("go");  // the engine takes White from the starting position
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000");
  s.send("easy");  // re-plans: the search is stopped and started afresh
  EXPECT_EQ(next_line(s.engine, "stop"), "stop");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000");
  s.engine_say("bestmove e2e4");
  EXPECT_EQ(next_line(s.replies, "move"), "move e2e4");
  s.send("e7e5");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5");
  next_line(s.engine, "go");
  s.engine_say("bestmove g1f3");
  EXPECT_EQ(next_line(s.replies, "move"), "move g1f3");

  // "black" with White to move changes nothing: the engine still plays White.
  s.send("force");
  s.send("b8c6");
  s.send("black");
  s.send("f1c4");
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "go")) << "force: no search";
  s.send("new");
  s.send("black");  // White to move: ignored, the engine keeps Black
  s.send("e2e4");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4");
  s.engine_say("bestmove c7c5");
  EXPECT_EQ(next_line(s.replies, "move"), "move c7c5");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, ClocksLevelsAndLimits) {
  Session s;
  s.send("new");
  s.send("easy");
  s.send("time 30000");
  s.send("otim 500");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 5000");
  s.send("force");
  s.send("new");
  s.send("level 0 2:30 5");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 5000 winc 5000 binc 5000");
  s.send("force");
  s.send("st 10");
  s.send("sd 6");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "go"), "go movetime 10000 wtime 300000 btime 5000 depth 6");
  s.send("force");
  s.send("new");  // "new" forgets the depth and the time per move: the clock counts again
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 5000 winc 5000 binc 5000");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, MovesToGoAndTheNewControlInTheOwnClock) {
  Session s;
  s.send("new");
  s.send("easy");
  s.send("level 40 5 0");
  s.send("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 11");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "position"),
            "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 11");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000 movestogo 30");
  s.send("force");
  s.send("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 40");
  s.send("time 1000");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 10000 btime 300000 movestogo 1");
  s.engine_say("bestmove e2e4");
  EXPECT_EQ(next_line(s.replies, "move"), "move e2e4");
  s.send("e7e5");
  // The engine's 40th move brought the next 300 seconds.
  std::string go = next_line(s.engine, "go");
  long wtime = 0;
  ASSERT_EQ(std::sscanf(go.c_str(), "go wtime %ld", &wtime), 1) << go;
  EXPECT_GT(wtime, 305000);
  EXPECT_LE(wtime, 310000);
  EXPECT_NE(go.find(" movestogo 40"), std::string::npos) << go;
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, PonderHitAndMiss) {
  Session s;
  s.send("new");
  s.send("e2e4");
  EXPECT_EQ(next_line(s.engine, "setoption name Ponder"), "setoption name Ponder value true");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4");
  next_line(s.engine, "go");
  s.engine_say("bestmove e7e5 ponder g1f3");
  EXPECT_EQ(next_line(s.replies, "move"), "move e7e5");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5 g1f3");
  // The engine (Black) has used a little of its clock on its first move (under a second, even
  // on a busy machine).
  EXPECT_TRUE(Matches(next_line(s.engine, "go"), "go wtime 300000 btime (300000|299[0-9]{3}) ponder"));
  s.send("?");  // pondering: nothing to stop
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "stop"));

  s.send("g1f3");  // the expected move: the ponder search becomes the real one
  EXPECT_EQ(next_line(s.engine, "ponderhit"), "ponderhit");
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "position"));
  s.engine_say("bestmove b8c6 ponder f1b5");
  EXPECT_EQ(next_line(s.replies, "move"), "move b8c6");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5");
  next_line(s.engine, "go");

  s.set_stop_reply("a7a6");  // the stopped ponder search's answer, discarded
  s.send("d2d4");            // another move: stop, then a new search
  EXPECT_EQ(next_line(s.engine, "stop"), "stop");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5 g1f3 b8c6 d2d4");
  EXPECT_TRUE(Matches(next_line(s.engine, "go"), "go wtime 300000 btime (300000|299[0-9]{3})"));
  s.engine_say("bestmove e5d4");
  EXPECT_EQ(next_line(s.replies, "move"), "move e5d4");
  std::vector<std::string> replies = s.replies.all();
  EXPECT_FALSE(contains_line(replies, "move a7a6"));
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, QuestionMarkStopsTheSearchAndTheMoveIsPlayed) {
  Session s;
  s.send("new");
  s.send("easy");
  s.send("go");
  next_line(s.engine, "go");
  s.set_stop_reply("d2d4");
  s.send("?");
  EXPECT_EQ(next_line(s.engine, "stop"), "stop");
  EXPECT_EQ(next_line(s.replies, "move"), "move d2d4");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, AnalysisAndItsStatusLine) {
  Session s;
  s.send("new");
  s.send("post");
  s.send(".");  // not analysing: no status line
  s.send("analyze");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos");
  EXPECT_EQ(next_line(s.engine, "go"), "go infinite");
  s.engine_say("info depth 5 score cp 12 time 500 nodes 1000 currmove e2e4 currmovenumber 1 pv e2e4 e7e5");
  EXPECT_EQ(next_line(s.replies, "5 "), "5 +12 50 1000 e4 e5");
  s.send(".");
  EXPECT_EQ(next_line(s.replies, "stat01"), "stat01: 50 1000 5 19 20 e4");
  s.send("d2d4");  // a move while analysing: the new position is analysed
  EXPECT_EQ(next_line(s.engine, "stop"), "stop");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves d2d4");
  EXPECT_EQ(next_line(s.engine, "go"), "go infinite");
  s.send(".");
  EXPECT_EQ(next_line(s.replies, "stat01"), "stat01: 0 0 0 0 0");
  s.send("exit");
  EXPECT_EQ(next_line(s.engine, "stop"), "stop");
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "go"));
  EXPECT_FALSE(contains_line(s.replies.all(), "stat01: 0 0 0 0 0 "));
  EXPECT_EQ(s.finish(), 0);
}

// An interface's analysis of a position with no legal move gets one thinking line (mated: the
// interfaces' mate in 0) and no result claim; asked to play in it, the program claims the result.
TEST(XboardSession, FinishedPositionIsAnalysedNotClaimed) {
  struct Case {
    const char* fen;
    const char* line;
    const char* claim;
  } cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "0 -100000 0 0", "1-0 {White mates}"},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "0 +0 0 0", "1/2-1/2 {Stalemate}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Session s;
    s.send("protover 2");
    s.send("new");
    s.send("force");
    s.send(std::string("setboard ") + c.fen);
    s.send("post");
    s.send("analyze");
    EXPECT_EQ(next_line(s.replies, "0 "), c.line);
    s.send(".");
    EXPECT_EQ(next_line(s.replies, "stat01"), "stat01: 0 0 0 0 0");
    s.send("exit");
    s.sync();
    for (const std::string& line : s.replies.all()) EXPECT_EQ(line.find('{'), std::string::npos) << line;
    EXPECT_FALSE(contains_line(s.engine.take(), "go"));
    s.send("go");
    EXPECT_EQ(next_line(s.replies, c.claim), c.claim);
    EXPECT_EQ(s.finish(), 0);
  }
}

// A status asked for with "." is sent unless the analysis ends at once, and always before the
// pong of a ping that follows it.
TEST(XboardSession, StatusGoesBeforeThePongAndNotAfterTheAnalysisEnds) {
  Session s;
  s.send("new");
  s.send("analyze");
  next_line(s.engine, "go");
  s.send(".\nexit\nping 1");
  EXPECT_EQ(next_line(s.replies, "pong"), "pong 1");
  EXPECT_FALSE(contains_line(s.replies.all(), "stat01"));
  s.send("analyze");
  s.send(".\nping 2");
  std::vector<std::string> replies;
  ASSERT_TRUE(s.replies.next("pong 2", nullptr));
  replies = s.replies.all();
  ASSERT_GE(replies.size(), 2u);
  EXPECT_EQ(replies[replies.size() - 2].rfind("stat01: ", 0), 0u) << replies[replies.size() - 2];
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, ResultLines) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
    const char* result;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "1-0 {White mates}"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", {"Ra1#"}, "0-1 {Black mates}"},
      {"7k/8/4Q3/8/8/8/8/6K1 w - - 0 1", {"Qg6"}, "1/2-1/2 {Stalemate}"},
      {"k7/8/8/8/8/8/1n6/KB6 w - - 0 1", {"Kxb2"}, "1/2-1/2 {Draw by insufficient material}"},
      {"k7/8/8/8/8/8/8/KR6 w - - 99 80", {"b1b2"}, "1/2-1/2 {Draw by fifty-move rule}"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"},
       "1/2-1/2 {Draw by repetition}"},
  };
  Session s;
  s.send("new");
  s.send("force");
  for (const Case& c : cases) {
    s.send(std::string("setboard ") + c.fen);
    for (const std::string& move : c.moves) s.send(move);
    s.sync();
    std::vector<std::string> replies = s.replies.take();
    int results = 0;
    for (const std::string& line : replies) {
      if (line.find('{') != std::string::npos) {
        EXPECT_EQ(line, c.result) << c.fen;
        results++;
      }
    }
    EXPECT_EQ(results, 1) << c.fen;
  }
  // The engine does not play on in a finished game.
  s.send("go");
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "go"));
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, ResignAfterThreeMovesAtTheResignScore) {
  Session s("Resign=true");
  s.send("new");
  s.send("easy");
  s.send("go");
  struct Step {
    const char* score;
    const char* engine_move;
    const char* user_move;
    bool resigns;
  } steps[] = {
      {"-700", "e2e4", "e7e5", false}, {"-700", "g1f3", "b8c6", false},
      {"-100", "f1c4", "g8f6", false},  // a better score in between starts the count again
      {"-700", "d2d3", "f8c5", false}, {"-650", "c2c3", "d7d6", false},
      {"-600", "b2b4", "a7a6", true},
      {"-900", "a2a3", "h7h6", false},  // once per game: played on, it does not resign again
      {"-900", "h2h3", nullptr, false},
  };
  auto play = [&](const Step& step) {
    next_line(s.engine, "go");
    s.engine_say(std::string("info depth 6 score cp ") + step.score + " time 10 nodes 100 pv " +
                 step.engine_move);
    s.engine_say(std::string("bestmove ") + step.engine_move);
    EXPECT_EQ(next_line(s.replies, "move"), std::string("move ") + step.engine_move);
    s.sync();
    EXPECT_EQ(contains_line(s.replies.take(), "resign"), step.resigns) << step.engine_move;
    if (step.user_move != nullptr) s.send(step.user_move);
  };
  for (const Step& step : steps) play(step);
  // The next game may be resigned again.
  s.send("new");
  s.send("go");
  const Step next_game[] = {
      {"-700", "e2e4", "e7e5", false}, {"-700", "d2d4", "e5d4", false},
      {"-700", "g1f3", nullptr, true},
  };
  for (const Step& step : next_game) play(step);
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, BadInputIsAnsweredAndTheGameGoesOn) {
  Session s;
  s.send("new");
  s.send("force");
  s.send("e2e4");
  struct Case {
    const char* line;
    const char* reply;
  } cases[] = {
      {"foo", "Error (unknown command): foo"},
      {"edit", "Error (unknown command): edit"},
      {"ping", "Error (unknown command): ping"},
      {"e7e4", "Illegal move: e7e4"},
      {"Ke7", "Illegal move: Ke7"},
      {"Ke2", "Error (unknown command): Ke2"},
      {"usermove e2e4", "Illegal move: e2e4"},
      {"usermove hello", "Illegal move: hello"},
      {"setboard nonsense", "tellusererror Illegal position"},
      {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position"},
      {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",
       "tellusererror Illegal position"},
      {"setboard k6R/8/8/8/8/8/8/K7 w - - 0 1", "tellusererror Illegal position"},
  };
  for (const Case& c : cases) {
    s.send(c.line);
    EXPECT_EQ(next_line(s.replies, ""), c.reply) << c.line;
  }
  // The game after 1. e4 is still there: Black's reply is legal, a second White move is not.
  s.send("e7e5");
  s.send("e4e5");
  EXPECT_EQ(next_line(s.replies, ""), "Illegal move: e4e5");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5");
  EXPECT_EQ(s.finish(), 0);
}

// A full game record refuses the next move with the limit; the game and the program go on.
TEST(XboardSession, MoveBeyondTheRecordIsRefusedAsTooLong) {
  Session s;
  s.send("new");
  s.send("force");
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string moves;
  for (int i = 0; i < adapter::GameCapacity; i++) moves += std::string(shuffle[i % 4]) + "\n";
  s.send(moves + "g1f3");
  EXPECT_EQ(next_line(s.replies, "Illegal"), "Illegal move (game too long, at most 4096 plies): g1f3");
  s.send("ping 7");
  EXPECT_EQ(next_line(s.replies, "pong"), "pong 7");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, FeatureListPingAndMemory) {
  Session s;
  s.send("xboard");
  s.send("protover 2");
  const char* features[] = {
      "feature done=0",          "feature analyze=1",   "feature colors=0",
      "feature draw=1",          "feature ics=1",       "feature memory=1",
      "feature myname=\"Tarvik Chess\"",                 "feature name=1",
      "feature pause=0",         "feature ping=1",
      "feature playother=1",     "feature reuse=1",     "feature san=0",
      "feature setboard=1",      "feature sigint=0",    "feature sigterm=0",
      "feature time=1",          "feature usermove=1",  "feature variants=\"normal,fischerandom\"",
  };
  for (const char* feature : features) EXPECT_EQ(next_line(s.replies, ""), feature);
  EXPECT_EQ(next_line(s.replies, "feature done=1"), "feature done=1");
  s.send("ping 12");
  EXPECT_EQ(next_line(s.replies, ""), "pong 12");
  s.send("memory");
  EXPECT_EQ(next_line(s.replies, ""), "Current HashSize is 16 MB");
  s.send("memory 64");
  s.send("memory");
  EXPECT_EQ(next_line(s.replies, ""), "Current HashSize is 64 MB");
  EXPECT_EQ(next_line(s.engine, "setoption name Hash"), "setoption name Hash value 64");
  s.send("nulloff");
  // An interface's "memory" sets the size only: the engine is not asked for its options again
  // (only whether it is ready, so that the size it made is the one reported).
  EXPECT_EQ(next_line(s.engine, ""), "isready");
  EXPECT_EQ(next_line(s.engine, ""), "setoption name NullMove Pruning value Never");
  EXPECT_EQ(s.finish(), 0);
}

// "memory" reports the size the engine really uses: within the range its "Hash" option declares.
TEST(XboardSession, MemoryIsHeldWithinTheEnginesHashRange) {
  Session s;
  struct Case {
    const char* line;
    const char* sent;  // the setoption line the engine gets
    const char* reported;
  } cases[] = {
      // Each size differs from the one before, so it is sent whether or not the engine's options,
      // asked for again by the last "memory", have come back yet.
      {"memory 4096", "setoption name Hash value 1024", "Current HashSize is 1024 MB"},
      {"memory 0", "setoption name Hash value 1", "Current HashSize is 1 MB"},
      {"memory 99999999999999999999", "setoption name Hash value 1024", "Current HashSize is 1024 MB"},
      {"memory 128", "setoption name Hash value 128", "Current HashSize is 128 MB"},
  };
  for (const Case& c : cases) {
    s.send(c.line);
    s.send("memory");
    EXPECT_EQ(next_line(s.replies, "Current"), c.reported) << c.line;
    s.sync();
    // "memory" asks for the options again, so each declared entry may be set: all alike.
    int sent = 0;
    for (const std::string& line : s.engine.take()) {
      if (line.rfind("setoption name Hash", 0) != 0) continue;
      EXPECT_EQ(line, c.sent) << c.line;
      sent++;
    }
    EXPECT_GT(sent, 0) << c.line;
  }
  EXPECT_EQ(s.finish(), 0);
}

// An engine short of memory makes a smaller table and says so: "memory" reports the table made.
TEST(XboardSession, MemoryReportsTheTableTheEngineMade) {
  struct Case {
    int memory;  // the largest table the engine can make, in MB
    std::vector<std::pair<const char*, const char*>> steps;  // "memory N", then the size reported
  };
  const Case cases[] = {
      {300,
       {{"memory 1024", "Current HashSize is 256 MB"},
        // Asked again: the engine keeps its table, and the size it said.
        {"memory 1024", "Current HashSize is 256 MB"},
        {"memory 64", "Current HashSize is 64 MB"},
        {"memory 512", "Current HashSize is 256 MB"}}},
      {0, {{"memory 8", "Current HashSize is 0 MB"}}},
  };
  for (const Case& c : cases) {
    Session s;
    s.set_table_memory(c.memory);
    for (const auto& [line, reported] : c.steps) {
      s.send(line);
      s.send("memory");
      EXPECT_EQ(next_line(s.replies, "Current"), reported) << c.memory << " " << line;
    }
    EXPECT_EQ(s.finish(), 0);
  }
}

TEST(XboardSession, TakeBacks) {
  Session s;
  s.send("new");
  s.send("easy");
  s.send("e2e4");
  next_line(s.engine, "go");
  s.engine_say("bestmove e7e5");
  EXPECT_EQ(next_line(s.replies, "move"), "move e7e5");
  s.send("remove");  // back to the start, the user to move again
  s.send("d2d4");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves d2d4");
  next_line(s.engine, "go");
  s.engine_say("bestmove d7d5");
  EXPECT_EQ(next_line(s.replies, "move"), "move d7d5");
  s.send("undo");  // the engine's move taken back: it is to move, and thinks again
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves d2d4");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, NullBestmoveLeavesNothingToPlay) {
  Session s;
  s.send("new");
  s.send("e2e4");
  next_line(s.engine, "go");
  s.engine_say("bestmove 0000");  // the engine had no legal move
  s.send("ping 4");
  EXPECT_EQ(next_line(s.replies, ""), "pong 4");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, BookAddFailuresAreReported) {
  {
    Session s;
    s.send("book add");
    EXPECT_EQ(next_line(s.replies, ""), "tellusererror book add: a PGN file name is needed");
    s.send("book add /nonexistent/games.pgn");
    EXPECT_EQ(next_line(s.replies, "tellusererror"),
              "tellusererror book add: can't open file \"/nonexistent/games.pgn\": No such file or directory");
    s.send("ping 3");  // the adapter goes on; a ping asks only whether it is done
    EXPECT_EQ(next_line(s.replies, ""), "pong 3");
    s.send("force");  // after another command a "quit" is an ordinary one
    EXPECT_EQ(s.finish(), 0);
  }
  {
    // As the command line's --addbook sends it: the failure makes the process fail.
    Session s;
    s.send("book add /nonexistent/games.pgn\nquit");
    EXPECT_EQ(s.finish(false), 1);
  }
  {
    // As the console sends it, with a ping for its prompt before the quit typed next.
    Session s;
    s.send("book add /nonexistent/games.pgn\nping prompt.1\nquit");
    EXPECT_EQ(s.finish(false), 1);
  }
}

TEST(XboardSession, BookOnWithoutAFileIsRefused) {
  Session s("BookFile=/nonexistent/book.bin");
  s.send("book on");
  EXPECT_EQ(next_line(s.replies, "tellusererror"),
            "tellusererror book on: can't open book file \"/nonexistent/book.bin\"");
  s.send("new");
  s.send("e2e4");
  EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000");
  EXPECT_EQ(s.finish(), 0);
}

TEST(XboardSession, EndOfInputEndsTheAdapter) {
  Session s;
  s.send("new");
  EXPECT_EQ(s.finish(false), 0);
  EXPECT_TRUE(contains_line(s.engine.all(), "quit"));
}

}  // namespace

namespace {

// A book file of (FEN, move, weight) entries, keys from the adapter's own board.
struct BookLine {
  const char* fen;
  const char* move;
  int weight;
};

std::string write_book(const std::string& path, const std::vector<BookLine>& lines) {
  struct Entry {
    uint64_t key;
    adapter::Move move;
    int weight;
  };
  adapter::board_tables_init();
  std::vector<Entry> entries;
  for (const BookLine& line : lines) {
    adapter::AdapterBoard board;
    adapter::board_from_fen(&board, line.fen);
    adapter::Move move = adapter::move_read_coord(line.move, &board);
    entries.push_back({adapter::key_compute(&board), move, line.weight});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string bytes;
  for (const Entry& entry : entries) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(entry.key >> shift);
    bytes += static_cast<char>(entry.move >> 8);
    bytes += static_cast<char>(entry.move);
    bytes += static_cast<char>(entry.weight >> 8);
    bytes += static_cast<char>(entry.weight);
    bytes += std::string(4, '\0');
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

TEST(XboardSession, BookMovesHintAndLearning) {
  std::string book = "/tmp/tarvik_play_book_" + std::to_string(getpid()) + ".bin";
  std::string before = write_book(book, {{Start, "e2e4", 10}, {Start, "d2d4", 3},
                                         {AfterE4, "e7e5", 5}});
  {
    Session s("Book=true\nBookLearn=true\nBookRandom=false\nBookFile=" + book);
    s.send("new");
    s.send("hint");
    EXPECT_EQ(next_line(s.replies, "Hint"), "Hint: e4");
    s.send("go");  // the book answers: no search for the engine's move
    EXPECT_EQ(next_line(s.replies, "move"), "move e2e4");
    // The book's reply is pondered on.
    EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5");
    EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000 ponder");  // no search time used
    std::vector<std::string> sent = s.engine.all();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& l) { return l.compare(0, 2, "go") == 0; }),
              1);
    s.send("result 1-0 {White wins}");
    EXPECT_EQ(next_line(s.engine, "stop"), "stop");
    s.sync();
    EXPECT_EQ(s.finish(), 0);
  }
  std::ifstream in(book, std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(after.size(), before.size());
  int learned = 0;
  for (size_t at = 0; at < after.size(); at += 16) {
    if (after.compare(at, 12, before, at, 12) != 0) continue;
    if (after[at + 13] == 1 && after[at + 15] == 2) learned++;  // one game, a win
  }
  EXPECT_EQ(learned, 1) << "only the engine's move e2e4 learns the win";
  std::remove(book.c_str());
}

// A Chess960 game: the engine is told the rules, positions use the rooks' file letters, castling
// is king takes rook for the engine and O-O for the interface, and the book is left alone. The
// next "new" without a variant is standard chess again.
TEST(XboardSession, Chess960Game) {
  std::string book = "/tmp/tarvik_play_book960_" + std::to_string(getpid()) + ".bin";
  write_book(book, {{Start, "e2e4", 10}});
  Session s("Book=true\nBookFile=" + book);
  s.send("new");
  s.send("variant fischerandom");
  s.send("go");  // the standard array, but a Chess960 game: no book move
  EXPECT_EQ(next_line(s.engine, "setoption name UCI_Chess960"),
            "setoption name UCI_Chess960 value true");
  EXPECT_EQ(next_line(s.engine, "position"),
            "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  s.engine_say("bestmove g1f3");
  EXPECT_EQ(next_line(s.replies, "move"), "move g1f3");

  s.send("new");
  s.send("variant fischerandom");
  s.send("setboard 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1");
  s.send("usermove O-O");
  s.send("go");
  EXPECT_EQ(next_line(s.engine, "position"),
            "position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1 moves e1g1");
  s.engine_say("bestmove e8b8");
  EXPECT_EQ(next_line(s.replies, "move"), "move O-O-O");

  s.send("new");
  s.send("go");
  EXPECT_EQ(next_line(s.replies, "move"), "move e2e4");  // standard chess: the book again
  EXPECT_EQ(s.finish(), 0);
  std::remove(book.c_str());
}

// Chess960 chosen in the INI file holds from the first game and through every "new".
TEST(XboardSession, Chess960FromTheIniFile) {
  Session s("Chess960=true");
  for (int game = 0; game < 2; ++game) {
    s.send("new");
    s.send("go");
    EXPECT_EQ(next_line(s.engine, "position"),
              "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    s.engine_say("bestmove e2e4");
    EXPECT_EQ(next_line(s.replies, "move"), "move e2e4");
  }
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace

namespace {

TEST(XboardSession, ThinkingAndKibitzLines) {
  Session s("KibitzMove=true");
  s.send("new");
  s.send("post");
  s.send("e2e4");
  next_line(s.engine, "go");
  s.engine_say("info depth 7 score cp -15 time 250 nodes 12345 nps 49380 pv e7e5 g1f3");
  EXPECT_EQ(next_line(s.replies, ""), "7 -15 25 12345 e5 Nf3");
  s.engine_say("info depth 7 nodes 20000 time 300");  // no "pv": nothing to show
  s.engine_say("bestmove e7e5 ponder g1f3");
  EXPECT_EQ(next_line(s.replies, ""), "7 -15 30 20000 e5 Nf3");
  EXPECT_EQ(next_line(s.replies, ""),
            "tellall depth=7 time=0.30 node=20000 speed=49380 score=-0.15 pv=\"e5 Nf3\"");
  EXPECT_EQ(next_line(s.replies, ""), "move e7e5");
  next_line(s.engine, "go");
  s.engine_say("info depth 3 score mate 2 time 50 nodes 300 pv b8c6");  // pondering after Nf3
  EXPECT_EQ(next_line(s.replies, ""), "3 +100002 5 300 (Nf3) Nc6");  // mate in N as 100000 + N
  s.engine_say("info depth 4 score mate -3 time 60 nodes 400 pv b8c6");
  EXPECT_EQ(next_line(s.replies, ""), "4 -100003 6 400 (Nf3) Nc6");
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace

namespace {

TEST(XboardSession, PlayotherAndWhite) {
  Session s;
  s.send("new");
  s.send("easy");
  s.send("force");
  s.send("e2e4");
  s.send("playother");  // Black to move: the engine takes White and waits for the user
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "go"));
  s.send("e7e5");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5");
  next_line(s.engine, "go");
  s.engine_say("bestmove g1f3");
  EXPECT_EQ(next_line(s.replies, "move"), "move g1f3");
  s.send("force");
  s.send("white");  // Black to move: ignored
  s.send("b8c6");
  s.send("white");  // White to move: the engine takes Black and holds until the user moves
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "go"));
  s.send("f1b5");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5");
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace

namespace {

TEST(XboardSession, UserMoveForTheThinkingEngineStopsItsSearch) {
  Session s;
  s.send("new");
  s.send("easy");
  s.send("e2e4");
  next_line(s.engine, "go");
  s.send("e7e5");  // the user moves for the engine: its search is dropped, the user is to move
  EXPECT_EQ(next_line(s.engine, "stop"), "stop");
  s.sync();
  EXPECT_FALSE(contains_line(s.engine.take(), "go"));
  s.send("g1f3");
  EXPECT_EQ(next_line(s.engine, "position"), "position startpos moves e2e4 e7e5 g1f3");
  next_line(s.engine, "go");
  s.engine_say("bestmove b8c6");
  EXPECT_EQ(next_line(s.replies, "move"), "move b8c6");
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace

namespace {

TEST(XboardSession, BookChoiceCommands) {
  std::string book = "/tmp/tarvik_play_choice_" + std::to_string(getpid()) + ".bin";
  write_book(book, {{Start, "e2e4", 10}, {Start, "d2d4", 3}});
  Session s("BookFile=" + book);
  s.send("easy");
  s.send("book on");
  struct Step {
    const char* command;
    const char* move;  // the engine's first move, nullptr when the engine searches
  } steps[] = {{"book worst", "d2d4"}, {"book best", "e2e4"}, {"book off", nullptr}};
  for (const Step& step : steps) {
    s.send("new");
    s.send(step.command);
    s.send("go");
    if (step.move != nullptr) {
      EXPECT_EQ(next_line(s.replies, "move"), std::string("move ") + step.move) << step.command;
    } else {
      EXPECT_EQ(next_line(s.engine, "go"), "go wtime 300000 btime 300000") << step.command;
    }
    s.send("force");
  }
  s.send("book worst");
  s.send("book random");
  s.sync();
  EXPECT_TRUE(adapter::option_flag("BookRandom"));
  EXPECT_FALSE(adapter::option_flag("BookWorst"));
  EXPECT_EQ(s.finish(), 0);
  std::remove(book.c_str());
}

}  // namespace

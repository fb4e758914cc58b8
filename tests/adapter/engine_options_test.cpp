// Engine settings an interface or the console changes through the adapter: "cores", "option"
// with the options offered in the feature list, and the thinking lines of a several-line search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play_session.h"

namespace {

using play_test::next_line;
using play_test::Session;

constexpr const char* UciReplyWithSettings =
    "id name Scripted Engine\n"
    "id author Tests\n"
    "option name Hash type spin default 16 min 1 max 1024\n"
    "option name Threads type spin default 1 min 1 max 64\n"
    "option name MultiPV type spin default 1 min 1 max 64\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 2000 min 1000 max 2000\n"
    "option name Classic Search type check default false\n";

TEST(EngineSettings, FeatureListOffersWhatTheEngineDeclares) {
  Session s("", UciReplyWithSettings);
  s.send("protover 2");
  EXPECT_EQ(next_line(s.replies, "feature smp"), "feature smp=1");
  EXPECT_EQ(next_line(s.replies, "feature option"), "feature option=\"Lines -spin 1 1 64\"");
  EXPECT_EQ(next_line(s.replies, "feature option"), "feature option=\"Limit_Strength -check 0\"");
  EXPECT_EQ(next_line(s.replies, "feature option"), "feature option=\"Elo -spin 2000 1000 2000\"");
  EXPECT_EQ(next_line(s.replies, "feature option"), "feature option=\"Classic_Search -check 0\"");
  EXPECT_EQ(next_line(s.replies, "feature"), "feature done=1");
  EXPECT_EQ(s.finish(), 0);

  Session plain;  // an engine without them: neither smp nor options are offered
  plain.send("protover 2");
  next_line(plain.replies, "feature done=1");
  for (const std::string& line : plain.replies.all()) {
    EXPECT_NE(line.rfind("feature smp", 0), 0u) << line;
    EXPECT_NE(line.rfind("feature option", 0), 0u) << line;
  }
  EXPECT_EQ(plain.finish(), 0);
}

TEST(EngineSettings, CommandsSetTheEngineOptionWithinItsRange) {
  struct Case {
    const char* command;
    const char* sent;  // the "setoption" line, or the error reply when it starts with "Error"
  };
  const Case cases[] = {
      {"cores 4", "setoption name Threads value 4"},
      {"cores 0", "setoption name Threads value 1"},
      {"cores 99999999999", "setoption name Threads value 64"},
      {"option Lines=3", "setoption name MultiPV value 3"},
      {"option lines = 5", "setoption name MultiPV value 5"},
      {"option Elo=900", "setoption name UCI_Elo value 1000"},
      {"option Elo=1450", "setoption name UCI_Elo value 1450"},
      {"option Limit_Strength=1", "setoption name UCI_LimitStrength value true"},
      {"option limit_strength=0", "setoption name UCI_LimitStrength value false"},
      {"option Limit Strength=1", "setoption name UCI_LimitStrength value true"},  // older form
      {"option Limit_Strengths=1", "Error (unknown option): option Limit_Strengths=1"},
      {"option Limit_=1", "Error (unknown option): option Limit_=1"},
      {"option Classic_Search=1", "setoption name Classic Search value true"},
      {"option classic search=0", "setoption name Classic Search value false"},
      {"cores four", "Error (bad number of cores): cores four"},
      {"option Elo=12x", "Error (bad value): option Elo=12x"},
      {"option Limit Strength=2", "Error (bad value): option Limit Strength=2"},
      {"option Hash=64", "Error (unknown option): option Hash=64"},
      {"option Lines", "Error (bad value): option Lines"},
  };
  Session s("", UciReplyWithSettings);
  for (const Case& c : cases) {
    s.send(c.command);
    if (std::string(c.sent).rfind("Error", 0) == 0) {
      EXPECT_EQ(next_line(s.replies, "Error"), c.sent) << c.command;
    } else {
      EXPECT_EQ(next_line(s.engine, "setoption"), c.sent) << c.command;
    }
  }
  EXPECT_EQ(s.finish(), 0);
}

TEST(EngineSettings, ChangeDuringAnalysisRestartsItWithTheNewValue) {
  Session s("", UciReplyWithSettings);
  s.send("new");
  s.send("analyze");
  EXPECT_EQ(next_line(s.engine, "go"), "go infinite");
  s.send("option Lines=2");
  // The engine ignores options while it searches: stop first, then set, then search again.
  EXPECT_EQ(next_line(s.engine, ""), "stop");
  EXPECT_EQ(next_line(s.engine, ""), "setoption name MultiPV value 2");
  EXPECT_EQ(next_line(s.engine, "go"), "go infinite");
  EXPECT_EQ(s.finish(), 0);
}

TEST(EngineSettings, EveryLineIsShownButOnlyTheFirstIsTheEnginesView) {
  Session s("KibitzMove=true", UciReplyWithSettings);
  s.send("new");
  s.send("post");
  s.send("e2e4");
  next_line(s.engine, "go");
  s.engine_say("info depth 6 seldepth 9 multipv 1 score cp 20 time 100 nodes 5000 pv e7e5 g1f3");
  s.engine_say("info depth 6 seldepth 9 multipv 2 score cp -40 time 100 nodes 5000 pv c7c5");
  EXPECT_EQ(next_line(s.replies, ""), "6 +20 10 5000 e5 Nf3");
  EXPECT_EQ(next_line(s.replies, ""), "6 -40 10 5000 c5");
  s.engine_say("bestmove e7e5 ponder g1f3");
  // The move is shown and kibitzed with the first line's score and moves, not the last line's.
  EXPECT_EQ(next_line(s.replies, ""), "6 +20 10 5000 e5 Nf3");
  EXPECT_EQ(next_line(s.replies, "tellall"), "tellall depth=6 time=0.10 node=5000 speed=0 score=+0.20 pv=\"e5 Nf3\"");
  EXPECT_EQ(s.finish(), 0);
}

// With several lines the best line the engine reports as it improves within an iteration is not
// shown: each depth shows its set once, best first, and the move brings no copy of it.
TEST(EngineSettings, SeveralLinesShowEachDepthsSetOnce) {
  Session s("KibitzMove=true", UciReplyWithSettings);
  s.send("new");
  s.send("post");
  s.send("option Lines=2");
  s.send("e2e4");
  next_line(s.engine, "go");
  s.engine_say("info depth 5 seldepth 7 multipv 1 score cp 10 time 50 nodes 2000 pv c7c5");
  s.engine_say("info depth 5 seldepth 7 multipv 1 score cp 20 time 90 nodes 4000 pv e7e5 g1f3");
  s.engine_say("info depth 5 seldepth 7 multipv 2 score cp 10 time 90 nodes 4000 pv c7c5");
  s.engine_say("info depth 6 seldepth 9 multipv 1 score cp 30 time 150 nodes 9000 pv d7d5");
  s.engine_say("bestmove d7d5");
  EXPECT_EQ(next_line(s.replies, ""), "5 +20 9 4000 e5 Nf3");
  EXPECT_EQ(next_line(s.replies, ""), "5 +10 9 4000 c5");
  // A set cut short by the move: its best line is shown with the move, once.
  EXPECT_EQ(next_line(s.replies, ""), "6 +30 15 9000 d5");
  EXPECT_EQ(next_line(s.replies, ""), "tellall depth=6 time=0.15 node=9000 speed=0 score=+0.30 pv=\"d5\"");
  EXPECT_EQ(next_line(s.replies, ""), "move d7d5");
  s.send("g1f3");
  next_line(s.engine, "go");
  s.engine_say("info depth 4 seldepth 4 multipv 1 score cp 5 time 10 nodes 900 pv g8f6");
  s.engine_say("info depth 4 seldepth 4 multipv 2 score cp 0 time 10 nodes 900 pv b8c6");
  s.engine_say("bestmove g8f6");
  EXPECT_EQ(next_line(s.replies, ""), "4 +5 1 900 Nf6");
  EXPECT_EQ(next_line(s.replies, ""), "4 +0 1 900 Nc6");
  EXPECT_EQ(next_line(s.replies, ""), "tellall depth=4 time=0.01 node=900 speed=0 score=+0.05 pv=\"Nf6\"");
  EXPECT_EQ(next_line(s.replies, ""), "move g8f6");
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace

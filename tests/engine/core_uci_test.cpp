// The UCI command loop over a pipe pair: the "uci" reply line by line, "isready", options,
// "position" with bad input, "perft", over-long and garbage lines, and the ends of the process.
// Also the option accessors and the piece-square table values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/option.h"
#include "engine/pst.h"
#include "engine/tt.h"
#include "engine_session.h"

namespace {

using engine_test::EngineSession;

// Sends "perft 1" and returns the node count line's number, or -1.
long perft1(EngineSession& engine) {
  engine.Send("perft 1");
  const std::string line = engine.WaitFor("Nodes searched: ");
  // The prefix is 16 characters long, so the number starts at index 16. WaitFor gives "" on a
  // time-out, which becomes -1, a value no move count can equal.
  return line.empty() ? -1 : std::stol(line.substr(16));
}

TEST(UciLoop, UciReplyLinesExactly) {
  EngineSession engine;
  engine.Send("uci");
  const std::vector<std::string> expected = {
      "id name Tarvik Chess 6.2.1",
      "id author Tarvik Chess team",
      "option name Hash type spin default 16 min 4 max 1024",
      "option name Threads type spin default 1 min 1 max 64",
      "option name MultiPV type spin default 1 min 1 max 64",
      "option name Ponder type check default false",
      "option name Move Overhead type spin default 100 min 0 max 5000",
      "option name OwnBook type check default true",
      "option name BookFile type string default book_small.bin",
      "option name Classic Search type check default false",
      "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never",
      "option name NullMove Reduction type spin default 3 min 1 max 3",
      "option name Verification Search type combo default Endgame var Always var Endgame var Never",
      "option name Verification Reduction type spin default 5 min 1 max 6",
      "option name History Pruning type check default true",
      "option name History Threshold type spin default 60 min 0 max 100",
      "option name Futility Pruning type check default false",
      "option name Futility Margin type spin default 100 min 0 max 500",
      "option name Delta Pruning type check default false",
      "option name Delta Margin type spin default 50 min 0 max 500",
      "option name Quiescence Check Plies type spin default 1 min 0 max 2",
      "option name Material type spin default 100 min 0 max 400",
      "option name Piece Activity type spin default 100 min 0 max 400",
      "option name King Safety type spin default 100 min 0 max 400",
      "option name Pawn Structure type spin default 100 min 0 max 400",
      "option name Passed Pawns type spin default 100 min 0 max 400",
      "option name UCI_Chess960 type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 2000 min 1000 max 2400",
      "uciok",
  };
  // ReadLine takes the very next line where WaitFor would skip ahead, so an extra, missing or
  // reordered option line fails here.
  for (const auto& want : expected) {
    std::string line;
    ASSERT_TRUE(engine.ReadLine(line)) << "missing: " << want;
    EXPECT_EQ(line, want);
  }
  // The line right after "uciok" has to be "readyok", which shows that the reply holds nothing
  // beyond the list.
  engine.Send("isready");
  std::string line;
  ASSERT_TRUE(engine.ReadLine(line));
  EXPECT_EQ(line, "readyok");
}

TEST(UciLoop, SetoptionChangesTheAnnouncedValueAndIgnoresUnknownNames) {
  EngineSession engine;
  engine.Send("setoption name hash value 64");
  engine.Send("setoption name No Such Option value 3");
  engine.Send("setoption name NullMove Pruning value Never");
  engine.Send("setoption value 5 name Hash");  // wrong order: ignored
  engine.Send("uci");
  // The value 64 proves two things: the lower-case "hash" found the option, and the later line
  // with value 5 did not change it. WaitFor consumes the lines it passes, so these two waits must
  // follow the order of the announcement, Hash before NullMove Pruning.
  EXPECT_EQ(engine.WaitFor("option name Hash "), "option name Hash type spin default 64 min 4 max 1024");
  EXPECT_EQ(engine.WaitFor("option name NullMove Pruning "),
            "option name NullMove Pruning type combo default Never var Always var Fail High var Never");
  // The rest of the option list has to be read before ClearLines, or its lines would be counted
  // together with "readyok" below.
  engine.WaitFor("uciok");
  engine.ClearLines();
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
  EXPECT_EQ(engine.Lines().size(), 1u);  // nothing printed for the unknown option
}

TEST(UciLoop, HashTakesEffectAtPreparationAndAtOnceAfterIt) {
  EngineSession engine;
  engine.Send("setoption name Hash value 8");
  engine.Send("isready");
  ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
  // tt_size() reads state that the engine's thread changes in this same process. The "readyok"
  // before each reading shows that the earlier setoption line has been dealt with.
  const uint64_t small = engine::tt_size();
  engine.Send("setoption name Hash value 16");
  engine.Send("isready");
  ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
  const uint64_t large = engine::tt_size();
  EXPECT_GT(large, small);
  engine.Send("setoption name Hash value 2");  // below the minimum: held to 4 and applied
  engine.Send("isready");
  ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
  // The comparison is with the 8 setting, not the 16 one. Had the value 2 been refused, the table
  // would still have its larger size and this would fail.
  EXPECT_LT(engine::tt_size(), small);
}

TEST(UciLoop, EvaluationOptionsSetAfterPreparationRebuildTheTables) {
  EngineSession engine;
  engine.Send("setoption name Piece Activity value 50");
  engine.Send("position startpos");
  engine.Send("isready");
  ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
  // The indices are piece, square and phase, with 0 for the opening. Half of -135 is -67.5, and
  // the table is expected to hold -67, not -68.
  EXPECT_EQ(engine::pst[2][56][0], -67);  // white knight a8 at half weight
  engine.Send("setoption name Piece Activity value 100");
  engine.Send("isready");
  ASSERT_EQ(engine.WaitFor("readyok"), "readyok");
  EXPECT_EQ(engine::pst[2][56][0], -135);  // at full weight again
  // The tables are global to the process, so the engine's thread must have ended before this
  // thread rebuilds them. The session's destructor then sees the exit and sends no second "quit".
  engine.Send("quit");
  ASSERT_TRUE(engine.WaitExit());
  engine::options_reset();  // leave the default tables to the tests after this one
  engine::pst_build();
}

// A long perft answers "isready" and ends at "stop" with the count so far, or at "quit", as a search
// does; the position it counted from is kept.
TEST(UciLoop, PerftAnswersIsreadyStopAndQuit) {
  {
    // The inner scope joins this engine's thread before the next session starts. The exit hook and
    // the last exit status are shared by all sessions, so two must not overlap.
    EngineSession engine;
    engine.Send("perft 8");
    engine.Send("quit");
    EXPECT_TRUE(engine.WaitExit(5.0));
    for (const std::string& line : engine.Lines()) EXPECT_EQ(line.find("bestmove"), std::string::npos) << line;
  }
  // The next session starts with no count running.
  EngineSession engine;
  engine.Send("position startpos");
  // Eight plies from the start position make about 85 billion leaf nodes, far too many for the
  // waits below, so the answers have to come while the count is still running.
  engine.Send("perft 8");
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok", 5.0), "readyok");
  engine.Send("go depth 1");  // ignored while counting
  engine.Send("stop");
  EXPECT_EQ(engine.WaitFor("info string", 5.0), "info string perft stopped: the count is of the moves above only");
  EXPECT_NE(engine.WaitFor("Nodes searched: ", 5.0), "");
  // 20 is the start position's move count, so the interrupted count has taken back the moves it
  // was in the middle of.
  EXPECT_EQ(perft1(engine), 20);
  // Lines() also holds the lines WaitFor skipped, so an answer to the "go" sent during the count
  // would show up here.
  for (const std::string& line : engine.Lines()) EXPECT_EQ(line.find("bestmove"), std::string::npos) << line;
}

TEST(UciLoop, PositionCommandsAndPerftSplit) {
  EngineSession engine;
  struct Case {
    const char* position;
    long moves;
  } cases[] = {
      {"position startpos", 20},
      {"position startpos moves e2e4 e7e5", 29},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1b2", 3},
      {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves   b7b8q   e8d7", 26},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1", 37},
  };
  // One session serves all cases, each position replacing the one before. In the promotion case,
  // with its extra spaces, the new queen on b8 has 21 moves and the king on e1 has 5, which makes
  // 26.
  for (const auto& c : cases) {
    engine.Send(c.position);
    EXPECT_EQ(perft1(engine), c.moves) << c.position;
  }
  engine.Send("position startpos");
  // Lines of the counts above must go, because the checks below index the list from 0.
  engine.ClearLines();
  engine.Send("perft 2");
  ASSERT_EQ(engine.WaitFor("Nodes searched: "), "Nodes searched: 400");
  const auto& lines = engine.Lines();
  // The 22 lines are 20 root moves, an empty line and the total. Each root move leaves 20 replies,
  // hence 400.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "b1a3: 20");
  EXPECT_EQ(lines[19], "h2h4: 20");
  EXPECT_EQ(lines[20], "");
}

TEST(UciLoop, BadPositionKeepsThePreviousOneAndSaysWhy) {
  EngineSession engine;
  engine.Send("position startpos moves e2e4");
  struct Case {
    const char* line;
    const char* info;
  } cases[] = {
      {"position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "info string bad FEN (pos=18), position unchanged"},
      {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1", "info string illegal position: not exactly one black king, position unchanged"},
      {"position fen k7/8/8/8/8/8/8/K6r b - - 0 1",
       "info string illegal position: the side to move can capture the king, position unchanged"},
      {"position fen 7k/PPPPPPPP/8/8/8/8/PPPPPPPP/K7 w - - 0 1",
       "info string illegal position: more than 8 white pawns, position unchanged"},
      {"position fen ", "info string bad FEN (pos=0), position unchanged"},
      {"position fen QQQQQQQQ/QQQQQQQ1/8/8/8/8/8/K6k w - - 0 1",
       "info string illegal position: more white promoted men than missing pawns, position unchanged"},
  };
  for (const auto& c : cases) {
    engine.Send(c.line);
    // The pos value is a zero-based offset into the FEN: 8 + 1 + 8 + 1 = 18 is where the "9"
    // stands. In the last case 15 queens mean 14 promoted men, while only 8 pawns are missing.
    EXPECT_EQ(engine.WaitFor("info string"), c.info) << c.line;
    EXPECT_EQ(perft1(engine), 20) << c.line;  // still Black to move after 1. e4
  }
}

TEST(UciLoop, IllegalMoveStopsTheMoveList) {
  EngineSession engine;
  struct Case {
    const char* line;
    const char* info;
    long moves;
  } cases[] = {
      {"position startpos moves e2e4 e7e5 e1e3 g1f3", "info string illegal move e1e3, moves from here on are ignored", 29},
      {"position startpos moves e2e4 e7e5 g1f3x b8c6", "info string illegal move g1f3x, moves from here on are ignored", 29},
      {"position startpos moves e2e4 e7e5 g1", "info string illegal move g1, moves from here on are ignored", 29},
      {"position startpos moves e7e5", "info string illegal move e7e5, moves from here on are ignored", 20},
      {"position startpos moves e2e4 e7e5 e1g1", "info string illegal move e1g1, moves from here on are ignored", 29},
  };
  for (const auto& c : cases) {
    engine.Send(c.line);
    EXPECT_EQ(engine.WaitFor("info string"), c.info) << c.line;
    // Moves before the bad one stay played: 29 is White's count after e2e4 e7e5, while a list that
    // fails at its first move leaves the start position with 20.
    EXPECT_EQ(perft1(engine), c.moves) << c.line;
  }
}

TEST(UciLoop, LongAndGarbageLinesAreSurvived) {
  EngineSession engine;
  // With its newline this is more than the default 64 KiB pipe buffer of Linux, so Send can finish
  // only if the engine goes on reading a line it will refuse.
  engine.Send(std::string(70000, 'x'));
  EXPECT_EQ(engine.WaitFor("info string"), "info string command line too long, ignored");
  // A long line whose tail would read as a command is dropped whole.
  engine.Send(std::string(65535, ' ') + "quit");
  engine.WaitFor("info string");
  std::string garbage;
  for (int i = 1; i < 256; ++i) {
    // A newline would split the garbage into two commands, so it is left out. The loop starts at 1
    // because NUL has its own line below.
    if (i != '\n') garbage += static_cast<char>(i);
  }
  engine.Send(garbage);
  // A NUL byte inside a line must not swallow the line after it.
  engine.Send(std::string("go\0 depth 1", 11));
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok", 2.0), "readyok");
  engine.Send("setoption name BookFile value " + std::string(60000, 'b'));
  engine.Send("position startpos moves " + std::string(60000, 'e'));
  // This report shows that the 60000-character word got as far as the move parser and was not
  // refused for its length.
  engine.WaitFor("info string illegal move");
  std::string moves = "position startpos moves";
  // Four plies bring both knights home, so 3000 plies are 750 full rounds and end in the start
  // position with White to move, which gives 20 again.
  for (int i = 0; i < 3000; ++i) moves += (i % 4 == 0) ? " g1f3" : (i % 4 == 1) ? " g8f6" : (i % 4 == 2) ? " f3g1" : " f6g8";
  engine.Send(moves);
  EXPECT_EQ(perft1(engine), 20);
  engine.Send("uci");
  const std::string book = engine.WaitFor("option name BookFile");
  // The announced line may cut the 60000-character value, but it must keep a good part of it and
  // stay within 4095 characters.
  EXPECT_GT(book.size(), 1000u);
  EXPECT_LE(book.size(), 4095u);
  engine.Send("isready");
  EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
  EXPECT_FALSE(engine.Exited());
}

TEST(UciLoop, QuitAndEndOfInputEndWithStatusZero) {
  {
    EngineSession engine;
    engine.Send("quit");
    ASSERT_TRUE(engine.WaitExit());
    EXPECT_EQ(engine_test::last_exit_status(), 0);
  }
  // End of input, without a newline after the last command.
  int in[2], out[2];
  // EngineSession cannot be used for this, since its Send adds a newline to every line and its
  // destructor closes the input only after joining the thread.
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  engine::set_exit_hook(engine_test::throwing_exit_hook);
  // The session above left 0 here, so without the reset the check below would pass even if this
  // run never reached the exit hook.
  engine_test::last_exit_status() = -1;
  // The exception thrown by the hook must be caught inside the thread, because one that leaves a
  // thread's function calls std::terminate.
  std::thread thread([&] {
    try {
      engine::engine_thread_main(in[0], out[1]);
    } catch (const engine_test::EngineExited&) {
    }
  });
  ASSERT_EQ(write(in[1], "isready", 7), 7);
  // Closing the only write end is what gives the engine its end of input. It has to come before
  // the join, which would otherwise wait forever.
  close(in[1]);
  thread.join();
  engine::set_exit_hook(nullptr);
  EXPECT_EQ(engine_test::last_exit_status(), 0);
  char reply[64] = {};
  // Reading one byte less than the zeroed buffer holds keeps the reply terminated for the string
  // comparison.
  ASSERT_GT(read(out[0], reply, sizeof reply - 1), 0);
  EXPECT_STREQ(reply, "readyok\n");
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(Options, ValuesAreHeldToTheirType) {
  engine::options_reset();
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
    const char* held;
  } cases[] = {
      {"ponder", "yes", true, "true"},        {"Ponder", "TRUE", true, "true"},
      {"Ponder", "on", true, "false"},        {"Ponder", "1", true, "true"},
      {"Hash", "2000", true, "1024"},         {"Hash", "1", true, "4"},
      {"Hash", " 64 ", true, "64"},           {"Hash", "99999999999", true, "1024"},
      {"Hash", "12x", false, "1024"},         {"Hash", "", false, "1024"},
      {"Quiescence Check Plies", "9", true, "2"},
      {"Material", "-12", true, "0"},
      {"NullMove Pruning", "never", true, "Never"},
      {"NullMove Pruning", "fail high", true, "Fail High"},
      {"NullMove Pruning", "Fail", false, "Fail High"},
      {"BookFile", "my book.bin", true, "my book.bin"},
  };
  // The rows run in order and build on each other. "12x" is refused and leaves the 1024 that the
  // row before it had set, where 99999999999 was held to the maximum and did not wrap.
  for (const auto& c : cases) {
    EXPECT_EQ(engine::option_assign(c.name, c.value), c.accepted) << c.name << " " << c.value;
    EXPECT_STREQ(engine::option_get(c.name), c.held) << c.name << " " << c.value;
  }
  // A known name followed by more letters is no match.
  EXPECT_FALSE(engine::option_assign("Ponderous", "true"));
  ASSERT_TRUE(engine::option_assign("Material", "50"));
  // Weights are in 256ths: 50 percent gives 50 * 256 / 100 = 128.
  EXPECT_EQ(engine::option_get_weight("Material"), 128);
  engine::options_reset();
  EXPECT_STREQ(engine::option_get("Material"), "100");
}

TEST(OptionsDeathTest, UnknownOptionAskedByTheProgramIsFatal) {
  // option_assign answers false for an unknown name, but option_get ends the process. The death
  // test runs it in a child process and needs the real exit, so no throwing hook may be installed
  // at this point. The parentheses are escaped because the message is matched as a regular
  // expression.
  EXPECT_EXIT(engine::option_get("Nonsense"), testing::ExitedWithCode(1), "option_get\\(\\): unknown option \"Nonsense\"");
}

TEST(PieceSquare, TableValuesAndWeights) {
  engine::options_reset();
  engine::pst_build();
  using engine::pst;
  // Even indices are White's men and odd ones Black's, and squares count from a1 = 0 by rank, so
  // e4 is 3 * 8 + 4 = 28. Black's values are White's mirrored and negated: +50 on g1 becomes -50
  // on g8.
  struct Case {
    int index12, square64, opening, endgame;
  } cases[] = {
      {0, 28, 25, 0},      // white pawn e4
      {2, 56, -135, -40},  // white knight a8
      {10, 6, 50, -48},    // white king g1
      {11, 62, -50, 48},   // black king g8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pst[c.index12][c.square64][0], c.opening) << c.index12 << " " << c.square64;
    EXPECT_EQ(pst[c.index12][c.square64][1], c.endgame) << c.index12 << " " << c.square64;
  }
  engine::option_assign("Piece Activity", "50");
  engine::option_assign("Pawn Structure", "0");
  engine::option_assign("King Safety", "0");
  // Assigning an option leaves the table as it was until this rebuild. The king uses two weights:
  // King Safety 0 clears its opening value, while Piece Activity 50 halves the endgame value from
  // -48 to -24.
  engine::pst_build();
  EXPECT_EQ(pst[2][56][0], -67);
  EXPECT_EQ(pst[0][28][0], 0);
  EXPECT_EQ(pst[10][6][0], 0);
  EXPECT_EQ(pst[10][6][1], -24);
  // The table outlives the test, so the defaults are put back for whatever runs next.
  engine::options_reset();
  engine::pst_build();
}

}  // namespace

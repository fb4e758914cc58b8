// The program in --uci mode: bytes pass between the user and the engine thread unchanged.
#include <gtest/gtest.h>

#include <sstream>

#include "process.h"

namespace {

// A final newline adds no empty entry, so "a\nb\n" gives two lines and the index arithmetic below
// can be exact.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(UciMode, HandshakeAnswersIdOptionsUciokAndReadyok) {
  auto [status, out] = e2e::RunProgram({"--uci"}, "uci\nisready\nquit\n");
  EXPECT_EQ(status, 0);
  auto lines = Lines(out);
  // 26 is three header lines, at least 21 options, then uciok and readyok; stopping here also
  // keeps the fixed indexes below in range.
  ASSERT_GE(lines.size(), 26u) << out;
  EXPECT_EQ(lines[0], "Tarvik Chess 6.2.1");  // the version line; no notice in this mode
  EXPECT_EQ(lines[1], "id name Tarvik Chess 6.2.1");
  EXPECT_EQ(lines[2], "id author Tarvik Chess team");
  std::size_t i = 3;
  while (i < lines.size() && lines[i].rfind("option name ", 0) == 0) ++i;
  EXPECT_GE(i, 24u) << "fewer options than the defaults'";
  // Exactly two lines may follow the options, so stray output, even after quit, fails here.
  ASSERT_EQ(i + 2, lines.size()) << out;
  EXPECT_EQ(lines[i], "uciok");
  EXPECT_EQ(lines[i + 1], "readyok");
}

TEST(UciMode, EndOfInputEndsTheProcessWithStatusZero) {
  // No quit is sent: RunProgram closes the input after writing, and that alone must end the
  // program.
  auto [status, out] = e2e::RunProgram({"--uci"}, "isready\n");
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("readyok\n"), std::string::npos);
}

TEST(UciMode, GarbageAndHugeLinesDoNotStopTheEngine) {
  std::string input(200000, 'x');
  input += "\n";
  // Newline becomes a space so that bytes 1 to 255 stay on one line.
  for (int c = 1; c < 256; ++c) input += static_cast<char>(c == '\n' ? ' ' : c);
  input += "\nsetoption name BookFile value " + std::string(100000, 'y') + "\nisready\nquit\n";
  auto [status, out] = e2e::RunProgram({"--uci"}, input, 30);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("readyok\n"), std::string::npos);
}

}  // namespace

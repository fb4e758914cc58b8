#pragma once
// A front-end board for the board, move and PGN tests: tables built once, a new game per test,
// positions set from FEN, and helpers that name moves by their squares.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/board.h"
#include "frontend/epd.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"
#include "frontend/pgn_writer.h"
#include "frontend/startup.h"

namespace frontend {

class BoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBoardTables(); }

  void SetUp() override {
    log_stream = stdout;
    flags = 0;
    graphic_mode = 0;
    StartNewGame();
  }

  static void SetFen(const char* fen) {
    ASSERT_EQ(ReadEpdFields(fen), 0) << fen;
    ResetGameState(epd_read().epd_fullmove);
    ASSERT_TRUE(PositionIsSound()) << fen;
  }

  static int Square(const char* name) { return SquareOf(name[0] - 'a', name[1] - '1'); }

  // Coordinate texts of ply's list, in list order, separated by blanks.
  static std::string ListText(int ply) {
    std::string text;
    for (MoveEntry* e = ply_list[ply]; e < ply_list[ply + 1]; ++e) {
      if (!text.empty()) text += ' ';
      text += MoveToCoordinates(e->move);
    }
    return text;
  }

  // Reads and plays a move; fails the test if it is not legal.
  static void Play(const char* text) {
    MoveEntry* entry = ReadMove(text);
    ASSERT_NE(entry, nullptr) << text;
    MoveToSan(entry->move, 1);
    PlayMove(board.side, entry);
    std::snprintf(game_record.plies[game_record.last_ply].san, 8, "%s", san_text);
  }
};

// Captures standard output written while it lives.
class CapturedOutput {
 public:
  CapturedOutput() { testing::internal::CaptureStdout(); }
  std::string Text() {
    std::fflush(stdout);
    if (!done_) text_ = testing::internal::GetCapturedStdout();
    done_ = true;
    return text_;
  }
  ~CapturedOutput() { Text(); }

 private:
  bool done_ = false;
  std::string text_;
};

}  // namespace frontend

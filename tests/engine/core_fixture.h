#pragma once
// Shared set-up for the engine's position-core tests: the constant tables and piece-square
// tables built once, and boards read from FEN text.
#include <string>

#include "engine/board.h"
#include "engine/engine.h"
#include "engine/fen.h"
#include "engine/pst.h"

namespace engine_test {

inline void tables_once() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::engine_init();
  engine::pst_build();
}

inline engine::Board board_of(const std::string& fen) {
  tables_once();
  engine::Board board;
  engine::board_from_fen(&board, fen.c_str());
  return board;
}

}  // namespace engine_test

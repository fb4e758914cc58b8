// Fuzzes the engine's book reader: a book file of any bytes, probed in the positions of a short
// game that the first bytes pick, both under their own keys and under keys read from the book.
// A chosen move must be legal; a truncated or unreadable file may only end the engine through its
// fatal path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/board.h"
#include "engine/book.h"
#include "engine/engine.h"
#include "engine/fen.h"
#include "engine/make_move.h"
#include "engine/movegen.h"
#include "engine/util.h"

#include "scratch_file.h"

namespace {

struct EngineExit {};

[[noreturn]] void throwing_exit(int) { throw EngineExit{}; }

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

engine::Board board;
engine::Board probe;

// A book move must be one of the position's legal moves.
void choose_and_check(engine::Board* b) {
  engine::Move m = engine::book_choose_move(b);
  if (m == engine::NoMove) return;
  engine::MoveList legal;
  engine::generate_legal_moves(&legal, b);
  if (!engine::list_contains(&legal, m)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    engine::engine_set_exit_hook(throwing_exit);
    engine::engine_init();
    return scratch_file("ebook");
  }();
  if (size < 1) return 0;
  // The first byte says how many of the next bytes pick moves; the rest is the book file.
  size_t picks = data[0] % 16;
  if (size < 1 + picks) return 0;
  if (!write_scratch(path, data + 1 + picks, size - 1 - picks)) return 0;

  engine::random_seed(1);
  engine::engine_book_reset();
  try {
    engine::book_open(path.c_str());
    engine::board_from_fen(&board, StartFen);
    for (size_t i = 0; i <= picks; i++) {
      choose_and_check(&board);
      int index = engine::book_locate(board.key);
      if (index < 0 || index > engine::book_entry_count()) std::abort();
      if (i == picks) break;
      engine::MoveList legal;
      engine::generate_legal_moves(&legal, &board);
      if (legal.size == 0) break;
      engine::UndoInfo undo;
      engine::make_move(&board, legal.move[data[1 + i] % legal.size], &undo);
    }
    // The keys the book holds, looked up in the position reached.
    int count = engine::book_entry_count();
    for (int i = 0; i < count && i < 8; i++) {
      engine::BookEntry entry;
      if (!engine::read_entry(&entry, i * (count / 8 + 1) % count)) std::abort();  // the file is whole
      engine::board_duplicate(&probe, &board);
      probe.key = entry.key;
      int index = engine::book_locate(entry.key);
      if (index < 0 || index > count) std::abort();
      choose_and_check(&probe);
    }
  } catch (const EngineExit&) {
  }
  engine::engine_book_reset();
  return 0;
}

// Fuzzes the adapter's book file reader: a book of any bytes, opened for learning, probed along a
// short game that the first bytes pick with every lookup rule, the "bk" listing and a learning
// update. A chosen move must be legal; a file too short for an entry is refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/settings.h"
#include "adapter/startup.h"

#include "scratch_file.h"

namespace {

struct AdapterExit {};

[[noreturn]] void throwing_exit(int) { throw AdapterExit{}; }

std::FILE* sink = nullptr;

void check_move(adapter::Move move, const adapter::AdapterBoard* board) {
  if (move != adapter::NoMove && !adapter::move_allowed(move, board)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    adapter::set_exit_hook(throwing_exit);
    adapter::board_tables_init();
    adapter::settings_reset();
    sink = std::fopen("/dev/null", "w");
    return scratch_file("abook");
  }();
  if (size < 1) return 0;
  // The first byte says how many of the next bytes pick moves; the rest is the book file.
  size_t picks = data[0] % 16;
  if (size < 1 + picks) return 0;
  if (!write_scratch(path, data + 1 + picks, size - 1 - picks)) return 0;

  std::srand(1);
  try {
    adapter::settings_reset();
    // A regular file of one entry or more always opens; a shorter one is refused.
    if (!adapter::book_open(path.c_str(), true) && size - 1 - picks >= adapter::BookEntrySize) std::abort();
    adapter::AdapterBoard board;
    adapter::board_set_initial(&board);
    for (size_t i = 0;; i++) {
      adapter::book_knows(&board);
      check_move(adapter::book_top_move(&board), &board);
      check_move(adapter::book_select_move(&board, true, false), &board);
      check_move(adapter::book_select_move(&board, false, false), &board);
      check_move(adapter::book_select_move(&board, true, true), &board);
      adapter::book_print(&board, sink);
      if (i == picks) break;
      adapter::MoveBuffer legal;
      adapter::list_legal_moves(&legal, &board);
      if (legal.count == 0) break;
      adapter::Move move = legal.moves[data[1 + i] % legal.count];
      adapter::book_update_entry(&board, move, static_cast<int>(data[1 + i] % 3) - 1);
      adapter::board_apply(&board, move);
    }
    adapter::book_flush();
  } catch (const AdapterExit&) {
  }
  adapter::book_reset();
  return 0;
}

// Fuzzes the adapter's FEN reader and move notation: a FEN line, then words read as SAN or
// coordinate moves and played when legal. Nothing may crash, and the incremental key must stay
// equal to the key computed from scratch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "adapter/board.h"
#include "adapter/key.h"
#include "adapter/notation.h"
#include "adapter/settings.h"
#include "adapter/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    adapter::settings_reset();
    // File letters name castling squares exactly, so written positions read back the same.
    adapter::option_put("Chess960", "true");
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t newline = text.find('\n');
  std::string fen = text.substr(0, newline);
  adapter::AdapterBoard board;
  if (!adapter::board_parse_fen(&board, fen.c_str(), nullptr)) return 0;
  std::istringstream words(newline == std::string::npos ? "" : text.substr(newline + 1));
  std::string word;
  char buffer[adapter::FenSize];
  while (words >> word) {
    adapter::Move move = adapter::move_read_san(word.c_str(), &board);
    if (move == adapter::NoMove) move = adapter::move_read_coord(word.c_str(), &board);
    if (move == adapter::NoMove || !adapter::move_allowed(move, &board)) continue;
    if (!adapter::move_to_san(move, &board, buffer, sizeof buffer)) std::abort();
    if (adapter::move_read_san(buffer, &board) != move) std::abort();
    adapter::move_to_can(move, &board, buffer, sizeof buffer);
    adapter::board_apply(&board, move);
    if (board.hash_key != adapter::key_compute(&board)) std::abort();
    adapter::board_write_fen(&board, buffer, sizeof buffer);
    adapter::AdapterBoard again;
    if (!adapter::board_parse_fen(&again, buffer, nullptr) || !adapter::board_same(&board, &again)) {
      std::abort();
    }
  }
  return 0;
}

// Fuzzes the engine's FEN reader: a FEN line, then bytes that pick legal moves to play. A text
// the reader accepts must write back to a FEN that reads the same, evaluate, and keep its keys
// and sums equal to the ones computed from scratch along every move and back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/board.h"
#include "engine/engine.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/make_move.h"
#include "engine/movegen.h"
#include "engine/pst.h"
#include "engine/see.h"

namespace {

// Bounds both undo and played; the move loop stops at 64 plies however many pick bytes are left.
constexpr int MaxPlies = 64;

engine::Board board;
engine::Board again;
engine::UndoInfo undo[MaxPlies];
engine::Move played[MaxPlies];

// Compares the values stored in the board with a fresh computation, and aborts so that the fuzzer
// records a mismatch as a crash.
void check_sums(const engine::Board* b) {
  if (b->key != engine::compute_key(b)) std::abort();
  if (b->pawn_key != engine::compute_pawn_key(b)) std::abort();
  if (b->material_key != engine::compute_material_key(b)) std::abort();
  if (b->pst_opening != engine::board_opening_sum(b)) std::abort();
  if (b->pst_endgame != engine::board_endgame_sum(b)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    engine::engine_init();
    engine::engine_prepare();
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Without a newline, npos makes the whole input the FEN and leaves no picks, so no move is
  // played.
  size_t newline = text.find('\n');
  std::string fen = text.substr(0, newline);
  std::string picks = newline == std::string::npos ? "" : text.substr(newline + 1);
  char error[96];
  if (!engine::board_try_fen(&board, fen.c_str(), error, sizeof error)) {
    // A rejected FEN must still leave a terminated message within the 96 bytes.
    if (std::memchr(error, '\0', sizeof error) == nullptr) std::abort();
    return 0;
  }
  char written[engine::FenBufferSize];
  if (!engine::fen_from_board(&board, written, sizeof written)) std::abort();
  if (!engine::board_try_fen(&again, written, error, sizeof error)) std::abort();
  char rewritten[engine::FenBufferSize];
  // The comparison is with the first written text, not the input, which may spell the same
  // position differently.
  if (!engine::fen_from_board(&again, rewritten, sizeof rewritten) || std::strcmp(written, rewritten) != 0) {
    std::abort();
  }
  check_sums(&board);

  int plies = 0;
  for (size_t i = 0; i < picks.size() && plies < MaxPlies; i++) {
    engine::evaluate(&board);
    engine::board_is_rule_draw(&board);
    engine::MoveList legal;
    engine::generate_legal_moves(&legal, &board);
    if (legal.size == 0) break;
    // The cast keeps bytes above 127 from turning negative where char is signed. Byte 200 with 30
    // legal moves picks index 20.
    engine::Move m = legal.move[static_cast<unsigned char>(picks[i]) % legal.size];
    engine::see_value(m, &board);
    char move_text[8];
    if (!engine::move_to_text(m, move_text, sizeof move_text)) std::abort();
    // The text is read back before the move is made, while the board is still the one it belongs
    // to.
    if (engine::move_from_text(move_text, &board) != m) std::abort();
    engine::make_move(&board, m, &undo[plies]);
    played[plies++] = m;
    check_sums(&board);
  }
  // Moves come off in reverse order, each with its own undo slot: after three plies, slots 2, 1,
  // 0.
  while (plies > 0) {
    plies--;
    engine::unmake_move(&board, played[plies], &undo[plies]);
  }
  char back[engine::FenBufferSize];
  if (!engine::fen_from_board(&board, back, sizeof back) || std::strcmp(back, written) != 0) std::abort();
  check_sums(&board);
  return 0;
}

// Fuzzes the front end's PGN reader: the input is a PGN file, loaded as the game (with the replay
// summary when the first byte is odd), written back by the PGN writer and loaded again, which must
// give the same moves; then scanned game by game to its end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/board.h"
#include "frontend/pgn_reader.h"
#include "frontend/pgn_writer.h"
#include "frontend/startup.h"

#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The board tables and the log once, and a scratch file of this target's own.
  static const std::string path = [] {
    frontend::InitBoardTables();
    frontend::log_stream = stdout;
    return scratch_file("fpgn");
  }();
  static const std::string copy = scratch_file("fpgn_copy");
  if (size < 1) return 0;
  if (!write_scratch(path, data + 1, size - 1)) return 0;

  frontend::flags = 0;
  frontend::graphic_mode = 0;
  frontend::StartNewGame();
  frontend::LoadPgnGame(path.c_str(), data[0] & 1);
  std::vector<int> moves;
  for (int i = 0; i <= frontend::game_record.last_ply; i++) moves.push_back(frontend::game_record.plies[i].move);
  std::remove(copy.c_str());
  frontend::WritePgn(copy.c_str(), "*");
  frontend::StartNewGame();
  frontend::LoadPgnGame(copy.c_str(), 0);
  std::vector<int> again;
  for (int i = 0; i <= frontend::game_record.last_ply; i++) again.push_back(frontend::game_record.plies[i].move);
  if (again != moves) std::abort();
  // Every game of the file, one after another.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  for (int games = 0; games < 1000; games++) {
    frontend::StartNewGame();
    if (frontend::PgnScanner(file) != 0) break;
  }
  std::fclose(file);
  return 0;
}

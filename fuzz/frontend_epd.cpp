// Fuzzes the front end's EPD reader: the first line is read as EPD/FEN fields; the whole input is
// then an EPD file, loaded position by position, each written back as EPD and read again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/board.h"
#include "frontend/epd.h"
#include "frontend/pgn_writer.h"
#include "frontend/startup.h"

#include "scratch_file.h"

namespace {

// A playable position written as EPD reads back to the same EPD.
void check_round_trip() {
  if (!frontend::PositionIsPlayable()) return;
  char written[256];
  frontend::FormatEpd(written, sizeof written);
  written[std::strcspn(written, "\n")] = '\0';
  if (frontend::ReadEpdFields(written) != 0) std::abort();
  frontend::ResetGameState();
  char again[256];
  frontend::FormatEpd(again, sizeof again);
  again[std::strcspn(again, "\n")] = '\0';
  if (std::strcmp(written, again) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The board tables and the log once, and a scratch file of this target's own.
  static const std::string path = [] {
    frontend::InitBoardTables();
    frontend::log_stream = stdout;
    return scratch_file("fepd");
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  frontend::flags = 0;
  frontend::StartNewGame();
  if (frontend::ReadEpdFields(text.substr(0, text.find('\n')).c_str()) == 0) {
    frontend::ResetGameState();
    check_round_trip();
  }

  if (!write_scratch(path, data, size)) return 0;
  std::string args = path + " 1";
  frontend::StartNewGame();
  if (frontend::LoadEpdPosition(args.c_str())) {
    for (int i = 0; i < 200 && frontend::ReadEpdPosition(path.c_str(), i & 2); i++) check_round_trip();
  }
  frontend::ReadEpdPosition(path.c_str(), 1);
  return 0;
}

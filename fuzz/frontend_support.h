#pragma once
// What every front-end fuzz target needs: stand-ins for the other components' thread entries,
// which the front end's start-up names but a target never starts, and a scratch file of its own.
// Included by the one source of each target.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/board.h"
#include "frontend/pgn_writer.h"
#include "scratch_file.h"

namespace adapter {
[[noreturn]] void adapter_main(int, int, int, int, void (*)()) { std::abort(); }
}  // namespace adapter
namespace engine {
[[noreturn]] void engine_thread_main(int, int) { std::abort(); }
void engine_set_exit_hook(void (*)(int)) { std::abort(); }
}  // namespace engine

// Builds the board tables, logs to standard output, and returns the path of a new empty file
// "/tmp/tarvik_fuzz_<tag>_XXXXXX".
inline std::string front_end_fuzz_setup(const char* tag) {
  frontend::InitBoardTables();
  frontend::log_stream = stdout;
  return scratch_file(tag);
}

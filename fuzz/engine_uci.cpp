// Fuzzes the engine's UCI loop: the input is the whole of what a GUI sends, read by the real loop
// from a pipe, searches and their input polls included; the end of the input ends the engine
// through its exit hook. Only the commands whose cost no input bounds are cut down: deep perft,
// bench, and large hash tables. The engine's tables are built once; an input that begins with
// "!" starts the engine afresh, so that its one-time preparation is fuzzed too.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/option.h"
#include "engine/uci.h"
#include "engine/util.h"

namespace {

struct EngineExit {};

[[noreturn]] void throwing_exit(int) { throw EngineExit{}; }

bool starts_with(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// The line as the fuzz run hands it on: perft at most 2 plies deep, bench at depth 1, the hash
// table at its smallest size.
std::string tame(const std::string& line) {
  if (starts_with(line, "perft ")) {
    int depth = std::atoi(line.c_str() + 6);
    return depth > 2 ? "perft 2" : line;
  }
  if (starts_with(line, "bench")) return "bench 1";
  if (starts_with(line, "setoption ")) {
    std::string lower;
    for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("hash") != std::string::npos) return "setoption name Hash value 4";
  }
  return line;
}

}  // namespace

constexpr size_t MaxInput = 100000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::signal(SIGPIPE, SIG_IGN);
    engine::engine_set_exit_hook(throwing_exit);
    return true;
  }();
  (void)ready;
  if (size > MaxInput) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string input;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    input += tame(text.substr(start, end - start));
    if (end < text.size()) input += '\n';
    start = end + 1;
  }
  if (input.size() > MaxInput) return 0;
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  // The whole input is written before the engine reads: the pipe must hold it, a line longer than
  // the engine's 65536-byte buffer included.
  if (input.size() > 60000 && fcntl(fds[1], F_SETPIPE_SZ, 1 << 17) < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (!input.empty() && write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    std::abort();
  }
  close(fds[1]);
  int out = open("/dev/null", O_WRONLY);
  if (out < 0) std::abort();
  try {
    engine::streams_open(fds[0], out);
    static bool started = false;
    if (!started || (size > 0 && data[0] == '!')) {
      started = true;
      engine::engine_init();
    } else {
      engine::options_reset();
    }
    engine::option_assign("Hash", "4");
    engine::uci_main_loop();
  } catch (const EngineExit&) {
  }
  // The streams own the two descriptors now.
  std::fclose(engine::engine_input());
  std::fclose(engine::engine_output());
  return 0;
}

// Fuzzes the adapter's xboard interpreter against one adapter state and a scripted engine. Each
// input line is a front-end command, except that a line beginning with "<" is an engine line:
// every engine line is queued on the engine's pipe before the run, and where one stands in the
// input the adapter reads the next queued engine line. The adapter's own waits for the engine read
// from the same queue, and its end ends the engine's output, so every run is deterministic and
// ends; an ordinary or fatal end of the adapter is caught through its exit hook.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/book.h"
#include "adapter/board.h"
#include "adapter/channel.h"
#include "adapter/settings.h"
#include "adapter/states.h"
#include "adapter/uci_client.h"
#include "adapter/xboard.h"

namespace {

struct AdapterExit {};

[[noreturn]] void throwing_exit(int) { throw AdapterExit{}; }

// The engine's answer to "uci".
constexpr const char* Handshake =
    "id name Scripted\n"
    "id author Fuzz\n"
    "option name Hash type spin default 16 min 1 max 1024\n"
    "option name Ponder type check default false\n"
    "option name UCI_Chess960 type check default false\n"
    "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never\n"
    "uciok\n";

// "book add" reads a file of any size: only names under the run's own directory are kept.
bool refused(const std::string& line) {
  return line.compare(0, 4, "book") == 0 && line.find("add") != std::string::npos &&
         line.find('/') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string ini = [] {
    std::signal(SIGPIPE, SIG_IGN);
    adapter::set_exit_hook(throwing_exit);
    adapter::board_tables_init();
    char name[] = "/tmp/tarvik_fuzz_xbini_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    const char text[] = "Book=false\n[Engine]\n";
    if (write(fd, text, sizeof text - 1) != static_cast<ssize_t>(sizeof text - 1)) std::abort();
    close(fd);
    return std::string(name);
  }();
  if (size > 50000) return 0;  // the engine's queue fits in one pipe's buffer

  std::string engine_text = Handshake;
  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The channels never deliver a line as long as their line buffer.
    std::string line = text.substr(start, std::min<size_t>(end - start, adapter::LineSize - 1));
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line[0] == '<') engine_text += line.substr(1) + "\n";
    if (!refused(line)) lines.push_back(line);
    start = end + 1;
  }

  int engine_pipe[2];
  if (pipe(engine_pipe) != 0) std::abort();
  if (write(engine_pipe[1], engine_text.data(), engine_text.size()) != static_cast<ssize_t>(engine_text.size())) {
    std::abort();
  }
  close(engine_pipe[1]);
  int sink = open("/dev/null", O_WRONLY);
  int source = open("/dev/null", O_RDONLY);
  if (sink < 0 || source < 0) std::abort();

  try {
    adapter::settings_reset();
    adapter::option_put("OptionFile", ini.c_str());
    adapter::xb_settings_reset();
    adapter::states_reset();
    adapter::book_reset();
    adapter::channel_open(adapter::xboard_channel(), source, sink, "XBOARD");
    adapter::parse_option(engine_pipe[0], sink);
    char buffer[adapter::LineSize];
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '<') {
        adapter::engine_line_step();
      } else {
        std::memcpy(buffer, line.c_str(), line.size() + 1);
        adapter::xboard_execute(buffer);
      }
    }
  } catch (const AdapterExit&) {
  }
  adapter::book_reset();
  close(engine_pipe[0]);
  close(sink);
  close(source);
  return 0;
}

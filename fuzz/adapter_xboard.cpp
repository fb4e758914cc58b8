// Fuzzes the adapter's xboard interpreter and search states: front-end command lines mixed with
// engine lines (those starting with "<"), in any order. Nothing may crash or overrun a buffer; a
// fatal error or the end of the adapter is the only way out. "book" lines are left out: they
// name files to read or write.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapter/board.h"
#include "adapter/channel.h"
#include "adapter/settings.h"
#include "adapter/startup.h"
#include "adapter/states.h"
#include "adapter/uci_client.h"
#include "adapter/xboard.h"

namespace {

struct AdapterExit {};

[[noreturn]] void throwing_exit(int) { throw AdapterExit{}; }

int engine_pipe[2] = {-1, -1};

// A fresh adapter: an engine that declared pondering and nothing is searching.
void reset_adapter() {
  adapter::settings_reset();
  adapter::EngineLink* link = adapter::engine_link();
  for (int i = 0; i < link->option_count; i++) {
    adapter::text_free(&link->options[i].opt_name);
    adapter::text_free(&link->options[i].opt_value);
  }
  link->link_channel = adapter::engine_channel();
  link->option_count = 0;
  adapter::text_assign(&link->engine_name, "<empty>");
  adapter::text_assign(&link->engine_author, "<empty>");
  link->first_readyok_seen = false;
  link->readyok_due = 1;
  link->engine_searching = false;
  link->bestmove_due = 0;
  adapter::board_set_initial(&link->search_board);
  adapter::engine_clear_info(link);
  adapter::engine_parse_line(link, "option name Ponder type check default false");
  adapter::channel_reset(adapter::engine_channel());
  adapter::states_reset();
  adapter::xb_settings_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::signal(SIGPIPE, SIG_IGN);
    adapter::set_exit_hook(throwing_exit);
    adapter::board_tables_init();
    if (pipe(engine_pipe) != 0) std::abort();
    int null_out = open("/dev/null", O_WRONLY);
    adapter::channel_open(adapter::xboard_channel(), -1, null_out, "XBOARD");
    adapter::channel_open(adapter::engine_channel(), engine_pipe[0], null_out, "ENGINE");
    return true;
  }();
  (void)ready;
  if (size > 60000) return 0;
  reset_adapter();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  try {
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      // The channel never delivers more than a line buffer holds.
      std::string line = text.substr(start, std::min<size_t>(end - start, adapter::LineSize - 2));
      start = end + 1;
      line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
      if (line.compare(0, 4, "book") == 0) continue;
      if (!line.empty() && line[0] == '<') {
        // One engine line through the pipe, read back by the state machine.
        line = line.substr(1) + "\n";
        if (write(engine_pipe[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
          std::abort();
        }
        adapter::engine_line_step();
      } else {
        adapter::xboard_execute(line.data());
      }
    }
  } catch (const AdapterExit&) {
    // Drop whatever the interrupted step left unread.
    char rest[adapter::LineSize];
    while (adapter::channel_has_line(adapter::engine_channel()) &&
           adapter::io_get_line(adapter::engine_channel(), rest, sizeof rest)) {
    }
  }
  return 0;
}

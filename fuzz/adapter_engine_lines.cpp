// Fuzzes the adapter's reader of engine lines: any text the engine prints, in any order, must be
// read without a crash, with a fatal error as the only way out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapter/board.h"
#include "adapter/settings.h"
#include "adapter/startup.h"
#include "adapter/uci_client.h"

namespace {

struct AdapterExit {};

[[noreturn]] void throwing_exit(int) { throw AdapterExit{}; }

adapter::EngineLink link;

void reset_link() {
  for (int i = 0; i < link.option_count; i++) {
    adapter::text_free(&link.options[i].opt_name);
    adapter::text_free(&link.options[i].opt_value);
  }
  link.option_count = 0;
  adapter::text_assign(&link.engine_name, "<empty>");
  adapter::text_assign(&link.engine_author, "<empty>");
  link.readyok_due = 1;
  link.bestmove_due = 1;
  link.engine_searching = true;
  adapter::board_set_initial(&link.search_board);
  adapter::engine_clear_info(&link);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    adapter::set_exit_hook(throwing_exit);
    adapter::board_tables_init();
    adapter::settings_reset();
    return true;
  }();
  (void)ready;
  reset_link();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The channel never delivers more than a line buffer holds.
    std::string line = text.substr(start, std::min<size_t>(end - start, adapter::LineSize - 1));
    try {
      int events = adapter::engine_parse_line(&link, line.c_str());
      // Keep a search running so that every kind of line is read.
      if (events & (adapter::UCI_EV_BESTMOVE | adapter::UCI_EV_STOPPED)) {
        link.bestmove_due = 1;
        link.engine_searching = true;
      }
    } catch (const AdapterExit&) {
      adapter::settings_reset();
      link.bestmove_due = 1;
      link.engine_searching = true;
    }
    start = end + 1;
  }
  return 0;
}

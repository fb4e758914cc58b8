// Fuzzes the adapter's line channel: any bytes from a peer, cut into lines of any length, must be
// taken without writing past a buffer, with a fatal error as the only way out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstdlib>

#include "adapter/channel.h"
#include "adapter/settings.h"
#include "adapter/startup.h"

namespace {

struct AdapterExit {};

[[noreturn]] void throwing_exit(int) { throw AdapterExit{}; }

adapter::LineChannel channel;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::signal(SIGPIPE, SIG_IGN);
    adapter::set_exit_hook(throwing_exit);
    adapter::settings_reset();
    return true;
  }();
  (void)ready;
  if (size < 1 || size > 60000) return 0;  // stays within one pipe's buffer
  // The first byte picks the size of the reader's line buffer.
  int line_size = 1 + data[0] * 32;
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (write(fds[1], data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
  close(fds[1]);
  adapter::channel_open(&channel, fds[0], -1, "FUZZ");
  char* line = static_cast<char*>(std::malloc(line_size));
  try {
    for (;;) {
      while (!adapter::channel_has_line(&channel)) adapter::io_get_update(&channel);
      if (!adapter::io_get_line(&channel, line, line_size)) break;
    }
  } catch (const AdapterExit&) {
    adapter::settings_reset();
  }
  std::free(line);
  close(fds[0]);
  return 0;
}

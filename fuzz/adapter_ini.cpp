// Fuzzes the adapter's INI reader: the input is the INI file, read by the adapter's start-up with a
// scripted engine, then the book it names is opened as the start-up does. A fatal message is a
// correct end; a crash is not. The log goes to /dev/null and book names stay under the run's own
// directory and the data directory.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/settings.h"
#include "adapter/startup.h"

#include "scratch_file.h"

namespace {

struct AdapterExit {};

[[noreturn]] void throwing_exit(int) { throw AdapterExit{}; }

constexpr const char* Handshake =
    "id name Scripted\n"
    "option name Hash type spin default 16 min 1 max 1024\n"
    "option name Ponder type check default false\n"
    "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never\n"
    "option name Style type string default Normal\n"
    "uciok\n";

// Lines that would name the log file, or a book file outside the run's directories, are dropped.
std::string tame(const std::string& line) {
  std::string lower;
  for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("logfile") != std::string::npos) return "";
  if (lower.find("bookfile") != std::string::npos && lower.find('/') != std::string::npos) return "";
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    std::signal(SIGPIPE, SIG_IGN);
    adapter::set_exit_hook(throwing_exit);
    adapter::board_tables_init();
    return scratch_file("ini");
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string ini;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\n", start);
    if (end == std::string::npos) end = text.size();
    ini += tame(text.substr(start, end - start));
    if (end < text.size()) ini += '\n';
    start = end + 1;
  }
  if (!write_scratch(path, ini.data(), ini.size())) return 0;

  int engine_pipe[2];
  if (pipe(engine_pipe) != 0) std::abort();
  std::string reply = Handshake;
  if (write(engine_pipe[1], reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) std::abort();
  close(engine_pipe[1]);
  int sink = open("/dev/null", O_WRONLY);
  if (sink < 0) std::abort();
  try {
    adapter::settings_reset();
    adapter::option_put("OptionFile", path.c_str());
    adapter::option_put("LogFile", "/dev/null");
    adapter::parse_option(engine_pipe[0], sink);
    adapter::book_reset();
    if (adapter::option_flag("Book")) {
      adapter::book_open(adapter::option_get("BookFile"), adapter::option_flag("BookLearn"));
    }
  } catch (const AdapterExit&) {
  }
  adapter::book_reset();
  adapter::log_close();
  close(engine_pipe[0]);
  close(sink);
  return 0;
}

// Fuzzes the console's command interpreter: each input line is typed at the prompt and read by
// parse_input, as a command or as a move on the front end's board, until "quit". The adapter's
// side is a sink for what is sent and an ended pipe for what would come back; the files commands
// write stay in a directory of the run's own, which is emptied before every input and is the
// working directory only while an input runs (the fuzzer's own paths may be relative).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/board.h"
#include "frontend/clock.h"
#include "frontend/commands.h"
#include "frontend/engine.h"
#include "frontend/pgn_writer.h"
#include "frontend/session.h"
#include "frontend/startup.h"

namespace {

std::filesystem::path directory;

void reset_front_end() {
  if (frontend::log_stream != nullptr && frontend::log_stream != stdout) std::fclose(frontend::log_stream);
  frontend::log_stream = stdout;
  frontend::flags = 0;
  frontend::StartNewGame();
  frontend::ResetGameState();
  frontend::flags = 0;
  frontend::graphic_mode = 0;
  frontend::ResetUserSettings();  // the time control, depth and lines typed in an earlier run
  frontend::interpreter().replay_mode = 0;
  frontend::channel().auto_go = 0;
  frontend::clocks().search_seconds = 0;
  frontend::session().opponent_name[0] = '\0';
  frontend::ResetChannel();
}

// File names with a '/' could reach files outside the run's directory.
bool refused(const std::string& line) {
  static const char* const file_commands[] = {"pgnload", "pgnreplay", "pgnsave", "epdload", "load", "annotate",
                                              "epdsave", "save",      "solve",   "solveepd"};
  if (line.find('/') == std::string::npos) return false;
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  std::string word = line.substr(first, line.find_first_of(" \t", first) - first);
  for (const char* command : file_commands) {
    if (word == command) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/tarvik_fuzz_console_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    directory = pattern;
    std::freopen("/dev/null", "r", stdin);  // a key the players list waits for: end of input
    frontend::InitBoardTables();
    frontend::to_adapter[1] = open("/dev/null", O_WRONLY);
    if (frontend::to_adapter[1] < 0) std::abort();
    return true;
  }();
  (void)ready;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove_all(entry);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  int replies[2];
  if (pipe(replies) != 0) std::abort();
  close(replies[1]);
  frontend::from_adapter[0] = replies[0];
  reset_front_end();

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size() && !(frontend::flags & frontend::QUIT)) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The channel hands over at most a buffer's worth, with its newline.
    std::string line = text.substr(start, std::min<size_t>(end - start, frontend::BUF_SIZE - 2));
    line = line.substr(0, line.find('\0'));
    start = end + 1;
    if (refused(line)) continue;
    std::snprintf(frontend::channel().inputstr, frontend::BUF_SIZE, "%s\n", line.c_str());
    frontend::parse_input();
  }
  reset_front_end();
  close(replies[0]);
  std::filesystem::current_path(home);
  return 0;
}

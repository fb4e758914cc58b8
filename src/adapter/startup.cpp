// The adapter's start-up: the INI file read and checked line by line, the log and the engine
// channel opened, the UCI handshake, the engine section's options sent; then the xboard loop.
#include "adapter/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/channel.h"
#include "adapter/settings.h"
#include "adapter/uci_client.h"
#include "adapter/xboard.h"

namespace adapter {

namespace {

// What the engine keeps back of a fixed time per move for the way through the front end, the
// adapter and the interface, so that an interface that flags at once (xboard's -st 1 -autoflag)
// never sees the move late; an INI file's own value wins.
constexpr int InterfaceMoveOverheadMs = 100;

bool engine_is_started = false;
bool book_named = false;  // the INI file has a Book or BookFile line: a missing book is then said

// Cuts the text at its first ";" and then at its first "#", and splits it at the first "=" into a
// name and a value, each trimmed of blanks. False unless both are non-empty.
bool parse_assignment(const std::string& line, std::string* name, std::string* value) {
  std::string text = line.substr(0, line.find(';'));
  text = text.substr(0, text.find('#'));
  size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  auto trim = [](std::string part) {
    size_t first = part.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = part.find_last_not_of(" \t");
    return part.substr(first, last - first + 1);
  };
  *name = trim(text.substr(0, equals));
  *value = trim(text.substr(equals + 1));
  return !name->empty() && !value->empty();
}

// --- INI lines the program does not take: each is said on standard error with what it kept ---

// Text of the file shown in a message: printable characters only, and not too long.
std::string shown_text(const std::string& text) {
  constexpr size_t Most = 40;
  std::string shown;
  for (size_t i = 0; i < text.size() && i < Most; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    shown += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  if (text.size() > Most) shown += "...";
  return shown;
}

struct IniReport {
  std::string path;
  int line_number = 0;
  std::vector<std::string> said;  // logged once the log is open

  void say(const std::string& what) {
    std::string message = path + " line " + std::to_string(line_number) + ": " + what;
    std::fprintf(stderr, "%s\n", message.c_str());
    if (log_is_open()) {
      adapter_log("VESKAR %s\n", message.c_str());
    } else {
      said.push_back(message);
    }
  }
  void log_said() {
    for (const std::string& message : said) adapter_log("VESKAR %s\n", message.c_str());
    said.clear();
  }
};

bool is_binary(char c) { return (static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127; }

// True for a line that holds a setting; otherwise, unless the line is blank or a comment, says
// why it is not one.
bool take_assignment(IniReport* report, const std::string& line, std::string* name, std::string* value) {
  const std::string text = line.substr(0, line.find_first_of(";#"));
  if (text.find_first_not_of(" \t") == std::string::npos) return false;  // blank or a comment
  std::string why;
  if (std::any_of(text.begin(), text.end(), is_binary)) {
    why = "binary bytes";
  } else if (parse_assignment(line, name, value)) {
    return true;
  } else if (text[text.find_first_not_of(" \t")] == '[') {
    why = "no section this program knows";
  } else if (text.find('=') == std::string::npos) {
    why = "not a setting (Name = Value)";
  } else if (name->empty()) {
    why = "no name";
  } else {
    why = "no value";
  }
  std::string message = "\"";
  message.append(shown_text(line)).append("\": ").append(why).append(" - line ignored");
  report->say(message);
  return false;
}

bool is_flag_text(const std::string& value) {
  for (const char* word : {"true", "false", "yes", "no", "1", "0"}) {
    if (text_equal_nocase(value.c_str(), word)) return true;
  }
  return false;
}

// A whole decimal number, blanks excluded, saturated to the range of long.
bool whole_number(const std::string& text, long* number) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long read = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return false;
  *number = read;
  return true;
}

// The adapter's settings that take a flag, and those that take a number within a range.
constexpr const char* FlagSettings[] = {"Log",        "Chess960",  "Resign",     "Book",
                                        "BookRandom", "BookWorst", "BookLearn",  "KibitzMove",
                                        "KibitzPV",   "ShowPonder", "CanPonder", "SyncStop",
                                        "PromoteWorkAround"};
struct NumberSetting {
  const char* name;
  long least;
  long most;
};
constexpr NumberSetting NumberSettings[] = {
    {"ResignMoves", 1, 1000}, {"ResignScore", 0, 100000}, {"MateScore", 1, 1000000}, {"UCIVersion", 1, 2}};
// Settings of the adapter's section that the front end reads.
constexpr const char* FrontEndSettings[] = {"GameFiles"};

// Checks one setting of the adapter's section and takes it, or says what was kept instead.
void take_adapter_setting(IniReport* report, const std::string& name, const std::string& value) {
  const char* setting = option_name(name.c_str());
  for (const char* front_end : FrontEndSettings) {
    if (!text_equal_nocase(name.c_str(), front_end)) continue;
    if (!is_flag_text(value) && !text_equal_nocase(value.c_str(), "auto")) {
      report->say(name + " = " + shown_text(value) + " is not auto, true or false - " + name + " = auto kept");
    }
    return;
  }
  if (setting == nullptr) {
    report->say("unknown setting " + shown_text(name) + " - line ignored");
    return;
  }
  const std::string kept = " - " + std::string(setting) + " = " + option_get(setting) + " kept";
  for (const char* flag : FlagSettings) {
    if (text_equal_nocase(name.c_str(), flag) && !is_flag_text(value)) {
      report->say(name + " = " + shown_text(value) + " is not true or false" + kept);
      return;
    }
  }
  for (const NumberSetting& number : NumberSettings) {
    if (!text_equal_nocase(name.c_str(), number.name)) continue;
    long read = 0;
    if (!whole_number(value, &read) || read < number.least || read > number.most) {
      report->say(name + " = " + shown_text(value) + " is not a whole number from " + std::to_string(number.least) +
                  " to " + std::to_string(number.most) + kept);
      return;
    }
  }
  if (text_equal_nocase(name.c_str(), "KibitzDelay")) {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || !(seconds >= 0 && seconds <= 86400)) {
      report->say(name + " = " + shown_text(value) + " is not a number of seconds from 0 to 86400" + kept);
      return;
    }
  }
  if (text_equal_nocase(name.c_str(), "Book") || text_equal_nocase(name.c_str(), "BookFile")) book_named = true;
  option_put(name.c_str(), value.c_str());
}

// Checks one option of the engine's section against the engine's declaration and sends it as
// written, or says what was kept instead. A Hash beyond the declared range is held to it.
void take_engine_option(IniReport* report, EngineLink* link, const std::string& name, const std::string& value) {
  const EngineOption* option = engine_find_option(link, name.c_str());
  if (option == nullptr) {
    report->say("the engine has no option " + shown_text(name) + " - line ignored");
    return;
  }
  const std::string kept = " - " + std::string(option->opt_name) + " = " + option->opt_value + " kept";
  const std::string type = option->opt_type;
  if (type == "spin") {
    long read = 0;
    if (!whole_number(value, &read)) {
      report->say(name + " = " + shown_text(value) + " is not a whole number" + kept);
      return;
    }
    const std::string outside = name + " = " + shown_text(value) + " is outside the engine's " +
                                std::to_string(option->opt_min) + " to " + std::to_string(option->opt_max);
    if (name == "Hash") {
      // Beyond the engine's range the engine is offered the size it will really use.
      set_hash_size(read);
      if (hash_size() != read) {
        report->say(outside + " - " + std::to_string(hash_size()) + " used");
        engine_set_option(link, name.c_str(), "%d", hash_size());
        return;
      }
    } else if (read < option->opt_min || read > option->opt_max) {
      report->say(outside + kept);
      return;
    }
    engine_set_option(link, name.c_str(), "%s", value.c_str());
    return;
  }
  if (type == "check" && !is_flag_text(value)) {
    report->say(name + " = " + shown_text(value) + " is not true or false" + kept);
    return;
  }
  if (type == "combo") {
    const std::string choices = option->opt_vars;
    std::string listed;
    for (size_t at = 0, end; (end = choices.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string choice = choices.substr(at, end - at);
      if (text_equal_nocase(choice.c_str(), value.c_str())) {
        engine_set_option(link, name.c_str(), "%s", value.c_str());
        return;
      }
      listed += (listed.empty() ? "" : ", ") + choice;
    }
    if (!choices.empty()) {
      report->say(name + " = " + shown_text(value) + " is not one of " + listed + kept);
      return;
    }
  }
  engine_set_option(link, name.c_str(), "%s", value.c_str());
}

// Opens a file for reading without blocking on a pipe; a directory, pipe or device is refused
// (null, errno EINVAL, or EISDIR for a directory).
std::FILE* open_regular_file(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int error = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = error;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) close(fd);
  return file;
}

void open_log_if_wanted() {
  if (!option_flag("Log") || log_open(option_get("LogFile"))) return;
  const char* why = errno == ELOOP ? "it is a link, not the program's own file" : std::strerror(errno);
  std::fprintf(stderr, "adapter log \"%s\" can't be written: %s - no log\n", option_get("LogFile"), why);
}

// The end once the engine is started: a running search is stopped; an orderly end tells the engine
// to quit and waits for it to close its output, a fatal one ends at once with a failure status.
[[noreturn]] void engine_shutdown(bool failed) {
  EngineLink* link = engine_link();
  if (link->engine_searching) {
    adapter_log("VESKAR STOP SEARCH\n");
    // After a failure the engine's answer is not waited for: its end of output would end the
    // process with a success status.
    if (option_flag("SyncStop") && !failed) {
      engine_stop_wait(link);
    } else {
      engine_stop(link);
    }
  }
  // The engine ends the whole process on "quit" with a success status, so a failure must not
  // hand it that word.
  if (failed) adapter_exit(1);
  engine_write("quit");
  char line[LineSize];
  for (;;) engine_read(line, sizeof line);
}

// The adapter's own section runs up to the engine section's header: each setting is checked and
// taken. A file without that header is said to be wrong (false), and the engine keeps its own
// defaults.
bool read_adapter_section(std::FILE* file, IniReport* report) {
  std::string line;
  bool any_line = false;
  for (;;) {
    if (!file_read_whole_line(file, &line)) {
      if (any_line) {
        std::fprintf(stderr, "parse_option(): missing [Engine] section in \"%s\" - engine options left at their defaults\n",
                     report->path.c_str());
      } else {
        std::fprintf(stderr, "parse_option(): file \"%s\" is empty - using defaults\n", report->path.c_str());
      }
      return false;
    }
    any_line = true;
    report->line_number++;
    if (text_equal_nocase(line.c_str(), "[engine]")) return true;
    std::string name, value;
    if (take_assignment(report, line, &name, &value)) take_adapter_setting(report, name, value);
  }
}

// The engine's section to the end of the file: each option checked against the engine's
// declaration and sent. True when the file sets the Move Overhead itself.
bool read_engine_section(std::FILE* file, IniReport* report, EngineLink* link) {
  std::string line;
  bool overhead_set = false;
  bool in_engine_section = true;
  while (file_read_whole_line(file, &line)) {
    report->line_number++;
    if (!line.empty() && line[0] == '[') {
      // The lines of a section of another name are skipped; the program runs on.
      in_engine_section = text_equal_nocase(line.c_str(), "[engine]");
      if (!in_engine_section) {
        const std::string shown = shown_text(line);
        std::fprintf(stderr, "parse_option(): unknown section %s ignored\n", shown.c_str());
        adapter_log("VESKAR unknown section %s ignored\n", shown.c_str());
      }
      continue;
    }
    std::string name, value;
    if (in_engine_section && take_assignment(report, line, &name, &value)) {
      overhead_set = overhead_set || text_equal_nocase(name.c_str(), "Move Overhead");
      take_engine_option(report, link, name, value);
    }
  }
  return overhead_set;
}

}  // namespace

bool engine_started() { return engine_is_started; }

void settings_reset() {
  engine_book_keep(nullptr);
  book_named = false;
  engine_is_started = false;
  base_reset();
}

void parse_option(int engine_in, int engine_out) {
  std::string path = option_get("OptionFile");
  std::FILE* file = open_regular_file(path.c_str());
  IniReport report;
  report.path = path;
  if (file == nullptr) {
    // A missing file means the defaults; the front end's start-up notice has said where it looked.
    if (errno != ENOENT) {
      std::fprintf(stderr, "Can't open file \"%s\": %s - using defaults\n", path.c_str(), std::strerror(errno));
    }
  } else if (!read_adapter_section(file, &report)) {
    std::fclose(file);
    file = nullptr;
  }

  keep_chess960_default();
  open_log_if_wanted();
  adapter_log("VESKAR *** START ***\n");
  adapter_log("VESKAR INI file \"%s\"\n", path.c_str());
  report.log_said();

  channel_open(engine_channel(), engine_in, engine_out, "ENGINE");
  engine_is_started = true;
  set_shutdown_hook(engine_shutdown);
  EngineLink* link = engine_link();
  engine_link_open(link, engine_channel());

  const bool overhead_set = file != nullptr && read_engine_section(file, &report, link);
  if (!overhead_set) engine_set_option(link, "Move Overhead", "%d", InterfaceMoveOverheadMs);

  const EngineOption* own_book = engine_find_option(link, "OwnBook");
  engine_book_keep(own_book != nullptr ? own_book->opt_value : nullptr);
  engine_book_follow(option_flag("Book"));
  engine_isready(link);
  if (file != nullptr) std::fclose(file);
  if (text_equal(option_get("EngineName"), "<empty>")) option_put("EngineName", link->engine_name);
}

// --- Start-up ---

void adapter_main(int frontend_in, int frontend_out, int engine_in, int engine_out,
                  void (*signal_ready)()) {
  // A peer that has gone away and a file size limit show up as failed writes, not as signals.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::fflush(stdout);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  settings_reset();
  board_tables_init();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  parse_option(engine_in, engine_out);
  book_reset();
  struct stat info;
  const char* book_file = option_get("BookFile");
  if (option_flag("Book") && !book_named && stat(book_file, &info) != 0 &&
      stat((data_dir() + "/" + book_file).c_str(), &info) != 0) {
    // The default book where none is installed: no book, and nothing to say beyond the notice.
    adapter_log("VESKAR no book file \"%s\" - playing without a book\n", book_file);
    option_put("Book", "false");
  }
  std::string note;
  if (option_flag("Book")) {
    // Said before the interface sees a feature line; the program plays on without a book, or
    // without learning.
    const bool opened = book_open_for_play(option_get("BookFile"), option_flag("BookLearn"), &note);
    if (!opened) note += " - playing without a book";
    if (!note.empty()) {
      std::fprintf(stderr, "%s\n", note.c_str());
      adapter_log("VESKAR %s\n", note.c_str());
    }
    if (!opened) option_put("Book", "false");
  }
  if (signal_ready != nullptr) signal_ready();
  adapter_step(frontend_in, frontend_out);
}

}  // namespace adapter

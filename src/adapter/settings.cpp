// The adapter's settings table and INI file, its log, fatal path and process end, its text helpers
// and its start-up order.
#include "adapter/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "adapter/adapter.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/channel.h"
#include "adapter/uci_client.h"
#include "adapter/xboard.h"
#include "tarvik_datadir.h"

namespace adapter {

namespace {

struct Setting {
  const char* name;
  std::string value;
};

// The table in its fixed order; option_init gives the defaults.
Setting settings[] = {
    {"OptionFile", ""},   {"EngineName", ""},    {"Log", ""},           {"LogFile", ""},
    {"Chess960", ""},     {"Resign", ""},        {"ResignMoves", ""},   {"ResignScore", ""},
    {"MateScore", ""},    {"Book", ""},          {"BookFile", ""},      {"BookRandom", ""},
    {"BookWorst", ""},    {"BookLearn", ""},     {"KibitzMove", ""},    {"KibitzPV", ""},
    {"KibitzCommand", ""}, {"KibitzDelay", ""},  {"ShowPonder", ""},    {"UCIVersion", ""},
    {"CanPonder", ""},    {"SyncStop", ""},      {"PromoteWorkAround", ""},
};

constexpr const char* IniName = "tarvikchess.ini";
// What the engine keeps back of a fixed time per move for the way through the front end, the
// adapter and the interface, so that an interface that flags at once (xboard's -st 1 -autoflag)
// never sees the move late; an INI file's own value wins.
constexpr int InterfaceMoveOverheadMs = 100;

int hash_megabytes = 0;
// The range of the engine's "Hash" option as it declared it; the size it uses lies within.
struct HashLimits {
  int min = 0;
  int max = INT_MAX;
};
HashLimits hash_limits;
bool engine_is_started = false;
bool chess960_default = false;
std::string own_book_setting;  // the engine's OwnBook after the INI file: what "book on" restores
bool book_named = false;  // the INI file has a Book or BookFile line: a missing book is then said
bool in_fatal = false;
std::FILE* log_stream = nullptr;

// Flushes only the streams the adapter writes: flushing every stream would wait forever for the
// lock of the engine's input stream, held by the engine thread while it blocks reading.
[[noreturn]] void default_exit(int status) {
  if (log_stream != nullptr) std::fflush(log_stream);
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(status);
}

ExitHook exit_hook = nullptr;

Setting* find_setting(const char* name) {
  for (Setting& setting : settings) {
    if (text_equal_nocase(setting.name, name)) return &setting;
  }
  return nullptr;
}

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
    if (log_stream != nullptr) {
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
  const Setting* setting = find_setting(name.c_str());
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
  const std::string kept = " - " + std::string(setting->name) + " = " + setting->value + " kept";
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

// Shutdown after the log line: a running search is stopped; an orderly end tells the engine to
// quit and waits for it to close its output, a fatal one ends at once with a failure status.
[[noreturn]] void shutdown(bool failed) {
  adapter_log("VESKAR *** QUIT ***\n");
  if (!engine_is_started) adapter_exit(failed ? 1 : 0);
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

}  // namespace

// --- Settings ---

void option_init() {
  std::string ini = IniName;
  // Looked at rather than opened: a pipe of that name would block the start-up.
  struct stat info;
  if (stat(IniName, &info) != 0 || access(IniName, R_OK) != 0) ini = data_dir() + "/" + IniName;
  const char* defaults[][2] = {
      {"EngineName", "Tarvik Chess"}, {"Log", "false"},        {"LogFile", DefaultLogFile},
      {"Chess960", "false"},          {"Resign", "false"},     {"ResignMoves", "3"},
      {"ResignScore", "600"},         {"MateScore", "10000"},  {"Book", "true"},
      {"BookFile", "book.bin"},       {"BookRandom", "true"},  {"BookWorst", "false"},
      {"BookLearn", "false"},         {"KibitzMove", "false"}, {"KibitzPV", "false"},
      {"KibitzCommand", "tellall"},   {"KibitzDelay", "5"},    {"ShowPonder", "true"},
      {"UCIVersion", "2"},            {"CanPonder", "false"},  {"SyncStop", "false"},
      {"PromoteWorkAround", "false"},
  };
  option_put("OptionFile", ini.c_str());
  for (const auto& entry : defaults) option_put(entry[0], entry[1]);
}

bool option_put(const char* name, const char* value) {
  Setting* setting = find_setting(name);
  if (setting == nullptr) return false;
  setting->value = value != nullptr ? value : "";
  return true;
}

const char* option_get(const char* name) {
  Setting* setting = find_setting(name);
  if (setting == nullptr) adapter_fatal("option_get(): unknown option \"%s\"\n", name);
  return setting->value.c_str();
}

bool option_flag(const char* name) {
  const char* value = option_get(name);
  return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") ||
         text_equal(value, "1");
}

int option_int(const char* name) {
  long value = std::strtol(option_get(name), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double option_real(const char* name) { return std::strtod(option_get(name), nullptr); }


std::string data_dir() {
  const char* dir = std::getenv("TARVIKCHESS_PKGDATADIR");
  return dir != nullptr ? dir : TARVIK_DEFAULT_DATADIR;
}

int hash_size() { return hash_megabytes; }
void set_hash_size(long megabytes) {
  hash_megabytes = static_cast<int>(std::clamp<long>(megabytes, hash_limits.min, hash_limits.max));
}
void set_hash_limits(long least, long most) {
  if (least < 0 || most < least || most > INT_MAX) return;
  hash_limits = {static_cast<int>(least), static_cast<int>(most)};
  set_hash_size(hash_megabytes);
}
bool engine_started() { return engine_is_started; }

bool chess960_by_default() { return chess960_default; }

void engine_book_follow(bool on) {
  if (own_book_setting.empty()) return;  // the engine has no own book
  engine_set_option(engine_link(), "OwnBook", "%s", on ? own_book_setting.c_str() : "false");
}

void settings_reset() {
  own_book_setting.clear();
  book_named = false;
  engine_is_started = false;
  in_fatal = false;
  hash_megabytes = 0;
  hash_limits = HashLimits{};
  log_close();
  option_init();
}

void parse_option(int engine_in, int engine_out) {
  std::string path = option_get("OptionFile");
  std::FILE* file = open_regular_file(path.c_str());
  IniReport report;
  report.path = path;
  std::string line;
  if (file == nullptr) {
    // A missing file means the defaults; the front end's start-up notice has said where it looked.
    if (errno != ENOENT) {
      std::fprintf(stderr, "Can't open file \"%s\": %s - using defaults\n", path.c_str(), std::strerror(errno));
    }
  } else {
    // The adapter's own section runs up to the engine section's header. A file without that
    // header is said to be wrong, and the engine keeps its own defaults.
    bool any_line = false;
    for (;;) {
      if (!file_read_whole_line(file, &line)) {
        if (any_line) {
          std::fprintf(stderr, "parse_option(): missing [Engine] section in \"%s\" - engine options left at their defaults\n",
                       path.c_str());
        } else {
          std::fprintf(stderr, "parse_option(): file \"%s\" is empty - using defaults\n", path.c_str());
        }
        std::fclose(file);
        file = nullptr;
        break;
      }
      any_line = true;
      report.line_number++;
      if (text_equal_nocase(line.c_str(), "[engine]")) break;
      std::string name, value;
      if (take_assignment(&report, line, &name, &value)) take_adapter_setting(&report, name, value);
    }
  }

  chess960_default = option_flag("Chess960");
  open_log_if_wanted();
  adapter_log("VESKAR *** START ***\n");
  adapter_log("VESKAR INI file \"%s\"\n", path.c_str());
  report.log_said();

  channel_open(engine_channel(), engine_in, engine_out, "ENGINE");
  engine_is_started = true;
  EngineLink* link = engine_link();
  engine_link_open(link, engine_channel());

  bool overhead_set = false;
  if (file != nullptr) {
    bool in_engine_section = true;
    while (file_read_whole_line(file, &line)) {
      report.line_number++;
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
      if (in_engine_section && take_assignment(&report, line, &name, &value)) {
        overhead_set = overhead_set || text_equal_nocase(name.c_str(), "Move Overhead");
        take_engine_option(&report, link, name, value);
      }
    }
  }
  if (!overhead_set) engine_set_option(link, "Move Overhead", "%d", InterfaceMoveOverheadMs);

  if (const EngineOption* own_book = engine_find_option(link, "OwnBook")) {
    own_book_setting = own_book->opt_value;
  }
  engine_book_follow(option_flag("Book"));
  engine_isready(link);
  if (file != nullptr) std::fclose(file);
  if (text_equal(option_get("EngineName"), "<empty>")) option_put("EngineName", link->engine_name);
}

// --- Log ---

bool log_open(const char* path) {
  log_close();
  // The default name is the program's own file, never written through a symbolic or hard link
  // planted there; a file the user names may be a link (such as /dev/stderr).
  const bool own_file = text_equal(path, DefaultLogFile);
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (own_file ? O_NOFOLLOW : 0), 0666);
  if (fd < 0) return false;
  struct stat info;
  if (own_file && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)) {
    close(fd);
    errno = ELOOP;
    return false;
  }
  log_stream = fdopen(fd, "a");
  if (log_stream == nullptr) {
    close(fd);
    return false;
  }
  std::setvbuf(log_stream, nullptr, _IOLBF, 0);
  return true;
}

void log_close() {
  if (log_stream != nullptr) std::fclose(log_stream);
  log_stream = nullptr;
}

bool log_is_open() { return log_stream != nullptr; }

void adapter_log(const char* format, ...) {
  if (log_stream == nullptr) return;
  char text[LineSize * 2];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length <= 0) return;
  // One write for the whole text: a write refused part way (a full disk, a file size limit) is
  // taken back, so the log never ends inside a line.
  const std::size_t size = std::min(static_cast<std::size_t>(length), sizeof text - 1);
  const int fd = fileno(log_stream);
  std::size_t done = 0;
  int error = 0;
  while (done < size) {
    const ssize_t n = write(fd, text + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0) return;
  struct stat info;
  if (done > 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= static_cast<off_t>(done)) {
    if (ftruncate(fd, info.st_size - static_cast<off_t>(done)) != 0) {
      // The part written stays; the message below says where the log ends.
    }
  }
  // A full disk ends the log, said once; the program goes on without it.
  std::fprintf(stderr, "adapter log: write failed: %s - logging stopped\n", std::strerror(error));
  log_close();
}

// --- Process end ---

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

void adapter_exit(int status) {
  if (exit_hook != nullptr) exit_hook(status);
  default_exit(status);
}

void adapter_quit() { shutdown(false); }

void adapter_fatal(const char* format, ...) {
  char message[LineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fputs(message, stderr);
  std::fflush(stderr);
  adapter_log("%s", message);
  if (in_fatal) {
    adapter_log("VESKAR *** RECURSIVE ERROR ***\n");
    adapter_exit(1);
  }
  in_fatal = true;
  shutdown(true);
}

// --- Memory and text ---

void* my_malloc(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) adapter_fatal("my_malloc(): malloc(): %s\n", std::strerror(errno));
  return block;
}

void* my_realloc(void* block, std::size_t size) {
  void* grown = std::realloc(block, size == 0 ? 1 : size);
  if (grown == nullptr) adapter_fatal("my_realloc(): realloc(): %s\n", std::strerror(errno));
  return grown;
}

void my_free(void* block) { std::free(block); }

char* text_copy(const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(my_malloc(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

void text_assign(char** slot, const char* text) {
  char* copy = text_copy(text);  // before the free: the text may be the old copy itself
  std::free(*slot);
  *slot = copy;
}

void text_free(char** slot) {
  std::free(*slot);
  *slot = nullptr;
}

bool text_is_empty(const char* text) { return text == nullptr || text[0] == '\0'; }

bool text_equal(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool text_equal_nocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcasecmp(a, b) == 0;
}

int adapter_random(int n) {
  return static_cast<int>(n * (static_cast<double>(std::rand()) / 2147483648.0));
}

bool my_file_read_line(std::FILE* file, char* buffer, int size) {
  if (size <= 0) return false;
  int count = 0;
  bool any = false;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    if (count < size - 1) buffer[count++] = static_cast<char>(c);
  }
  buffer[count] = '\0';
  if (std::ferror(file)) adapter_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
  return any;
}

bool file_read_whole_line(std::FILE* file, std::string* line) {
  line->clear();
  bool any = false;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c != '\r') line->push_back(static_cast<char>(c));
  }
  if (std::ferror(file)) adapter_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
  return any;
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

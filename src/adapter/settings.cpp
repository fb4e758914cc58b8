// The adapter's base: its settings table, log, fatal path and process end, and its text helpers.
#include "adapter/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "adapter/adapter.h"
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

int hash_megabytes = 0;
// The range of the engine's "Hash" option as it declared it; the size it uses lies within.
struct HashLimits {
  int min = 0;
  int max = INT_MAX;
};
HashLimits hash_limits;
bool chess960_default = false;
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
ShutdownHook shutdown_hook = nullptr;

// The end after the log line: through the hook once the engine is started, at once before.
[[noreturn]] void shutdown(bool failed) {
  adapter_log("VESKAR *** QUIT ***\n");
  if (shutdown_hook != nullptr) shutdown_hook(failed);
  adapter_exit(failed ? 1 : 0);
}

Setting* find_setting(const char* name) {
  for (Setting& setting : settings) {
    if (text_equal_nocase(setting.name, name)) return &setting;
  }
  return nullptr;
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

const char* option_name(const char* name) {
  const Setting* setting = find_setting(name);
  return setting != nullptr ? setting->name : nullptr;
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
void set_hash_size_used(int megabytes) { hash_megabytes = std::max(0, megabytes); }
void set_hash_limits(long least, long most) {
  if (least < 0 || most < least || most > INT_MAX) return;
  // The range declared again (the engine's options asked for anew) leaves the size it said it made.
  if (hash_limits.min == least && hash_limits.max == most) return;
  hash_limits = {static_cast<int>(least), static_cast<int>(most)};
  set_hash_size(hash_megabytes);
}
bool chess960_by_default() { return chess960_default; }
void keep_chess960_default() { chess960_default = option_flag("Chess960"); }

void base_reset() {
  in_fatal = false;
  shutdown_hook = nullptr;
  hash_megabytes = 0;
  hash_limits = HashLimits{};
  log_close();
  option_init();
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
void set_shutdown_hook(ShutdownHook hook) { shutdown_hook = hook; }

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

}  // namespace adapter

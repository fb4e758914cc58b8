// Engine utilities: streams on the pipe descriptors, output and input lines, the process end
// through one hook, text helpers, random numbers and clocks.
#include "engine/util.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/time.h>

namespace engine {

namespace {

// All three stay unset until streams_open() runs. Until then engine_print() drops its text, the
// line readers end the process with status 0, and input_available() answers false because the
// descriptor is negative.
std::FILE* input_stream = nullptr;
std::FILE* output_stream = nullptr;
int input_fd = -1;

// _Exit skips atexit handlers and static destructors and need not flush stdio, so all open output
// streams are flushed by hand first.
[[noreturn]] void default_exit_hook(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

ExitHook exit_hook = default_exit_hook;

}  // namespace

void streams_open(int in_fd, int out_fd) {
  // A test may start the engine more than once in one process: drop the previous streams' FILE
  // records without closing descriptors the starter still owns.
  input_stream = fdopen(in_fd, "r");
  output_stream = fdopen(out_fd, "w");
  if (input_stream == nullptr || output_stream == nullptr) {
    engine_fatal("streams_open(): fdopen(): %s\n", std::strerror(errno));
  }
  // input_available() asks the descriptor, not the FILE. Buffered input could already sit inside
  // the FILE, where select() cannot see it, and a waiting command would go unnoticed.
  std::setvbuf(input_stream, nullptr, _IONBF, 0);
  std::setvbuf(output_stream, nullptr, _IONBF, 0);
  input_fd = in_fd;
}

std::FILE* engine_input() { return input_stream; }
std::FILE* engine_output() { return output_stream; }

void set_exit_hook(ExitHook hook) { exit_hook = hook != nullptr ? hook : default_exit_hook; }

void engine_exit(int status) {
  exit_hook(status);
  default_exit_hook(status);  // a hook that returns must still not return here
}

void engine_fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
  engine_exit(1);
}

void engine_print(const char* format, ...) {
  char buffer[4096 + 1];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, 4096, format, args);
  va_end(args);
  if (length < 0) return;
  if (length > 4095) length = 4095;
  buffer[length] = '\n';
  if (output_stream == nullptr) return;
  // No one reads the answers any more: a search or a command loop running on would be wasted.
  if (std::fwrite(buffer, 1, length + 1, output_stream) != static_cast<std::size_t>(length + 1)) engine_exit(1);
}

bool my_file_read_line(std::FILE* stream, char* buffer, int size, bool* complete) {
  if (size < 2) engine_fatal("my_file_read_line(): buffer too small\n");
  // Character by character (the stream is unbuffered anyway), so that a NUL byte inside a line
  // cannot hide its newline; the NUL itself reads as a blank, so it cannot cut the line short.
  int length = 0;
  bool whole = false;
  // A line counts as whole only when its newline or the end of file is met inside this loop. With
  // size 8, seven characters fill the buffer, the loop ends, and whatever follows stays in the
  // stream for the next call.
  while (length < size - 1) {
    const int c = std::getc(stream);
    if (c == EOF) {
      if (std::ferror(stream)) engine_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
      // End of file with nothing read is the only false result. A last line without a newline is
      // still delivered and counts as whole.
      if (length == 0) return false;
      whole = true;
      break;
    }
    if (c == '\n') {
      whole = true;
      break;
    }
    buffer[length++] = c == '\0' ? ' ' : static_cast<char>(c);
  }
  buffer[length] = '\0';
  if (complete != nullptr) *complete = whole;
  return true;
}

bool my_file_read_line(std::FILE* stream, char* buffer, int size) {
  return my_file_read_line(stream, buffer, size, nullptr);
}

void engine_read_line(char* buffer, int size) {
  if (input_stream == nullptr || !my_file_read_line(input_stream, buffer, size)) engine_exit(0);
}

bool engine_read_whole_line(char* buffer, int size) {
  bool complete = true;
  if (input_stream == nullptr || !my_file_read_line(input_stream, buffer, size, &complete)) engine_exit(0);
  if (complete) return true;
  // Skip the rest of an over-long line so that its tail is not taken for a command.
  char rest[4096];
  // Reads on in chunks until one contains the newline. At end of file the reader returns false,
  // which ends the loop too; the next call then ends the process.
  while (my_file_read_line(input_stream, rest, sizeof rest, &complete) && !complete) {
  }
  buffer[0] = '\0';
  return false;
}

void* my_malloc(std::size_t size) {
  // malloc(0) may return null without having failed, so one byte is requested to keep null a sure
  // sign of failure.
  void* address = std::malloc(size == 0 ? 1 : size);
  if (address == nullptr) engine_fatal("my_malloc(): malloc(): %s\n", std::strerror(errno));
  return address;
}

void my_free(void* address) { std::free(address); }

bool text_equal_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // tolower() is defined only for unsigned char values and EOF, so a plain char with a negative
    // value must be converted first.
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

char* text_copy(const char* text) {
  std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(my_malloc(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

void text_replace(char** slot, const char* text) {
  // The copy is made before the old text is freed, so `text` may point into the string being
  // replaced. The slot must hold null or memory from malloc.
  char* copy = text_copy(text);
  std::free(*slot);
  *slot = copy;
}

void random_seed(unsigned seed) { std::srand(seed); }

int random_below(int n) {
  // The divisor is one more than the largest rand(), so the fraction stays below 1 and the result
  // below n: with n = 10, a draw halfway up gives 5. Adding 1.0 in double avoids overflowing int.
  return static_cast<int>((static_cast<double>(n) * std::rand()) / (static_cast<double>(RAND_MAX) + 1.0));
}

double now_real() {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) engine_fatal("now_real(): gettimeofday(): %s\n", std::strerror(errno));
  return tv.tv_sec + tv.tv_usec * 1e-6;
}

double now_cpu() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) engine_fatal("now_cpu(): getrusage(): %s\n", std::strerror(errno));
  // Counts user time only, over all threads of the process; system time is left out.
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6;
}

bool input_available() {
  if (input_fd < 0) return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(input_fd, &set);
  struct timeval timeout = {0, 0};
  int ready = select(input_fd + 1, &set, nullptr, nullptr, &timeout);
  if (ready < 0) {
    // A signal that interrupts the wait is no error: it reports no input, and the caller can poll
    // again.
    if (errno == EINTR) return false;
    engine_fatal("input_available(): select(): %s\n", std::strerror(errno));
  }
  return ready > 0;
}

void stopwatch_reset(Stopwatch* watch) {
  watch->is_running = false;
  watch->wall_start = watch->cpu_start = 0.0;
  watch->wall_total = watch->cpu_total = 0.0;
}

void stopwatch_start(Stopwatch* watch) {
  // The totals are left alone, so successive start and stop pairs add up: runs of 2 s and 3 s read
  // as 5 s.
  watch->is_running = true;
  watch->wall_start = now_real();
  watch->cpu_start = now_cpu();
}

void stopwatch_stop(Stopwatch* watch) {
  if (!watch->is_running) return;
  watch->wall_total += now_real() - watch->wall_start;
  watch->cpu_total += now_cpu() - watch->cpu_start;
  watch->is_running = false;
}

double stopwatch_wall(const Stopwatch* watch) {
  double total = watch->wall_total;
  if (watch->is_running) total += now_real() - watch->wall_start;
  // The wall clock is the time of day and may be set back while the watch runs, so a negative sum
  // reads as zero.
  return total < 0.0 ? 0.0 : total;
}

double stopwatch_cpu(const Stopwatch* watch) {
  double total = watch->cpu_total;
  if (watch->is_running) total += now_cpu() - watch->cpu_start;
  return total < 0.0 ? 0.0 : total;
}

double stopwatch_load(const Stopwatch* watch) {
  double wall = stopwatch_wall(watch);
  double cpu = stopwatch_cpu(watch);
  if (wall <= 0.0 || cpu <= 0.0) return 0.0;
  double load = cpu / wall;
  // Several busy threads can use more CPU time than wall time, hence the cap: 1.5 s of CPU in 2 s
  // gives 0.75, while 3 s in 2 s gives 1.
  return load > 1.0 ? 1.0 : load;
}

}  // namespace engine

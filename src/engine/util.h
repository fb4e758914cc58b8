#pragma once
// Engine utilities: the engine's two streams, line output and input, fatal errors and the process
// end (both through a replaceable hook), text helpers, random numbers and clocks.
#include <cstddef>
#include <cstdio>

namespace engine {

// Opens the engine's input and output streams, unbuffered, on the two pipe descriptors.
void streams_open(int in_fd, int out_fd);
std::FILE* engine_input();
std::FILE* engine_output();

// Every process end of the engine reaches this hook; the default flushes and calls _Exit.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);  // nullptr restores the default

// The ordinary end of the process (quit, end of input).
[[noreturn]] void engine_exit(int status);
// Prints the message on standard error and ends the process with status 1.
[[noreturn]] void engine_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats one line (at most 4095 characters) and writes it with a newline to the output stream.
void engine_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads one line (newline removed) into `buffer`; at end of input the process ends with status 0.
void engine_read_line(char* buffer, int size);
// Like engine_read_line, but a line longer than the buffer is read to its end and dropped:
// false and an empty buffer then.
bool engine_read_whole_line(char* buffer, int size);
// Reads at most size - 1 characters up to a newline; false at end of file with nothing read.
// `complete` (optional) tells whether the whole line fitted.
bool my_file_read_line(std::FILE* stream, char* buffer, int size);
bool my_file_read_line(std::FILE* stream, char* buffer, int size, bool* complete);

void* my_malloc(std::size_t size);
void my_free(void* address);

bool text_equal_nocase(const char* a, const char* b);
char* text_copy(const char* text);
void text_replace(char** slot, const char* text);

void random_seed(unsigned seed);
int random_below(int n);

double now_real();
double now_cpu();
// True when the input descriptor has data waiting (zero time-out).
bool input_available();

struct Stopwatch {
  bool is_running;
  double wall_start;
  double cpu_start;
  double wall_total;
  double cpu_total;
};

void stopwatch_reset(Stopwatch* watch);
void stopwatch_start(Stopwatch* watch);
void stopwatch_stop(Stopwatch* watch);
double stopwatch_wall(const Stopwatch* watch);
double stopwatch_cpu(const Stopwatch* watch);
double stopwatch_load(const Stopwatch* watch);

}  // namespace engine

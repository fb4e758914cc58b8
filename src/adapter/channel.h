#pragma once
// Buffered line channels to the front end ("XBOARD") and to the engine ("ENGINE"), each line
// logged; and the wall and processor clocks with the stopwatch built on them.
#include "adapter/settings.h"

namespace adapter {

constexpr int ChannelBufferSize = 16384;

struct LineChannel {
  int read_fd;
  int write_fd;
  const char* label;  // "XBOARD" or "ENGINE", used in log lines
  bool at_eof;        // end of file (a read of no bytes) was seen on read_fd
  int held;           // bytes held in inbox
  int queued;         // bytes queued in outbox
  char inbox[ChannelBufferSize];
  char outbox[ChannelBufferSize];
};

// The two channels of the adapter.
LineChannel* xboard_channel();
LineChannel* engine_channel();

// Sets the descriptors and the label, then channel_reset.
void channel_open(LineChannel* channel, int read_fd, int write_fd, const char* label);
// at_eof false, nothing held or queued.
void channel_reset(LineChannel* channel);
// True at end of file or when a whole line is held.
bool channel_has_line(const LineChannel* channel);
// One read into the free part of inbox; fatal when inbox is full.
void io_get_update(LineChannel* channel);
// Takes one line (carriage returns dropped) into `line` of `size` bytes: true when a line was
// taken, false at end of file. A line of size or more characters is fatal, never overrun.
bool io_get_line(LineChannel* channel, char* line, int size);
// Sends the queued text followed by the formatted text as one line (send the queue alone with
// the format "%s" and "": an empty format draws a warning). A peer that has gone away drops the
// line quietly.
void io_send(LineChannel* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends the formatted text to the queue without sending.
void io_send_queue(LineChannel* channel, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Shorthands on the two channels.
void xboard_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void engine_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void engine_write_part(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits for one engine line; at the engine's end of file the process ends with status 0.
void engine_read(char* line, int size);

// Wall-clock time and user-mode processor time of the process, in seconds.
double now_real();
double now_cpu();

struct Stopwatch {
  double wall_start;
  double cpu_start;
  double wall_total;
  double cpu_total;
  bool is_running;
};

void stopwatch_reset(Stopwatch* watch);
void stopwatch_start(Stopwatch* watch);
void stopwatch_stop(Stopwatch* watch);
double stopwatch_wall(const Stopwatch* watch);  // never negative
double stopwatch_cpu(const Stopwatch* watch);

}  // namespace adapter

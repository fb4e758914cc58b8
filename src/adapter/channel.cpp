// Line channels over pipe pairs, with every line logged; the wall and processor clocks.
#include "adapter/channel.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "adapter/settings.h"

namespace adapter {

namespace {

// Turns raw pipe bytes into lines and formatted text into whole lines, for two channels shared
// through the accessors below. Input goes from io_get_update, which appends to inbox, to
// io_get_line, which takes out the oldest line; channel_has_line tells which of the two to call
// next. Output may build up in outbox through the queueing calls until a send adds the line feed
// and writes it all. The stopwatches are separate and add up intervals from the two clocks.
LineChannel the_xboard_channel;
LineChannel the_engine_channel;

// Room left in outbox for text: one byte stays for the line feed and one for the terminator.
constexpr int OutboxTextLimit = ChannelBufferSize - 2;

// Formats after the queued text; returns the formatted length. Overflow is fatal, and the queue
// is emptied first so that the shutdown can still use the channel.
int format_queued(LineChannel* channel, const char* who, const char* format, va_list args) {
  int room = ChannelBufferSize - channel->queued;
  // vsnprintf returns the length the full text needs even when it had to cut it, so the sum below
  // detects text that did not fit.
  int length = std::vsnprintf(channel->outbox + channel->queued, room, format, args);
  if (length < 0) length = 0;
  if (channel->queued + length > OutboxTextLimit) {
    channel->queued = 0;
    channel->outbox[0] = '\0';
    adapter_fatal("%s(): buffer overflow\n", who);
  }
  return length;
}

void send_formatted(LineChannel* channel, const char* format, va_list args) {
  int length = format_queued(channel, "io_send", format, args);
  int total = channel->queued + length;
  // Logged before the line feed goes in, because that byte overwrites the terminator and outbox is
  // then no longer a C string.
  adapter_log("> %s %s\n", channel->label, channel->outbox);
  channel->outbox[total++] = '\n';
  // Emptied before writing, so an early return on EPIPE can't leave old text in front of the next
  // line.
  channel->queued = 0;
  int written = 0;
  // A pipe may accept only part of the bytes: after 10 of 25, the next write starts at offset 10
  // and asks for 15.
  while (written < total) {
    ssize_t n = write(channel->write_fd, channel->outbox + written, total - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) return;  // the reader has gone: the line is dropped
      adapter_fatal("my_write(): write(): %s\n", std::strerror(errno));
    }
    written += static_cast<int>(n);
  }
}

}  // namespace

LineChannel* xboard_channel() { return &the_xboard_channel; }
LineChannel* engine_channel() { return &the_engine_channel; }

void channel_open(LineChannel* channel, int read_fd, int write_fd, const char* label) {
  channel->read_fd = read_fd;
  channel->write_fd = write_fd;
  channel->label = label;
  channel_reset(channel);
}

void channel_reset(LineChannel* channel) {
  channel->at_eof = false;
  channel->held = 0;
  channel->queued = 0;
}

// End of file counts as a line, so that a waiting loop stops and io_get_line gets to report it.
bool channel_has_line(const LineChannel* channel) {
  return channel->at_eof || std::memchr(channel->inbox, '\n', channel->held) != nullptr;
}

void io_get_update(LineChannel* channel) {
  // With no room left, read would be asked for 0 bytes and return 0, which would pass for end of
  // file.
  if (channel->held >= ChannelBufferSize) adapter_fatal("io_get_update(): buffer overflow\n");
  for (;;) {
    ssize_t n = read(channel->read_fd, channel->inbox + channel->held,
                     ChannelBufferSize - channel->held);
    if (n < 0) {
      if (errno == EINTR) continue;
      adapter_fatal("my_read(): read(): %s\n", std::strerror(errno));
    }
    if (n == 0) {
      channel->at_eof = true;
    } else {
      channel->held += static_cast<int>(n);
    }
    return;
  }
}

// Lines still buffered at end of file are delivered first; false comes once no line feed is left,
// and an unfinished last line is not handed out.
bool io_get_line(LineChannel* channel, char* line, int size) {
  const char* end = static_cast<const char*>(std::memchr(channel->inbox, '\n', channel->held));
  if (end == nullptr) {
    if (!channel->at_eof) adapter_fatal("io_get_line(): no EOL in buffer\n");
    adapter_log("< %s EOF\n", channel->label);
    return false;
  }
  int line_length = static_cast<int>(end - channel->inbox);
  int stored = 0;
  for (int i = 0; i < line_length; i++) {
    char c = channel->inbox[i];
    if (c == '\r') continue;
    if (stored + 1 >= size) adapter_fatal("io_get_line(): buffer overflow\n");
    line[stored++] = c;
  }
  // An empty line never enters the loop, so its size check has not run yet.
  if (size <= 0) adapter_fatal("io_get_line(): buffer overflow\n");
  line[stored] = '\0';
  // With "ab\r\ncd" held, line_length is 3, stored is 2 and consumed is 4, leaving "cd" at the
  // front of inbox.
  int consumed = line_length + 1;
  channel->held -= consumed;
  std::memmove(channel->inbox, channel->inbox + consumed, channel->held);
  adapter_log("< %s %s\n", channel->label, line);
  return true;
}

void io_send(LineChannel* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  send_formatted(channel, format, args);
  va_end(args);
}

// Nothing is written or logged until a later send on the same channel completes the line.
void io_send_queue(LineChannel* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  channel->queued += format_queued(channel, "io_send_queue", format, args);
  va_end(args);
}

void xboard_write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  send_formatted(xboard_channel(), format, args);
  va_end(args);
}

void engine_write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  send_formatted(engine_channel(), format, args);
  va_end(args);
}

void engine_write_part(const char* format, ...) {
  va_list args;
  va_start(args, format);
  engine_channel()->queued += format_queued(engine_channel(), "io_send_queue", format, args);
  va_end(args);
}

// Blocks until the engine has sent a whole line; at end of file the adapter exits instead of
// returning.
void engine_read(char* line, int size) {
  LineChannel* channel = engine_channel();
  while (!channel_has_line(channel)) io_get_update(channel);
  if (!io_get_line(channel, line, size)) adapter_exit(0);
}

// --- Clocks ---

double now_real() {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) {
    adapter_fatal("now_real(): gettimeofday(): %s\n", std::strerror(errno));
  }
  return tv.tv_sec + tv.tv_usec * 1e-6;
}

// User time of this process only: system time and child processes are not counted.
double now_cpu() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) {
    adapter_fatal("now_cpu(): getrusage(): %s\n", std::strerror(errno));
  }
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6;
}

void stopwatch_reset(Stopwatch* watch) {
  watch->wall_start = 0.0;
  watch->cpu_start = 0.0;
  watch->wall_total = 0.0;
  watch->cpu_total = 0.0;
  watch->is_running = false;
}

// Totals are kept, so runs of 2 and 3 seconds add up to 5.
void stopwatch_start(Stopwatch* watch) {
  watch->is_running = true;
  watch->wall_start = now_real();
  watch->cpu_start = now_cpu();
}

// Needs a running watch: with wall_start at 0, the whole time since the epoch would be added.
void stopwatch_stop(Stopwatch* watch) {
  watch->wall_total += now_real() - watch->wall_start;
  watch->cpu_total += now_cpu() - watch->cpu_start;
  watch->is_running = false;
  watch->wall_start = 0.0;
  watch->cpu_start = 0.0;
}

double stopwatch_wall(const Stopwatch* watch) {
  double total = watch->wall_total;
  if (watch->is_running) total += now_real() - watch->wall_start;
  // The wall clock can be set back during a run, which would make the sum negative.
  return total < 0.0 ? 0.0 : total;
}

double stopwatch_cpu(const Stopwatch* watch) {
  double total = watch->cpu_total;
  if (watch->is_running) total += now_cpu() - watch->cpu_start;
  return total < 0.0 ? 0.0 : total;
}

}  // namespace adapter

// Line channels over real pipes, their overflow rules and logging; the stopwatch.
#include "adapter/channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base_support.h"

namespace adapter {
namespace {

using base_test::AdapterExit;
using base_test::Pipe;
using base_test::TempFile;

// Runs one line channel over two pipes: the test plays the peer, putting raw bytes into one and
// reading what the channel sent from the other. Input goes through io_get_update, which fills the
// inbox, and io_get_line, which takes a line out once channel_has_line is true. Output is gathered
// by io_send_queue and leaves as one line with io_send. Fatal errors arrive as AdapterExit
// exceptions, so a test can compare their message and go on. The stopwatch test at the end stands
// alone.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::fresh_adapter();
    channel_open(&channel, in.read_end, out.write_end, "ENGINE");
  }
  void TearDown() override {
    log_close();
    set_exit_hook(nullptr);
  }

  // Reads as the adapter's loops do: update until a line (or end of file) is held.
  bool next_line(char* line, int size) {
    while (!channel_has_line(&channel)) io_get_update(&channel);
    return io_get_line(&channel, line, size);
  }

  // The fatal message the call ends with, or "" when it returns.
  template <typename Call>
  std::string fatal_of(Call call) {
    // The capture has to be ended on both ways out. Text printed by a call that returns normally
    // is thrown away, so "" means only that nothing fatal happened.
    testing::internal::CaptureStderr();
    try {
      call();
    } catch (const AdapterExit&) {
      return testing::internal::GetCapturedStderr();
    }
    testing::internal::GetCapturedStderr();
    return "";
  }

  std::string drain_output() {
    // Without closing the write end the read loop would never see end of file. The channel can
    // send nothing after this.
    out.close_write();
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out.read_end, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

  Pipe in;
  Pipe out;
  LineChannel channel;
};

TEST_F(ChannelTest, LineInSeveralReadsDeliveredOnceWhole) {
  char line[LineSize];
  in.put("posi");
  io_get_update(&channel);
  EXPECT_FALSE(channel_has_line(&channel));
  in.put("tion start");
  io_get_update(&channel);
  EXPECT_FALSE(channel_has_line(&channel));
  in.put("pos\nnext\n");
  ASSERT_TRUE(next_line(line, sizeof line));
  EXPECT_STREQ(line, "position startpos");
  ASSERT_TRUE(next_line(line, sizeof line));
  EXPECT_STREQ(line, "next");
  // Both lines arrived in one read; taking them must leave nothing behind in the inbox.
  EXPECT_EQ(channel.held, 0);
}

TEST_F(ChannelTest, CarriageReturnsAreDropped) {
  char line[LineSize];
  // The carriage return is dropped in mid-line as well as before the line feed, and the last,
  // empty line is still delivered.
  in.put("uciok\r\nab\rcd\n\n");
  ASSERT_TRUE(next_line(line, sizeof line));
  EXPECT_STREQ(line, "uciok");
  ASSERT_TRUE(next_line(line, sizeof line));
  EXPECT_STREQ(line, "abcd");
  ASSERT_TRUE(next_line(line, sizeof line));
  EXPECT_STREQ(line, "");
}

TEST_F(ChannelTest, LineLengthLimit) {
  // The extra bytes leave room for a guard behind the size that is passed on.
  char line[LineSize + 8];
  // 4095 characters and the closing zero are the most that fits; one character more is fatal
  // below.
  in.put(std::string(4095, 'a') + "\n");
  ASSERT_TRUE(next_line(line, LineSize));
  EXPECT_EQ(std::string(line).size(), 4095u);
  // A carriage return does not count against the limit.
  in.put(std::string(4095, 'b') + "\r\n");
  ASSERT_TRUE(next_line(line, LineSize));
  EXPECT_EQ(std::string(line).size(), 4095u);

  in.put(std::string(4096, 'c') + "\n");
  line[LineSize] = 'Z';
  EXPECT_EQ(fatal_of([&] { next_line(line, LineSize); }), "io_get_line(): buffer overflow\n");
  EXPECT_EQ(line[LineSize], 'Z');  // nothing was written past the buffer
}

TEST_F(ChannelTest, FullInboxWithoutLineFeedIsFatal) {
  std::string block(ChannelBufferSize, 'x');
  // A pipe may hold less than the whole block, so writing it from this thread could block with
  // nobody reading.
  std::thread writer([&] { in.put(block); });
  while (channel.held < ChannelBufferSize) io_get_update(&channel);
  writer.join();
  EXPECT_FALSE(channel_has_line(&channel));
  // With a full inbox and no line feed no line can be taken out to make room, so a further update
  // cannot go on.
  EXPECT_EQ(fatal_of([&] { io_get_update(&channel); }), "io_get_update(): buffer overflow\n");
}

TEST_F(ChannelTest, EndOfFileInsideALine) {
  TempFile log("", false);
  ASSERT_TRUE(log_open(log.path.c_str()));
  char line[LineSize];
  // The unfinished line is neither returned nor logged. Each attempt to read on logs end of file
  // again, hence two EOF entries.
  in.put("whole\npartial");
  in.close_write();
  ASSERT_TRUE(next_line(line, sizeof line));
  EXPECT_STREQ(line, "whole");
  EXPECT_FALSE(next_line(line, sizeof line));
  EXPECT_TRUE(channel.at_eof);
  EXPECT_FALSE(next_line(line, sizeof line));  // stays at end of file
  log_close();
  EXPECT_EQ(log.read(), "< ENGINE whole\n< ENGINE EOF\n< ENGINE EOF\n");
}

TEST_F(ChannelTest, SendsAreLoggedAndWrittenAsOneLine) {
  TempFile log("", false);
  ASSERT_TRUE(log_open(log.path.c_str()));
  io_send_queue(&channel, "position");
  io_send_queue(&channel, " startpos");
  io_send_queue(&channel, " moves %s", "e2e4");
  // Empty text still finishes the line: it sends and logs the queued pieces together.
  io_send(&channel, "%s", "");
  io_send(&channel, "go wtime %d", 1000);
  log_close();
  EXPECT_EQ(log.read(), "> ENGINE position startpos moves e2e4\n> ENGINE go wtime 1000\n");
  EXPECT_EQ(drain_output(), "position startpos moves e2e4\ngo wtime 1000\n");
}

TEST_F(ChannelTest, LongSendWithinTheBufferIsWhole) {
  // The longest line the buffer allows goes out whole.
  std::string text(ChannelBufferSize - 2, 'm');
  std::string got;
  // The line may be longer than the pipe can hold, so a reader must drain it while io_send is
  // writing. It stops at the text plus its line feed.
  std::thread reader([&] {
    char buffer[4096];
    while (got.size() < text.size() + 1) {
      ssize_t n = read(out.read_end, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, n);
    }
  });
  io_send(&channel, "%s", text.c_str());
  reader.join();
  EXPECT_EQ(got, text + "\n");
}

TEST_F(ChannelTest, SendOverflowIsFatal) {
  // One piece of 9000 fits in the buffer, two do not.
  std::string half(9000, 'q');
  io_send_queue(&channel, "%s", half.c_str());
  EXPECT_EQ(fatal_of([&] { io_send_queue(&channel, "%s", half.c_str()); }),
            "io_send_queue(): buffer overflow\n");
  // The overflow also drops what was queued before it.
  EXPECT_EQ(channel.queued, 0);
  base_test::fresh_adapter();
  io_send_queue(&channel, "%s", half.c_str());
  EXPECT_EQ(fatal_of([&] { io_send(&channel, "%s", half.c_str()); }),
            "io_send(): buffer overflow\n");
}

TEST_F(ChannelTest, SendToAClosedPeerIsDroppedQuietly) {
  // A write to a pipe without a reader fails. The line is lost, but there is no fatal error and
  // the queue is emptied.
  out.close_read();
  EXPECT_EQ(fatal_of([&] { io_send(&channel, "bestmove e2e4"); }), "");
  EXPECT_EQ(channel.queued, 0);
}

TEST(Stopwatch, RunsStopsAndResets) {
  Stopwatch watch;
  stopwatch_reset(&watch);
  EXPECT_EQ(stopwatch_wall(&watch), 0.0);
  stopwatch_start(&watch);
  usleep(20000);
  double first = stopwatch_wall(&watch);
  // The bound lies below the 20 ms slept, and there is no upper one because a busy machine may
  // sleep much longer.
  EXPECT_GT(first, 0.015);
  usleep(5000);
  EXPECT_GT(stopwatch_wall(&watch), first);
  stopwatch_stop(&watch);
  double stopped = stopwatch_wall(&watch);
  usleep(5000);
  // Exact equality holds because a stopped watch no longer looks at the clock.
  EXPECT_EQ(stopwatch_wall(&watch), stopped);
  EXPECT_GE(stopwatch_cpu(&watch), 0.0);
  stopwatch_reset(&watch);
  EXPECT_EQ(stopwatch_wall(&watch), 0.0);
  EXPECT_EQ(stopwatch_cpu(&watch), 0.0);
}

}  // namespace
}  // namespace adapter

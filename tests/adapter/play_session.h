#pragma once
// A whole adapter on a thread over real pipes, with a scripted engine: the test writes front-end
// lines, reads the adapter's replies, sees every UCI line the adapter sends and makes the engine
// answer. Automatic answers: "uci" (id, options, "uciok"), "isready", "quit", and "stop" while a
// search is outstanding (with `stop_reply`).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/settings.h"

namespace play_test {

constexpr const char* DefaultUciReply =
    "id name Scripted Engine\n"
    "id author Tests\n"
    "option name Hash type spin default 16 min 1 max 1024\n"
    "option name Ponder type check default false\n"
    "option name UCI_Chess960 type check default false\n"
    "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never\n";

struct SessionExit {
  int status;
};

[[noreturn]] inline void throwing_exit(int status) { throw SessionExit{status}; }

// Lines arriving on a descriptor, collected by a reader thread; waits look for a line by prefix.
class LineLog {
 public:
  void add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }
  // The first line from the read position on that starts with `prefix`; the read position moves
  // past it. Empty (and a test failure by the caller) when none comes within the time.
  bool next(const std::string& prefix, std::string* found, double seconds = 10) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      for (size_t i = cursor_; i < lines_.size(); i++) {
        if (lines_[i].compare(0, prefix.size(), prefix) == 0) {
          if (found != nullptr) *found = lines_[i];
          cursor_ = i + 1;
          return true;
        }
      }
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
  }
  // Waits until `count` lines in all start with `prefix`; the read position stays.
  bool wait_count(const std::string& prefix, int count, double seconds = 10) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int seen = 0;
      for (const std::string& line : lines_) seen += line.compare(0, prefix.size(), prefix) == 0;
      if (seen >= count) return true;
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
  }
  // Lines from the read position on (the position moves to the end).
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> rest(lines_.begin() + static_cast<long>(cursor_), lines_.end());
    cursor_ = lines_.size();
    return rest;
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  size_t cursor_ = 0;
};

// The next line of `log` that starts with `prefix`; a test failure and "" when none comes.
inline std::string next_line(LineLog& log, const std::string& prefix) {
  std::string line;
  EXPECT_TRUE(log.next(prefix, &line)) << "no line starting with \"" << prefix << "\"";
  return line;
}

inline void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Reads lines from `fd` until end of file, handing each to `on_line`.
template <typename F>
void read_lines(int fd, F on_line) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    pending.append(buffer, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      on_line(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
  }
}

class Session {
 public:
  // `adapter_settings` are INI lines of the adapter's own section.
  explicit Session(const std::string& adapter_settings = "",
                   const std::string& uci_reply = DefaultUciReply)
      : uci_reply_(uci_reply) {
    std::signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/tarvik_play_XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    dir_ = dir;
    std::ofstream(dir_ + "/tarvikchess.ini") << adapter_settings << "\n[engine]\n";
    setenv("TARVIKCHESS_PKGDATADIR", dir_.c_str(), 1);
    int fds[8];
    for (int i = 0; i < 4; i++) {
      if (pipe(fds + 2 * i) != 0) std::abort();
    }
    front_in_[0] = fds[0], front_in_[1] = fds[1];
    front_out_[0] = fds[2], front_out_[1] = fds[3];
    engine_in_[0] = fds[4], engine_in_[1] = fds[5];    // adapter -> engine
    engine_out_[0] = fds[6], engine_out_[1] = fds[7];  // engine -> adapter
    adapter::set_exit_hook(throwing_exit);
    engine_thread_ = std::thread([this] { run_engine(); });
    reply_thread_ = std::thread([this] {
      read_lines(front_out_[0], [this](const std::string& line) { replies.add(line); });
    });
    adapter_thread_ = std::thread([this] {
      try {
        adapter::adapter_main(front_in_[0], front_out_[1], engine_out_[0], engine_in_[1], nullptr);
      } catch (const SessionExit& exit) {
        status_ = exit.status;
      }
      close(front_out_[1]);
      close(engine_in_[1]);
    });
  }

  ~Session() {
    if (!finished_) finish();
    std::string ini = dir_ + "/tarvikchess.ini";
    std::remove(ini.c_str());
    rmdir(dir_.c_str());
    adapter::set_exit_hook(nullptr);
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& dir() const { return dir_; }

  // Front-end lines to the adapter (each gets its line feed).
  void send(const std::string& line) { write_all(front_in_[1], line + "\n"); }
  // A line from the engine to the adapter.
  void engine_say(const std::string& line) {
    if (line.compare(0, 8, "bestmove") == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (searches_ > 0) searches_--;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (engine_out_[1] >= 0) write_all(engine_out_[1], line + "\n");
  }
  void set_stop_reply(const std::string& move) {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_reply_ = move;
  }
  // The engine's memory holds tables of at most `megabytes`: a larger one is halved until it
  // fits, and said as the engine says it (none at all below 1 MB).
  void set_table_memory(int megabytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_memory_ = megabytes;
  }

  // Waits until every line sent so far has been handled: the adapter answers a ping, and the
  // engine has received every line sent before it (a "hashon" marks the place).
  // The read positions stay where they are.
  void sync() {
    syncs_++;
    send("hashon");
    send("ping " + std::to_string(syncs_));
    replies.wait_count("pong " + std::to_string(syncs_), 1);
    engine.wait_count("hashon", syncs_);
  }

  // Ends the adapter with "quit" (or end of file) and returns its status.
  int finish(bool by_quit = true) {
    if (by_quit) send("quit");
    close(front_in_[1]);
    adapter_thread_.join();
    close_engine_output();
    engine_thread_.join();
    reply_thread_.join();
    close(front_in_[0]);
    close(front_out_[0]);
    close(engine_in_[0]);
    close(engine_out_[0]);
    finished_ = true;
    return status_;
  }

  LineLog replies;  // lines the adapter wrote to the front end
  LineLog engine;   // lines the adapter wrote to the engine

 private:
  void run_engine() {
    read_lines(engine_in_[0], [this](const std::string& line) {
      engine.add(line);
      if (line == "uci") {
        to_adapter(uci_reply_ + "uciok\n");
      } else if (line == "isready") {
        to_adapter("readyok\n");
      } else if (line.compare(0, 26, "setoption name Hash value ") == 0) {
        say_table_made(std::atoi(line.c_str() + 26));
      } else if (line.compare(0, 2, "go") == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        searches_++;
      } else if (line == "stop") {
        std::string reply;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (searches_ == 0) return;
          searches_--;
          reply = stop_reply_;
        }
        to_adapter("bestmove " + reply + "\n");
      } else if (line == "quit") {
        close_engine_output();
      }
    });
  }

  void say_table_made(int asked) {
    int limit;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      limit = table_memory_;
    }
    if (limit < 0 || asked <= limit) return;
    int made = asked;
    while (made > limit) made /= 2;
    const std::string head = "info string hash of " + std::to_string(asked) + " MB cannot be allocated, ";
    to_adapter(head + (made >= 1 ? std::to_string(made) + " MB used\n" : "searching without a table\n"));
  }

  void to_adapter(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (engine_out_[1] >= 0) write_all(engine_out_[1], text);
  }
  void close_engine_output() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (engine_out_[1] >= 0) close(engine_out_[1]);
    engine_out_[1] = -1;
  }

  int table_memory_ = -1;  // no limit
  std::string uci_reply_;
  std::string dir_;
  int front_in_[2], front_out_[2], engine_in_[2], engine_out_[2];
  std::thread adapter_thread_, engine_thread_, reply_thread_;
  std::mutex mutex_;
  int searches_ = 0;
  int syncs_ = 0;
  std::string stop_reply_ = "a2a3";
  int status_ = -1;
  bool finished_ = false;
};

}  // namespace play_test

#pragma once
// Test support for the adapter's base: an exit hook that throws instead of ending the process,
// pipes, temporary files, and a scripted engine on a thread that answers UCI lines.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/settings.h"
#include "adapter/startup.h"

namespace base_test {

// Thrown by the exit hook: the adapter tried to end the process with this status.
struct AdapterExit {
  int status;
};

[[noreturn]] inline void throwing_exit(int status) { throw AdapterExit{status}; }

// Every test starts from fresh settings with the throwing hook installed.
inline void fresh_adapter() {
  std::signal(SIGPIPE, SIG_IGN);
  adapter::set_exit_hook(throwing_exit);
  adapter::settings_reset();
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  void put(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(write_end, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
};

// A file under the system's temporary directory, removed at the end of the test.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& contents = "", bool create = true) {
    char name[] = "/tmp/tarvik_base_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    path = name;
    if (create) {
      std::ofstream(path) << contents;
    } else {
      std::remove(path.c_str());
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string read() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// A scripted UCI engine on its own thread: answers "uci" with `uci_reply` (the lines before
// "uciok"), "isready" with "readyok", and "quit" by closing its output. Every line it receives
// is recorded.
class FakeEngine {
 public:
  explicit FakeEngine(std::string uci_reply) : uci_reply_(std::move(uci_reply)) {
    thread_ = std::thread([this] { run(); });
  }
  ~FakeEngine() {
    to_engine.close_write();
    if (thread_.joinable()) thread_.join();
  }
  // The adapter's ends: it reads engine_out() and writes engine_in().
  int adapter_reads() const { return from_engine.read_end; }
  int adapter_writes() const { return to_engine.write_end; }

  std::vector<std::string> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Closes the adapter's write end so the engine thread sees end of input and stops.
  void finish() {
    to_engine.close_write();
    if (thread_.joinable()) thread_.join();
  }

  Pipe to_engine;
  Pipe from_engine;

 private:
  void run() {
    std::string pending;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(to_engine.read_end, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_.push_back(line);
        }
        if (line == "uci") {
          from_engine.put(uci_reply_ + "uciok\n");
        } else if (line == "isready") {
          from_engine.put("readyok\n");
        } else if (line == "quit") {
          from_engine.close_write();
        }
      }
    }
    from_engine.close_write();
  }

  std::string uci_reply_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

}  // namespace base_test

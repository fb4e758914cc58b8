#pragma once
// Runs the engine's thread entry in this process on a pipe pair: write command lines, read its
// answers with a time-out. The exit hook turns the engine's process end into leaving its thread.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/util.h"

namespace engine_test {

struct EngineExited {
  int status;
};

inline int& last_exit_status() {
  static int status = -1;
  return status;
}

[[noreturn]] inline void throwing_exit_hook(int status) {
  last_exit_status() = status;
  throw EngineExited{status};
}

class EngineSession {
 public:
  EngineSession() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    to_engine_ = in[1];
    from_engine_ = out[0];
    engine_in_ = in[0];
    engine_out_ = out[1];
    last_exit_status() = -1;
    engine::set_exit_hook(throwing_exit_hook);
    thread_ = std::thread([this] {
      try {
        engine::engine_thread_main(engine_in_, engine_out_);
      } catch (const EngineExited&) {
      }
      exited_ = true;
    });
  }
  ~EngineSession() {
    if (!exited_) Send("quit");
    thread_.join();
    engine::set_exit_hook(nullptr);
    close(to_engine_);
    close(from_engine_);
    close(engine_in_);
    close(engine_out_);
  }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(to_engine_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // The next line, or false after `seconds` without one.
  bool ReadLine(std::string& line, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const std::size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        lines_.push_back(line);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{from_engine_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(from_engine_, buf, sizeof buf);
      if (n <= 0) return false;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Reads until a line starts with `prefix`; returns that line, or "" on time-out.
  std::string WaitFor(const std::string& prefix, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
      const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !ReadLine(line, left)) return "";
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
  }

  // Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }
  void ClearLines() { lines_.clear(); }
  bool Exited() const { return exited_; }
  // Waits up to `seconds` for the engine to end its process.
  bool WaitExit(double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exited_ && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exited_;
  }

 private:
  int to_engine_ = -1, from_engine_ = -1, engine_in_ = -1, engine_out_ = -1;
  std::thread thread_;
  std::atomic<bool> exited_{false};
  std::string pending_;
  std::vector<std::string> lines_;
};

// Reads every line up to and including the answer into `lines`; the answer, or "" on time-out.
inline std::string ReadUntilBestmove(EngineSession& engine, std::vector<std::string>& lines, double seconds = 20.0) {
  std::string line;
  while (engine.ReadLine(line, seconds)) {
    lines.push_back(line);
    if (line.compare(0, 9, "bestmove ") == 0) return line;
  }
  return "";
}

// The legal moves of the position, from the engine's "perft 1".
inline std::set<std::string> LegalMoves(EngineSession& engine, const std::string& fen) {
  engine.Send("position fen " + fen);
  engine.Send("perft 1");
  std::set<std::string> moves;
  std::string line;
  const std::regex entry(R"(([a-h][1-8][a-h][1-8][qrbn]?): 1)");
  std::smatch m;
  while (engine.ReadLine(line) && line.rfind("Nodes searched", 0) != 0) {
    if (std::regex_match(line, m, entry)) moves.insert(m[1]);
  }
  return moves;
}

// The move of a "bestmove" line.
inline std::string AnswerMove(const std::string& answer) { return answer.substr(9, answer.find(' ', 9) - 9); }

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace engine_test

#pragma once
// What the end-to-end drivers share: starting the program in a forked child, and reading what it
// writes on one descriptor until a text shows up, it stops writing, or a time-out passes.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline DeadlineIn(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(seconds));
}

// Milliseconds until `deadline`, 0 or less once it has passed.
inline long long MillisecondsLeft(Deadline deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now())
      .count();
}

// In the forked child, its standard descriptors already set: moves to `cwd` (when given), adds
// the "NAME=value" entries of `env`, and runs the program with `args`. Never returns.
[[noreturn]] inline void RunProgramInChild(std::vector<std::string>& args,
                                           std::vector<std::string>& env, const std::string& cwd) {
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
  for (auto& e : env) putenv(e.data());
  std::vector<char*> argv;
  std::string program = TARVIK_BINARY;
  argv.push_back(program.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Appends what `fd` has within `timeout_ms` to `output`; false at end of output or time-out.
inline bool ReadSome(int fd, std::string& output, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  output.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Reads from `fd` into `output` until `needle` appears at or after `from`; returns where it
// appears, or npos when the output ends or the time-out passes first.
inline std::size_t ReadUntil(int fd, std::string& output, const std::string& needle,
                             std::size_t from, double seconds) {
  const Deadline deadline = DeadlineIn(seconds);
  std::size_t found;
  while ((found = output.find(needle, from)) == std::string::npos) {
    long long left = MillisecondsLeft(deadline);
    if (left <= 0 || !ReadSome(fd, output, static_cast<int>(left))) return std::string::npos;
  }
  return found;
}

// A working directory of its own for one run of the program, removed with all it holds at the end,
// also when a failed assertion leaves the test early.
struct WorkDir {
  explicit WorkDir(const std::string& prefix = "tarvik-e2e") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  std::string path;
};

}  // namespace e2e

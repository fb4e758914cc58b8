#pragma once
// Runs the program as a child process on pipes, for end-to-end tests: write lines to its standard
// input, read its output until a text shows up or a time-out passes, collect its exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child.h"

namespace e2e {

class Process {
 public:
  // `args` excludes the program name; `env` entries are "NAME=value" added to the environment.
  explicit Process(std::vector<std::string> args, std::vector<std::string> env = {},
                   const std::string& cwd = "") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[0]); close(in[1]); close(out[0]); close(out[1]);
      RunProgramInChild(args, env, cwd);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Process() {
    CloseInput();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(stdin_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void CloseInput() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }
  // Stops reading the program's output, as an interface that closed its end of the pipe.
  void CloseOutput() {
    if (stdout_ >= 0) close(stdout_);
    stdout_ = -1;
  }
  // Waits for the program to end without reading its output; its exit status, -1 on a time-out
  // or a signal.
  int WaitExit(double seconds = 10) {
    for (int i = 0; i < seconds * 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  // Reads until `needle` appears in the output after position `from` (or the time-out passes);
  // returns whether it appeared. All output read so far stays in output().
  bool WaitFor(const std::string& needle, double seconds = 10, std::size_t from = 0) {
    return ReadUntil(stdout_, output_, needle, from, seconds) != std::string::npos;
  }
  // Reads everything until the child closes its output, then returns its exit status (-1 on a
  // time-out or a signal).
  int Wait(double seconds = 10) {
    const Deadline deadline = DeadlineIn(seconds);
    for (;;) {
      long long left = MillisecondsLeft(deadline);
      if (left <= 0) return -1;
      if (!ReadSome(stdout_, output_, static_cast<int>(left))) break;
    }
    return WaitExit(2);
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
  std::string output_;
};

// Runs the program to its end with `input` on standard input; returns {exit status, output}.
inline std::pair<int, std::string> RunProgram(std::vector<std::string> args, const std::string& input,
                                              double seconds = 20,
                                              std::vector<std::string> env = {}) {
  Process p(std::move(args), std::move(env));
  p.Write(input);
  p.CloseInput();
  int status = p.Wait(seconds);
  return {status, p.output()};
}

}  // namespace e2e

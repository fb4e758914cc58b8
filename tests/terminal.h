#pragma once
// Runs the program on a pseudo-terminal, as a person at a console would: typed text goes through
// the terminal's line discipline, and everything the program shows is collected.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child.h"

namespace e2e {

class Terminal {
 public:
  Terminal(std::vector<std::string> args, std::vector<std::string> env, const std::string& cwd) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    std::string slave_name = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int slave = open(slave_name.c_str(), O_RDWR);
      if (slave < 0) _exit(127);
      ioctl(slave, TIOCSCTTY, 0);
      termios mode;
      tcgetattr(slave, &mode);
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // keep the typed text out of the output
      mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
      tcsetattr(slave, TCSANOW, &mode);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master_);
      RunProgramInChild(args, env, cwd);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Type(const std::string& text) {
    if (write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
  }

  // Reads until `needle` shows up after `mark()` (or the time-out passes); moves the mark past it.
  bool WaitFor(const std::string& needle, double seconds = 30) {
    std::size_t found = ReadUntil(master_, output_, needle, mark_, seconds);
    if (found == std::string::npos) return false;
    mark_ = found + needle.size();
    return true;
  }

  // The exit status once the program has ended, -1 on a time-out.
  int Wait(double seconds = 10) {
    const Deadline deadline = DeadlineIn(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ReadSome(master_, output_, 10);
    }
    return -1;
  }

  const std::string& output() const { return output_; }
  // Output after the mark: what the last command printed so far.
  std::string Recent() const { return output_.substr(mark_); }
  std::size_t mark() const { return mark_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t mark_ = 0;
};

}  // namespace e2e

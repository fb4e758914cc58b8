// The front end's channel to the adapter, the steps of the polling main loop, and the --uci
// pass-through between the user and the engine thread.
#include "frontend/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <unistd.h>

#include "frontend/startup.h"

namespace frontend {

int to_adapter[2] = {-1, -1};
int from_adapter[2] = {-1, -1};
int to_engine[2] = {-1, -1};
int from_engine[2] = {-1, -1};

namespace {

char pending_user_input[BUF_SIZE];
char pending_adapter_output[BUF_SIZE];
bool user_input_closed = false;

bool Readable(int fd, const char* error_text) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval zero{0, 0};
  int ready = select(fd + 1, &set, nullptr, nullptr, &zero);
  if (ready < 0) std::printf("%s\n", error_text);
  return ready > 0;
}

// Appends what one read brings to a pending buffer, never past its end.
int PollInto(int fd, char* pending, const char* error_text) {
  if (!Readable(fd, error_text)) return 0;
  std::size_t used = std::strlen(pending);
  if (used + 1 >= BUF_SIZE) return 1;  // full: let the loop take lines out first
  char chunk[BUF_SIZE] = {};
  ssize_t n = read(fd, chunk, BUF_SIZE - 1 - used);
  if (n > 0) std::memcpy(pending + used, chunk, static_cast<std::size_t>(n));
  pending[used + (n > 0 ? n : 0)] = '\0';
  return n > 0 ? 1 : (n == 0 ? -1 : 0);
}

[[noreturn]] void SendFailed() {
  std::printf("Error sending message to engine.\n");
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace

int SendToEngine(char* line) {
  std::size_t length = std::strlen(line);
  line[length] = '\n';
  line[length + 1] = '\0';
  if (write(to_adapter[1], line, length + 1) != static_cast<ssize_t>(length + 1)) SendFailed();
  return 1;
}

void PollUserInput() { PollInto(0, pending_user_input, "Error reading user input."); }

int PollAdapterOutput() {
  return PollInto(from_adapter[0], pending_adapter_output, "Error reading engine input.");
}

int TakeLine(char* buffer, char* line) {
  char* newline = std::strchr(buffer, '\n');
  if (newline == nullptr) return 0;
  std::size_t length = static_cast<std::size_t>(newline - buffer) + 1;
  std::memcpy(line, buffer, length);
  line[length] = '\0';
  std::memmove(buffer, newline + 1, std::strlen(newline + 1) + 1);
  return 1;
}

// Placeholders for the console's interpreter; the polling loop calls them in this order.
void PrintPrompt() {}
void NextUserCommand() {}
void PrintThinkingIfDue() {}
void NextAdapterReply() {}

void ForwardUserInputToEngine() {
  if (user_input_closed || !Readable(0, "Error reading user input.")) return;
  char buffer[BUF_SIZE + 1] = {};
  ssize_t n = read(0, buffer, BUF_SIZE - 1);
  if (n <= 0) {
    // End of standard input: close the engine's input so that it ends the process normally.
    user_input_closed = true;
    close(to_engine[1]);
    return;
  }
  buffer[n] = '\n';
  if (write(to_engine[1], buffer, static_cast<std::size_t>(n) + 1) != n + 1) SendFailed();
}

void ForwardEngineOutputToUser() {
  if (!Readable(from_engine[0], "Error reading engine input.")) return;
  char buffer[BUF_SIZE];
  ssize_t n = read(from_engine[0], buffer, BUF_SIZE);
  if (n > 0 && write(1, buffer, static_cast<std::size_t>(n)) != n) return;
}

bool PassThroughUserClosed() { return user_input_closed; }

}  // namespace frontend

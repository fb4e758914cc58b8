// The adapter's main loop and xboard command interpreter.
#include "adapter/xboard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace adapter {

namespace {

int g_in = -1;
int g_out = -1;
std::string g_pending;

// Temporary end until the settings module's shutdown lands.
[[noreturn]] void stub_end(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

bool match_pattern(char* line, const char* pattern, char** args, int max_args) {
  (void)args;
  (void)max_args;
  return std::strcmp(line, pattern) == 0;
}

void xboard_step() {
  size_t nl;
  while ((nl = g_pending.find('\n')) == std::string::npos) {
    char buf[4096];
    ssize_t n = read(g_in, buf, sizeof buf);
    if (n <= 0) stub_end(0);
    g_pending.append(buf, static_cast<size_t>(n));
  }
  std::string line = g_pending.substr(0, nl);
  g_pending.erase(0, nl + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line == "quit") stub_end(0);
}

void adapter_step(int frontend_in, int frontend_out) {
  g_in = frontend_in;
  g_out = frontend_out;
  for (;;) xboard_step();
}

}  // namespace adapter

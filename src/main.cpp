// Program entry: the front end owns the command line, the threads and the pipes.
#include <cstdio>
#include <cstdlib>

#include "frontend/startup.h"

int main(int argc, char** argv) {
  int status = frontend::Main(argc, argv);
  // The adapter and engine threads are still running: end without tearing down shared statics.
  // Flush only our own streams: flushing all of them would wait on a stream lock that a thread
  // blocked in a read holds.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

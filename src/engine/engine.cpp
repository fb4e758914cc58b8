// The engine thread: streams on the pipes, the start-up, and the command loop.
#include "engine/engine.h"

#include "engine/uci.h"
#include "engine/util.h"

namespace engine {

void engine_set_exit_hook(EngineExitHook hook) { set_exit_hook(hook); }

void engine_thread_main(int in_fd, int out_fd) {
  streams_open(in_fd, out_fd);
  engine_init();
  uci_main_loop();
}

}  // namespace engine

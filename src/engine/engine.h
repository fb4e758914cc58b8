#pragma once
// The engine component's entry: a UCI engine that reads commands from one descriptor and writes
// its answers to another. It ends the process on "quit", at end of input, or on a fatal error.

namespace engine {

// Thread entry: runs the engine's start-up and its UCI command loop on the two descriptors.
[[noreturn]] void engine_thread_main(int in_fd, int out_fd);

}  // namespace engine

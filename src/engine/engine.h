#pragma once
// The engine component's entry: a UCI engine that reads commands from one descriptor and writes
// its answers to another. It ends the process on "quit", at end of input, or on a fatal error.
// Its start-up steps and thread stack size come with it (prepare.h).
#include "engine/prepare.h"

namespace engine {

// Thread entry: runs the engine's start-up and its UCI command loop on the two descriptors.
[[noreturn]] void engine_thread_main(int in_fd, int out_fd);

// Replaces what the engine does to end the process ("quit", end of input, fatal errors); the
// default flushes the C streams and calls _Exit. A starter that copies the engine's output on
// another thread can use it to pass on what is still in the pipe first. nullptr: the default.
using EngineExitHook = void (*)(int status);
void engine_set_exit_hook(EngineExitHook hook);

}  // namespace engine

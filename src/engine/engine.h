#pragma once
// The engine component's entry: a UCI engine that reads commands from one descriptor and writes
// its answers to another. It ends the process on "quit", at end of input, or on a fatal error.

#include <cstddef>

namespace engine {

// The stack of the engine thread and of every search helper: the deepest search with its
// quiescence needs a few megabytes; the system's default thread stack may be far smaller.
constexpr std::size_t EngineStackBytes = 32u << 20;

// Thread entry: runs the engine's start-up and its UCI command loop on the two descriptors.
[[noreturn]] void engine_thread_main(int in_fd, int out_fd);

// Start-up steps after the streams: random seed, option defaults and the constant tables.
void engine_init();
// One-time preparation before the first "isready", "position" or "go": book, hash tables,
// piece-square tables and evaluation weights from the options.
void engine_prepare();
bool engine_ready();
// Reads the evaluation weights from the options again and empties the caches computed with the
// old ones (part of the preparation; again when a weight changes after it).
void engine_setup_evaluation();

// Replaces what the engine does to end the process ("quit", end of input, fatal errors); the
// default flushes the C streams and calls _Exit. A starter that copies the engine's output on
// another thread can use it to pass on what is still in the pipe first. nullptr: the default.
using EngineExitHook = void (*)(int status);
void engine_set_exit_hook(EngineExitHook hook);

}  // namespace engine

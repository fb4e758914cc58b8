#pragma once
// Start-up of the whole program: command line, version line and notice, and the main loop. The
// other two components are started by the executable (src/main.cpp).
#include <cstdint>

#include "frontend/flags.h"

namespace frontend {

// How the executable starts the other two components on the pipes of frontend/engine.h; the front
// end names neither of them.
struct ComponentStarters {
  void (*adapter_and_engine)();  // returns once the adapter is ready
  void (*engine_alone)();        // --uci: its end must come through ParkEngineThread
};

// The program's main routine: returns the exit status.
int Main(int argc, char** argv, const ComponentStarters& start);

// Notes a failed write to standard output (its errno, or -1 when not known); the program's end
// reports the first.
void NoteOutputFailure(int error);
// Ends the process with the status after flushing standard output; lost output is said on
// standard error and turns a success status into 1. The engine's exit hook at the console.
[[noreturn]] void EndProgram(int status);

// The engine's exit hook in --uci mode: records the status and closes the engine's output, so
// that the main thread copies what is still in the pipe and then ends; parks the engine thread.
[[noreturn]] void ParkEngineThread(int status);

// One pass of the normal-mode main loop: prompt, user command, thinking line, adapter reply, and
// the polls of both inputs.
void MainLoopPass();

}  // namespace frontend

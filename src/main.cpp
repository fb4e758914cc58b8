// Program entry: starts the three components, each on its own thread, joined by pipes. The front
// end owns the command line and the pipes' ends; this file alone names all three components.
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/adapter.h"
#include "engine/engine.h"
#include "frontend/engine.h"
#include "frontend/startup.h"

namespace {

using frontend::from_adapter;
using frontend::from_engine;
using frontend::to_adapter;
using frontend::to_engine;

pthread_mutex_t adapter_ready_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t adapter_ready_cond = PTHREAD_COND_INITIALIZER;
bool adapter_ready = false;  // guards the one wait against a spurious wake-up

void create_pipe(int fds[2]) {
  if (pipe(fds) != 0) {
    std::printf("Error while creating pipes.\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
}

// A thread the machine cannot give (a process limit, or no memory for its stack) ends the program
// with a message: waiting for a component that never started would hang.
void start_thread(void* (*body)(void*), std::size_t stack_bytes) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stack_bytes != 0) pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, body, nullptr);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    std::printf("Error while creating threads: %s.\n", std::strerror(error));
    std::fflush(stdout);
    std::_Exit(1);
  }
  pthread_detach(thread);
}

void signal_adapter_ready() {
  pthread_mutex_lock(&adapter_ready_mutex);
  adapter_ready = true;
  pthread_cond_signal(&adapter_ready_cond);
  pthread_mutex_unlock(&adapter_ready_mutex);
}

void* engine_thread(void*) { engine::engine_thread_main(to_engine[0], from_engine[1]); }

void start_engine_thread() {
  create_pipe(to_engine);
  create_pipe(from_engine);
  start_thread(engine_thread, engine::EngineStackBytes);
}

void* adapter_thread(void*) {
  start_engine_thread();
  adapter::adapter_main(to_adapter[0], from_adapter[1], from_engine[0], to_engine[1], signal_adapter_ready);
}

// Returns only once the adapter has read its settings and shaken hands with the engine.
void start_adapter_and_engine() {
  // The engine ends the process after "quit": the front end's end says if output was lost.
  engine::engine_set_exit_hook(frontend::EndProgram);
  create_pipe(to_adapter);
  create_pipe(from_adapter);
  pthread_mutex_lock(&adapter_ready_mutex);
  start_thread(adapter_thread, 0);
  while (!adapter_ready) pthread_cond_wait(&adapter_ready_cond, &adapter_ready_mutex);
  pthread_mutex_unlock(&adapter_ready_mutex);
}

// --uci: the engine alone, its end handed to the front end so that no output is cut off.
void start_engine_alone() {
  engine::engine_set_exit_hook(frontend::ParkEngineThread);
  start_engine_thread();
}

}  // namespace

int main(int argc, char** argv) {
  int status = frontend::Main(argc, argv, {start_adapter_and_engine, start_engine_alone});
  // The adapter and engine threads are still running: end without tearing down shared statics.
  // Only our own streams are flushed: flushing all of them would wait on a stream lock that a
  // thread blocked in a read holds.
  frontend::EndProgram(status);
}

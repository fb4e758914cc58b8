#pragma once
// The engine's start-up state and its one-time preparation before the first real command; the
// stack size of its threads.
#include <cstddef>

namespace engine {

// The stack of the engine thread and of every search helper: the deepest search with its
// quiescence needs a few megabytes; the system's default thread stack may be far smaller.
constexpr std::size_t EngineStackBytes = 32u << 20;

// Start-up steps after the streams: random seed, option defaults and the constant tables.
void engine_init();
// One-time preparation before the first "isready", "position" or "go": book, hash tables,
// piece-square tables and evaluation weights from the options.
void engine_prepare();
bool engine_ready();
// Reads the evaluation weights from the options again and empties the caches computed with the
// old ones (part of the preparation; again when a weight changes after it).
void engine_setup_evaluation();

}  // namespace engine

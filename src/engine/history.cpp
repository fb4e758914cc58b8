// The default search's move statistics, kept on the heap as they are too large for a thread's
// static storage: one set for each engine thread, and one for each helper number that outlives
// the helper.
#include "engine/history.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

namespace {

thread_local std::unique_ptr<Histories> histories;
thread_local Histories* adopted = nullptr;
// Helper slots are made by the helper threads, each only its own, and read by the engine thread
// only when no helper runs.
std::array<std::unique_ptr<Histories>, HelperHistorySlots> helper_sets;

void clear_set(Histories* h) {
  std::memset(h->quiet, 0, sizeof h->quiet);
  std::memset(h->continuation, 0, sizeof h->continuation);
  std::memset(h->capture, 0, sizeof h->capture);
  std::memset(h->correction, 0, sizeof h->correction);
  std::memset(h->piece_correction, 0, sizeof h->piece_correction);
  std::memset(h->material_correction, 0, sizeof h->material_correction);
  std::memset(h->continuation_correction, 0, sizeof h->continuation_correction);
  for (Move& m : h->counter) m = NoMove;
  killers_clear(h);
}

}  // namespace

Histories* thread_histories() {
  if (adopted != nullptr) return adopted;
  if (!histories) {
    histories.reset(new (std::nothrow) Histories);
    if (histories) clear_set(histories.get());
  }
  return histories.get();
}

void histories_adopt(int slot) {
  if (slot < 0 || slot >= HelperHistorySlots) return;
  std::unique_ptr<Histories>& set = helper_sets[slot];
  if (!set) {
    set.reset(new (std::nothrow) Histories);
    if (!set) return;  // no memory: the thread's own set is made on first use instead
    clear_set(set.get());
  }
  adopted = set.get();
}

void histories_clear() {
  if (histories) clear_set(histories.get());
  for (const std::unique_ptr<Histories>& set : helper_sets) {
    if (set) clear_set(set.get());
  }
}

void killers_clear(Histories* h) {
  for (auto& pair : h->killers) pair[0] = pair[1] = NoMove;
}

}  // namespace engine

// The default search's move statistics, one set per search thread, kept on the heap: too large
// for a thread's static storage.
#include "engine/history.h"

#include <cstring>
#include <memory>
#include <new>

namespace engine {

namespace {

thread_local std::unique_ptr<Histories> histories;

}  // namespace

Histories* thread_histories() {
  if (!histories) {
    histories.reset(new (std::nothrow) Histories);
    if (histories) histories_clear();
  }
  return histories.get();
}

void histories_clear() {
  Histories* h = histories.get();
  if (h == nullptr) return;
  std::memset(h->quiet, 0, sizeof h->quiet);
  std::memset(h->continuation, 0, sizeof h->continuation);
  std::memset(h->capture, 0, sizeof h->capture);
  std::memset(h->correction, 0, sizeof h->correction);
  for (Move& m : h->counter) m = NoMove;
  killers_clear(h);
}

void killers_clear(Histories* h) {
  for (auto& pair : h->killers) pair[0] = pair[1] = NoMove;
}

}  // namespace engine

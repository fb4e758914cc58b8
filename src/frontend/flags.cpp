// The flag word and the trace hook.
#include "frontend/flags.h"

namespace frontend {

uint32_t flags = 0;
uint32_t saved_flags = 0;
int16_t graphic_mode = 0;

void Trace(const char*, ...) {}

void SetFlag(uint32_t mask) {
  flags |= mask;
  Trace("Set   0x%x\n", mask);
}

void ClearFlag(uint32_t mask) {
  flags &= ~mask;
  Trace("Clear 0x%x\n", mask);
}

}  // namespace frontend

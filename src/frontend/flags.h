#pragma once
// The front end's ground: its flag word (the modes and states every module reads), the board's
// display mode, and the trace hook. It calls nothing else in the front end.
#include <cstdint>

namespace frontend {

// Front-end flag word bits.
enum : uint32_t {
  QUIT = 0x1,
  THINKING = 0x4,
  MANUAL = 0x8,
  UCI = 0x20,
  BOARD_WRONG = 0x40,
  SOLVE = 0x100,
  XBOARD = 0x400,
  POST = 0x1000,
  HARD = 0x4000,
  ANALYZE = 0x8000,
};

extern uint32_t flags;
extern uint32_t saved_flags;
extern int16_t graphic_mode;

void SetFlag(uint32_t mask);
void ClearFlag(uint32_t mask);
// Diagnostic hook for flag changes and every line exchanged; prints nothing.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace frontend

#pragma once
// The front end's ground: its flag word (the modes and states every module reads), the board's
// display mode, the line buffers' size and the trace hook. It calls nothing else in the front end.
#include <cstddef>
#include <cstdint>

namespace frontend {

// A line buffer's size: the longest line taken from the user or the adapter, or sent to it.
constexpr std::size_t BUF_SIZE = 4096;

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

#pragma once
// The engine's read-only opening book: 16-byte big-endian entries (key, move, weight, learn_nb,
// learn_sum) sorted by key, looked up by the position key and chosen at random by weight.
#include <cstdint>

#include "engine/movegen.h"

namespace engine {

struct Board;

struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint16_t learn_nb;
  uint16_t learn_sum;
};

// No file, 0 entries (engine start-up).
void engine_book_reset();
// Opens `name` as written or in the data directory; a missing file, or one that is no regular
// file (a directory, pipe or device, never opened), silently means no book.
void book_open(const char* name);
// The number of entries of the open book (0 when none).
int book_entry_count();

// Reads the entry at file offset index * 16; false outside the book, and when the file can no
// longer give it (cut short while open), which closes the book.
bool read_entry(BookEntry* entry, int index);
// The index of the first entry with `key`, or the number of entries when there is none.
int book_locate(uint64_t key);
// A legal move of `board` drawn from the book by weight, or NoMove.
Move book_choose_move(Board* board);

}  // namespace engine

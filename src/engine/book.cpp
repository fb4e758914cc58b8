#include "engine/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/board.h"
#include "engine/util.h"
#include "tarvik_datadir.h"

namespace engine {

namespace {

struct BookState {
  std::FILE* file = nullptr;
  int entries = 0;
};

BookState book;

// A big-endian unsigned integer of `size` bytes.
uint64_t read_integer(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; i++) value = (value << 8) | bytes[i];
  return value;
}

// The book codes castling as the king moving onto its own rook.
bool castle_matches(Move legal, uint16_t book_move) {
  int from = legal.from64(), to = legal.to64();
  int book_from = (book_move >> 6) & 63, book_to = book_move & 63;
  if (from != book_from) return false;
  auto at = [](int cell) { return index64_of(cell); };
  if (from == at(E1)) return (to == at(G1) && book_to == at(H1)) || (to == at(C1) && book_to == at(A1));
  if (from == at(E8)) return (to == at(G8) && book_to == at(H8)) || (to == at(C8) && book_to == at(A8));
  return false;
}

}  // namespace

void engine_book_reset() {
  if (book.file != nullptr) std::fclose(book.file);
  book.file = nullptr;
  book.entries = 0;
}

void book_open(const char* name) {
  if (book.file != nullptr) return;  // the book stays open for the life of the process
  // Names are looked at, not opened: a pipe or device could block the start-up or have effects.
  std::string path = name;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    const char* dir = std::getenv("TARVIKCHESS_PKGDATADIR");
    if (dir == nullptr) dir = TARVIK_DEFAULT_DATADIR;
    path = std::string(dir) + "/" + name;
    if (stat(path.c_str(), &info) != 0) return;
  }
  // A directory, pipe or device is no book: treat it like a missing file.
  if (!S_ISREG(info.st_mode)) return;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    return;
  }
  long long count = static_cast<long long>(info.st_size) / 16;
  book.file = file;
  book.entries = count > 0x7FFFFFFF ? 0x7FFFFFFF : int(count);
}

int book_entry_count() { return book.entries; }

bool read_entry(BookEntry* entry, int index) {
  if (book.file == nullptr || index < 0 || index >= book.entries) return false;
  unsigned char bytes[16];
  if (std::fseek(book.file, long(index) * 16, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, book.file) != sizeof bytes) {
    // The file was cut short or went bad while open: no book from now on, and the search plays.
    engine_book_reset();
    return false;
  }
  entry->key = read_integer(bytes, 8);
  entry->move = uint16_t(read_integer(bytes + 8, 2));
  entry->weight = uint16_t(read_integer(bytes + 10, 2));
  entry->learn_nb = uint16_t(read_integer(bytes + 12, 2));
  entry->learn_sum = uint16_t(read_integer(bytes + 14, 2));
  return true;
}

int book_locate(uint64_t key) {
  if (book.file == nullptr || book.entries == 0) return book.entries;
  int low = 0, high = book.entries - 1;
  BookEntry entry;
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (!read_entry(&entry, middle)) return book.entries;
    if (entry.key >= key) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (!read_entry(&entry, low)) return book.entries;
  return entry.key == key ? low : book.entries;
}

Move book_choose_move(Board* board) {
  if (book.file == nullptr || book.entries == 0) return NoMove;
  int index = book_locate(board->key);
  if (index >= book.entries) return NoMove;

  bool found = false;
  uint16_t chosen = 0;
  int total = 0;
  BookEntry entry;
  for (int i = index; i < book.entries; i++) {
    if (!read_entry(&entry, i)) return NoMove;
    if (entry.key != board->key) break;
    if (total > 0x7FFFFFFF - entry.weight) break;  // keep the running total within an int
    total += entry.weight;
    if (random_below(total) < entry.weight) {
      chosen = entry.move;
      found = true;
    }
  }
  if (!found) return NoMove;

  MoveList legal;
  generate_legal_moves(&legal, board);
  for (int i = 0; i < legal.size; i++) {
    Move m = legal.move[i];
    if (m.is_castle() && castle_matches(m, chosen)) return m;
    if (m.squares() == chosen) return m;
  }
  return NoMove;
}

}  // namespace engine

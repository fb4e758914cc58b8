#include "engine/book.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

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

uint64_t read_integer(std::FILE* file, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; i++) {
    int byte = std::fgetc(file);
    if (byte == EOF) {
      if (std::ferror(file)) engine_fatal("read_integer(): fgetc(): %s\n", std::strerror(errno));
      engine_fatal("read_integer(): fgetc(): EOF reached\n");
    }
    value = (value << 8) | uint64_t(byte);
  }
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
  std::string path = name;
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe != nullptr) {
    std::fclose(probe);
  } else {
    const char* dir = std::getenv("TARVIKCHESS_PKGDATADIR");
    if (dir == nullptr) dir = TARVIK_DEFAULT_DATADIR;
    path = std::string(dir) + "/" + name;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  // A directory or device opens but is no book: treat it like a missing file.
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return;
  }
  if (std::fseek(file, 0, SEEK_END) != 0) engine_fatal("book_open(): fseek(): %s\n", std::strerror(errno));
  long size = std::ftell(file);
  if (size < 0) engine_fatal("book_open(): ftell(): %s\n", std::strerror(errno));
  long count = size / 16;
  book.file = file;
  book.entries = count > 0x7FFFFFFF ? 0x7FFFFFFF : int(count);
}

int book_entry_count() { return book.entries; }

void read_entry(BookEntry* entry, int index) {
  if (std::fseek(book.file, long(index) * 16, SEEK_SET) != 0) {
    engine_fatal("read_entry(): fseek(): %s\n", std::strerror(errno));
  }
  entry->key = read_integer(book.file, 8);
  entry->move = uint16_t(read_integer(book.file, 2));
  entry->weight = uint16_t(read_integer(book.file, 2));
  entry->learn_nb = uint16_t(read_integer(book.file, 2));
  entry->learn_sum = uint16_t(read_integer(book.file, 2));
}

int book_locate(uint64_t key) {
  if (book.file == nullptr || book.entries == 0) return book.entries;
  int low = 0, high = book.entries - 1;
  BookEntry entry;
  while (low < high) {
    int middle = low + (high - low) / 2;
    read_entry(&entry, middle);
    if (entry.key >= key) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  read_entry(&entry, low);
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
    read_entry(&entry, i);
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

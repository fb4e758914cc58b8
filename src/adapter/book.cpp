// The opening book file: entries read one at a time by index, the lower-bound search by key, the
// move choice rules, the "bk" listing and learning.
#include "adapter/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "adapter/notation.h"
#include "adapter/settings.h"

namespace adapter {

namespace {

struct OpenBook {
  std::FILE* file = nullptr;
  std::string path;
  int64_t count = 0;
};

OpenBook book;

// Set by a failed learning write, cleared when a book is opened: the session plays on without
// learning rather than writing to a file that refuses it.
struct WriteFailure {
  bool learning_stopped = false;
  std::string message;
};
WriteFailure write_failure;

// After a failed write the stream holds bytes it cannot write, and every seek would try them
// again: the book goes on read-only on its own descriptor, or is closed when it cannot be read.
void book_write_failed(int error) {
  write_failure.learning_stopped = true;
  write_failure.message = "book file \"" + book.path + "\" can't be written: " + std::strerror(error) +
                          "; learning is off";
  const int fd = dup(fileno(book.file));
  std::fclose(book.file);  // drops the unwritten bytes
  book.file = nullptr;
  unsigned char probe[BookEntrySize];
  if (fd >= 0 && pread(fd, probe, sizeof probe, 0) == static_cast<ssize_t>(sizeof probe)) {
    book.file = fdopen(fd, "rb");
  }
  if (book.file == nullptr) {
    if (fd >= 0) close(fd);
    book_reset();
    write_failure.message += "; book closed";
  }
  adapter_log("VESKAR %s\n", write_failure.message.c_str());
}

// Calls `visit` for every legal book move of the board, in file order, until it returns false.
template <typename Visit>
void for_each_candidate(const AdapterBoard* board, Visit visit) {
  BookEntry entry;
  for (int64_t index = book_lower_bound(board->hash_key);
       read_entry(&entry, index) && entry.key == board->hash_key; index++) {
    if (entry.move == NoMove || !move_allowed(entry.move, board)) continue;
    if (!visit(entry)) return;
  }
}

// The book file's path: as written when something of that name exists, else under the data
// directory.
std::string book_path(const char* path) {
  std::string name = path == nullptr ? "" : path;
  struct stat info;
  // Looked at, not opened: opening a pipe or device could block or have effects of its own.
  if (stat(name.c_str(), &info) == 0) return name;
  return data_dir() + "/" + name;
}

}  // namespace

int book_played_weight(const BookEntry& entry) {
  if (entry.weight == 0 || !option_flag("BookLearn")) return entry.weight;
  // Points are counted two for a win, one for a draw: (points + 1) / (games + 1) keeps a move
  // that draws as it is, makes it lighter with each loss and up to twice as heavy with wins.
  const long long scaled = static_cast<long long>(entry.weight) * (entry.learn_sum + 1) /
                           (entry.learn_nb + 1);
  return static_cast<int>(std::clamp(scaled, 1LL, 2LL * 65535));
}

void book_reset() {
  if (book.file != nullptr) std::fclose(book.file);
  book = OpenBook{};
}

bool book_open(const char* path, bool read_write, std::string* reason) {
  std::string name = book_path(path);
  auto refuse = [&](const std::string& why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  struct stat info;
  if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return refuse("book file \"" + name + "\" is not a regular file");
  }
  // Without blocking, in case a pipe took the file's place since the test.
  int fd = open(name.c_str(), (read_write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    int reader = read_write ? open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (reader >= 0) {
      close(reader);
      return refuse("book file \"" + name + "\" is read only");
    }
    if (error == ENOENT) return refuse("can't open book file \"" + std::string(path ? path : "") + "\"");
    return refuse("can't open book file \"" + name + "\": " + std::strerror(error));
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return refuse("book file \"" + name + "\" is not a regular file");
  }
  if (info.st_size < BookEntrySize) {
    close(fd);
    return refuse("book file \"" + name + "\" " + (info.st_size == 0 ? "is empty" : "holds no whole entry"));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, read_write ? "r+b" : "rb");
  if (file == nullptr) {
    int error = errno;
    close(fd);
    return refuse("can't open book file \"" + name + "\": " + std::strerror(error));
  }
  book_reset();
  write_failure = WriteFailure{};
  book.file = file;
  book.path = name;
  book.count = info.st_size / BookEntrySize;
  return true;
}

bool book_open_for_play(const char* path, bool learning, std::string* note) {
  std::string reason;
  if (book_open(path, learning, &reason)) return true;
  if (!learning || !book_open(path, false)) {
    if (note != nullptr) *note = reason;
    return false;
  }
  write_failure.learning_stopped = true;
  write_failure.message = reason + " - playing without learning";
  if (note != nullptr) *note = write_failure.message;
  return true;
}

bool book_is_open() { return book.file != nullptr; }

bool book_in_use() { return option_flag("Book") && book_is_open() && !option_flag("Chess960"); }

int64_t book_entry_count() { return book.count; }

bool book_flush() {
  if (book.file == nullptr || std::fflush(book.file) == 0) return true;
  book_write_failed(errno);
  return false;
}

void book_entry_pack(const BookEntry* entry, unsigned char bytes[BookEntrySize]) {
  for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(entry->key >> (56 - 8 * i));
  const uint16_t fields[4] = {entry->move, entry->weight, entry->learn_nb, entry->learn_sum};
  for (int i = 0; i < 4; i++) {
    bytes[8 + 2 * i] = static_cast<unsigned char>(fields[i] >> 8);
    bytes[9 + 2 * i] = static_cast<unsigned char>(fields[i]);
  }
}

void book_entry_unpack(BookEntry* entry, const unsigned char bytes[BookEntrySize]) {
  uint64_t key = 0;
  for (int i = 0; i < 8; i++) key = key << 8 | bytes[i];
  auto field = [bytes](int offset) { return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]); };
  entry->key = key;
  entry->move = field(8);
  entry->weight = field(10);
  entry->learn_nb = field(12);
  entry->learn_sum = field(14);
}

bool read_entry(BookEntry* entry, int64_t index) {
  if (book.file == nullptr || index < 0 || index >= book.count) return false;
  unsigned char bytes[BookEntrySize];
  if (std::fseek(book.file, static_cast<long>(index * BookEntrySize), SEEK_SET) != 0 ||
      std::fread(bytes, 1, BookEntrySize, book.file) != BookEntrySize) {
    // The file was cut short, or can no longer be read: the game goes on without the book.
    const int error = errno;
    const bool cut_short = std::feof(book.file) != 0;
    char message[1024];
    std::snprintf(message, sizeof message, "book file \"%s\" %s%s; book closed\n", book.path.c_str(),
                  cut_short ? "is shorter than when it was opened" : "can't be read: ",
                  cut_short ? "" : std::strerror(error));
    std::fputs(message, stderr);
    adapter_log("VESKAR %s", message);
    book_reset();
    return false;
  }
  book_entry_unpack(entry, bytes);
  return true;
}

bool write_entry(const BookEntry* entry, int64_t index) {
  if (book.file == nullptr || index < 0 || index >= book.count) return false;
  // One write of the whole entry, pushed out at once, so that an interrupted game never leaves
  // a half-written entry behind.
  unsigned char bytes[BookEntrySize];
  book_entry_pack(entry, bytes);
  if (std::fseek(book.file, static_cast<long>(index * BookEntrySize), SEEK_SET) != 0 ||
      std::fwrite(bytes, 1, BookEntrySize, book.file) != BookEntrySize || std::fflush(book.file) != 0) {
    book_write_failed(errno);
    return false;
  }
  return true;
}

int64_t book_lower_bound(uint64_t key) {
  if (book.file == nullptr || book.count == 0) return book.count;
  int64_t low = 0;
  int64_t high = book.count - 1;
  BookEntry entry;
  while (low < high) {
    int64_t middle = (low + high) / 2;
    if (!read_entry(&entry, middle)) return book.count;
    if (entry.key >= key) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (!read_entry(&entry, low)) return book.count;
  return entry.key == key ? low : book.count;
}

bool book_knows(const AdapterBoard* board) {
  BookEntry entry;
  return read_entry(&entry, book_lower_bound(board->hash_key));
}

Move book_top_move(const AdapterBoard* board) {
  Move best = NoMove;
  int best_weight = 0;
  for_each_candidate(board, [&](const BookEntry& entry) {
    if (book_played_weight(entry) > best_weight) {
      best = entry.move;
      best_weight = book_played_weight(entry);
    }
    return true;
  });
  return best;
}

Move book_select_move(const AdapterBoard* board, bool random, bool worst) {
  // A weight of 0 marks a move no rule plays.
  if (worst) {
    Move choice = NoMove;
    int lightest = INT_MAX;
    for_each_candidate(board, [&](const BookEntry& entry) {
      if (entry.weight > 0 && book_played_weight(entry) < lightest) {
        choice = entry.move;
        lightest = book_played_weight(entry);
      }
      return true;
    });
    return choice;
  }
  if (!random) return book_top_move(board);
  Move choice = NoMove;
  int total = 0;
  for_each_candidate(board, [&](const BookEntry& entry) {
    const int weight = book_played_weight(entry);
    if (weight == 0) return true;
    if (total > INT_MAX - weight) return false;  // the rest could never be drawn anyway
    total += weight;
    if (adapter_random(total) < weight) choice = entry.move;
    return true;
  });
  return choice;
}

void book_print(const AdapterBoard* board, std::FILE* out) {
  double total = 0;
  BookEntry entry;
  for (int64_t index = book_lower_bound(board->hash_key);
       read_entry(&entry, index) && entry.key == board->hash_key; index++) {
    total += book_played_weight(entry);
  }
  for_each_candidate(board, [&](const BookEntry& candidate) {
    char san[MoveTextSize];
    if (candidate.weight > 0 && move_to_san(candidate.move, board, san, sizeof san)) {
      std::fprintf(out, " %s (%.0f%%)\n", san, book_played_weight(candidate) / total * 100.0);
    }
    return true;
  });
  std::fputs("\n", out);
  std::fflush(out);
}

bool book_update_entry(const AdapterBoard* board, Move move, int result) {
  BookEntry entry;
  for (int64_t index = book_lower_bound(board->hash_key);
       read_entry(&entry, index) && entry.key == board->hash_key; index++) {
    if (entry.move != move) continue;
    entry.learn_nb = static_cast<uint16_t>(entry.learn_nb + 1);
    entry.learn_sum = static_cast<uint16_t>(entry.learn_sum + result + 1);
    return write_entry(&entry, index);
  }
  return true;
}

bool learn(const Game* game, bool engine_plays_white, bool engine_plays_black, int result,
           std::string* failure) {
  int first;
  if (engine_plays_white) {
    first = 0;
  } else if (engine_plays_black) {
    first = 1;
    result = -result;
  } else {
    adapter_fatal("learn(): unknown side\n");
  }
  if (result > 0) {
    adapter_log("VESKAR *LEARN WIN*\n");
  } else if (result < 0) {
    adapter_log("VESKAR *LEARN LOSS*\n");
  } else {
    adapter_log("VESKAR *LEARN DRAW*\n");
  }
  if (book.file == nullptr || write_failure.learning_stopped) return true;
  AdapterBoard position = game->initial_board;
  bool written = true;
  for (int index = 0; written && index < game->stored; index++) {
    Move move = game->moves[index];
    if (index % 2 == first) written = book_update_entry(&position, move, result);
    board_apply(&position, move);
  }
  if (written && book_flush()) return true;
  if (failure != nullptr) *failure = write_failure.message;
  return false;
}

}  // namespace adapter

// Book making: a growable store of (position, move) counts with an open-addressing index, filled
// from the games of a PGN file, then filtered, sorted and written as a book file.
#include "adapter/book_make.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/notation.h"
#include "adapter/pgn.h"
#include "adapter/settings.h"

namespace adapter {

namespace {

constexpr int HalvingLimit = 16383;

struct MakeEntry {
  uint64_t key;
  uint16_t move;
  uint16_t times;   // times played
  uint16_t points;  // sum of result + 1 for the mover
  uint16_t mover;   // 1 Black, 2 White
};

struct MakeStore {
  MakeEntry* entries = nullptr;
  int capacity = 0;
  int count = 0;
  int32_t* slots = nullptr;  // entry index, -1 for empty
  int slot_count = 0;
};

void make_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a failure of the run on standard error and in the log; the program goes on.
void make_error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fputs(message, stderr);
  std::fflush(stderr);
  adapter_log("%s", message);
}

void progress(const char* format, ...) __attribute__((format(printf, 1, 2)));

void progress(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

uint32_t home_slot(const MakeStore* store, uint64_t key) {
  return static_cast<uint32_t>(key) & static_cast<uint32_t>(store->slot_count - 1);
}

void store_init(MakeStore* store) {
  store->capacity = 1;
  store->count = 0;
  store->slot_count = 2;
  store->entries = static_cast<MakeEntry*>(my_malloc(sizeof(MakeEntry)));
  store->slots = static_cast<int32_t*>(my_malloc(2 * sizeof(int32_t)));
  store->slots[0] = store->slots[1] = -1;
}

void store_free(MakeStore* store) {
  my_free(store->entries);
  my_free(store->slots);
  *store = MakeStore{};
}

// The slot holding (key, move), or the empty slot where it belongs.
uint32_t find_slot(const MakeStore* store, uint64_t key, uint16_t move) {
  uint32_t mask = static_cast<uint32_t>(store->slot_count - 1);
  uint32_t slot = home_slot(store, key);
  while (store->slots[slot] >= 0) {
    const MakeEntry& entry = store->entries[store->slots[slot]];
    if (entry.key == key && entry.move == move) break;
    slot = (slot + 1) & mask;
  }
  return slot;
}

void store_grow(MakeStore* store) {
  store->capacity *= 2;
  store->slot_count = 2 * store->capacity;
  size_t bytes = static_cast<size_t>(store->capacity) * sizeof(MakeEntry);
  if (bytes >= 1024 * 1024) progress("allocating %gMB ...\n", static_cast<double>(bytes) / (1024 * 1024));
  store->entries = static_cast<MakeEntry*>(my_realloc(store->entries, bytes));
  store->slots = static_cast<int32_t*>(
      my_realloc(store->slots, static_cast<size_t>(store->slot_count) * sizeof(int32_t)));
  for (int i = 0; i < store->slot_count; i++) store->slots[i] = -1;
  for (int index = 0; index < store->count; index++) {
    const MakeEntry& entry = store->entries[index];
    store->slots[find_slot(store, entry.key, entry.move)] = index;
  }
}

// Halves the counts of every move of the position; all of them lie in the probe run that starts
// at the key's home slot.
void halve_position(MakeStore* store, uint64_t key) {
  uint32_t mask = static_cast<uint32_t>(store->slot_count - 1);
  for (uint32_t slot = home_slot(store, key); store->slots[slot] >= 0; slot = (slot + 1) & mask) {
    MakeEntry& entry = store->entries[store->slots[slot]];
    if (entry.key != key) continue;
    entry.times = static_cast<uint16_t>((entry.times + 1) / 2);
    entry.points = static_cast<uint16_t>((entry.points + 1) / 2);
  }
}

void store_count(MakeStore* store, uint64_t key, uint16_t mover, Move move, int result) {
  uint32_t slot = find_slot(store, key, move);
  int index = store->slots[slot];
  if (index >= 0) {
    MakeEntry& entry = store->entries[index];
    entry.times++;
    entry.points = static_cast<uint16_t>(entry.points + result + 1);
    if (entry.times > HalvingLimit) halve_position(store, key);
    return;
  }
  if (store->count == store->capacity) {
    store_grow(store);
    slot = find_slot(store, key, move);
  }
  MakeEntry& entry = store->entries[store->count];
  entry.key = key;
  entry.move = move;
  entry.times = 1;
  entry.points = static_cast<uint16_t>(result + 1);
  entry.mover = mover;
  store->slots[slot] = store->count++;
}

int result_value(const char* result) {
  if (std::strcmp(result, "1-0") == 0) return 1;
  if (std::strcmp(result, "0-1") == 0) return -1;
  return 0;
}

// A move of the game being read, counted once the whole game has proved legal.
struct GameMove {
  uint64_t key;
  uint16_t mover;
  Move move;
  int result;
};

// Counts every game of the file. A game with a move that is not legal is skipped with a line
// naming it; an error of the reader (a file cut off inside its last game) ends the reading, and
// the games before it are kept. `games` is set to the number of games counted.
bool book_insert(MakeStore* store, const BookMakeSettings* settings, int* games) {
  PgnReader reader;
  *games = 0;
  if (!pgn_open(&reader, settings->pgn_file)) {
    make_error("%s", reader.error);
    return false;
  }
  int skipped = 0;
  int number = 0;  // the game's place in the file
  std::vector<GameMove> moves;
  while ((settings->max_games <= 0 || *games < settings->max_games) && pgn_next_game(&reader)) {
    number++;
    AdapterBoard board;
    board_set_initial(&board);
    int result = result_value(reader.tag_result);
    bool legal = true;
    moves.clear();
    char text[PgnTextSize];
    while (pgn_next_move(&reader, text, sizeof text)) {
      if (!legal || static_cast<int>(moves.size()) >= settings->max_ply) continue;
      Move move = move_read_san(text, &board);
      if (move == NoMove || !move_allowed(move, &board)) {
        make_error("book_insert(): illegal move \"%s\" at line %d, column %d: game %d skipped\n", text,
                   reader.last_move_line, reader.last_move_column, number);
        legal = false;
        continue;
      }
      moves.push_back(GameMove{board.hash_key, static_cast<uint16_t>(board.to_move), move, result});
      board_apply(&board, move);
      result = -result;
    }
    if (reader.failed) break;
    if (!legal) {
      skipped++;
      continue;
    }
    for (const GameMove& played : moves) store_count(store, played.key, played.mover, played.move, played.result);
    ++*games;
    if (*games % 10000 == 0) progress("%d games ...\n", *games);
  }
  if (reader.failed) {
    make_error("%s", reader.error);
    make_error("book_insert(): reading stops there; %d game%s before it counted\n", *games,
               *games == 1 ? "" : "s");
  }
  pgn_finish(&reader);
  progress("%d game%s.\n", *games, *games >= 2 ? "s" : "");
  if (skipped > 0) progress("%d game%s with an illegal move skipped.\n", skipped, skipped == 1 ? "" : "s");
  progress("%d entries.\n", store->count);
  return true;
}

// The temporary book being written, removed when a signal ends the program meanwhile, which then
// ends as the signal asks. A signal that comes while the file is being made waits for the maker,
// which alone knows whether the file exists.
enum TemporaryState : int { NoTemporary, MakingTemporary, TemporaryMade };
char temporary_name[4096];
std::atomic<int> temporary_state{NoTemporary};
std::atomic<int> pending_signal{0};
constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGTERM};
struct sigaction previous_actions[std::size(EndingSignals)];

// Only async-signal-safe calls: it runs in a signal handler.
void end_by_signal(int signal_number) {
  if (temporary_state == TemporaryMade) unlink(temporary_name);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);  // delivered, with the default action, once the handler returns
}

extern "C" void on_ending_signal(int signal_number) {
  if (temporary_state == MakingTemporary) {
    pending_signal = signal_number;
    if (temporary_state == MakingTemporary) return;  // the maker ends the program once it knows
  }
  end_by_signal(signal_number);
}

// Makes the temporary file for `path` (its name in temporary_name) while the signals that end the
// program remove it first; a signal the program was started to ignore stays ignored. -1 when it
// cannot be made.
int make_guarded_temporary(const char* path) {
  if (std::snprintf(temporary_name, sizeof temporary_name, "%s.XXXXXX", path) >= static_cast<int>(sizeof temporary_name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  pending_signal = 0;
  temporary_state = MakingTemporary;
  for (std::size_t i = 0; i < std::size(EndingSignals); i++) {
    sigaction(EndingSignals[i], nullptr, &previous_actions[i]);
    if (previous_actions[i].sa_handler != SIG_IGN) sigaction(EndingSignals[i], &action, nullptr);
  }
  const int fd = mkostemp(temporary_name, O_CLOEXEC);
  const int error = errno;
  temporary_state = fd >= 0 ? TemporaryMade : NoTemporary;
  if (const int signal_number = pending_signal; signal_number != 0) end_by_signal(signal_number);
  errno = error;
  return fd;
}

// The temporary file is gone (renamed into place or removed): signals act as before.
void release_temporary() {
  temporary_state = NoTemporary;
  for (std::size_t i = 0; i < std::size(EndingSignals); i++) sigaction(EndingSignals[i], &previous_actions[i], nullptr);
}

// Writes the book to a new file of its own beside its final name, pushes it to the disk and
// renames it into place: a book the adapter has open (it may be the same file) is never rewritten
// under it, no half-written book is left, and a link planted at the name is replaced, never
// written through. A device or pipe named as the book is written as it is.
bool book_save(const MakeStore* store, const char* path) {
  struct stat status;
  const bool exists = lstat(path, &status) == 0;
  const bool replace = !exists || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
  int fd = replace ? make_guarded_temporary(path) : open(path, O_WRONLY | O_CLOEXEC);
  const int open_error = errno;
  const std::string temporary = temporary_name;
  if (fd < 0 && replace) release_temporary();
  if (fd < 0) {
    make_error("book_save(): can't open file \"%s\" for writing: %s\n", path, std::strerror(open_error));
    return false;
  }
  if (replace) {
    // The new book takes the old one's permissions, or those of an ordinary new file.
    struct stat target;
    mode_t mode = stat(path, &target) == 0 && S_ISREG(target.st_mode) ? target.st_mode & 07777 : 0644;
    fchmod(fd, mode);
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    if (replace) {
      unlink(temporary.c_str());
      release_temporary();
    }
    make_error("book_save(): can't open file \"%s\" for writing: %s\n", path, std::strerror(errno));
    return false;
  }
  bool written = true;
  for (int index = 0; index < store->count; index++) {
    const MakeEntry& made = store->entries[index];
    BookEntry entry{made.key, made.move, made.points, 0, 0};
    unsigned char bytes[BookEntrySize];
    book_entry_pack(&entry, bytes);
    if (std::fwrite(bytes, 1, BookEntrySize, file) != BookEntrySize) written = false;
  }
  if (std::fflush(file) != 0 || (replace && fsync(fd) != 0)) written = false;
  int error = errno;
  if (std::fclose(file) != 0) {
    written = false;
    error = errno;
  }
  if (written && replace && std::rename(temporary.c_str(), path) != 0) {
    written = false;
    error = errno;
  }
  if (!written && replace) unlink(temporary.c_str());
  if (replace) release_temporary();
  if (!written) {
    make_error("book_save(): can't write file \"%s\": %s\n", path, std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace

bool book_make(const char* pgn_path) {
  if (text_is_empty(pgn_path)) {
    make_error("book_make(): no PGN file given\n");
    return false;
  }
  const BookMakeSettings settings{pgn_path, "book.bin", 1024, 3, 0};
  return book_make_with(&settings);
}

bool book_make_with(const BookMakeSettings* settings) {
  MakeStore store;
  store_init(&store);
  progress("inserting games ...\n");
  int games = 0;
  if (!book_insert(&store, settings, &games)) {
    store_free(&store);
    return false;
  }
  progress("filtering entries ...\n");
  const int counted = store.count;
  int kept = 0;
  for (int index = 0; index < store.count; index++) {
    const MakeEntry& entry = store.entries[index];
    if (entry.times >= settings->min_game && entry.points > 0) store.entries[kept++] = entry;
  }
  store.count = kept;
  progress("%d entries.\n", kept);
  // What the filter keeps, said with its rule: a small file of one's own games keeps few moves.
  char few_games[64] = "";
  if (games < settings->min_game)
    std::snprintf(few_games, sizeof few_games, "; the file has only %d game%s", games, games == 1 ? "" : "s");
  if (counted > 0)
    progress("kept %d of %d entries: a move is kept when it was played from its position in %d games or more "
             "and did not lose all of them%s\n",
             kept, counted, settings->min_game, few_games);
  if (kept == 0) {
    // A book of no entry could not be opened: the book there, if any, is kept.
    make_error("book_make(): no entry to save: \"%s\" is left as it was\n", settings->book_file);
    store_free(&store);
    return false;
  }
  progress("sorting entries ...\n");
  std::stable_sort(store.entries, store.entries + store.count, [](const MakeEntry& a, const MakeEntry& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.points > b.points;
  });
  progress("saving entries ...\n");
  bool saved = book_save(&store, settings->book_file);
  store_free(&store);
  if (saved) progress("all done!\n");
  return saved;
}

}  // namespace adapter

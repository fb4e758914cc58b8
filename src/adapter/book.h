#pragma once
// The opening book: a file of 16-byte big-endian entries sorted by position key, read entry by
// entry with a binary search; the rules for choosing a book move, the "bk" listing, and learning
// from game results (entries rewritten in place).
#include <cstdint>
#include <cstdio>
#include <string>

#include "adapter/board.h"
#include "adapter/game.h"

namespace adapter {

constexpr int BookEntrySize = 16;

struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint16_t learn_nb;
  uint16_t learn_sum;
};

// No file open, 0 entries (closes an open file).
void book_reset();
// Opens the book (read-write when `read_write`), closing an open one. A file that is missing,
// read-only (for read-write), no regular file (a directory, pipe or device, never opened for
// reading) or shorter than one entry is refused: false, with the reason, and the book open
// before stays open.
bool book_open(const char* path, bool read_write, std::string* reason = nullptr);
// The book a game plays from: opened for learning when `learning`, or, when the file can be
// read but not written, read without learning; then true with that said in `note`. False, with
// the reason in `note`, when it cannot be opened at all.
bool book_open_for_play(const char* path, bool learning, std::string* note);
bool book_is_open();
// The book is wanted, open, and the game is standard chess (its keys are standard chess's).
bool book_in_use();
int64_t book_entry_count();
// Pushes written entries to the file; false when that failed (see write_entry).
bool book_flush();

// The entry at that index; false for an index outside the book, and when the file has been cut
// short under it or can no longer be read (the book is then closed, with a message on standard
// error).
bool read_entry(BookEntry* entry, int64_t index);
// Writes the 16 bytes of the entry at that index in one write and flushes them. False when they
// were not written: after a failed write learning stops until a book is opened again, and the
// book stays open for reading only, or is closed when it cannot be read either.
bool write_entry(const BookEntry* entry, int64_t index);
// The 16 bytes of an entry, big-endian, and back.
void book_entry_pack(const BookEntry* entry, unsigned char bytes[BookEntrySize]);
void book_entry_unpack(BookEntry* entry, const unsigned char bytes[BookEntrySize]);

// Index of the first entry with the key, or the number of entries when there is none.
int64_t book_lower_bound(uint64_t key);
bool book_knows(const AdapterBoard* board);
// The weight a book rule sees: the entry's weight, and with BookLearn on that weight scaled by
// the move's learned results ((points + 1) / (games + 1), a win two points): a move that keeps
// losing is played less. A weight of 0 stays 0.
int book_played_weight(const BookEntry& entry);
// The heaviest legal book move (played weight above 0), or 0.
Move book_top_move(const AdapterBoard* board);
// The move by the worst, random or best rule (worst takes precedence), or 0. Illegal entries and
// entries of weight 0 are never chosen.
Move book_select_move(const AdapterBoard* board, bool random, bool worst);
// The "bk" listing: " %s (%.0f%%)" per legal book move with a weight, then an empty line.
void book_print(const AdapterBoard* board, std::FILE* out = stdout);
// Learning update of the first entry of the board's key with that move; result -1, 0 or +1 for
// the side that played the move. False when the entry could not be written.
bool book_update_entry(const AdapterBoard* board, Move move, int result);
// Learning after a game: `result` +1 White won, -1 Black won, 0 draw; the engine's moves are
// those of the side it played (neither is fatal). Logs the outcome and flushes the book. False,
// with the reason in `failure`, when the book could not be written: that is said once, as
// learning then stops.
bool learn(const Game* game, bool engine_plays_white, bool engine_plays_black, int result,
           std::string* failure = nullptr);

}  // namespace adapter

#pragma once
// Book making: counts every move of every game of a PGN file per position, weighted by the
// results from the mover's side, keeps the moves played often enough, sorts them and writes the
// book file. Progress goes to standard output.

namespace adapter {

struct BookMakeSettings {
  const char* pgn_file;
  const char* book_file;  // "book.bin" for "book add"
  int max_ply;            // plies counted per game (1024 for "book add")
  int min_game;           // games a move needs to reach the book (3 for "book add")
  int max_games;          // games read from the file; 0 for all (all for "book add")
};

// "book add": the fixed settings on the PGN file. False after a failure (unreadable or malformed
// PGN, an illegal move, a book file that cannot be written), whose message was written to
// standard error and to the log; the program goes on.
bool book_make(const char* pgn_path);
bool book_make_with(const BookMakeSettings* settings);

}  // namespace adapter

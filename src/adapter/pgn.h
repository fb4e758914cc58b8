#pragma once
// The adapter's strict PGN reader for book making: characters with line and column, tokens, the
// tag section of each game and its main-line moves as text. Malformed input stops the reader
// with a message naming the line and column (see `failed` and `error`).
#include <cstdio>

namespace adapter {

enum PgnToken : int {
  PGN_TOKEN_EOF = 256,
  PGN_TOKEN_SYMBOL = 257,
  PGN_TOKEN_STRING = 258,
  PGN_TOKEN_INTEGER = 259,
  PGN_TOKEN_NAG = 260,
  PGN_TOKEN_RESULT = 261,
};

constexpr int PgnEndOfFile = 256;
constexpr int PgnTextSize = 256;

struct PgnReader {
  std::FILE* stream;
  int cur_char;
  int cur_line;
  int cur_column;
  bool push_back_char;
  bool at_start;
  int tok_kind;
  char tok_text[PgnTextSize];
  int tok_len;
  int tok_line;
  int tok_column;
  bool push_back_token;
  char tag_result[PgnTextSize];
  char tag_fen[PgnTextSize];
  int last_move_line;
  int last_move_column;
  bool failed;       // an error stopped the reader; every call now returns false
  char error[512];   // its message, with the routine's name and a line feed
};

// False (reader failed, message set) when the file cannot be opened.
bool pgn_open(PgnReader* reader, const char* path);
void pgn_finish(PgnReader* reader);
// Reads the next game's tags; true when a game follows, false at end of file or on an error.
bool pgn_next_game(PgnReader* reader);
// The next main-line move text; false at the game's result or on an error.
bool pgn_next_move(PgnReader* reader, char* buffer, int size);
// The lower layers: the next character (256 at end of file) and the next token (tok_kind).
int pgn_char_read(PgnReader* reader);
int pgn_read_token(PgnReader* reader);

}  // namespace adapter

// The strict PGN reader of book making: characters with line and column, tokens, tags and the
// main-line moves of each game.
#include "adapter/pgn.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "adapter/settings.h"

namespace adapter {

namespace {

// Turns a PGN stream into game tags and main-line move texts in three layers, all sharing one
// PgnReader. Characters carry their line and column, tokens are built from characters, and games
// and moves are built from tokens. Each of the two lower layers can push back one item, so a
// reader that went one too far leaves it for the next call. The first failure makes the lower
// layers report end of file from then on, which ends the loops above them. Callers open the
// reader, then alternate pgn_next_game with pgn_next_move until the latter returns false, and
// finish with pgn_finish.
void pgn_fail(PgnReader* reader, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Stops the reader; the first error is the one kept.
void pgn_fail(PgnReader* reader, const char* format, ...) {
  // A read error is often followed by a caller's complaint about the token it spoiled; this keeps
  // the cause, not the consequence.
  if (reader->failed) return;
  reader->failed = true;
  va_list args;
  va_start(args, format);
  std::vsnprintf(reader->error, sizeof reader->error, format, args);
  va_end(args);
}

// The slot must be an array of PgnTextSize bytes; longer text is cut to 255 characters.
void set_text(char* slot, const char* text) {
  std::snprintf(slot, PgnTextSize, "%s", text);
}

bool is_symbol_char(int c) {
  // The bound keeps the end-of-file value 256 out of isalnum, which takes only unsigned char
  // values. Zero is excluded because strchr would match it with the string's terminator.
  return c < 256 && (std::isalnum(c) || (c != '\0' && std::strchr("_+#=:-/", c) != nullptr));
}

bool all_digits(const char* text) {
  for (const char* c = text; *c != '\0'; c++) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  }
  return *text != '\0';
}

// Skips white space, ";" and "%" line comments and brace comments; leaves the first other
// character current. False on an error.
bool skip_blanks(PgnReader* reader) {
  for (;;) {
    int c = pgn_char_read(reader);
    if (reader->failed) return false;
    if (c == PgnEndOfFile) return true;
    if (std::isspace(c)) continue;
    // A percent sign opens a comment only in column 0, while a semicolon does so anywhere.
    if (c == ';' || (c == '%' && reader->cur_column == 0)) {
      while (c != '\n' && c != PgnEndOfFile && !reader->failed) c = pgn_char_read(reader);
      continue;
    }
    if (c == '{') {
      int line = reader->cur_line;
      int column = reader->cur_column;
      // Brace comments do not nest: the first closing brace ends them. The starting position was
      // saved because the error should point at the opening brace, not at the end of the file.
      while (c != '}' && !reader->failed) {
        c = pgn_char_read(reader);
        if (c == PgnEndOfFile) {
          pgn_fail(reader, "pgn_skip_blanks(): EOF in comment at line %d, column %d\n", line, column);
          return false;
        }
      }
      continue;
    }
    return !reader->failed;
  }
}

int set_token(PgnReader* reader, int kind, const char* text) {
  reader->tok_kind = kind;
  set_text(reader->tok_text, text);
  reader->tok_len = static_cast<int>(std::strlen(reader->tok_text));
  return kind;
}

int fail_token(PgnReader* reader) { return set_token(reader, PGN_TOKEN_EOF, ""); }

}  // namespace

bool pgn_open(PgnReader* reader, const char* path) {
  // Zeroing clears the failure flag, both push-back flags and the texts, so only fields with
  // another starting value are set below.
  std::memset(reader, 0, sizeof *reader);
  reader->cur_line = 1;
  reader->cur_column = 0;
  reader->at_start = true;
  reader->tok_kind = PGN_TOKEN_EOF;
  reader->last_move_line = -1;
  reader->last_move_column = -1;
  set_text(reader->tag_result, "*");
  reader->stream = path == nullptr ? nullptr : std::fopen(path, "r");
  if (reader->stream == nullptr) {
    pgn_fail(reader, "pgn_open(): can't open file \"%s\": %s\n", path == nullptr ? "" : path,
             std::strerror(errno));
    return false;
  }
  return true;
}

void pgn_finish(PgnReader* reader) {
  if (reader->stream != nullptr) std::fclose(reader->stream);
  // Clearing the pointer makes a second call harmless and lets later character reads return end of
  // file.
  reader->stream = nullptr;
}

int pgn_char_read(PgnReader* reader) {
  // Once failed, a pushed-back character is ignored too, so any loop that waits for end of file
  // stops.
  if (reader->failed || reader->stream == nullptr) return reader->cur_char = PgnEndOfFile;
  if (reader->push_back_char) {
    reader->push_back_char = false;
    return reader->cur_char;
  }
  if (!reader->at_start) {
    if (reader->cur_char == '\n') {
      reader->cur_line++;
      reader->cur_column = 0;
    } else if (reader->cur_char == '\t') {
      // Moves to the next multiple of 8: a tab in column 3 puts the following character in column
      // 8, as (3 / 8 + 1) * 8 = 8.
      reader->cur_column = (reader->cur_column / 8 + 1) * 8;
    } else {
      reader->cur_column++;
    }
  }
  reader->at_start = false;
  int c = std::fgetc(reader->stream);
  if (c == EOF) {
    if (std::ferror(reader->stream)) {
      pgn_fail(reader, "pgn_char_read(): fgetc(): %s\n", std::strerror(errno));
    }
    c = PgnEndOfFile;
  }
  return reader->cur_char = c;
}

namespace {

// The token readers below start on the token's first character `c`; a fault fails the reader
// with the token's line and column.

// "!", "?" and their pairs as the NAGs they stand for.
int read_glyph_token(PgnReader* reader, int c) {
  int next = pgn_char_read(reader);
  if (c == '!' && next == '!') return set_token(reader, PGN_TOKEN_NAG, "3");
  if (c == '!' && next == '?') return set_token(reader, PGN_TOKEN_NAG, "5");
  if (c == '?' && next == '?') return set_token(reader, PGN_TOKEN_NAG, "4");
  if (c == '?' && next == '!') return set_token(reader, PGN_TOKEN_NAG, "6");
  // The character after a single glyph belongs to the next token, so it goes back; in a pair it
  // has been consumed.
  reader->push_back_char = true;
  return set_token(reader, PGN_TOKEN_NAG, c == '!' ? "1" : "2");
}

// A symbol: a move, a move number (all digits) or a result.
int read_symbol_token(PgnReader* reader, int c) {
  char text[PgnTextSize];
  int length = 0;
  while (is_symbol_char(c)) {
    if (length >= PgnTextSize - 1) {
      pgn_fail(reader, "pgn_read_token(): symbol too long at line %d, column %d\n", reader->tok_line,
               reader->tok_column);
      return fail_token(reader);
    }
    text[length++] = static_cast<char>(c);
    c = pgn_char_read(reader);
  }
  // The character that ended the symbol is still cur_char. In "12.e4" the symbol stops at the dot,
  // which the next call returns as a token of its own.
  reader->push_back_char = true;
  text[length] = '\0';
  int kind = PGN_TOKEN_SYMBOL;
  if (all_digits(text)) kind = PGN_TOKEN_INTEGER;
  // Results reach this point as symbols because "-" and "/" are symbol characters; "1-0" is not
  // all digits, so it was not taken for a move number.
  if (std::strcmp(text, "1-0") == 0 || std::strcmp(text, "0-1") == 0 ||
      std::strcmp(text, "1/2-1/2") == 0) {
    kind = PGN_TOKEN_RESULT;
  }
  return set_token(reader, kind, text);
}

// A quoted string; a backslash keeps the quote or backslash after it, any other character
// after a backslash is kept with the backslash.
int read_string_token(PgnReader* reader) {
  char text[PgnTextSize];
  int length = 0;
  auto fail = [reader](const char* what) {
    pgn_fail(reader, "pgn_read_token(): %s at line %d, column %d\n", what, reader->tok_line,
             reader->tok_column);
    return fail_token(reader);
  };
  for (;;) {
    int c = pgn_char_read(reader);
    if (c == PgnEndOfFile) return fail("EOF in string");
    if (c == '"') break;
    // One or two characters are kept per round, with -1 marking an unused second place. A
    // backslash followed by "n" stores both, while a backslash followed by a quote stores only the
    // quote.
    int kept[2] = {c, -1};
    if (c == '\\') {
      int next = pgn_char_read(reader);
      if (next == PgnEndOfFile) return fail("EOF in string");
      if (next == '"' || next == '\\') {
        kept[0] = next;
      } else {
        kept[1] = next;
      }
    }
    for (int k : kept) {
      if (k < 0) continue;
      if (length >= PgnTextSize - 1) return fail("string too long");
      text[length++] = static_cast<char>(k);
    }
  }
  text[length] = '\0';
  return set_token(reader, PGN_TOKEN_STRING, text);
}

// "$" and up to three digits.
int read_nag_token(PgnReader* reader) {
  char text[4];
  int length = 0;
  int c;
  for (c = pgn_char_read(reader); c < 256 && std::isdigit(c); c = pgn_char_read(reader)) {
    // A fourth digit fails the reader instead of starting another token.
    if (length >= 3) {
      pgn_fail(reader, "pgn_read_token(): NAG too long at line %d, column %d\n", reader->tok_line,
               reader->tok_column);
      return fail_token(reader);
    }
    text[length++] = static_cast<char>(c);
  }
  if (length == 0) {
    pgn_fail(reader, "pgn_read_token(): malformed NAG at line %d, column %d\n", reader->tok_line,
             reader->tok_column);
    return fail_token(reader);
  }
  reader->push_back_char = true;
  text[length] = '\0';
  return set_token(reader, PGN_TOKEN_NAG, text);
}

}  // namespace

int pgn_read_token(PgnReader* reader) {
  if (reader->failed) return fail_token(reader);
  // The token fields still hold the pushed-back token, so its kind is enough to return it again.
  if (reader->push_back_token) {
    reader->push_back_token = false;
    return reader->tok_kind;
  }
  if (!skip_blanks(reader)) return fail_token(reader);
  int c = reader->cur_char;
  reader->tok_line = reader->cur_line;
  reader->tok_column = reader->cur_column;
  // This test must come before strchr, which converts its argument to char: 256 would become 0 and
  // match the terminator.
  if (c == PgnEndOfFile) return set_token(reader, PGN_TOKEN_EOF, "");
  if (std::strchr(".[]()<>", c) != nullptr) {
    char text[2] = {static_cast<char>(c), '\0'};
    // Punctuation uses its own character code as its kind, which stays below the named kinds
    // starting at 256.
    return set_token(reader, c, text);
  }
  if (c == '*') return set_token(reader, PGN_TOKEN_RESULT, "*");
  if (c == '!' || c == '?') return read_glyph_token(reader, c);
  if (c < 256 && std::isalnum(c)) return read_symbol_token(reader, c);
  if (c == '"') return read_string_token(reader);
  if (c == '$') return read_nag_token(reader);
  pgn_fail(reader, "pgn_token_read(): lexical error at line %d, column %d\n", reader->tok_line,
           reader->tok_column);
  return fail_token(reader);
}

bool pgn_next_game(PgnReader* reader) {
  // Resetting both tags stops a game without them from inheriting those of the game before. The
  // previous game's moves must have been read up to the result, or its remaining text would be
  // taken for a new game.
  set_text(reader->tag_result, "*");
  set_text(reader->tag_fen, "");
  for (;;) {
    int kind = pgn_read_token(reader);
    if (reader->failed) return false;
    if (kind != '[') {
      if (kind == PGN_TOKEN_EOF) return false;
      // The first token after the tags belongs to the move text, so pgn_next_move must see it
      // again.
      reader->push_back_token = true;
      return true;
    }
    char name[PgnTextSize];
    char value[PgnTextSize];
    if (pgn_read_token(reader) != PGN_TOKEN_SYMBOL) {
      pgn_fail(reader, "pgn_next_game(): malformed tag at line %d, column %d\n", reader->tok_line,
               reader->tok_column);
      return false;
    }
    // Copied because reading the value overwrites tok_text.
    set_text(name, reader->tok_text);
    if (pgn_read_token(reader) != PGN_TOKEN_STRING) {
      pgn_fail(reader, "pgn_next_game(): malformed tag at line %d, column %d\n", reader->tok_line,
               reader->tok_column);
      return false;
    }
    set_text(value, reader->tok_text);
    if (pgn_read_token(reader) != ']') {
      if (reader->failed) return false;
      // The result and the starting position affect how the game is read, so damage there stops
      // the reader; other tags are logged and skipped up to the closing bracket.
      bool needed = std::strcmp(name, "Result") == 0 || std::strcmp(name, "FEN") == 0;
      if (needed) {
        pgn_fail(reader, "pgn_next_game(): malformed tag at line %d, column %d\n", reader->tok_line,
                 reader->tok_column);
        return false;
      }
      adapter_log("pgn_next_game(): malformed tag at line %d, column %d\n", reader->tok_line,
                  reader->tok_column);
      // With [Event "A "B" c"] the value ends after "A " and the next token is B, which pushed
      // back the quote after it. Scanning must start at that held character, since it could itself
      // be the closing bracket.
      int c = reader->cur_char;
      if (reader->tok_kind != PGN_TOKEN_EOF) {
        // The token just read ended before the current character when it pushed it back.
        if (reader->push_back_char) {
          reader->push_back_char = false;
        } else {
          c = pgn_char_read(reader);
        }
        while (c != ']' && c != PgnEndOfFile) c = pgn_char_read(reader);
        // The bracket goes back so that the token read below can confirm the tag was closed.
        if (c == ']') reader->push_back_char = true;
      }
      if (pgn_read_token(reader) != ']') {
        pgn_fail(reader, "pgn_next_game(): malformed tag at line %d, column %d\n", reader->tok_line,
                 reader->tok_column);
        return false;
      }
    }
    // When a tag is repeated, the last value wins.
    if (std::strcmp(name, "Result") == 0) set_text(reader->tag_result, value);
    if (std::strcmp(name, "FEN") == 0) set_text(reader->tag_fen, value);
  }
}

bool pgn_next_move(PgnReader* reader, char* buffer, int size) {
  // Starting at zero is right on each call, because a move is returned only outside variations. In
  // "e4 (d4 d5) e5" the first call returns e4 and the second skips the whole bracket before
  // returning e5.
  int depth = 0;
  reader->last_move_line = -1;
  reader->last_move_column = -1;
  for (;;) {
    int kind = pgn_read_token(reader);
    if (reader->failed) return false;
    if (kind == '(') {
      depth++;
      continue;
    }
    // A closing bracket without an opening one and a result inside a variation are both errors.
    if (kind == ')' || (kind == PGN_TOKEN_RESULT && depth > 0)) {
      if (kind == ')' && depth > 0) {
        depth--;
        continue;
      }
      pgn_fail(reader, "pgn_next_move(): malformed variation at line %d, column %d\n",
               reader->tok_line, reader->tok_column);
      return false;
    }
    if (kind == PGN_TOKEN_RESULT) return false;
    if (kind == PGN_TOKEN_INTEGER) {
      // Takes any number of dots, so "1." and "1..." both lead to the token after them, which must
      // then be a move.
      do {
        kind = pgn_read_token(reader);
      } while (kind == '.' && !reader->failed);
      if (reader->failed) return false;
    }
    // End of file lands here too: a game must close with a result token.
    if (kind != PGN_TOKEN_SYMBOL) {
      pgn_fail(reader, "pgn_next_move(): malformed move at line %d, column %d\n", reader->tok_line,
               reader->tok_column);
      return false;
    }
    if (depth == 0) {
      // Room is needed for the terminator, so a buffer of 8 takes at most 7 characters.
      if (reader->tok_len >= size) {
        pgn_fail(reader, "pgn_next_move(): move too long at line %d, column %d\n", reader->tok_line,
                 reader->tok_column);
        return false;
      }
      std::memcpy(buffer, reader->tok_text, static_cast<size_t>(reader->tok_len) + 1);
      reader->last_move_line = reader->tok_line;
      reader->last_move_column = reader->tok_column;
    }
    do {
      kind = pgn_read_token(reader);
    } while (kind == PGN_TOKEN_NAG && !reader->failed);
    if (reader->failed) return false;
    // The token after the annotations may be a move, a bracket or the result, and the next round
    // or call has to handle it.
    reader->push_back_token = true;
    if (depth == 0) return true;
  }
}

}  // namespace adapter

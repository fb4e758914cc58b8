// FEN text to board and back. The reader is strict about the layout and lenient about castling
// rights and en-passant squares that the position cannot have.
#include "engine/fen.h"

#include <cstdio>

#include "engine/make_move.h"
#include "engine/util.h"

namespace engine {

namespace {

// One letter of a Chess960 castling field: K, Q, k, q for the outermost rook on that side of the
// king, or a rook's file letter (upper case White, lower case Black). A right whose king or rook
// is not there is left out; false for a letter that is none of these.
bool read_chess960_right(Board* board, char letter) {
  // The case of the letter gives the colour. K and Q lie outside A to H, so the two notations
  // cannot clash.
  const bool white = letter == 'K' || letter == 'Q' || (letter >= 'A' && letter <= 'H');
  const bool black = letter == 'k' || letter == 'q' || (letter >= 'a' && letter <= 'h');
  if (!white && !black) return false;
  const int colour = white ? White : Black;
  const int rank = relative_rank(colour, Rank1);
  const int king = colour == White ? WhiteKing : BlackKing, rook = colour == White ? WhiteRook : BlackRook;
  // 0 means not found, which relies on file numbers starting above 0.
  int king_file = 0;
  for (int file = FileA; file <= FileH; ++file) {
    if (board->square[cell_of(file, rank)] == king) king_file = file;
  }
  if (king_file == 0) return true;
  int rook_file = 0;
  if (letter == 'K' || letter == 'k' || letter == 'Q' || letter == 'q') {
    const bool king_side = letter == 'K' || letter == 'k';
    const int step = king_side ? -1 : 1;
    // Walks from the edge towards the king and stops at the first rook, which is the outermost.
    // With a king on e1 and rooks on f1 and h1, K picks h1; the inner rook has to be named by its
    // file, F.
    for (int file = king_side ? FileH : FileA; file != king_file && rook_file == 0; file += step) {
      if (board->square[cell_of(file, rank)] == rook) rook_file = file;
    }
  } else {
    rook_file = file_parse(white ? letter - 'A' + 'a' : letter);
    if (rook_file == king_file || board->square[cell_of(rook_file, rank)] != rook) rook_file = 0;
  }
  // The letter was well formed, so it is consumed without setting a right.
  if (rook_file == 0) return true;
  // Bits 0 and 1 are White's king and queen side, 2 and 3 Black's. A black rook on a8 with the
  // king on e8 gives 2 + 1 = 3. Two letters for the same side share a bit, and the later rook
  // replaces the earlier.
  const int bit = (colour == White ? 0 : 2) + (rook_file > king_file ? 0 : 1);
  board->castle_flags |= 1 << bit;
  board->castle_rook[bit] = cell_of(rook_file, rank);
  return true;
}

// The FEN's steps below read from `pos` on and leave it where they stopped; false for a fault
// there.

// The piece placement: eight ranks of men and gaps, a1 last.
bool read_placement(Board* board, const char* text, int& pos) {
  for (int rank = Rank8; rank >= Rank1; --rank) {
    for (int file = FileA; file <= FileH;) {
      const char c = text[pos];
      if (c >= '1' && c <= '8') {
        const int run = c - '0';
        if (file + run > FileH + 1) return false;
        file += run;
      } else {
        const int piece = piece_parse(c);
        if (piece == 0) return false;
        board->square[cell_of(file, rank)] = piece;
        ++file;
      }
      ++pos;
    }
    if (rank != Rank1) {
      if (text[pos] != '/') return false;
      ++pos;
    }
  }
  return true;
}

// The blank, the side to move and the blank after it.
bool read_turn(Board* board, const char* text, int& pos) {
  if (text[pos] != ' ') return false;
  ++pos;
  if (text[pos] == 'w') {
    board->turn = White;
  } else if (text[pos] == 'b') {
    board->turn = Black;
  } else {
    return false;
  }
  ++pos;
  if (text[pos] != ' ') return false;
  ++pos;
  return true;
}

// "KQkq" rights of standard chess: a right counts only with its king and rook on their first cells.
bool read_standard_rights(Board* board, const char* text, int& pos) {
  struct Right {
    char letter;
    int king, king_cell, rook, rook_cell, bit;
  };
  constexpr Right rights[4] = {{'K', WhiteKing, E1, WhiteRook, H1, CastleWhiteKing},
                               {'Q', WhiteKing, E1, WhiteRook, A1, CastleWhiteQueen},
                               {'k', BlackKing, E8, BlackRook, H8, CastleBlackKing},
                               {'q', BlackKing, E8, BlackRook, A8, CastleBlackQueen}};
  const int start = pos;
  for (const Right& right : rights) {
    if (text[pos] != right.letter) continue;
    if (board->square[right.king_cell] == right.king && board->square[right.rook_cell] == right.rook) {
      board->castle_flags |= right.bit;
    }
    ++pos;
  }
  return pos != start;
}

// The castling rights ("-", standard or Chess960 letters) and the blank after them.
bool read_castling(Board* board, const char* text, int& pos) {
  board->castle_flags = 0;
  if (text[pos] == '-') {
    ++pos;
  } else if (chess960_rules) {
    const int start = pos;
    while (read_chess960_right(board, text[pos])) ++pos;
    if (pos == start) return false;
  } else if (!read_standard_rights(board, text, pos)) {
    return false;
  }
  if (text[pos] != ' ') return false;
  ++pos;
  return true;
}

// The en-passant target; kept only when a pawn of the side to move can take there.
bool read_en_passant(Board* board, const char* text, int& pos) {
  board->ep_square = 0;
  if (text[pos] == '-') {
    ++pos;
    return true;
  }
  if (text[pos] < 'a' || text[pos] > 'h') return false;
  const int file = file_parse(text[pos]);
  ++pos;
  const char expected = board->turn == White ? '6' : '3';
  if (text[pos] != expected) return false;
  const int rank = rank_parse(text[pos]);
  ++pos;
  const int ep = cell_of(file, rank);
  const int step = pawn_step[board->turn];
  const int captured = ep - step;  // the pawn that advanced two ranks
  const int own_pawn = pawn_of_colour[board->turn];
  if (board->square[ep] == Empty && board->square[captured] == pawn_of_colour[opposite(board->turn)] &&
      (board->square[captured + West] == own_pawn || board->square[captured + East] == own_pawn)) {
    board->ep_square = ep;
  }
  return true;
}

// The optional half-move clock.
void read_halfmove_clock(Board* board, const char* text, int& pos) {
  board->halfmove_clock = 0;
  if (text[pos] == ' ' && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
    ++pos;
    int clock = 0;
    for (; text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      if (clock < 1000000) clock = clock * 10 + (text[pos] - '0');  // saturate far beyond any real clock
    }
    board->halfmove_clock = clock;
  }
}

// Reads the text into the board's cells and fields; returns -1 on success or the index of the
// offending character.
int parse_fen(Board* board, const char* text) {
  board_reset_cells(board);
  int pos = 0;
  if (!read_placement(board, text, pos) || !read_turn(board, text, pos) || !read_castling(board, text, pos) ||
      !read_en_passant(board, text, pos)) {
    return pos;
  }
  read_halfmove_clock(board, text, pos);
  return -1;
}

}  // namespace

// For text that must be right: a layout error is fatal, and board_check is not consulted, unlike
// in board_try_fen. The piece lists and castling masks are set up after parsing because they
// depend on the cells and rights it fills in.
void board_from_fen(Board* board, const char* text) {
  const int error = parse_fen(board, text);
  if (error >= 0) engine_fatal("board_from_fen(): bad FEN (pos=%d)\n", error);
  board_init_list(board);
  castle_masks_for(board);
}

// Reports failure to the caller through the error buffer, which is written only when the result is
// false. The board has been overwritten by then, so a caller that needs its old position must
// parse into a separate one.
bool board_try_fen(Board* board, const char* text, char* error, int error_size) {
  const int position = parse_fen(board, text);
  if (position >= 0) {
    std::snprintf(error, error_size, "bad FEN (pos=%d)", position);
    return false;
  }
  // Legality is checked before the piece lists are built, so they are set up only for a position
  // that passed.
  const char* illegal = board_check(board);
  if (illegal != nullptr) {
    std::snprintf(error, error_size, "illegal position: %s", illegal);
    return false;
  }
  board_init_list(board);
  castle_masks_for(board);
  return true;
}

bool fen_from_board(const Board* board, char* buf, int size) {
  // The single size check: the character writes below do not test for space and rely on
  // FenBufferSize being enough.
  if (buf == nullptr || size < FenBufferSize) return false;
  int pos = 0;
  for (int rank = Rank8; rank >= Rank1; --rank) {
    int run = 0;
    for (int file = FileA; file <= FileH; ++file) {
      const int piece = board->square[cell_of(file, rank)];
      if (piece == Empty) {
        ++run;
        continue;
      }
      // Pending empty cells are written before the man that ends them; the same step after the
      // loop covers a rank that ends in empty cells.
      if (run > 0) buf[pos++] = static_cast<char>('0' + run);
      run = 0;
      buf[pos++] = piece_letter(piece);
    }
    if (run > 0) buf[pos++] = static_cast<char>('0' + run);
    if (rank != Rank1) buf[pos++] = '/';
  }
  buf[pos++] = ' ';
  buf[pos++] = board->turn == White ? 'w' : 'b';
  buf[pos++] = ' ';
  if (board->castle_flags == 0) {
    buf[pos++] = '-';
  } else if (chess960_rules) {
    // The rooks' file letters (Shredder-FEN), in the order of the rights' bits.
    for (int bit = 0; bit < 4; ++bit) {
      if ((board->castle_flags & (1 << bit)) == 0) continue;
      const char letter = static_cast<char>(file_letter(file_of(board->castle_rook[bit])));
      buf[pos++] = bit < 2 ? static_cast<char>(letter - 'a' + 'A') : letter;
    }
  } else {
    if (board->castle_flags & CastleWhiteKing) buf[pos++] = 'K';
    if (board->castle_flags & CastleWhiteQueen) buf[pos++] = 'Q';
    if (board->castle_flags & CastleBlackKing) buf[pos++] = 'k';
    if (board->castle_flags & CastleBlackQueen) buf[pos++] = 'q';
  }
  buf[pos++] = ' ';
  if (board->ep_square != 0) {
    // Size 3 is two characters and the terminator. Moving on by 2 lets the next write replace that
    // terminator.
    square_name(board->ep_square, buf + pos, 3);
    pos += 2;
  } else {
    buf[pos++] = '-';
  }
  // The move number is written as 1 whatever the game's length, so a text read and written back
  // may differ there.
  std::snprintf(buf + pos, size - pos, " %d 1", board->halfmove_clock);
  return true;
}

}  // namespace engine

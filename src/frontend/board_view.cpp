// Drawing the board, on the screen and in the game log.
#include "frontend/board_view.h"

#include <cstdio>

#include "frontend/board.h"
#include "frontend/flags.h"

namespace frontend {

std::FILE* log_stream = stdout;

namespace {

constexpr const char* kReset = "\033[0m";
constexpr const char* kLightSquare = "\033[7;37m";
constexpr const char* kDarkSquare = "\033[7;35m";

// UTF-8 chess symbols by side and piece code, each followed by a blank; two blanks when empty.
constexpr const char* kSymbols[2][7] = {
    {"  ", "\u2659 ", "\u2658 ", "\u2657 ", "\u2656 ", "\u2655 ", "\u2654 "},
    {"  ", "\u265F ", "\u265E ", "\u265D ", "\u265C ", "\u265B ", "\u265A "},
};

int SideOn(int square) { return (board.occupied_by[BLACK] & SquareBit[square]) ? BLACK : WHITE; }

void PrintHeader(std::FILE* out) {
  std::fputc('\n', out);
  if (graphic_mode) std::fputs("  ", out);
  std::fputs(board.side == BLACK ? "black  " : "white  ", out);
  char castling[5];
  FormatCastling(castling);
  if (castling[0] != '-') std::fputs(castling, out);
  if (board.ep_square >= 0 && board.ep_square < 64)
    std::fprintf(out, "  %s", SquareName[board.ep_square]);
  std::fputc('\n', out);
}

void DrawBoard(std::FILE* out) {
  PrintHeader(out);
  if (!graphic_mode) {
    for (int rank = 7; rank >= 0; --rank) {
      for (int file = 0; file < 8; ++file) {
        const int square = SquareOf(file, rank);
        const int piece = board.piece_on[square];
        const char letter = piece == EMPTY ? '.'
                            : SideOn(square) == WHITE ? PieceLetterUpper[piece]
                                                      : PieceLetterLower[piece];
        std::fputc(letter, out);
        std::fputc(' ', out);
      }
      std::fputc('\n', out);
    }
  } else {
    std::fprintf(out, "%d %s", 8, kReset);
    for (int rank = 7; rank >= 0; --rank) {
      for (int file = 0; file < 8; ++file) {
        const int square = SquareOf(file, rank);
        const int piece = board.piece_on[square];
        // a1 is dark: a square is light when its file and rank sum to an odd number.
        std::fputs((file + rank) % 2 ? kLightSquare : kDarkSquare, out);
        std::fputs(kSymbols[piece == EMPTY ? WHITE : SideOn(square)][piece], out);
        std::fputs(kReset, out);
      }
      std::fputc('\n', out);
      if (rank > 0) std::fprintf(out, "%d ", rank);
    }
    std::fprintf(out, "%s  ", kReset);
    for (char file = 'a'; file <= 'h'; ++file) std::fprintf(out, "%c ", file);
    std::fputc('\n', out);
  }
  std::fflush(out);
}

}  // namespace

// A log opened by "name" records every board; the person at the console sees them as well. An
// interface never gets a board it did not ask for.
void PrintBoard(bool asked_for) {
  const bool logging = log_stream != nullptr && log_stream != stdout;
  if (logging) DrawBoard(log_stream);
  if (!logging || asked_for || !(flags & XBOARD)) DrawBoard(stdout);
}

}  // namespace frontend

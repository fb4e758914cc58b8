// EPD positions: set-up from EPD/FEN text, reading a file position by position, writing the
// current position, and solving a file of test positions through the adapter.
#include "frontend/epd.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/board.h"
#include "frontend/board_view.h"
#include "frontend/flags.h"
#include "frontend/notation.h"

namespace frontend {

namespace {
EpdRead last_read;
}  // namespace

EpdRead& epd_read() { return last_read; }

namespace {

std::FILE* epd_file = nullptr;
bool epd_open_failed = false;  // the last ReadEpdPosition could not open its file

// The position last read from EPD text, as FormatEpd writes it, with its best moves and id: a
// save of that same position keeps them.
char read_position[128];
char read_best_moves[sizeof last_read.epd_best_moves];
char read_id[sizeof last_read.epd_id];

// The operation `opcode` among the operations in `text`: a word of its own, at the start or after
// a blank or a ';', followed by a blank; nullptr when there is none.
const char* FindOperation(const char* text, const char* opcode) {
  const std::size_t length = std::strlen(opcode);
  for (const char* p = std::strstr(text, opcode); p != nullptr; p = std::strstr(p + 1, opcode)) {
    const bool starts = p == text || p[-1] == ' ' || p[-1] == ';' || p[-1] == '\t';
    if (starts && (p[length] == ' ' || p[length] == '\t')) return p;
  }
  return nullptr;
}

constexpr char kWhitePieces[] = "PNBRQK";
constexpr char kBlackPieces[] = "pnbrqk";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of a text, or of a line read from a file.
bool AtEnd(const char* p) { return *p == '\0' || *p == '\n' || *p == '\r'; }

void CloseEpdFile() {
  if (epd_file != nullptr) std::fclose(epd_file);
  epd_file = nullptr;
}

// Reads one line of at most 126 characters and its newline; the rest of a longer line is
// dropped so that it cannot pass for a line of its own.
bool ReadEpdLine() {
  if (std::fgets(last_read.epd_line, sizeof last_read.epd_line, epd_file) == nullptr) return false;
  if (std::strchr(last_read.epd_line, '\n') == nullptr) {
    int c;
    while ((c = std::fgetc(epd_file)) != EOF && c != '\n') {
    }
  }
  return true;
}

bool IsCommentLine(const char* line) {
  while (IsBlank(*line)) ++line;
  return *line == '#';
}

// Adds a castling right of `side` with its rook on `file`. A file of -1 (the letters K, Q, k, q)
// is the corner in standard chess and in Chess960 the outermost rook on that side of the king
// (no such rook: no right).
void AddCastlingRight(int side, bool king_side, int file) {
  const int base = side == WHITE ? 0 : 56, right = CastleRight(side, king_side);
  if (file < 0 && !board.chess960) {
    file = king_side ? 7 : 0;
  } else if (file < 0) {
    const int king = board.king_square[side];
    if (RankOf(king) != RankOf(base)) return;
    for (int f = king_side ? 7 : 0; f != FileOf(king); f += king_side ? -1 : 1)
      if (board.pieces[side][ROOK] & SquareBit[base + f]) {
        file = f;
        break;
      }
    if (file < 0) return;
  }
  board.castle_rights = static_cast<int16_t>(board.castle_rights | right);
  board.castle_rook[CastleIndex(right)] = static_cast<int8_t>(base + file);
}

}  // namespace

namespace {

// An empty board and no fields read yet.
void ClearForEpd() {
  for (auto& side_pieces : board.pieces)
    for (auto& set : side_pieces) set = 0;
  board.castle_rights = 0;
  ResetCastleRooks();
  board.ep_square = -1;
  last_read.epd_best_moves[0] = '\0';
  last_read.epd_id[0] = '\0';
  last_read.epd_error = nullptr;
  last_read.epd_fullmove = 1;
  last_read.epd_halfmove = 0;
}

// The piece placement, read as the adapter reads it: eight ranks of eight squares, so that a
// text one board takes the other takes too. Returns why it is refused, nullptr when it is not.
const char* ReadPlacement(const char*& p) {
  const char* why = nullptr;
  int rank = 7, file = 0;
  for (; !AtEnd(p) && *p != ' ' && why == nullptr; ++p) {
    char c = *p;
    if (c == '/') {
      if (file < 8) why = "a rank with fewer than eight squares";
      else if (--rank < 0) why = "more than eight ranks";
      file = 0;
    } else if (file >= 8 || (c >= '1' && c <= '8' && file + (c - '0') > 8)) {
      why = "a rank with more than eight squares";
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (const char* white = std::strchr(kWhitePieces, c); white != nullptr) {
      board.pieces[WHITE][white - kWhitePieces + 1] |= SquareBit[SquareOf(file++, rank)];
    } else if (const char* black = std::strchr(kBlackPieces, c); black != nullptr) {
      board.pieces[BLACK][black - kBlackPieces + 1] |= SquareBit[SquareOf(file++, rank)];
    } else {
      why = "a character that is no piece in the piece placement";
    }
  }
  if (why == nullptr && (rank > 0 || file < 8))
    why = file < 8 ? "a rank with fewer than eight squares" : "fewer than eight ranks";
  return why;
}

// The occupancies and the kings' squares of the pieces placed.
void RefreshPlacedPieces() {
  RefreshOccupancy();
  RefreshPieceSquares();
  RefreshRotatedBoards();
  for (int side = WHITE; side <= BLACK; ++side) {
    // A missing king still leaves a square number that the attack tests can index.
    int square = FirstSquare(board.pieces[side][KING]);
    board.king_square[side] = static_cast<int16_t>(square >= 0 ? square : (side ? E8 : E1));
  }
}

// Steps over the one blank before the next field; `missing` when there is no such field.
const char* StepToField(const char*& p, const char* missing) {
  if (AtEnd(p) || AtEnd(p + 1)) return missing;
  if (p[1] == ' ') return "two blanks between fields";
  ++p;
  return nullptr;
}

const char* ReadSideToMove(const char*& p) {
  if (*p == 'w')
    board.side = WHITE;
  else if (*p == 'b')
    board.side = BLACK;
  else
    return "the side to move is neither w nor b";
  ++p;
  if (*p != ' ' && !AtEnd(p)) return "the side to move is neither w nor b";
  return nullptr;
}

const char* ReadCastlingField(const char*& p) {
  constexpr const char* kBadCastling = "a castling field other than -, letters of KQkq or rook files";
  if (*p == '-') {
    ++p;
  } else {
    for (; *p != ' ' && !AtEnd(p); ++p) {
      switch (*p) {
        case 'K': AddCastlingRight(WHITE, true, -1); break;
        case 'Q': AddCastlingRight(WHITE, false, -1); break;
        case 'k': AddCastlingRight(BLACK, true, -1); break;
        case 'q': AddCastlingRight(BLACK, false, -1); break;
        default:
          // The rook's file letter (Shredder-FEN): a Chess960 position.
          if (*p >= 'A' && *p <= 'H') {
            board.chess960 = true;
            AddCastlingRight(WHITE, *p - 'A' > FileOf(board.king_square[WHITE]), *p - 'A');
          } else if (*p >= 'a' && *p <= 'h') {
            board.chess960 = true;
            AddCastlingRight(BLACK, *p - 'a' > FileOf(board.king_square[BLACK]), *p - 'a');
          } else {
            return kBadCastling;
          }
      }
    }
  }
  if (*p != ' ' && !AtEnd(p)) return kBadCastling;
  return nullptr;
}

const char* ReadEnPassantField(const char*& p) {
  constexpr const char* kBadEnPassant =
      "an en-passant field other than - or a square of the third or sixth rank";
  if (*p == '-') {
    ++p;
  } else if (*p >= 'a' && *p <= 'h' && (p[1] == '3' || p[1] == '6')) {
    board.ep_square = static_cast<int16_t>(SquareOf(*p - 'a', p[1] - '1'));
    p += 2;
  } else {
    return kBadEnPassant;
  }
  if (*p != ' ' && !AtEnd(p)) return kBadEnPassant;
  return nullptr;
}

// The half-move clock and the move number, when they follow.
void ReadMoveCounters(const char*& p) {
  if (p[0] != ' ' || !std::isdigit(static_cast<unsigned char>(p[1]))) return;
  char* end = nullptr;
  const long clock = std::strtol(p + 1, &end, 10);
  last_read.epd_halfmove = clock >= 0 && clock <= 9999 ? static_cast<int>(clock) : 0;
  if (end[0] == ' ' && std::isdigit(static_cast<unsigned char>(end[1]))) {
    long number = std::strtol(end + 1, &end, 10);
    last_read.epd_fullmove = number >= 1 && number <= 9999 ? static_cast<int>(number) : 1;
  }
  p = end;
}

// The "bm" and "id" operations, kept with the position read for a save of the same position.
void ReadOperations(const char* p) {
  if (const char* bm = FindOperation(p, "bm"); bm != nullptr)
    if (std::sscanf(bm, "bm %63[^;];", last_read.epd_best_moves) != 1)
      last_read.epd_best_moves[0] = '\0';
  if (const char* id = FindOperation(p, "id"); id != nullptr)
    if (std::sscanf(id, "id %31[^;];", last_read.epd_id) != 1) last_read.epd_id[0] = '\0';
  FormatEpd(read_position, sizeof read_position);
  std::memcpy(read_best_moves, last_read.epd_best_moves, sizeof read_best_moves);
  std::memcpy(read_id, last_read.epd_id, sizeof read_id);
}

}  // namespace

int ReadEpdFields(const char* text) {
  ClearForEpd();
  const char* p = text;
  last_read.epd_error = ReadPlacement(p);
  RefreshPlacedPieces();
  if (last_read.epd_error != nullptr) return 1;
  const char* why = StepToField(p, "no side to move");
  if (why == nullptr) why = ReadSideToMove(p);
  if (why == nullptr) why = StepToField(p, "no castling field");
  if (why == nullptr) why = ReadCastlingField(p);
  if (why == nullptr) why = StepToField(p, "no en-passant field");
  if (why == nullptr) why = ReadEnPassantField(p);
  if (why != nullptr) {
    last_read.epd_error = why;
    return 1;
  }
  ReadMoveCounters(p);
  ReadOperations(p);
  return 0;
}

int ReadFen(const char* text) {
  const int status = ReadEpdFields(text);
  if (status != 0 || board.chess960 || board.castle_rights == 0 || PositionIsSound()) return status;
  // Castling rights that standard chess cannot hold but Chess960 can: a Chess960 position.
  // Every right must find its rook: a stray letter does not make a Chess960 game.
  const FrontBoard standard = board;
  board.chess960 = true;
  if (ReadEpdFields(text) == 0 && board.castle_rights == standard.castle_rights &&
      PositionIsSound())
    return 0;
  board = standard;
  return status;
}

const char* PositionProblem() {
  constexpr Bitboard kBackRanks = 0xFF000000000000FFULL;  // ranks 1 and 8, either bit order
  for (int side = WHITE; side <= BLACK; ++side) {
    const int kings = BitCount(board.pieces[side][KING]);
    if (kings == 0) return side == WHITE ? "no white king" : "no black king";
    if (kings > 1) return side == WHITE ? "more than one white king" : "more than one black king";
    if (BitCount(board.occupied_by[side]) > 16)
      return side == WHITE ? "more than 16 white men" : "more than 16 black men";
  }
  if ((board.pieces[WHITE][PAWN] | board.pieces[BLACK][PAWN]) & kBackRanks)
    return "a pawn on the first or last rank";
  if (InCheck(board.side ^ 1)) return "the side not to move is in check";
  if (board.ep_square >= 0) {
    // The square a pawn of the side not to move has just passed on a double step.
    const int rank = RankOf(board.ep_square);
    if (rank != (board.side == WHITE ? 5 : 2) || board.piece_on[board.ep_square] != EMPTY)
      return "an en-passant square that no pawn has just passed";
  }
  if (!PositionIsSound()) {
    return board.ep_square >= 0 ? "an en-passant square that no pawn has just passed"
                                : "a castling right without its king and rook at home";
  }
  return nullptr;
}

bool PositionIsPlayable() { return PositionProblem() == nullptr; }

void ReportIllegalPosition(const char* why) {
  // An interface reads the protocol's own words; a person is told what is wrong.
  if (flags & XBOARD)
    std::printf("tellusererror Illegal position\n");
  else
    std::printf("Illegal position: %s\n", why);
  std::fflush(stdout);
}

int ReadEpdPosition(const char* path, int mode) {
  epd_open_failed = false;
  if (mode == 1) {
    CloseEpdFile();
    return 0;
  }
  if (epd_file == nullptr) {
    epd_file = std::fopen(path, "r");
    if (epd_file == nullptr) {
      std::printf("Error opening file %s\n", path);
      epd_open_failed = true;
      return 0;
    }
  }
  // Malformed lines leave a partly set-up board; without a position the board is given back.
  FrontBoard before = board;
  while (ReadEpdLine()) {
    if (IsCommentLine(last_read.epd_line)) continue;
    if (ReadEpdFields(last_read.epd_line) != 0) continue;
    if (mode != 2) {
      std::printf("\n%s%s", last_read.epd_id, last_read.epd_id[0] != '\0' ? " : " : "");
      if (last_read.epd_best_moves[0] != '\0')
        std::printf("Best move = %s\n", last_read.epd_best_moves);
      else
        std::printf("No best move given\n");
    }
    return 1;
  }
  board = before;
  CloseEpdFile();
  return 0;
}

int LoadEpdPosition(const char* args) {
  char name[128] = "";
  int number = 1;
  if (std::sscanf(args, "%127s %d ", name, &number) < 1) return 0;
  FrontBoard before = board;
  if (std::strcmp(name, "next") != 0) {
    CloseEpdFile();
    for (int i = 1; i < number; ++i) {
      if (!ReadEpdPosition(name, 2)) {
        if (!epd_open_failed) std::printf("File position exceeded\n");
        board = before;
        return 0;
      }
    }
  }
  if (!ReadEpdPosition(name, 0)) {
    if (!epd_open_failed) std::printf("File position exceeded\n");  // no such position
    board = before;
    return 0;
  }
  if (const char* why = PositionProblem(); why != nullptr) {
    board = before;  // the game goes on where it was, on both boards
    ReportIllegalPosition(why);
    return 0;
  }
  PrintBoard();
  ResetGameState(last_read.epd_fullmove);
  return 1;
}

void FormatEpd(char* out, unsigned size) {
  char text[128];
  std::size_t n = 0;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      int square = SquareOf(file, rank);
      int piece = board.piece_on[square];
      if (piece == EMPTY) {
        ++empty;
        continue;
      }
      if (empty > 0) text[n++] = static_cast<char>('0' + empty);
      empty = 0;
      bool white = (board.pieces[WHITE][piece] & SquareBit[square]) != 0;
      text[n++] = (white ? PieceLetterUpper : PieceLetterLower)[piece];
    }
    if (empty > 0) text[n++] = static_cast<char>('0' + empty);
    if (rank > 0) text[n++] = '/';
  }
  text[n] = '\0';
  char castling[5];
  FormatCastling(castling);
  const char* ep = board.ep_square >= 0 && board.ep_square < 64 ? SquareName[board.ep_square] : "-";
  std::snprintf(out, size, "%s %s %s %s\n", text, board.side == BLACK ? "b" : "w", castling, ep);
}

void WriteEpd(const char* args) {
  char path[BUF_SIZE];
  std::size_t n = 0;
  while (args[n] != '\0' && !std::isspace(static_cast<unsigned char>(args[n])) &&
         n + 1 < sizeof path) {
    path[n] = args[n];
    ++n;
  }
  path[n] = '\0';
  if (n == 0) return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) {
    std::printf("Cannot write to file %s\n", path);
    return;
  }
  // The position, and the best moves and id it was read with when it is the one read.
  char fields[sizeof read_position];
  FormatEpd(fields, sizeof fields);
  std::string line(fields, std::strcspn(fields, "\n"));
  if (std::strcmp(fields, read_position) == 0) {
    if (read_best_moves[0] != '\0') line.append(" bm ").append(read_best_moves).append(";");
    if (read_id[0] != '\0') line.append(" id ").append(read_id).append(";");
  }
  line += '\n';
  // A full disk shows at the write or only at the close: both are checked.
  bool written = std::fputs(line.c_str(), file) >= 0 && std::fflush(file) == 0;
  if (std::fclose(file) != 0 || !written) std::printf("Cannot write to file %s\n", path);
}

void SolveEpdFile(const char* path, bool (*solve)(char* solution, const char* epd)) {
  SetFlag(SOLVE);
  int correct = 0, total = 0;
  char solution[8] = "";
  CloseEpdFile();  // the file of an earlier epdload is not this one
  while (ReadEpdPosition(path, 0)) {
    ResetGameState(last_read.epd_fullmove);
    PrintBoard();
    if (last_read.epd_best_moves[0] == '\0') {
      // Nothing to compare an answer with: the position is left out of the count.
      std::printf("%s%sNo best move (bm) given: not solved, not counted.\n", last_read.epd_id,
                  last_read.epd_id[0] != '\0' ? " : " : "");
      std::fflush(stdout);
      continue;
    }
    if (const char* why = PositionProblem(); why != nullptr) {
      std::printf("Illegal position (%s): not solved.\n", why);
      solution[0] = '\0';
    } else if (!solve(solution, last_read.epd_line)) {
      break;  // stopped by the user: this position is not counted
    }
    ++total;
    // The solution is right when some best move begins with all of it (Nf3+ accepts Nf3).
    bool right = false;
    std::size_t length = std::strlen(solution);
    for (const char* w = last_read.epd_best_moves; length > 0 && *w != '\0' && !right;) {
      while (IsBlank(*w)) ++w;
      const char* end = w;
      while (*end != '\0' && !IsBlank(*end)) ++end;
      if (static_cast<std::size_t>(end - w) >= length && std::strncmp(w, solution, length) == 0)
        right = true;
      w = end;
    }
    if (right) ++correct;
    std::printf("id: %s : ", last_read.epd_id);
    std::printf("%s", right ? "Correct:  " : "Incorrect:  ");
    std::printf("<%s> %s\n", solution, last_read.epd_best_moves);
    std::printf("Correct=%d Total=%d\n", correct, total);
    std::fflush(stdout);
  }
  ClearFlag(SOLVE);
}

}  // namespace frontend

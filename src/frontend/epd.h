#pragma once
// EPD positions: setting the board up from EPD or FEN text, reading positions one after another
// from a file, saving the current position, and solving a file of test positions.

namespace frontend {

// What the last EPD text read gave beside the position.
struct EpdRead {
  char epd_line[128] = "";       // the last line read from the EPD file
  char epd_best_moves[64] = "";  // its "bm" operation, empty when there is none
  char epd_id[32] = "";          // its "id" operation, empty when there is none

  const char* epd_error = nullptr;  // why ReadEpdFields refused its text
  int epd_fullmove = 1;             // the move number the text gave, 1 when it gave none
  int epd_halfmove = 0;             // the half-move clock the text gave, 0 when it gave none
};

EpdRead& epd_read();

// Sets the board up from EPD/FEN text; 0 on success, 1 when malformed (board partly set up,
// epd_error says why).
int ReadEpdFields(const char* text);
// ReadEpdFields, and when the castling rights fit only Chess960 (a king off the e-file, a rook
// off the corner), the same text read as a Chess960 position.
int ReadFen(const char* text);
// mode 0: next position, printed; 2: next position, silent; 1: close the file. 1 when one was read.
int ReadEpdPosition(const char* path, int mode);
// Body of epdload/load: "FILE [N]" or "next". Returns 1 when a position was loaded.
int LoadEpdPosition(const char* args);
// Body of epdsave/save: appends the position to the file named by the first word of `args`, with
// the best moves and id it was read with when it is the position last read from EPD text.
void WriteEpd(const char* args);
// Body of solve/solveepd: `solve` searches each position and gives the move found (false: the
// user stopped the solving).
void SolveEpdFile(const char* path, bool (*solve)(char* solution, const char* epd));

}  // namespace frontend

namespace frontend {
// Why the position cannot be played on (a king missing, a pawn on the first or last rank, the
// side not to move in check...), or nullptr when it can. Moves are neither read nor generated on
// any other board, and the adapter refuses the same positions.
const char* PositionProblem();
bool PositionIsPlayable();
// "Illegal position: WHY" at the console, the interface's own words in xboard mode.
void ReportIllegalPosition(const char* why);
// Formats the current position as one EPD line of its four fields (with its newline) into `out`.
void FormatEpd(char* out, unsigned size);
}  // namespace frontend

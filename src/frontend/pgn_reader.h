#pragma once
// Loading the first game of a PGN file onto the front end's board: tags kept for the writer,
// every move checked and made, comments, annotations and variations attached to the moves.
#include <cstdio>

namespace frontend {

// Starts a new game, reads the file's first game, shows the board; with `replay` also prints the
// summary box. A file that cannot be opened, a directory or an empty file leaves the game as it
// was, with a message, and gives false.
bool LoadPgnGame(const char* path, int replay);
// Reads one game from `file`: 0 at the end of a game, 1 after an error; at the end of the file 1
// if anything was read and 2 if nothing was.
int PgnScanner(std::FILE* file);

}  // namespace frontend

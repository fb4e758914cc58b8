#pragma once
// The one setting the front end reads from tarvikchess.ini itself (the adapter reads the rest):
// whether games against a named opponent leave their log.nnn, game.nnn and players.dat files.

namespace frontend {

// "GameFiles = auto" (the default): at the console yes, under an interface (xboard mode) no;
// "true" or "false" decide for both.
bool GameFilesWanted();

}  // namespace frontend

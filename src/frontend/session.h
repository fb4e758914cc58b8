#pragma once
// The session's settings: who plays which side, the names and ratings the game files carry, and
// the search limits the user set. Every module reads them here; the command interpreter sets them.

namespace frontend {

struct SessionSettings {
  int computer_side = 1;  // 0 White, 1 Black
  int computer_rating = 0;
  int opponent_rating = 0;
  char opponent_name[50] = "";
  int depth_limit = 0;  // the search depth the user set, 0 for none
  int lines_shown = 1;  // the best lines the thinking output shows at each depth ("lines")
};

SessionSettings& session();

}  // namespace frontend

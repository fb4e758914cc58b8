// The opening book: its moves, book making and the choice of moves.
#include "frontend/commands_base.h"

#include <cstdio>
#include <unistd.h>

#include "frontend/engine.h"

namespace frontend {

void CmdBk() { SendForReply("bk"); }

void CmdBook() {
  if (WordMatch(cmd_args, "add")) {
    if (cmd_args2[0] == '\0')
      std::printf("book add: a PGN file name is needed\n");
    else if (access(cmd_args2, R_OK) != 0)
      std::printf("Cannot open file %s\n", cmd_args2);
    else
    {
      // Book making speaks several times: the prompt waits for the end of it.
      char line[BUF_SIZE - 64];
      std::snprintf(line, sizeof line, "book add %s", cmd_args2);
      SendForReply(line);
    }
  } else if (WordMatch(cmd_args, "on") || WordMatch(cmd_args, "prefer")) {
    Send("book on");
  } else if (WordMatch(cmd_args, "off")) {
    Send("book off");
  } else if (WordMatch(cmd_args, "best")) {
    Send("book best");
  } else if (WordMatch(cmd_args, "worst")) {
    Send("book worst");
  } else if (WordMatch(cmd_args, "random")) {
    Send("book random");
  } else {
    std::printf("book: add FILE, on, off, best, worst or random\n");
  }
}

}  // namespace frontend

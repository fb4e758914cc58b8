/*
 * Turns the move list, the game record and two kinds of adapter line into text for the console.
 * The two printing functions read the shared ply_list and game_record and write straight to
 * standard output. The two formatters use neither: they move one pointer through the line with
 * ReadNumber, a field per call, so the calls must follow the order of the fields. They write to
 * the caller's buffer only after every number has been read, so a false result leaves the caller
 * free to try another format.
 */
#include "frontend/display.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/board.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"

namespace frontend {

void PrintMoveList(int ply) {
  int count = 0;
  // A ply's moves end where the next ply's begin, so ply_list[ply + 1] must be set before this is
  // called.
  for (MoveEntry* e = ply_list[ply]; e < ply_list[ply + 1]; ++e) {
    const int value = ExchangeValue(e->move);
    std::printf("%5s %3d\t", MoveToSan(e->move, ply), value);
    if (++count % 5 == 0) std::printf("\n");
  }
  std::printf("\n");
  std::fflush(stdout);
}

void PrintGameListing() {
  // last_ply is an index: -1 means no moves yet and gives a count of 0.
  const int moves = game_record.last_ply + 1;
  if (moves <= 0) return;
  const GamePly* plies = game_record.plies;
  std::printf("      White   Black\n");
  // Numbered from the position the game started from, which may have had Black to move.
  int first = 0;
  // Black's opening move gets a row of its own with White's column blank, so that the loop below
  // still pairs White with Black.
  if (game_record.first_side == BLACK) {
    std::printf("%3d.          %-7s\n", MoveNumberOfPly(0), plies[0].san);
    first = 1;
  }
  // With five moves from White the rows start at 0, 2 and 4, and the last has an empty Black
  // column.
  for (int i = first; i < moves; i += 2)
    std::printf("%3d.  %-7s %-7s\n", MoveNumberOfPly(i), plies[i].san,
                i + 1 < moves ? plies[i + 1].san : "");
  std::printf("\n");
  std::fflush(stdout);
}

namespace {

// Reads a decimal number (with a sign when `signed_ok`) followed by a blank or the end of the
// text; moves `text` past both.
bool ReadNumber(const char*& text, bool signed_ok, long long* value) {
  const char* start = text;
  if (signed_ok && (*start == '+' || *start == '-')) ++start;
  // strtoll would skip leading blanks and take a sign by itself, so the first character is checked
  // here to refuse both where they aren't allowed.
  if (*start < '0' || *start > '9') return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text, &end, 10);
  if (errno == ERANGE || (*end != ' ' && *end != '\0' && *end != '\n' && *end != '\r'))
    return false;
  // The caller's pointer moves only on success, though *value may already have been overwritten on
  // a failure.
  text = end;
  while (*text == ' ') ++text;
  return true;
}

}  // namespace

bool FormatThinkingLine(const char* line, int score_side, char* out, std::size_t size) {
  long long depth = 0, score = 0, centis = 0, nodes = 0;
  const char* p = line;
  if (!ReadNumber(p, false, &depth) || !ReadNumber(p, true, &score) ||
      !ReadNumber(p, false, &centis) || !ReadNumber(p, false, &nodes))
    return false;
  const int pv_length = static_cast<int>(std::strcspn(p, "\r\n"));
  char score_text[64];
  const char* names[2] = {"White", "Black"};
  const int side = score_side == 1 ? 1 : 0;
  if (score >= 100000 || score <= -100000) {
    // A mate in N: 100000 + N for the side the score is for, -100000 - N against it.
    const int mater = score > 0 ? side : side ^ 1;
    // With White as the score's side, 100003 reads "White mates in 3" and -100002 reads "Black
    // mates in 2".
    std::snprintf(score_text, sizeof score_text, "%s mates in %lld", names[mater],
                  (score > 0 ? score : -score) - 100000);
  } else {
    const long long white = side == 0 ? score : -score;
    // The sign is printed apart from the digits because -35 / 100 is 0 and would lose it: 35 for
    // Black becomes "-0.35 for White".
    std::snprintf(score_text, sizeof score_text, "%c%lld.%02lld for White", white < 0 ? '-' : '+',
                  (white < 0 ? -white : white) / 100, (white < 0 ? -white : white) % 100);
  }
  std::snprintf(out, size, "depth %lld  score %s  time %lld.%02lld s  nodes %lld  line %.*s\n",
                depth, score_text, centis / 100, centis % 100, nodes, pv_length, p);
  return true;
}

bool FormatStatusLine(const char* line, char* out, std::size_t size) {
  if (std::strncmp(line, "stat01: ", 8) != 0) return false;
  long long centis = 0, nodes = 0, depth = 0, left = 0, total = 0;
  const char* p = line + 8;
  if (!ReadNumber(p, false, &centis) || !ReadNumber(p, false, &nodes) ||
      !ReadNumber(p, false, &depth) || !ReadNumber(p, false, &left) ||
      !ReadNumber(p, false, &total))
    return false;
  const int move_length = static_cast<int>(std::strcspn(p, " \r\n"));
  // Without a total or a move word there is no progress to show, and the shorter form is used.
  if (total > 0 && move_length > 0) {
    // The line carries the moves still left, so 12 left of 30 shows as move 18 of 30.
    std::snprintf(out, size,
                  "Analysis: depth %lld, time %lld.%02lld s, nodes %lld, move %lld of %lld (%.*s)\n",
                  depth, centis / 100, centis % 100, nodes, total - left, total, move_length, p);
  } else {
    std::snprintf(out, size, "Analysis: depth %lld, time %lld.%02lld s, nodes %lld\n", depth,
                  centis / 100, centis % 100, nodes);
  }
  return true;
}

}  // namespace frontend

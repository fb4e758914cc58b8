#include "frontend/annotate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "frontend/board.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/eval_graph.h"
#include "frontend/flags.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"
#include "frontend/pgn_reader.h"
#include "frontend/pgn_writer.h"
#include "frontend/session.h"

namespace frontend {

namespace {

// Scores the adapter posts for a mate: 100000 + N for mating in N moves, -100000 - N for being
// mated; the review counts a mate as this many centipawns less the plies to it.
constexpr int kPostedMate = 100000;
constexpr int kMateCentipawns = 10000;
// A centipawn loss counts at most this much, so that one lost mate does not swamp the average.
constexpr int kLossCap = 1000;
// Longest better line shown, in plies.
constexpr int kLineLength = 10;
// The most text sent to the adapter at once, well within the channel's buffer.
constexpr std::size_t kChannelText = BUF_SIZE / 2;
// How long the adapter may take to answer a ping before the review gives up.
constexpr double kAnswerSeconds = 60;
// With a fixed depth and no time given, the longest a position is searched.
constexpr double kDepthCapSeconds = 60;

struct CommandLine {
  bool requested = false;
  std::string file;
  std::string graph;
  ReviewLimits limits;
  bool time_given = false;
};
CommandLine command_line;

double Clock() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- the engine's answer for one position, read from the adapter's thinking lines ----

struct Search {
  bool found = false;
  bool mate = false;
  int value = 0;  // centipawns, or moves to mate (negative: the side to move is mated)
  int depth = 0;
  std::string line;  // the line in SAN, as the adapter wrote it
};

// "depth score centiseconds nodes line...": four whole numbers, then the line.
bool ReadThinkingLine(const char* text, Search* out) {
  long long numbers[4];
  const char* p = text;
  for (long long& number : numbers) {
    while (*p == ' ') ++p;
    char* end = nullptr;
    errno = 0;
    number = std::strtoll(p, &end, 10);
    if (end == p || errno != 0 || (*end != ' ' && *end != '\n' && *end != '\r' && *end != '\0'))
      return false;
    p = end;
  }
  // Depth 0 is the adapter's word on a position with no move (mate or stalemate), not a search.
  if (numbers[0] < 1 || numbers[0] > 1000) return false;
  while (*p == ' ') ++p;
  Search search;
  search.found = true;
  search.depth = static_cast<int>(numbers[0]);
  const long long score = numbers[1];
  if (score >= kPostedMate - 1000 || score <= -kPostedMate + 1000) {
    search.mate = true;
    search.value = static_cast<int>(score > 0 ? score - kPostedMate : score + kPostedMate);
  } else {
    search.value = static_cast<int>(std::clamp(score, -90000LL, 90000LL));
  }
  search.line.assign(p, std::strcspn(p, "\r\n"));
  *out = search;
  return true;
}

// The score for the side to move in centipawns, mates as large values nearer zero the longer
// they take.
int Centipawns(const Search& s) {
  if (!s.mate) return s.value;
  if (s.value > 0) return kMateCentipawns - 2 * s.value;
  return -kMateCentipawns + 2 * -s.value;
}

double Expected(const Search& s) {
  if (s.mate) return s.value > 0 ? 1.0 : 0.0;
  return ExpectedScore(s.value);
}

// The [%eval] text of a score given for `side` to move, from White's side.
std::string EvalText(const Search& s, int side) {
  char text[32];
  const int sign = side == WHITE ? 1 : -1;
  if (s.mate) {
    // A side mated now is "#0" either way: readers take it as the side to move being mated.
    std::snprintf(text, sizeof text, "#%d", s.value * sign);
    if (s.value == 0) std::snprintf(text, sizeof text, "#0");
  } else {
    std::snprintf(text, sizeof text, "%.2f", s.value * sign / 100.0);
  }
  return text;
}

// ---- talking to the adapter ----

int pings_sent = 0;

// Lines the adapter sends when it refuses what the review asked: the review cannot go on.
bool IsRefusal(const char* line) {
  return std::strncmp(line, "Illegal", 7) == 0 || std::strncmp(line, "tellusererror", 13) == 0 ||
         std::strncmp(line, "Error", 5) == 0;
}

// Sends `text` and a ping behind it, and reads up to the answer: thinking lines on the way
// belong to the search still running and update `search` (up to `depth_limit` when one is set).
bool SendAndDrain(const std::string& text, Search* search, int depth_limit, std::string* refusal) {
  char ping[48];
  std::snprintf(ping, sizeof ping, "ping review.%d", ++pings_sent);
  // The channel takes a bounded text at a time: a long one (a whole game's moves) goes in parts
  // of whole lines.
  const std::string all = text.empty() ? std::string(ping) : text + "\n" + ping;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.size();
    if (end - at > kChannelText) end = all.rfind('\n', at + kChannelText);
    if (end == std::string::npos || end <= at) end = std::min(all.size(), at + kChannelText);
    SendTextToEngine(all.substr(at, end - at).c_str());
    at = end + (end < all.size() && all[end] == '\n' ? 1 : 0);
  }
  const std::string pong = std::string("pong ") + (ping + 5);
  const double deadline = Clock() + kAnswerSeconds;
  char line[BUF_SIZE];
  for (;;) {
    const double left = deadline - Clock();
    if (left <= 0 || !TakeAdapterLineWithin(left, line)) {
      if (refusal != nullptr && refusal->empty()) *refusal = "the engine did not answer";
      return false;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    if (pong == line) return refusal == nullptr || refusal->empty();
    if (IsRefusal(line)) {
      if (refusal != nullptr && refusal->empty()) *refusal = line;
      continue;
    }
    Search found;
    if (search != nullptr && ReadThinkingLine(line, &found) &&
        (depth_limit <= 0 || found.depth <= depth_limit))
      *search = found;
  }
}

// Reads the running search's lines until the position has had its time, or with a fixed depth
// until a deeper line comes.
void Collect(const ReviewLimits& limits, bool time_given, Search* search) {
  const double seconds = limits.depth > 0 && !time_given ? kDepthCapSeconds : limits.seconds;
  const double deadline = Clock() + seconds;
  char line[BUF_SIZE];
  for (;;) {
    const double left = deadline - Clock();
    if (left <= 0 || !TakeAdapterLineWithin(left, line)) return;
    Search found;
    if (!ReadThinkingLine(line, &found)) continue;
    if (limits.depth > 0 && found.depth > limits.depth) return;
    *search = found;
  }
}

// ---- the game on the board ----

// The legal move of ply list 1 that the record's move code stands for.
MoveEntry* ListedMove(int move) {
  for (MoveEntry* e = ply_list[1]; e < ply_list[2]; ++e)
    if ((e->move & 0x7fff) == (move & 0x7fff) && (e->move & CASTLE_MOVE) == (move & CASTLE_MOVE))
      return e;
  return nullptr;
}

// A SAN token without its check mark and annotation, for comparing moves written by others.
std::string BareSan(const std::string& san) {
  std::string bare = san.substr(0, san.find_first_of("+#!?"));
  for (char& c : bare)
    if (c == '0') c = 'O';  // castling written with zeros
  return bare;
}

// The legal move whose SAN is `token`, on the board as it stands.
MoveEntry* MoveOfSan(const std::string& token) {
  ListLegalMoves(1);
  const std::string wanted = BareSan(token);
  for (MoveEntry* e = ply_list[1]; e < ply_list[2]; ++e)
    if (BareSan(MoveToSan(e->move, 1)) == wanted) return e;
  return nullptr;
}

std::string MoveNumberText(int number, bool white) {
  return std::to_string(number) + (white ? ". " : "... ");
}

// The engine's line as PGN move text from the position on the board (numbered from `number`),
// its first move followed by `first_comment`; the board is left as it was. Stops at the first
// token that is not a legal move. `first` receives the first move's SAN.
std::string LineText(const std::string& line, int number, const std::string& first_comment,
                     std::string* first) {
  std::vector<std::pair<int, TrialUndo>> played;
  std::string text;
  std::size_t at = 0;
  first->clear();
  while (static_cast<int>(played.size()) < kLineLength && at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string token = line.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    MoveEntry* entry = MoveOfSan(token);
    if (entry == nullptr) break;
    const bool white = board.side == WHITE;
    const std::string san = MoveToSan(entry->move, 1);
    if (played.empty() || white) text += MoveNumberText(number, white);
    text += san + " ";
    if (played.empty()) {
      *first = san;
      if (!first_comment.empty()) text += first_comment + " ";
    }
    TrialUndo undo;
    const int side = board.side;
    PlayTrialMove(side, entry->move, &undo);
    played.emplace_back(side, undo);
    if (!white) ++number;
  }
  for (auto it = played.rbegin(); it != played.rend(); ++it) TakeBackTrialMove(it->first, it->second);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const char* NagText(Grade grade) {
  switch (grade) {
    case Grade::Inaccuracy: return "$6";
    case Grade::Mistake: return "$2";
    case Grade::Blunder: return "$4";
    case Grade::None: break;
  }
  return "";
}

// The NAG of a move token's own annotation ("e4!?"), empty when it has none.
std::string SuffixNag(const std::string& token) {
  const std::size_t at = token.find_first_of("!?");
  if (at == std::string::npos) return "";
  static const char* const kSuffixes[] = {"", "!", "?", "!!", "??", "!?", "?!"};
  for (int nag = 1; nag <= 6; ++nag)
    if (token.compare(at, std::string::npos, kSuffixes[nag]) == 0) return "$" + std::to_string(nag);
  return "";
}

// A comment of the game's own, without the evaluations an earlier review put in it (the
// review's own replace them); its variations are left whole.
std::string WithoutEvals(const std::string& comment) {
  std::string out;
  int depth = 0;
  bool in_brace = false;
  for (std::size_t i = 0; i < comment.size(); ++i) {
    const char c = comment[i];
    if (in_brace && depth == 0 && comment.compare(i, 6, "[%eval") == 0) {
      const std::size_t close = comment.find_first_of("]}", i);
      if (close != std::string::npos && comment[close] == ']') {
        i = close;
        while (i + 1 < comment.size() && comment[i + 1] == ' ') ++i;
        continue;
      }
    }
    // A comment or variation read straight after a NAG or another comment is set apart.
    if ((c == '{' || c == '(') && !in_brace && !out.empty() && out.back() != ' ' &&
        out.back() != '\n' && out.back() != '(')
      out += ' ';
    if (c == '{' && !in_brace) in_brace = true;
    else if (c == '}' && in_brace) in_brace = false;
    else if (!in_brace && c == '(') ++depth;
    else if (!in_brace && c == ')' && depth > 0) --depth;
    out += c;
  }
  // Comments left empty go.
  for (std::size_t open = out.find('{'); open != std::string::npos; open = out.find('{', open)) {
    const std::size_t close = out.find('}', open);
    if (close == std::string::npos) break;
    if (out.find_first_not_of(" \n", open + 1) == close)
      out.erase(open, close - open + 1);
    else
      open = close;
  }
  const std::size_t first = out.find_first_not_of(" \n");
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(" \n") - first + 1);
}

// Whether `comment` holds the NAG `nag` ("$4") as a word of its own.
bool HoldsNag(const std::string& comment, const std::string& nag) {
  for (std::size_t at = comment.find(nag); at != std::string::npos; at = comment.find(nag, at + 1)) {
    const std::size_t end = at + nag.size();
    if (end == comment.size() || !std::isdigit(static_cast<unsigned char>(comment[end]))) return true;
  }
  return false;
}

// Breaks text into lines of about 80 characters at blanks outside brackets, so that no
// [%eval] command is split, and never before a comment.
std::string Wrapped(const std::string& text) {
  std::string out;
  std::size_t line_start = 0, last_blank = std::string::npos;
  int brackets = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') ++brackets;
    if (c == ']' && brackets > 0) --brackets;
    if (c == '\n') {
      out += c;
      line_start = out.size();
      last_blank = std::string::npos;
      continue;
    }
    // A comment stays on the line of the move it follows.
    if (c == ' ' && brackets == 0 && (i + 1 == text.size() || text[i + 1] != '{')) last_blank = out.size();
    out += c;
    if (out.size() - line_start > 79 && last_blank != std::string::npos) {
      out[last_blank] = '\n';
      line_start = last_blank + 1;
      last_blank = std::string::npos;
    }
  }
  return out;
}

// The comments of the last console review, to give a game reviewed again its own ones back.
std::vector<std::string> own_comments;
std::vector<std::string> reviewed_comments;

struct Progress {
  bool shown = false;
  int depth = 0;  // of the last search
  int game = 1, games = 1;
  long long positions_done = 0, positions_total = 0;
  double started = 0;
};
Progress progress;

void ShowProgress(int move_index, int moves) {
  if (!progress.shown) return;
  const double spent = Clock() - progress.started;
  const long long left = progress.positions_total - progress.positions_done;
  char pace[32] = "";
  if (progress.positions_done > 0) {
    const long seconds = std::lround(spent / static_cast<double>(progress.positions_done) * static_cast<double>(left));
    std::snprintf(pace, sizeof pace, ", %ld:%02ld left", seconds / 60, seconds % 60);
  }
  char depth[24] = "";
  if (progress.depth > 0) std::snprintf(depth, sizeof depth, ", depth %d", progress.depth);
  std::fprintf(stderr, "\rReviewing game %d of %d, move %d of %d%s%s\033[K", progress.game, progress.games,
               std::min(move_index + 1, std::max(moves, 1)), moves, depth, pace);
  std::fflush(stderr);
}

void EndProgress() {
  if (!progress.shown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

struct ReviewOutcome {
  bool ok = false;
  std::string failure;
  std::string start_fen;  // the position the game started from, as "setboard" takes it
  bool stopped = false;   // by the user: only the moves before the stop are reviewed
};

// Takes the board back along the record to the position the game started from; returns that
// position as "setboard" takes it.
std::string RewindToStartPosition(int plies) {
  for (int i = plies - 1; i >= 0; --i) {
    const GamePly& ply = game_record.plies[i];
    TakeBackTrialMove(board.side ^ 1, TrialUndo{ply.move, ply.ep_before, ply.castle_before});
  }
  char fen[160];
  FormatEpd(fen, sizeof fen);
  fen[std::strcspn(fen, "\n")] = '\0';
  return std::string(fen) + " 0 " + std::to_string(game_record.first_move_number);
}

// What the searches gave, by position: the search, the side to move, and for each move the SAN,
// the line shown for its position and the engine's better move there.
struct PositionResults {
  explicit PositionResults(int plies)
      : searches(static_cast<std::size_t>(plies) + 1),
        sans(static_cast<std::size_t>(plies)),
        lines(static_cast<std::size_t>(plies) + 1),
        bests(static_cast<std::size_t>(plies) + 1),
        sides(static_cast<std::size_t>(plies) + 1) {}
  std::vector<Search> searches;
  std::vector<std::string> sans, lines, bests;
  std::vector<int> sides;
};

// The line shown for position `i` (read while the board stands there) and its move's SAN; the
// board then goes on by the game's move. False when the move is not in the list.
bool RecordPositionLine(int i, const Search& search, PositionResults& results) {
  const std::size_t at = static_cast<std::size_t>(i);
  const int number = MoveNumberOfPly(i);
  std::string line_comment;
  if (search.found) {
    // The score after the better move: the same, a mate one move nearer.
    Search after = search;
    if (after.mate && after.value > 0) --after.value;
    line_comment = "{[%eval " + EvalText(after, board.side) + "]}";
  }
  results.lines[at] = LineText(search.line, number, line_comment, &results.bests[at]);
  ListLegalMoves(1);
  MoveEntry* entry = ListedMove(game_record.plies[i].move);
  if (entry == nullptr) return false;  // cannot be: the line was played and taken back
  results.sans[at] = MoveToSan(entry->move, 1);
  TrialUndo undo;
  PlayTrialMove(board.side, entry->move, &undo);
  return true;
}

// Move `i` graded by how much the searches before and after it say it gave away.
ReviewedMove GradeMove(int i, const PositionResults& results) {
  const std::size_t at = static_cast<std::size_t>(i);
  const Search& before = results.searches[at];
  const Search& after = results.searches[at + 1];
  const int mover = results.sides[at];
  ReviewedMove move;
  move.move_number = MoveNumberOfPly(i);
  move.white = mover == WHITE;
  move.san = results.sans[at];
  move.loss = 0;
  move.grade = Grade::None;
  // The score after the move is for the side to move there; the graph takes it from White's.
  move.eval_after = results.sides[at + 1] == WHITE ? Centipawns(after) : -Centipawns(after);
  move.eval_text = after.found ? EvalText(after, results.sides[at + 1]) : "";
  const std::string& best_san = results.bests[at];
  const bool engine_move = !best_san.empty() && BareSan(best_san) == BareSan(move.san);
  if (before.found && after.found && !engine_move) {
    const int best = Centipawns(before), played = -Centipawns(after);
    move.loss = std::max(0, std::clamp(best, -kLossCap, kLossCap) - std::clamp(played, -kLossCap, kLossCap));
    Search played_search = after;
    played_search.value = -after.value;
    move.drop = std::max(0.0, Expected(before) - Expected(played_search));
    move.grade = GradeOfDrop(move.drop);
    // A mate still on the board is no mistake, however much longer it takes.
    if (before.mate && before.value > 0 && after.mate && after.value < 0) {
      move.grade = Grade::None;
      move.drop = 0;
    }
  }
  if (move.grade != Grade::None) move.best_san = best_san;
  return move;
}

// The comment of a reviewed move: the review's grade and evaluation first, the game's own
// comment, then the better line as a variation.
std::string ReviewComment(const ReviewedMove& move, const GamePly& ply, bool evaluated,
                          const std::string& line) {
  std::string own = WithoutEvals(ply.comment);
  std::string text;
  const std::string suffix = SuffixNag(ply.san);
  if (move.grade != Grade::None && !HoldsNag(own, NagText(move.grade)) && suffix != NagText(move.grade))
    text += std::string(NagText(move.grade)) + " ";
  if (!suffix.empty() && !HoldsNag(own, suffix)) text += suffix + " ";
  if (evaluated) text += "{[%eval " + move.eval_text + "]}";
  if (!own.empty()) text += (text.empty() ? "" : " ") + own;
  if (move.grade != Grade::None && !line.empty()) {
    const std::string variation = "(" + line + ")";
    if (own.find(variation) == std::string::npos) text += " " + variation;
  }
  return Wrapped(text);
}

// Searches the position on the board into `search`; a mate or stalemate needs no search
// (`finished`). At a fixed depth the engine first gets the position as a new game, `setup`.
// False when it did not answer.
bool SearchPosition(const ReviewLimits& limits, bool time_given, const std::string* setup,
                    Search* search, bool* finished, std::string* failure) {
  ListLegalMoves(1);
  *finished = ply_list[2] == ply_list[1];
  if (*finished) {
    search->found = true;
    search->mate = InCheck(board.side);
    search->value = 0;
    return true;
  }
  if (setup != nullptr) {
    if (!SendAndDrain(*setup, nullptr, 0, failure)) return false;
    SendTextToEngine("analyze");
  }
  Collect(limits, time_given, search);
  return true;
}

// The game's move `i` as the engine takes it ("usermove e2e4"); false when it is not legal.
bool GameMoveCommand(int i, std::string* command, std::string* failure) {
  ListLegalMoves(1);
  MoveEntry* entry = ListedMove(game_record.plies[i].move);
  if (entry == nullptr) {
    *failure = "a move of the game is not legal";
    return false;
  }
  *command = std::string("usermove ") + MoveToCoordinates(entry->move, true);
  return true;
}

// Searches every position of the game on the board (which ends where it was) and writes the
// review into the record's comments and `review`.
ReviewOutcome ReviewGame(const ReviewLimits& limits, bool time_given, bool stoppable,
                         GameReview* review) {
  ReviewOutcome outcome;
  const int plies = game_record.last_ply + 1;
  review->moves.clear();
  review->depth_sum = 0;
  review->searched = 0;
  const FrontBoard kept = board;
  outcome.start_fen = RewindToStartPosition(plies);
  PositionResults results(plies);
  int reviewed = plies;  // moves whose positions before and after were searched
  std::string failure;
  // At a fixed depth every position is a new game for the engine, set up with the game's moves
  // (its history) but with its table and statistics cleared: what one search ran on past the
  // depth, for however long, cannot change the next, and the review comes out the same each run.
  const bool fresh = limits.depth > 0;
  const std::string game_start = std::string("variant ") + (board.chess960 ? "fischerandom" : "normal") +
                                 "\nsetboard " + outcome.start_fen;
  std::string moves_played;  // "\nusermove ..." for each move up to the position searched
  // One line per search: the review reads the best one (an engine without the option has one).
  SendAndDrain("option Lines=1", nullptr, 0, nullptr);
  bool ok = SendAndDrain(fresh ? std::string("post") : "post\n" + game_start + "\nanalyze", nullptr, 0, &failure);
  for (int i = 0; ok && i <= plies; ++i) {
    ShowProgress(i, plies);
    Search& search = results.searches[static_cast<std::size_t>(i)];
    results.sides[static_cast<std::size_t>(i)] = board.side;
    bool finished = false;
    const std::string setup = fresh ? "new\nforce\n" + game_start + moves_played : "";
    ok = SearchPosition(limits, time_given, fresh ? &setup : nullptr, &search, &finished, &failure);
    if (!ok) break;
    // "stop" typed at the console: the moves whose positions were both searched keep their review.
    const bool stopped = stoppable && i < plies && TakeTypedWord("stop");
    std::string next = "exit";
    if (i < plies && !stopped) {
      ok = GameMoveCommand(i, &next, &failure);
      if (!ok) break;
    }
    if (fresh && next != "exit") {
      // The search ends here; the move goes into the next position's new game.
      moves_played += "\n" + next;
      next = "exit";
    }
    Search before_answer = search;
    ok = SendAndDrain(next, finished || fresh ? nullptr : &search, limits.depth, &failure);
    if (finished) search = before_answer;
    ++progress.positions_done;
    if (!ok) break;
    if (stopped) {
      reviewed = i;
      outcome.stopped = true;
      break;
    }
    if (!finished) {
      progress.depth = search.depth;
      review->depth_sum += search.depth;
      ++review->searched;
    }
    if (i < plies && !RecordPositionLine(i, search, results)) break;
  }
  board = kept;
  if (!ok) {
    outcome.failure = failure.empty() ? "the engine did not answer" : failure;
    return outcome;
  }
  // Grades and comments, move by move.
  for (int i = 0; i < reviewed; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    GamePly& ply = game_record.plies[i];
    const ReviewedMove move = GradeMove(i, results);
    const std::string comment =
        ReviewComment(move, ply, results.searches[at + 1].found, results.lines[at]);
    std::snprintf(ply.san, sizeof ply.san, "%s", move.san.c_str());
    ply.comment = comment;
    review->moves.push_back(move);
  }
  outcome.ok = true;
  return outcome;
}

std::string PlayerName(const std::string& tag, const char* side) {
  return tag.empty() || tag == "?" ? side : tag;
}

std::string GameTitle() {
  std::string title = PlayerName(pgn_tags.white, "White") + " - " + PlayerName(pgn_tags.black, "Black");
  if (!pgn_tags.result.empty() && pgn_tags.result != "*") title += "  " + pgn_tags.result;
  return title;
}

void PrintSummary(const GameReview& review) {
  for (const bool white : {true, false}) {
    int moves = 0, counts[4] = {0, 0, 0, 0};
    long long loss = 0;
    const ReviewedMove* worst = nullptr;
    for (const ReviewedMove& move : review.moves) {
      if (move.white != white) continue;
      ++moves;
      loss += move.loss;
      ++counts[static_cast<int>(move.grade)];
      // The worst move is the one that cost the most winning chances, not the most centipawns.
      if (worst == nullptr || move.drop > worst->drop || (move.drop == worst->drop && move.loss > worst->loss))
        worst = &move;
    }
    const char* colour = white ? "White" : "Black";
    const std::string name = PlayerName(white ? pgn_tags.white : pgn_tags.black, colour);
    std::printf("%s%s: ", colour, name == colour ? "" : (" (" + name + ")").c_str());
    if (moves == 0) {
      std::printf("no moves\n");
      continue;
    }
    std::printf("average loss %lld centipawns; %d inaccurac%s, %d mistake%s, %d blunder%s\n",
                (loss + moves / 2) / moves, counts[1], counts[1] == 1 ? "y" : "ies", counts[2],
                counts[2] == 1 ? "" : "s", counts[3], counts[3] == 1 ? "" : "s");
    if (worst != nullptr && worst->loss > 0) {
      std::printf("  worst move: %s%s%s (%s, %d centipawns lost)", MoveNumberText(worst->move_number, white).c_str(),
                  worst->san.c_str(), GradeSymbol(worst->grade), worst->eval_text.c_str(), worst->loss);
      if (!worst->best_san.empty())
        std::printf(", better %s%s", MoveNumberText(worst->move_number, white).c_str(), worst->best_san.c_str());
      std::printf("\n");
    }
  }
}

void PrintSearchDepth(const GameReview& review) {
  if (review.searched > 0)
    std::printf("Positions searched to depth %.1f on average\n",
                static_cast<double>(review.depth_sum) / review.searched);
}

void PrintGraph(const GameReview& review) {
  for (const std::string& line : TextGraph(review)) std::printf("%s\n", line.c_str());
}

// The reader's messages for one game, caught from standard output (where the console shows them).
int ScanCatchingMessages(std::FILE* file, std::string* messages) {
  std::fflush(stdout);
  std::FILE* caught = std::tmpfile();
  const int saved = caught != nullptr ? dup(1) : -1;
  if (saved >= 0) dup2(fileno(caught), 1);
  const int status = PgnScanner(file);
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, 1);
    close(saved);
    std::rewind(caught);
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, caught)) > 0 && messages->size() < 4096)
      messages->append(buffer, n);
  }
  if (caught != nullptr) std::fclose(caught);
  while (!messages->empty() && (messages->back() == '\n' || messages->back() == ' ')) messages->pop_back();
  // The messages quote the file: its control bytes are shown as codes, never sent to a terminal.
  std::string shown;
  for (const char c : *messages) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "; ";
    } else if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      shown += code;
    } else {
      shown += c;
    }
  }
  *messages = shown;
  return status;
}

// After a bad game: on to the next line that opens a tag section after move text.
void SkipToNextGame(std::FILE* file) {
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') {}
  bool past_tags = false;
  while ((c = std::getc(file)) != EOF) {
    if (c == '[' && past_tags) {
      std::ungetc(c, file);
      return;
    }
    if (c != '[') past_tags = true;
    while (c != '\n' && (c = std::getc(file)) != EOF) {}
  }
}

// Reads the next game of `file` onto the board: 0 read, 1 bad (skipped, `messages` says why),
// 2 no more games.
int NextGame(std::FILE* file, std::string* messages) {
  StartNewGame();
  ClearPgnTags();
  messages->clear();
  const int status = ScanCatchingMessages(file, messages);
  if (status == 2) return 2;
  if (!messages->empty()) {
    SkipToNextGame(file);
    return 1;
  }
  return 0;
}

// The writer fills absent tags from the console's own game; a file's game says "unknown".
void MarkUnknownTags() {
  PgnTags& t = pgn_tags;
  for (std::string* tag : {&t.event, &t.site, &t.round, &t.white, &t.black})
    if (tag->empty()) tag->assign(1, '?');
  if (t.date.empty()) t.date.assign("????.??.??", 10);
  for (std::string* tag : {&t.white_elo, &t.black_elo})
    if (tag->empty()) tag->assign(1, '-');
}

}  // namespace

double ExpectedScore(int centipawns) {
  return 1.0 / (1.0 + std::exp(-0.00368208 * static_cast<double>(centipawns)));
}

Grade GradeOfDrop(double drop) {
  if (drop >= kBlunderDrop) return Grade::Blunder;
  if (drop >= kMistakeDrop) return Grade::Mistake;
  if (drop >= kInaccuracyDrop) return Grade::Inaccuracy;
  return Grade::None;
}

bool ReadAnnotateOption(int code, const char* value) {
  char* end = nullptr;
  errno = 0;
  switch (code) {
    case kAnnotateOption:
      command_line.requested = true;
      command_line.file = value;
      return true;
    case kGraphOption:
      command_line.graph = value;
      return true;
    case kTimeOption: {
      const double seconds = std::strtod(value, &end);
      if (end == value || *end != '\0' || errno != 0 || !(seconds > 0 && seconds <= 3600)) {
        std::fprintf(stderr, "tarvikchess: --time takes the seconds per position (above 0, at most 3600)\n");
        return false;
      }
      command_line.limits.seconds = seconds;
      command_line.time_given = true;
      return true;
    }
    case kThreadsOption:
    case kDepthOption: {
      const long number = std::strtol(value, &end, 10);
      const long most = code == kThreadsOption ? 64 : 100;
      if (end == value || *end != '\0' || errno != 0 || number < 1 || number > most) {
        std::fprintf(stderr, "tarvikchess: --%s takes a whole number from 1 to %ld\n",
                     code == kThreadsOption ? "threads" : "depth", most);
        return false;
      }
      (code == kThreadsOption ? command_line.limits.threads : command_line.limits.depth) = static_cast<int>(number);
      return true;
    }
    default:
      return false;
  }
}

bool AnnotateRequested() { return command_line.requested; }

namespace {

// The games file of --annotate, or nullptr after saying why it cannot be read (a directory too).
std::FILE* OpenGamesFile(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  struct stat info;
  if (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    file = nullptr;
    errno = EISDIR;
  }
  if (file == nullptr)
    std::fprintf(stderr, "tarvikchess: cannot read %s: %s\n", path, std::strerror(errno));
  return file;
}

// The progress line of a terminal: a first pass counts the games and their moves.
void StartFileProgress(std::FILE* file) {
  progress = Progress{};
  progress.shown = isatty(2) != 0;
  std::vector<int> moves_of_game;
  if (progress.shown) {
    std::string messages;
    for (int read; (read = NextGame(file, &messages)) != 2;)
      moves_of_game.push_back(read == 0 ? game_record.last_ply + 1 : -1);
    std::rewind(file);
    progress.games = static_cast<int>(moves_of_game.size());
    for (int moves : moves_of_game) progress.positions_total += moves >= 0 ? moves + 1 : 0;
  }
  progress.started = Clock();
}

}  // namespace

int AnnotateFromCommandLine() {
  const char* path = command_line.file.c_str();
  std::FILE* file = OpenGamesFile(path);
  if (file == nullptr) return 1;
  int status = 0;
  StartFileProgress(file);
  if (command_line.limits.threads > 0)
    SendTextToEngine(("cores " + std::to_string(command_line.limits.threads)).c_str());
  std::vector<GameReview> reviews;
  std::string messages;
  for (int number = 1;; ++number) {
    progress.game = number;
    const int read = NextGame(file, &messages);
    if (read == 2) break;
    if (read == 1) {
      EndProgress();
      std::fprintf(stderr, "tarvikchess: %s: game %d skipped: %s\n", path, number, messages.c_str());
      status = 1;
      continue;
    }
    GameReview review;
    review.title = GameTitle();
    if (game_record.last_ply >= 0) {
      const ReviewOutcome outcome = ReviewGame(command_line.limits, command_line.time_given, false, &review);
      if (!outcome.ok) {
        EndProgress();
        std::fprintf(stderr, "tarvikchess: %s: game %d not reviewed: %s\n", path, number, outcome.failure.c_str());
        status = 1;
        // The game goes out as it was read: nothing of it is lost.
      }
    }
    EndProgress();
    MarkUnknownTags();
    WritePgnTo(stdout, game_record.result);
    std::fflush(stdout);
    reviews.push_back(review);
    // Nobody reads the games any more (a closed pipe): the rest would be searched for nothing.
    if (std::ferror(stdout)) {
      status = 1;
      break;
    }
  }
  std::fclose(file);
  EndProgress();
  if (!command_line.graph.empty() && !WriteSvgGraph(command_line.graph.c_str(), reviews)) {
    std::fprintf(stderr, "tarvikchess: cannot write %s: %s\n", command_line.graph.c_str(), std::strerror(errno));
    status = 1;
  }
  return status;
}

bool ReadAnnotateArguments(const char* args, std::string* file, std::string* graph,
                           ReviewLimits* limits) {
  file->clear();
  graph->clear();
  *limits = ReviewLimits{};
  std::vector<std::string> words;
  for (const char* p = args; *p != '\0';) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (p > start) words.emplace_back(start, p);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    char* end = nullptr;
    const bool keyword = words[i] == "graph" || words[i] == "time" || words[i] == "depth";
    bool good = true;
    if (keyword && i + 1 < words.size()) {
      const std::string& value = words[++i];
      if (words[i - 1] == "graph") {
        *graph = value;
      } else if (words[i - 1] == "time") {
        limits->seconds = std::strtod(value.c_str(), &end);
        good = *end == '\0' && limits->seconds > 0 && limits->seconds <= 3600;
      } else {
        limits->depth = static_cast<int>(std::strtol(value.c_str(), &end, 10));
        // A fixed depth has no time of its own: a generous cap stands in for it.
        limits->seconds = kDepthCapSeconds;
        good = *end == '\0' && limits->depth >= 1 && limits->depth <= 100;
      }
    } else if (!keyword && file->empty()) {
      *file = words[i];
    } else {
      good = false;
    }
    if (!good) {
      std::printf("Usage: annotate [FILE] [graph FILE.svg] [time SECONDS] [depth N]\n");
      return false;
    }
  }
  return true;
}

namespace {

// Whether the game at the console can be reviewed now; says why not.
bool ConsoleReviewPossible() {
  if (flags & ANALYZE) {
    std::printf("The analysis is running: 'exit' ends it, then 'annotate' reviews the game.\n");
    return false;
  }
  if (AwaitingMove()) {
    std::printf("The program is thinking: wait for its move (or type '?'), then 'annotate'.\n");
    return false;
  }
  if (game_record.last_ply < 0) {
    std::printf("No moves to review.\n");
    return false;
  }
  if (const char* problem = PositionProblem(); problem != nullptr) {
    std::printf("No review of this position: %s.\n", problem);
    return false;
  }
  return true;
}

// The adapter is given the game back, from its start, with every move.
void GiveGameBack(const ReviewOutcome& outcome, const ReviewLimits& limits,
                  const std::string& settings_after_new) {
  std::string restore = std::string(board.chess960 ? "variant fischerandom" : "variant normal");
  if (!(flags & POST)) restore += "\nnopost";
  if (session().lines_shown > 1) restore += "\noption Lines=" + std::to_string(session().lines_shown);
  // A review at a fixed depth gave the adapter new games, which forget the time per move and depth.
  if (limits.depth > 0) restore += settings_after_new;
  if (!outcome.start_fen.empty()) {
    restore += "\nsetboard " + outcome.start_fen;
    for (int i = 0; i <= game_record.last_ply; ++i)
      restore += std::string("\nusermove ") + MoveToCoordinates(game_record.plies[i].move, true);
  }
  std::string failure;
  if (!SendAndDrain(restore, nullptr, 0, &failure))
    std::printf("The engine did not take the game back (%s): 'pgnsave', 'pgnload' set it up again.\n",
                failure.c_str());
}

// The summary, depth and graph of a console review, and the SVG graph when one is asked for.
void PrintConsoleReview(const GameReview& review, const std::string& graph) {
  PrintSummary(review);
  PrintSearchDepth(review);
  PrintGraph(review);
  if (!graph.empty()) {
    if (WriteSvgGraph(graph.c_str(), {review}))
      std::printf("Graph written to %s\n", graph.c_str());
    else
      std::printf("Cannot write to file %s\n", graph.c_str());
  }
  std::printf("'pgnsave FILE' saves the game with the review.\n");
  std::fflush(stdout);
}

}  // namespace

bool ReviewConsoleGame(const std::string& graph, const ReviewLimits& limits,
                       const std::string& settings_after_new) {
  if (!ConsoleReviewPossible()) return false;
  // A game reviewed before gets its own comments back first: the review replaces its own.
  for (int i = 0; i <= game_record.last_ply && i < static_cast<int>(reviewed_comments.size()); ++i)
    if (game_record.plies[i].comment == reviewed_comments[static_cast<std::size_t>(i)])
      game_record.plies[i].comment = own_comments[static_cast<std::size_t>(i)];
  std::vector<std::string> own;
  for (int i = 0; i <= game_record.last_ply; ++i) own.push_back(game_record.plies[i].comment);
  progress = Progress{};
  progress.shown = isatty(2) != 0;
  progress.positions_total = game_record.last_ply + 2;
  progress.started = Clock();
  if (limits.depth > 0)
    std::printf("Reviewing %d moves at depth %d ('stop' ends it)...\n", game_record.last_ply + 1, limits.depth);
  else
    std::printf("Reviewing %d moves, %.1f s a position ('stop' ends it)...\n", game_record.last_ply + 1,
                limits.seconds);
  std::fflush(stdout);
  GameReview review;
  review.title = GameTitle();
  const ReviewOutcome outcome = ReviewGame(limits, true, true, &review);
  EndProgress();
  GiveGameBack(outcome, limits, settings_after_new);
  if (!outcome.ok) {
    std::printf("The review stopped: %s.\n", outcome.failure.c_str());
    return true;
  }
  if (outcome.stopped)
    std::printf("Review stopped: the first %zu moves are reviewed.\n", review.moves.size());
  own_comments = own;
  reviewed_comments.clear();
  for (int i = 0; i <= game_record.last_ply; ++i) reviewed_comments.push_back(game_record.plies[i].comment);
  PrintConsoleReview(review, graph);
  return true;
}

}  // namespace frontend

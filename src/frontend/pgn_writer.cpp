#include "frontend/pgn_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "frontend/board.h"
#include "frontend/epd.h"
#include "frontend/movegen.h"
#include "frontend/players.h"
#include "frontend/session.h"

namespace frontend {

char log_file_name[24];
char game_file_name[24];

namespace {

constexpr const char* kProgramName = "Tarvik Chess";
constexpr const char* kProgramVersion = "6.2.1";
constexpr std::size_t kLineWidth = 80;

// What the last recorded game end counted, so that a new end of the same game can take it back.
struct CountedGame {
  std::string name;
  std::string result;
  int side = 0;
  std::string log_file;  // names the game: each game against a named opponent has its own log
};
CountedGame counted_game;

// Why the log of a game against a named opponent could not be made; said when the game ends.
std::string unrecorded_reason;

// The opponent's name as a PGN string: quotes and backslashes escaped.
std::string Escaped(const char* text) {
  std::string out;
  for (; *text; ++text) {
    if (*text == '"' || *text == '\\') out += '\\';
    out += *text;
  }
  return out;
}

void WriteTag(std::FILE* file, const char* name, const std::string& value) {
  std::fprintf(file, "[%s \"%s\"]\n", name, value.c_str());
}

void WritePlayerTag(std::FILE* file, const char* name, const std::string& tag, bool program) {
  if (!tag.empty())
    WriteTag(file, name, tag);
  else if (program)
    std::fprintf(file, "[%s \"%s %s\"]\n", name, kProgramName, kProgramVersion);
  else
    WriteTag(file, name, Escaped(session().opponent_name));
}

void WriteMoveText(std::FILE* file) {
  std::string line;
  char number[16];
  for (int i = 0; i <= game_record.last_ply; ++i) {
    const GamePly& ply = game_record.plies[i];
    // A game that starts with Black's move opens with "N... ", and so does Black's move after a
    // comment or variation, as the export format has it.
    const bool white = ((i + game_record.first_side) & 1) == 0;
    if (white || i == 0 || !game_record.plies[i - 1].comment.empty()) {
      std::snprintf(number, sizeof number, white ? "%d. " : "%d... ", MoveNumberOfPly(i));
      line += number;
    }
    line += ply.san;
    line += ' ';
    while (line.size() > kLineWidth) {
      // Break at the last blank among the first 80 characters.
      std::size_t cut = line.rfind(' ', kLineWidth - 1);
      if (cut == std::string::npos || cut == 0) cut = kLineWidth - 1;
      std::fwrite(line.data(), 1, cut, file);
      std::fputc('\n', file);
      line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
    }
    if (!ply.comment.empty()) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fputs(ply.comment.c_str(), file);
      if (ply.comment.back() != '\n') std::fputc('\n', file);
      line.clear();
    }
  }
  std::fputs(line.c_str(), file);
}

}  // namespace

// Opens the file for writing at its end. The program's own files are never written through a
// link: a symbolic link is not followed and a file with another name (a hard link) is refused; a
// new one is created only where nothing is, and one replaced is emptied once it is known to be its own.
std::FILE* OpenPgnFile(const char* path, PgnFile kind) {
  const bool own = kind != PgnFile::kUserFile;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (own ? O_NOFOLLOW : 0);
  flags |= kind == PgnFile::kOwnNew ? O_EXCL : kind == PgnFile::kOwnReplace ? 0 : O_APPEND;
  int fd = open(path, flags, 0666);
  if (fd < 0) return nullptr;
  struct stat info;
  const bool refused = own && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1);
  if (refused || (kind == PgnFile::kOwnReplace && ftruncate(fd, 0) != 0)) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "a");
  if (file == nullptr) close(fd);
  return file;
}

// The game's termination marker: the result given, else a mate or stalemate on the board, else
// the result of the game read, else "*" for a game still going on: all a PGN reader accepts there.
std::string TerminationMarker(const char* result) {
  const std::string given(result, std::strcspn(result, " {"));
  std::string on_board;
  if (game_record.last_ply >= 0 && PositionIsPlayable()) {
    ListLegalMoves(1);
    if (ply_list[2] == ply_list[1])
      on_board = !InCheck(board.side) ? "1/2-1/2" : board.side == WHITE ? "0-1" : "1-0";
  }
  for (const std::string& marker : {given, on_board, pgn_tags.result})
    for (const char* valid : {"1-0", "0-1", "1/2-1/2", "*"})
      if (marker == valid) return marker;
  return "*";
}

std::string ResultReason(const char* result) {
  const char* p = result + std::strcspn(result, " {");
  std::string reason;
  for (; *p != '\0'; ++p)
    if (*p != '{' && *p != '}' && *p != '\n' && *p != '\r') reason += *p;
  const std::size_t first = reason.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return reason.substr(first, reason.find_last_not_of(' ') - first + 1);
}

void WritePgn(const char* path, const char* result, PgnFile kind) {
  std::FILE* file = OpenPgnFile(path, kind);
  if (!file) {
    std::printf("Cannot write to file %s\n", path);
    return;
  }
  WritePgnTo(file, result);
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) std::printf("Cannot write to file %s\n", path);
}

void WritePgnTo(std::FILE* file, const char* result) {
  const PgnTags& t = pgn_tags;
  const SessionSettings& players = session();
  WriteTag(file, "Event", t.event);
  WriteTag(file, "Site", t.site);
  if (!t.date.empty()) {
    WriteTag(file, "Date", t.date);
  } else {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    std::fprintf(file, "[Date \"%4d.%02d.%02d\"]\n", local->tm_year + 1900, local->tm_mon + 1,
                 local->tm_mday);
  }
  WriteTag(file, "Round", t.round);
  WritePlayerTag(file, "White", t.white, players.computer_side == 0);
  WritePlayerTag(file, "Black", t.black, players.computer_side == 1);
  if (!t.white_elo.empty())
    WriteTag(file, "WhiteELO", t.white_elo);
  else
    std::fprintf(file, "[WhiteELO \"%d\"]\n", players.computer_side != 0 ? players.opponent_rating
                                                                        : players.computer_rating);
  if (!t.black_elo.empty())
    WriteTag(file, "BlackELO", t.black_elo);
  else
    std::fprintf(file, "[BlackELO \"%d\"]\n", players.computer_side != 0 ? players.computer_rating
                                                                        : players.opponent_rating);
  const std::string marker = TerminationMarker(result);
  WriteTag(file, "Result", marker);
  // A Chess960 game names its variant; one read from a file keeps the name it had there.
  if (board.chess960 && t.other_tags.find("[Variant ") == std::string::npos)
    WriteTag(file, "Variant", "Chess960");
  std::fputs(t.other_tags.c_str(), file);
  std::fputc('\n', file);
  // The comment before the first move opens the move text: a blank line there would end the
  // game for readers that take one as the end of a game.
  if (!t.leading_comment.empty()) {
    std::fputs(t.leading_comment.c_str(), file);
    if (t.leading_comment.back() != '\n') std::fputc('\n', file);
  }
  WriteMoveText(file);
  // The reason given with the result ("1-0 {White mates}") goes before the marker, which ends
  // the game.
  const std::string reason = ResultReason(result);
  if (!reason.empty()) std::fprintf(file, "{%s} ", reason.c_str());
  std::fprintf(file, "%s\n\n", marker.c_str());
}

// Closes an open log file, saying so when some of it could not be written.
void CloseLogFile() {
  if (!log_stream || log_stream == stdout) return;
  bool failed = std::ferror(log_stream) != 0;
  if (std::fclose(log_stream) != 0 || failed) std::printf("Cannot write to file %s\n", log_file_name);
  log_stream = stdout;
}

void OpenNextLogFile() {
  // A log that has taken nothing yet (a name given again before the game began) is this game's.
  if (log_stream && log_stream != stdout && std::ftell(log_stream) == 0) return;
  for (int n = 0; n < 1000; ++n) {
    std::snprintf(log_file_name, sizeof log_file_name, "log.%03d", n);
    std::snprintf(game_file_name, sizeof game_file_name, "game.%03d", n);
    // Any entry of either name is taken, a dangling link too: the game file is made new as well.
    struct stat entry;
    if (lstat(log_file_name, &entry) == 0 || lstat(game_file_name, &entry) == 0) continue;
    // A new file only: a link or file planted after the test is neither followed nor reused.
    int fd = open(log_file_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    const int error = errno;
    // A log left open by an earlier name is finished first, so nothing of it is lost.
    CloseLogFile();
    log_stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
    unrecorded_reason.clear();
    if (!log_stream) {
      if (fd >= 0) close(fd);
      log_stream = stdout;
      unrecorded_reason = std::string("can't create ") + log_file_name + ": " + std::strerror(error);
      std::printf("Cannot write to file %s: %s\n", log_file_name, std::strerror(error));
    }
    return;
  }
  CloseLogFile();
  unrecorded_reason = "log.000 to log.999 are all taken";
}

bool FinishGameLog(const char* result) {
  if (!log_stream || log_stream == stdout) {
    // A game against a named opponent whose log could not be made: its end is not lost silently.
    if (!unrecorded_reason.empty()) std::printf("The result is not recorded: %s\n", unrecorded_reason.c_str());
    unrecorded_reason.clear();
    return false;
  }
  std::fprintf(log_stream, "result: %s\n", result);
  CloseLogFile();
  // A reopened game: its first end is taken back from the players list and its game file.
  const bool again = game_record.end_recorded && counted_game.log_file == log_file_name;
  if (again)
    UpdatePlayers(counted_game.name.c_str(), counted_game.result.c_str(), counted_game.side, true);
  WritePgn(game_file_name, result, again ? PgnFile::kOwnReplace : PgnFile::kOwnNew);
  UpdatePlayers(session().opponent_name, result, session().computer_side);
  counted_game = CountedGame{session().opponent_name, result, session().computer_side, log_file_name};
  game_record.end_recorded = true;
  return true;
}

void ReopenGameLog() {
  if (!game_record.end_recorded || (log_stream && log_stream != stdout)) return;
  if (counted_game.log_file != log_file_name) return;
  // The program's own file, appended to; a link put in its place is not written through.
  std::FILE* file = OpenPgnFile(log_file_name, PgnFile::kOwnAppend);
  if (file == nullptr) {
    std::printf("Cannot write to file %s\n", log_file_name);
    return;
  }
  log_stream = file;
}

}  // namespace frontend

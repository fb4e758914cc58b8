// The players list: wins, losses and draws against each named opponent, kept in "players.dat".
#include "frontend/players.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace frontend {

namespace {

constexpr const char* kPlayersFile = "players.dat";

// Every record of the file, however many.
std::vector<PlayerRecord> players_list;

// A count as written, held within an int: a hand-edited file may hold any digits.
bool ReadCount(const char*& text, int* count) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  if (end == text) return false;
  text = end;
  *count = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
  return true;
}

// A line of "%49s %d %d %d"; false when it does not give the four fields.
bool ParseRecord(const char* line, PlayerRecord* record) {
  int used = 0;
  if (std::sscanf(line, "%49s%n", record->name, &used) != 1) return false;
  const char* rest = line + used;
  return ReadCount(rest, &record->wins) && ReadCount(rest, &record->losses) &&
         ReadCount(rest, &record->draws);
}

// Lines of the file that are no record (hand-edited, or from a later version): written back as
// they were, after the records.
std::vector<std::string> unread_lines;

// The longest line kept as it was; the rest of a longer one is dropped.
constexpr std::size_t kLongestKeptLine = 4096;

// Reads one line without its line feed, at most kLongestKeptLine bytes of it; false at the end.
bool ReadLine(FILE* file, std::string* line) {
  line->clear();
  char chunk[256];
  bool any = false;
  while (std::fgets(chunk, sizeof chunk, file) != nullptr) {
    any = true;
    std::size_t length = std::strlen(chunk);
    const bool ended = length > 0 && chunk[length - 1] == '\n';
    if (ended) --length;
    line->append(chunk, std::min(length, kLongestKeptLine - std::min(line->size(), kLongestKeptLine)));
    if (ended) break;
  }
  return any;
}

// Reads the list; false (with the list empty) when the name is there but is no file to read,
// such as a directory or a pipe that would block. A link at the name is not read through: the
// list is the program's own file, and the rewrite replaces the link.
bool ReadPlayers() {
  players_list.clear();
  unread_lines.clear();
  int fd = open(kPlayersFile, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    close(fd);
    return false;
  }
  std::string line;
  while (ReadLine(file, &line)) {
    PlayerRecord record;
    if (ParseRecord(line.c_str(), &record))
      players_list.push_back(record);
    else if (line.find_first_not_of(" \t\r") != std::string::npos)
      unread_lines.push_back(line);
  }
  std::fclose(file);
  return true;
}

// The whole list goes to a new file beside the old one, which then replaces it in one step and
// keeps its permissions; false when it could not be written.
bool WritePlayers() {
  char temp_name[] = "players.dat.XXXXXX";
  int fd = mkstemp(temp_name);
  if (fd < 0) return false;
  struct stat old_file;
  fchmod(fd, lstat(kPlayersFile, &old_file) == 0 && S_ISREG(old_file.st_mode) ? (old_file.st_mode & 07777) : 0644);
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(temp_name);
    return false;
  }
  bool written = true;
  for (const PlayerRecord& r : players_list)
    if (std::fprintf(file, "%s %d %d %d\n", r.name, r.wins, r.losses, r.draws) < 0) written = false;
  for (const std::string& line : unread_lines)
    if (std::fprintf(file, "%s\n", line.c_str()) < 0) written = false;
  written = written && std::fflush(file) == 0 && fsync(fd) == 0;
  if (std::fclose(file) != 0) written = false;
  if (written && std::rename(temp_name, kPlayersFile) == 0) return true;
  unlink(temp_name);
  return false;
}

// An exclusive lock on the directory that holds the list, from reading the list to replacing it,
// so that programs ending games at the same moment in one directory each count theirs. Waits a
// few seconds at most: a holder that hangs does not keep a result from being counted.
class PlayersLock {
 public:
  PlayersLock() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    for (int tries = 0; tries < 500 && flock(fd_, LOCK_EX | LOCK_NB) != 0; ++tries) {
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      usleep(10000);
    }
  }
  ~PlayersLock() {
    if (fd_ >= 0) close(fd_);  // closing the descriptor releases the lock
  }
  PlayersLock(const PlayersLock&) = delete;
  PlayersLock& operator=(const PlayersLock&) = delete;

 private:
  int fd_;
};

// Counts and scores are worked out in 64 bits: three ints of any value never overflow there.
long long Games(const PlayerRecord& r) {
  return static_cast<long long>(r.wins) + r.losses + r.draws;
}

// Whole-number score in percent; a record without games (hand-edited file) scores 0.
long long WholeScore(const PlayerRecord& r) {
  return Games(r) <= 0 ? 0 : (r.wins + static_cast<long long>(r.draws / 2)) * 100 / Games(r);
}

// 1 only for opponents against whom the computer has won every game.
long long WholeQuotient(const PlayerRecord& r) {
  return Games(r) <= 0 ? 0 : (r.wins + static_cast<long long>(r.draws / 2)) / Games(r);
}

// Ties keep the file order, so a listing is the same every time.
void SortPlayers(const char* key) {
  auto sort_by = [](auto before) { std::stable_sort(players_list.begin(), players_list.end(), before); };
  if (std::strncmp(key, "score", 5) == 0) {
    sort_by([](const PlayerRecord& a, const PlayerRecord& b) { return WholeScore(a) > WholeScore(b); });
  } else if (std::strncmp(key, "name", 4) == 0) {
    sort_by([](const PlayerRecord& a, const PlayerRecord& b) { return std::strcmp(a.name, b.name) < 0; });
  } else if (std::strncmp(key, "reverse", 7) == 0) {
    sort_by([](const PlayerRecord& a, const PlayerRecord& b) {
      return WholeQuotient(a) > WholeQuotient(b);
    });
  }
}

// The player's own score in percent (the program's losses are the player's wins), within 0..100
// whatever a hand-edited file holds.
double PlayersScore(const PlayerRecord& r) {
  if (Games(r) <= 0) return 0.0;
  const double score = (r.losses + r.draws * 0.5) * 100.0 / static_cast<double>(Games(r));
  return std::clamp(score, 0.0, 100.0);
}

// Best players first, or last with `best_first` false; a record without games comes last.
void SortByPlayersScore(bool best_first) {
  std::stable_sort(players_list.begin(), players_list.end(),
                   [best_first](const PlayerRecord& a, const PlayerRecord& b) {
                     const bool a_games = Games(a) > 0, b_games = Games(b) > 0;
                     if (a_games != b_games) return a_games;
                     return best_first ? PlayersScore(a) > PlayersScore(b)
                                       : PlayersScore(a) < PlayersScore(b);
                   });
}

void CountOne(int* count, bool withdraw) {
  if (withdraw) {
    if (*count > 0) --*count;
  } else if (*count < INT_MAX) {
    ++*count;
  }
}

}  // namespace

void UpdatePlayers(const char* name, const char* result, int computer_side, bool withdraw) {
  char compact[sizeof(PlayerRecord::name)];
  std::size_t length = 0;
  for (const char* p = name; *p != '\0' && length + 1 < sizeof compact; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') compact[length++] = *p;
  compact[length] = '\0';
  // A record must have a name word, or its line could not be read back.
  if (length == 0) std::snprintf(compact, sizeof compact, "%s", "Anonymous");

  PlayersLock lock;
  // A list that cannot be read is not replaced by one that lacks its records.
  if (!ReadPlayers()) {
    std::printf("Cannot read file %s\n", kPlayersFile);
    return;
  }
  PlayerRecord* record = nullptr;
  for (PlayerRecord& r : players_list)
    if (record == nullptr && std::strcmp(r.name, compact) == 0) record = &r;  // the whole name
  if (record == nullptr) {
    PlayerRecord added{};
    std::snprintf(added.name, sizeof added.name, "%s", compact);
    players_list.push_back(added);
    record = &players_list.back();
  }
  // Wins and losses are the computer's, from the side it played.
  const bool white_won = std::strncmp(result, "1-0", 3) == 0;
  const bool black_won = std::strncmp(result, "0-1", 3) == 0;
  if (white_won || black_won)
    CountOne(white_won == (computer_side == 0) ? &record->wins : &record->losses, withdraw);
  else
    CountOne(&record->draws, withdraw);
  SortPlayers("reverse");
  if (!WritePlayers()) std::printf("Cannot write to file %s\n", kPlayersFile);
}

void ListPlayers(const char* key, int (*wait_for_key)()) {
  if (!ReadPlayers()) {
    std::printf("Cannot read file %s\n", kPlayersFile);
    std::fflush(stdout);
    return;
  }
  if (players_list.empty()) {
    std::printf("No games recorded yet: 'name NAME' before a game records it.\n");
    std::fflush(stdout);
    return;
  }
  // The file keeps the program's counts; the list shows each player's own.
  if (std::strncmp(key, "score", 5) == 0)
    SortByPlayersScore(true);
  else if (std::strncmp(key, "reverse", 7) == 0)
    SortByPlayersScore(false);
  else
    SortPlayers(key);
  int width = 6;
  for (const PlayerRecord& r : players_list)
    width = std::max(width, static_cast<int>(std::strlen(r.name)));
  std::printf("%-*s %5s %5s %5s %5s\n", width, "Player", "Won", "Lost", "Drawn", "Score");
  const std::size_t count = players_list.size();
  for (std::size_t i = 0; i < count; ++i) {
    const PlayerRecord& r = players_list[i];
    char score[8] = "-";
    if (Games(r) > 0) std::snprintf(score, sizeof score, "%.0f%%", PlayersScore(r));
    std::printf("%-*s %5d %5d %5d %5s\n", width, r.name, r.losses, r.wins, r.draws, score);
    if ((i + 1) % 10 == 0 && i + 1 < count) {
      std::printf("[Type a character to continue.]\n");
      std::fflush(stdout);
      wait_for_key();
    }
  }
  std::fflush(stdout);
}

}  // namespace frontend

// The players list: wins, losses and draws against each named opponent, kept in "players.dat".
#include "frontend/players.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/engine.h"

namespace frontend {

namespace {

constexpr int kMaxPlayers = 500;
constexpr const char* kPlayersFile = "players.dat";

PlayerRecord players_list[kMaxPlayers];
int player_count = 0;

void ReadPlayers() {
  player_count = 0;
  FILE* file = std::fopen(kPlayersFile, "r");
  if (file == nullptr) return;
  char line[256];
  while (player_count < kMaxPlayers && std::fgets(line, sizeof line, file) != nullptr) {
    // A line longer than the buffer is one record: drop the rest of it.
    if (std::strchr(line, '\n') == nullptr) {
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {
      }
    }
    PlayerRecord& record = players_list[player_count];
    if (std::sscanf(line, "%49s %d %d %d", record.name, &record.wins, &record.losses,
                    &record.draws) == 4)
      ++player_count;
  }
  std::fclose(file);
}

// The whole list goes to a new file beside the old one, which then replaces it in one step.
void WritePlayers() {
  char temp_name[] = "players.dat.XXXXXX";
  int fd = mkstemp(temp_name);
  if (fd < 0) return;
  fchmod(fd, 0644);  // as an ordinary new file, not private to the user
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(temp_name);
    return;
  }
  for (int i = 0; i < player_count; ++i) {
    const PlayerRecord& r = players_list[i];
    std::fprintf(file, "%s %d %d %d\n", r.name, r.wins, r.losses, r.draws);
  }
  bool written = std::fflush(file) == 0 && fsync(fd) == 0;
  if (std::fclose(file) != 0) written = false;
  if (!written || std::rename(temp_name, kPlayersFile) != 0) unlink(temp_name);
}

int Games(const PlayerRecord& r) { return r.wins + r.losses + r.draws; }

// Whole-number score in percent; a record without games (hand-edited file) scores 0.
int WholeScore(const PlayerRecord& r) {
  return Games(r) == 0 ? 0 : (r.wins + r.draws / 2) * 100 / Games(r);
}

// 1 only for opponents against whom the computer has won every game.
int WholeQuotient(const PlayerRecord& r) {
  return Games(r) == 0 ? 0 : (r.wins + r.draws / 2) / Games(r);
}

double Score(const PlayerRecord& r) {
  return Games(r) == 0 ? 0.0 : (r.wins + r.draws * 0.5) * 100.0 / Games(r);
}

// Ties keep the file order, so a listing is the same every time.
void SortPlayers(const char* key) {
  PlayerRecord* end = players_list + player_count;
  if (std::strncmp(key, "score", 5) == 0) {
    std::stable_sort(players_list, end, [](const PlayerRecord& a, const PlayerRecord& b) {
      return WholeScore(a) > WholeScore(b);
    });
  } else if (std::strncmp(key, "name", 4) == 0) {
    std::stable_sort(players_list, end, [](const PlayerRecord& a, const PlayerRecord& b) {
      return std::strcmp(a.name, b.name) < 0;
    });
  } else if (std::strncmp(key, "reverse", 7) == 0) {
    std::stable_sort(players_list, end, [](const PlayerRecord& a, const PlayerRecord& b) {
      return WholeQuotient(a) > WholeQuotient(b);
    });
  }
}

}  // namespace

void UpdatePlayers(const char* name, const char* result) {
  char compact[sizeof(PlayerRecord::name)];
  std::size_t length = 0;
  for (const char* p = name; *p != '\0' && length + 1 < sizeof compact; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') compact[length++] = *p;
  compact[length] = '\0';
  // A record must have a name word, or its line could not be read back.
  if (length == 0) std::snprintf(compact, sizeof compact, "%s", "Anonymous");

  ReadPlayers();
  PlayerRecord* record = nullptr;
  for (int i = 0; i < player_count && record == nullptr; ++i)
    if (std::strncmp(players_list[i].name, compact, std::strlen(players_list[i].name)) == 0)
      record = &players_list[i];
  if (record == nullptr) {
    if (player_count == kMaxPlayers) {
      std::printf("The players list is full.\n");
      return;
    }
    record = &players_list[player_count++];
    std::snprintf(record->name, sizeof record->name, "%s", compact);
    record->wins = record->losses = record->draws = 0;
  }
  if (std::strncmp(result, "1-0", 3) == 0)
    ++record->wins;
  else if (std::strncmp(result, "0-1", 3) == 0)
    ++record->losses;
  else
    ++record->draws;
  SortPlayers("reverse");
  WritePlayers();
}

void ListPlayers(const char* key) {
  ReadPlayers();
  SortPlayers(key);
  for (int i = 0; i < player_count; ++i) {
    const PlayerRecord& r = players_list[i];
    std::printf("%s %2.0f%% %d %d %d\n", r.name, Score(r), r.wins, r.losses, r.draws);
    if ((i + 1) % 10 == 0 && i + 1 < player_count) {
      std::printf("[Type a character to continue.]\n");
      std::fflush(stdout);
      WaitForUserKey();
    }
  }
  std::fflush(stdout);
}

}  // namespace frontend

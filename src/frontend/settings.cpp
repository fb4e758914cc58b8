#include "frontend/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/flags.h"
#include "tarvik_datadir.h"

namespace frontend {

namespace {

constexpr const char* kIniName = "tarvikchess.ini";

// A regular file only: a pipe or a device there would block the console or never end.
std::FILE* OpenRegularFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat entry;
  std::FILE* file = fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode) ? fdopen(fd, "r") : nullptr;
  if (file == nullptr) close(fd);
  return file;
}

// The INI file the adapter reads: the current directory's, else the data directory's.
std::FILE* OpenIni() {
  if (access(kIniName, F_OK) == 0) return OpenRegularFile(kIniName);
  const char* dir = std::getenv("TARVIKCHESS_PKGDATADIR");
  const std::string path = std::string(dir != nullptr ? dir : TARVIK_DEFAULT_DATADIR) + "/" + kIniName;
  return OpenRegularFile(path.c_str());
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The value of `name` in the adapter's part of the INI file (before "[engine]"), read as the
// adapter reads it; "" when the file or the setting is absent. Lines are read in bounded pieces.
std::string IniValue(const char* name) {
  std::FILE* file = OpenIni();
  if (file == nullptr) return "";
  std::string value;
  char piece[512];
  std::string line;
  bool skipping = false;  // within a line too long for any setting
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    const bool line_ends = std::strchr(piece, '\n') != nullptr || std::feof(file);
    if (skipping) {
      skipping = !line_ends;
      continue;
    }
    line += piece;
    if (!line_ends) {
      if (line.size() > 4096) {
        line.clear();  // no setting is this long: the rest of it is skipped too
        skipping = true;
      }
      continue;
    }
    const std::string text = Trimmed(line.substr(0, line.find_first_of(";#\n")));
    line.clear();
    if (EqualNoCase(text, "[engine]")) break;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos && EqualNoCase(Trimmed(text.substr(0, equals)), name))
      value = Trimmed(text.substr(equals + 1));
  }
  std::fclose(file);
  return value;
}

}  // namespace

bool GameFilesWanted() {
  const std::string value = IniValue("GameFiles");
  if (EqualNoCase(value, "true") || EqualNoCase(value, "yes") || value == "1") return true;
  if (EqualNoCase(value, "false") || EqualNoCase(value, "no") || value == "0") return false;
  return !(flags & XBOARD);
}

}  // namespace frontend

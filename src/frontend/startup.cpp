// Program start-up: command line, version line and notice, the data directory, the start-up lines
// for the adapter, and the front end's main loop. The executable starts the other two components.
#include "frontend/startup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <getopt.h>
#include <libintl.h>
#include <string>
#include <vector>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include "frontend/annotate.h"
#include "frontend/board.h"
#include "frontend/commands.h"
#include "frontend/engine.h"
#include "frontend/pgn_writer.h"
#include "tarvik_datadir.h"

namespace frontend {

namespace {

constexpr int kMaxBookName = 128;
constexpr double kAdapterEndSeconds = 2.0;

// In --uci mode the engine's end must not cut off output still in the pipe: the engine thread
// records its status and closes its output, and the main thread copies the rest, then ends.
std::atomic<int> uci_engine_status{-1};

// The first failed write to standard output (0 when none failed), told at the program's end.
std::atomic<int> output_error{0};

// Copies bytes to standard output; false, and the failure noted, when they could not all be written.
bool CopyToOutput(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(1, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      NoteOutputFailure(n < 0 ? errno : -1);
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

int DrainEngineOutput() {
  char buffer[BUF_SIZE];
  ssize_t n;
  while ((n = read(from_engine[0], buffer, sizeof buffer)) > 0)
    if (!CopyToOutput(buffer, static_cast<std::size_t>(n))) break;
  return uci_engine_status;
}

// The adapter's lines as the console shows them: a message for the user without its protocol word.
class ConsoleLines {
 public:
  // Copies the bytes, line by line once `plain`; false when standard output fails.
  bool Copy(const char* bytes, std::size_t length, bool plain) {
    if (!plain) return CopyToOutput(bytes, length);
    pending_.append(bytes, length);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!Line(pending_.substr(start, end + 1 - start))) return false;
    }
    pending_.erase(0, start);
    return true;
  }
  // What is left of a last line without its line feed.
  bool Finish() {
    std::string rest;
    rest.swap(pending_);
    return rest.empty() || Line(rest);
  }
  bool told_error() const { return told_error_; }

 private:
  bool Line(std::string line) {
    if (HiddenAtConsole(line.c_str())) return true;
    static const std::string kUserError = "tellusererror ";
    if (line.compare(0, kUserError.size(), kUserError) == 0) {
      line.erase(0, kUserError.size());
      told_error_ = true;
    }
    return CopyToOutput(line.data(), line.size());
  }
  std::string pending_;
  bool told_error_ = false;
};

void PrintNotice() {
  std::printf("Copyright (C) 2026 The Tarvik Chess developers.\n");
  std::printf("This program is free software, released under the MIT licence (see LICENSE).\n");
  std::printf("It comes with NO WARRANTY of any kind, to the extent permitted by law.\n");
  std::printf("You may use, copy, change and share it under the terms of that licence.\n");
}

bool HoldsData(const std::string& dir) {
  for (const char* name : {"tarvikchess.ini", "book.bin", "book_small.bin"})
    if (access((dir + "/" + name).c_str(), R_OK) == 0) return true;
  return false;
}

// share/tarvikchess beside the bin directory that holds the running program, or "" when the
// program's own path cannot be read whole.
std::string DataDirBesideProgram() {
  char path[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof path - 1)) return "";
  std::string prefix(path, static_cast<std::size_t>(n));
  for (int level = 0; level < 2; ++level) {  // the program's name, then its bin directory
    std::size_t slash = prefix.rfind('/');
    prefix.erase(slash == std::string::npos ? 0 : slash);
  }
  return prefix + "/share/tarvikchess";
}

// The adapter and the engine read their data directory from TARVIKCHESS_PKGDATADIR, else the
// compiled-in one. When neither holds data, a moved install's own share/tarvikchess is put in the
// variable; when no place holds an INI file or a book, one line says where they were looked for.
void ChooseDataDir(bool report) {
  std::vector<std::string> places;
  bool found = HoldsData(".");
  if (const char* given = std::getenv("TARVIKCHESS_PKGDATADIR")) {
    places.push_back(given);
    found = found || HoldsData(given);
  } else if (HoldsData(TARVIK_DEFAULT_DATADIR)) {
    found = true;
  } else {
    places.push_back(TARVIK_DEFAULT_DATADIR);
    std::string beside = DataDirBesideProgram();
    if (!beside.empty() && beside != places[0]) {
      places.push_back(beside);
      if (HoldsData(beside)) {
        setenv("TARVIKCHESS_PKGDATADIR", beside.c_str(), 1);
        found = true;
      }
    }
  }
  if (!report) return;
  if (found) {
    // Books without settings: the one notice names the INI file alone.
    const char* chosen = std::getenv("TARVIKCHESS_PKGDATADIR");
    const std::string dir = chosen != nullptr ? chosen : TARVIK_DEFAULT_DATADIR;
    if (access("tarvikchess.ini", F_OK) == 0 || access((dir + "/tarvikchess.ini").c_str(), F_OK) == 0) return;
    std::fprintf(stderr, "No tarvikchess.ini in the current directory or %s: default settings\n", dir.c_str());
    return;
  }
  std::string where = "the current directory";
  for (std::size_t i = 0; i < places.size(); ++i)
    where += (i + 1 < places.size() ? ", " : " or ") + places[i];
  std::fprintf(stderr,
               "No tarvikchess.ini, book.bin or book_small.bin in %s: default settings, no book\n",
               where.c_str());
}

// The bare words "xboard" and "post" anywhere among the arguments set their flags.
void ScanBareWords(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "xboard") == 0) SetFlag(XBOARD);
    if (std::strcmp(argv[i], "post") == 0) SetFlag(POST);
  }
}

// --uci mode waits for either side to have bytes instead of spinning; what is copied is unchanged.
void WaitForPassThroughInput() {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(from_engine[0], &readable);
  if (!PassThroughUserClosed()) FD_SET(0, &readable);
  if (select(from_engine[0] + 1, &readable, nullptr, nullptr, nullptr) < 0 && errno != EINTR)
    usleep(100);
}

// After "quit" the adapter stops the engine, finishes its log and ends the process itself with its
// own status; the front end gives it that time, a bounded one, passing on what it still says.
void AwaitAdapterEnd() {
  if (log_stream != nullptr && log_stream != stdout) std::fflush(log_stream);
  std::fflush(stdout);
  timeval now;
  gettimeofday(&now, nullptr);
  const double deadline = now.tv_sec + now.tv_usec / 1e6 + kAdapterEndSeconds;
  ConsoleLines lines;
  char buffer[BUF_SIZE];
  for (;;) {
    gettimeofday(&now, nullptr);
    const double left = deadline - (now.tv_sec + now.tv_usec / 1e6);
    if (left <= 0) break;
    timeval wait{static_cast<time_t>(left), static_cast<suseconds_t>((left - static_cast<long>(left)) * 1e6)};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(from_adapter[0], &readable);
    const int ready = select(from_adapter[0] + 1, &readable, nullptr, nullptr, &wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(from_adapter[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (!lines.Copy(buffer, static_cast<std::size_t>(n), !(flags & XBOARD))) return;
  }
  lines.Finish();
}

// --addbook: the adapter makes the book and answers the ping that follows; its messages are
// shown plainly. Then the program ends, with a failure status when no book was made.
[[noreturn]] void MakeBookAndEnd(const char* book_name) {
  char line[BUF_SIZE];
  std::snprintf(line, sizeof line, "book add %s\nping 1", book_name);
  SendToEngine(line);
  ConsoleLines lines;
  std::string seen;
  char buffer[BUF_SIZE];
  for (;;) {
    const ssize_t n = read(from_adapter[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    // Whole lines only, so that the answer is known however the reads cut it. The answer itself
    // is not shown: it is the adapter's word that the book is done.
    bool answered = false;
    std::size_t start = 0;
    for (std::size_t end; !answered && (end = seen.find('\n', start)) != std::string::npos; start = end + 1) {
      answered = seen.compare(start, end - start, "pong 1") == 0;
      if (!answered) lines.Copy(seen.data() + start, end + 1 - start, true);
    }
    seen.erase(0, start);
    if (answered) break;
  }
  lines.Copy(seen.data(), seen.size(), true);
  lines.Finish();
  if (lines.told_error()) EndProgram(1);
  SendTextToEngine("quit");
  for (;;) pause();
}

}  // namespace

void NoteOutputFailure(int error) {
  int none = 0;
  output_error.compare_exchange_strong(none, error != 0 ? error : -1);
}

void EndProgram(int status) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure(errno != 0 ? errno : -1);
  if (const int error = output_error.load(); error != 0) {
    // Lost output is a failure, said where it can still be read.
    std::fprintf(stderr, "tarvikchess: standard output could not be written%s%s\n", error > 0 ? ": " : "",
                 error > 0 ? std::strerror(error) : "");
    if (status == 0) status = 1;
  }
  std::fflush(stderr);
  std::_Exit(status);
}

[[noreturn]] void ParkEngineThread(int status) {
  uci_engine_status = status;
  close(from_engine[1]);
  for (;;) pause();
}

void MainLoopPass() {
  PrintPrompt();
  NextUserCommand();
  PrintThinkingIfDue();
  NextAdapterReply();
  QuitWhenOutputClosed();
  PollUserInput();
  PollAdapterOutput();
}

namespace {

// What the command line asked for.
struct CommandLine {
  int help = 0, quiet = 0, easy = 0, graphic = 0, uci = 0, version = 0, xboard = 0, manual = 0,
      post = 0;
  long memory = 0;
  char book_name[kMaxBookName + 1] = "";
};

// A closed standard descriptor would be handed to the first pipe, and the front end would then
// read its own pipe as the user: give any closed one /dev/null first.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
}

void SetUpLocale() {
  std::setlocale(LC_ALL, "");
  // Numbers cross the pipes and files as text: keep their format independent of the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain("tarvikchess", "/usr/local/share/locale");
  textdomain("tarvikchess");
}

// Reads the options into `line`; -1 to go on, else the status the program ends with.
int ReadCommandLine(int argc, char** argv, CommandLine& line) {
  static const option long_options[] = {
      {"memory", required_argument, nullptr, 'M'}, {"version", no_argument, nullptr, 'v'},
      {"quiet", no_argument, nullptr, 'q'},        {"silent", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},         {"xboard", no_argument, nullptr, 'x'},
      {"post", no_argument, nullptr, 'p'},         {"easy", no_argument, nullptr, 'e'},
      {"manual", no_argument, nullptr, 'm'},       {"uci", no_argument, nullptr, 'u'},
      {"addbook", required_argument, nullptr, 'a'}, {"graphic", no_argument, nullptr, 'g'},
      {"annotate", required_argument, nullptr, kAnnotateOption},
      {"graph", required_argument, nullptr, kGraphOption},
      {"time", required_argument, nullptr, kTimeOption},
      {"threads", required_argument, nullptr, kThreadsOption},
      {"depth", required_argument, nullptr, kDepthOption},
      {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "qehmpvxgM:ua:", long_options, nullptr)) != -1) {
    switch (c) {
      case 'M': {
        errno = 0;
        char* end = nullptr;
        long value = std::strtol(optarg, &end, 10);
        if (errno == ERANGE || *end != '\0' || end == optarg || value > INT_MAX || value < INT_MIN) {
          std::printf("Memory out of Range or Invalid\n");
          return 1;
        }
        line.memory = value < 0 ? 0 : value;
        break;
      }
      case 'a':
        if (std::strlen(optarg) > static_cast<std::size_t>(kMaxBookName)) {
          std::printf("File name is too long (max = %d)\n", kMaxBookName);
          return 1;
        }
        std::snprintf(line.book_name, sizeof line.book_name, "%s", optarg);
        break;
      case 'v': line.version = 1; break;
      case 'q': line.quiet = 1; break;
      case 'h': line.help = 1; break;
      case 'x': line.xboard = 1; break;
      case 'p': line.post = 1; break;
      case 'e': line.easy = 1; break;
      case 'm': line.manual = 1; break;
      case 'u': line.uci = 1; break;
      case 'g': line.graphic = 1; break;
      case kAnnotateOption:
      case kGraphOption:
      case kTimeOption:
      case kThreadsOption:
      case kDepthOption:
        if (!ReadAnnotateOption(c, optarg)) return 1;
        break;
      case '?':
      case ':': line.help = 1; break;
      default:
        std::printf("Option Processing Failed\n");
        std::abort();
    }
  }
  return -1;
}

// The flag word from the options and the bare words.
void SetModeFlags(int argc, char** argv, CommandLine& line) {
  flags = 0;
  if (argc > 0) ScanBareWords(argc, argv);
  if (flags & POST) line.post = 1;  // the bare word: the adapter is told as for --post
  if (line.xboard) SetFlag(XBOARD);
  if (line.uci) SetFlag(UCI);
  if (line.post) SetFlag(POST);
  if (line.manual) SetFlag(MANUAL);
}

// The version line, the notice and the usage as the options ask; -1 to go on, else the status
// the program ends with.
int PrintStartUpText(CommandLine& line) {
  if (AnnotateRequested() && (line.xboard || line.uci || (flags & XBOARD))) {
    std::fprintf(stderr, "tarvikchess: --annotate cannot be combined with xboard or UCI mode\n");
    return 1;
  }
  // A review's standard output is its PGN alone.
  if (AnnotateRequested() && !line.help && !line.version) line.quiet = 1;
  if (!AnnotateRequested() || line.help || line.version) PrintVersion();
  if (line.version) return 0;
  if (!(flags & XBOARD) && !line.quiet && !line.uci) PrintNotice();
  if (line.help) {
    PrintUsage();
    return 1;
  }
  std::fflush(stdout);
  return -1;
}

// Starts the engine alone (--uci), or the adapter with the engine and the settings the options
// give it; a book to make or games to review end the program here.
void StartComponents(const ComponentStarters& start, const CommandLine& line) {
  if (flags & UCI) {
    // The adapter's start-up lines have no receiver in this mode.
    if (!line.easy) SetFlag(HARD);
    start.engine_alone();
    return;
  }
  start.adapter_and_engine();
  if (line.book_name[0] != '\0') MakeBookAndEnd(line.book_name);
  if (AnnotateRequested()) {
    if (line.memory > 0) SendTextToEngine(("memory " + std::to_string(line.memory)).c_str());
    EndProgram(AnnotateFromCommandLine());
  }
  if (line.easy)
    SendTextToEngine("easy");
  else
    SetFlag(HARD);
  if (line.memory > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "memory %ld", line.memory);
    SendTextToEngine(text);
  }
  if (line.post) {
    SetFlag(POST);
    SendTextToEngine("post");
  }
  if (line.manual) {
    SetFlag(MANUAL);
    SendTextToEngine("force");
  }
}

// Runs until "quit": the byte pass-through in --uci mode, else the normal main loop.
int RunMainLoop() {
  // The game on the board has started: the first move's time counts from the first prompt.
  StartMoveClock();
  while (!(flags & QUIT)) {
    if (flags & UCI) {
      WaitForPassThroughInput();
      ForwardUserInputToEngine();
      if (const int error = ForwardEngineOutputToUser(); error != 0) NoteOutputFailure(error);
      if (uci_engine_status >= 0) return DrainEngineOutput();
      continue;
    }
    MainLoopPass();
    usleep(100);
  }
  if (!(flags & UCI)) AwaitAdapterEnd();
  return 0;
}

}  // namespace

int Main(int argc, char** argv, const ComponentStarters& start) {
  InstallCommandInterpreter();
  OpenClosedStandardDescriptors();
  SetUpLocale();
  CommandLine line;
  graphic_mode = 0;
  if (const int status = ReadCommandLine(argc, argv, line); status >= 0) return status;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  SetModeFlags(argc, argv, line);
  if (const int status = PrintStartUpText(line); status >= 0) return status;

  // A peer that has gone away, a file size limit: each must show up as a failed write (EPIPE,
  // EFBIG) that the writer reports, not as a signal that kills us.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  InitBoardTables();
  ChooseDataDir(!(flags & UCI));
  StartComponents(start, line);
  if (argc > 0) ScanBareWords(argc, argv);
  if (line.graphic) graphic_mode = 1;
  return RunMainLoop();
}

}  // namespace frontend

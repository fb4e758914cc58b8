// The program's files under bad luck: a file size limit, a signal while a book is written, and
// book making's messages as a person reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace {

const std::string kDataDir = std::string("TARVIKCHESS_PKGDATADIR=") + TARVIK_SOURCE_DATA;
const std::string kGames = std::string(TARVIK_SOURCE_DATA) + "/../tests/data/games.pgn";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Three games of 1. a4: a book of one entry.
std::string ThreeGamesOfA4() {
  std::string games;
  for (int i = 0; i < 3; ++i) games += "[Result \"1-0\"]\n\n1. a4 e5 1-0\n\n";
  return games;
}

// The entries of `dir` whose names begin with `stem`.
std::vector<std::string> EntriesStartingWith(const std::string& dir, const std::string& stem) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0) found.push_back(name);
  }
  return found;
}

// Starts the program with a file size limit of `bytes`, which it inherits, with the signal such a
// limit raises at its default: the program itself must turn it into failed writes.
std::unique_ptr<e2e::Process> StartLimited(rlim_t bytes, std::vector<std::string> args, const std::string& cwd) {
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  rlimit limited = unlimited;
  limited.rlim_cur = bytes;
  signal(SIGXFSZ, SIG_DFL);
  setrlimit(RLIMIT_FSIZE, &limited);
  auto program = std::make_unique<e2e::Process>(std::move(args), std::vector<std::string>{kDataDir}, cwd);
  setrlimit(RLIMIT_FSIZE, &unlimited);
  return program;
}

// A write refused by a file size limit is an error the program reports and outlives: the book it
// makes, the adapter's log (never cut inside a line), a game's log.
TEST(FileSafety, RefusedWritesAreReportedAndTheProgramGoesOn) {
  struct Step {
    std::string input, until;  // what is typed, and what is then waited for ("" for nothing)
  };
  struct Case {
    const char* name;
    rlim_t limit;
    std::string ini;
    std::vector<std::string> args;
    std::vector<Step> steps;
    std::string message;
    int status;
  };
  const std::vector<Step> two_moves = {{"depth 5\ne4\n", "My move is : "}, {"d4\n", "My move is : "}, {"quit\n", ""}};
  const Case cases[] = {
      {"book", 8 * 1024, "[engine]\n", {"-q", "--addbook", kGames}, {},
       "book_save(): can't write file \"book.bin\": File too large\n", 1},
      {"adapter log", 2 * 1024, "Log = true\nBook = false\n[engine]\n", {"-q"}, two_moves,
       "adapter log: write failed: File too large - logging stopped\n", 0},
      {"game log", 1024, "[engine]\n", {"-q"},
       {{"name Bob\nforce\ne4\ne5\nNf3\nNc6\nBb5\na6\nBa4\nNf6\nO-O\nBe7\nresult 1-0\nquit\n", ""}},
       "Cannot write to file log.000\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::WorkDir dir;
    std::ofstream(dir.path + "/tarvikchess.ini") << c.ini;
    auto program = StartLimited(c.limit, c.args, dir.path);
    std::size_t from = 0;
    for (const Step& step : c.steps) {
      program->Write(step.input);
      if (!step.until.empty()) {
        ASSERT_TRUE(program->WaitFor(step.until, 30, from)) << program->output();
        from = program->output().size();
      }
    }
    EXPECT_EQ(program->Wait(60), c.status) << program->output();
    EXPECT_NE(program->output().find(c.message), std::string::npos) << program->output();
    EXPECT_EQ(EntriesStartingWith(dir.path, "book.bin"), std::vector<std::string>{}) << "a book or a part of one";
    const std::string log = ReadFile(dir.path + "/adapter.log");
    EXPECT_TRUE(log.empty() || log.back() == '\n') << "the log ends inside a line";
  }
}

// Runs the program in `cwd` with `input`, its standard output on a full device; returns its exit
// status (-1 for a signal) and what it wrote on standard error.
std::pair<int, std::string> RunToFullOutput(std::vector<std::string> args, const std::string& input,
                                            const std::string& cwd) {
  int in[2], err[2];
  if (pipe(in) != 0 || pipe(err) != 0) return {-2, ""};
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(open("/dev/full", O_WRONLY), 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], err[0], err[1]}) close(fd);
    std::vector<std::string> env = {kDataDir};
    e2e::RunProgramInChild(args, env, cwd);
  }
  close(in[0]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  if (write(in[1], input.data(), input.size()) < 0) input.size();
  close(in[1]);
  std::string said;
  while (e2e::ReadSome(err[0], said, 30000)) {
  }
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Output that cannot be written, in every mode, is a failure said on standard error.
TEST(FileSafety, FullStandardOutputIsReported) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {{"-q"}, "e4\nquit\n"},
      {{"--xboard"}, "xboard\nprotover 2\nquit\n"},
      {{"--uci"}, "uci\nquit\n"},
      {{"-q", "--addbook", "three.pgn"}, ""},
  };
  e2e::WorkDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = false\n[engine]\n";
  std::ofstream(dir.path + "/three.pgn") << ThreeGamesOfA4();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    auto [status, said] = RunToFullOutput(c.args, c.input, dir.path);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("tarvikchess: standard output could not be written"),
              std::string::npos) << said;
  }
}

// A signal that ends the program while it writes a book removes the part written; the program
// then ends as the signal asks.
TEST(FileSafety, SignalDuringBookMakingRemovesThePartWritten) {
  e2e::WorkDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "[engine]\n";
  // Every move three times: the book keeps them all, and takes a while to write.
  const std::string games = ReadFile(kGames);
  std::ofstream(dir.path + "/big.pgn") << games << games << games;
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    bool hit = false;
    for (int attempt = 0; attempt < 5 && !hit; ++attempt) {
      std::filesystem::remove(dir.path + "/book.bin");
      const int watch = inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(inotify_add_watch(watch, dir.path.c_str(), IN_CREATE), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
        // As from a terminal: a test run in the background would have SIGINT ignored.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        std::vector<std::string> args = {"-q", "--addbook", "big.pgn"};
        std::vector<std::string> env = {kDataDir};
        e2e::RunProgramInChild(args, env, dir.path);
      }
      // The signal goes as soon as the book's temporary file is made.
      char events[4096];
      bool created = false;
      while (!created) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 60000) <= 0) break;  // the program ended without making a book
        const ssize_t n = read(watch, events, sizeof events);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          if (event->len > 0 && std::string(event->name).rfind("book.bin.", 0) == 0) created = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      kill(child, signal_number);
      close(watch);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_EQ(EntriesStartingWith(dir.path, "book.bin."), std::vector<std::string>{});
      // A book finished before the signal came is no test of it: then try again.
      hit = !std::filesystem::exists(dir.path + "/book.bin");
      if (hit) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      }
    }
    EXPECT_TRUE(hit) << "every book was finished before the signal";
  }
}

// Book making as a person reads it: the rule that kept the moves, a game with an illegal move
// skipped by name, each failure said once, plain words on standard output with --addbook, and
// the book in use read again once "book add" has written it.
TEST(FileSafety, BookMakingSpeaksPlainlyAndTheNewBookIsUsed) {
  e2e::WorkDir dir;
  std::ofstream(dir.path + "/tarvikchess.ini") << "Book = true\nBookFile = book.bin\n[engine]\n";
  std::ofstream(dir.path + "/book.bin", std::ios::binary) << ReadFile(std::string(TARVIK_SOURCE_DATA) + "/book_small.bin");
  std::ofstream(dir.path + "/three.pgn") << ThreeGamesOfA4() << "[Result \"0-1\"]\n\n1. e4 e5 2. Ke3 0-1\n\n";
  std::ofstream(dir.path + "/one.pgn") << "[Result \"1-0\"]\n\n1. h4 e5 1-0\n\n";

  e2e::Process console({"-q"}, {kDataDir}, dir.path);
  console.Write("book add three.pgn\n");
  ASSERT_TRUE(console.WaitFor("all done!\n", 30)) << console.output();
  console.Write("bk\n");
  ASSERT_TRUE(console.WaitFor(" a4 (100%)\n", 10)) << console.output();
  console.Write("book add one.pgn\n");
  ASSERT_TRUE(console.WaitFor("no book made from \"one.pgn\"", 30)) << console.output();
  console.Write("bk\nquit\n");  // the book made before is still there
  ASSERT_TRUE(console.WaitFor(" a4 (100%)\n", 10, console.output().find("no book made"))) << console.output();
  EXPECT_EQ(console.Wait(30), 0);
  const std::string& said = console.output();
  for (const char* line : {
           "book_insert(): illegal move \"Ke3\" at line 15, column 12: game 4 skipped\n",
           "1 game with an illegal move skipped.\n",
           "kept 1 of 2 entries: a move is kept when it was played from its position in 3 games or more and "
           "did not lose all of them\n",
           "kept 0 of 2 entries: a move is kept when it was played from its position in 3 games or more and "
           "did not lose all of them; the file has only 1 game\n",
       }) {
    EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
  }
  std::size_t count = 0;
  for (std::size_t at = said.find("no book made"); at != std::string::npos; at = said.find("no book made", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << said;

  e2e::Process made({"-q", "--addbook", "one.pgn"}, {kDataDir}, dir.path);
  made.CloseInput();
  EXPECT_EQ(made.Wait(30), 1);
  EXPECT_NE(made.output().find("\nbook add: no book made from \"one.pgn\"\n"), std::string::npos) << made.output();
  EXPECT_EQ(made.output().find("tellusererror"), std::string::npos) << made.output();
}

}  // namespace

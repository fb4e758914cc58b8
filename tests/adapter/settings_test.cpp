// Settings table, INI file, log, fatal path and shutdown of the adapter.
#include "adapter/settings.h"
#include "adapter/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include "adapter/adapter.h"
#include "adapter/book.h"
#include "adapter/uci_client.h"
#include "base_support.h"

namespace adapter {
namespace {

using base_test::AdapterExit;
using base_test::FakeEngine;
using base_test::Pipe;
using base_test::TempFile;

// The reply's figures are what the hash tests are worked out from: 16 when the INI sets nothing, 4
// and 1024 as the ends a size is held to. "NullMove Pruning" and its value "Fail High" contain
// spaces, so they also show that names and values of several words survive parsing.
constexpr const char* EngineReply =
    "id name Scripted Engine 1.0\n"
    "id author Test\n"
    "option name Hash type spin default 16 min 4 max 1024\n"
    "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never\n"
    "option name Ponder type check default false\n";

// Settings, log and engine link are reached through free functions and so are shared by the whole
// process. SetUp renews them once per test; a test that loops over several INI files has to call
// fresh_adapter() again for each one.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::fresh_adapter(); }
  // A log left open or an exit hook left in place would carry over into the next test.
  void TearDown() override {
    log_close();
    set_exit_hook(nullptr);
  }

  // Runs parse_option on `ini` (no file when null) against the scripted engine; returns the exit
  // status when the adapter tried to end, -1 otherwise.
  int parse(FakeEngine* engine, const TempFile& ini) {
    // Setting OptionFile directly makes parse_option read this file and not the one found by
    // option_init.
    option_put("OptionFile", ini.path.c_str());
    try {
      parse_option(engine->adapter_reads(), engine->adapter_writes());
    } catch (const AdapterExit& end) {
      return end.status;
    }
    // A normal return gives -1, which cannot be confused with the exit statuses 0 and 1 that the
    // tests expect.
    return -1;
  }

  // The lines the engine received, once it has seen all of them.
  std::vector<std::string> engine_lines(FakeEngine* engine) {
    // finish() has to come before received(), or the list could be read while lines are still on
    // their way. Tests call this after the last adapter call that writes to the engine.
    engine->finish();
    return engine->received();
  }
};

TEST_F(SettingsTest, DefaultsOfTheTable) {
  EXPECT_STREQ(option_get("EngineName"), "Tarvik Chess");
  EXPECT_STREQ(option_get("LogFile"), "adapter.log");
  EXPECT_STREQ(option_get("KibitzCommand"), "tellall");
  EXPECT_STREQ(option_get("BookFile"), "book.bin");
  EXPECT_TRUE(option_flag("Book"));  // the shipped book, when there is one
  EXPECT_TRUE(option_flag("BookRandom"));
  EXPECT_TRUE(option_flag("ShowPonder"));
  EXPECT_EQ(option_int("ResignMoves"), 3);
  EXPECT_EQ(option_int("ResignScore"), 600);
  EXPECT_EQ(option_int("MateScore"), 10000);
  EXPECT_EQ(option_int("UCIVersion"), 2);
  EXPECT_DOUBLE_EQ(option_real("KibitzDelay"), 5.0);
  EXPECT_EQ(hash_size(), 0);
  // Names are matched ignoring letter case.
  EXPECT_STREQ(option_get("bookfile"), "book.bin");
}

TEST_F(SettingsTest, OptionFileFallsBackToTheDataDirectory) {
  // The variable is read inside option_init, so it must be set before the call. It can go right
  // afterwards: the path is already stored, and later tests must not inherit it.
  setenv("TARVIKCHESS_PKGDATADIR", "/some/data", 1);
  option_init();
  unsetenv("TARVIKCHESS_PKGDATADIR");
  // The tests do not run where a tarvikchess.ini lies.
  EXPECT_STREQ(option_get("OptionFile"), "/some/data/tarvikchess.ini");
}

TEST_F(SettingsTest, FlagAndNumberConversions) {
  // A flag is true just for "true", "yes" and "1", compared as text with case ignored, which is
  // why "01" is false although its number is 1. Numbers take the leading digits ("42abc" gives
  // 42), give 0 when there are none, and stop at the largest int (99999999999 gives 2147483647).
  struct Case {
    const char* value;
    bool flag;
    int number;
  } cases[] = {
      {"true", true, 0}, {"TRUE", true, 0}, {"yes", true, 0}, {"YES", true, 0},
      {"1", true, 1},    {"on", false, 0},  {"false", false, 0}, {"", false, 0},
      {"01", false, 1},  {"42abc", false, 42}, {"-7", false, -7},
      {"99999999999", false, 2147483647},
  };
  for (const Case& c : cases) {
    // option_put stores the text as given and the getters convert it on reading, so one setting
    // can serve for both the flag and the number checks.
    ASSERT_TRUE(option_put("ResignMoves", c.value));
    EXPECT_EQ(option_flag("ResignMoves"), c.flag) << c.value;
    EXPECT_EQ(option_int("ResignMoves"), c.number) << c.value;
  }
}

TEST_F(SettingsTest, UnknownNames) {
  // The two calls treat an unknown name differently: option_put returns false and the caller goes
  // on, while option_get ends the adapter with status 1.
  EXPECT_FALSE(option_put("NoSuchSetting", "1"));
  testing::internal::CaptureStderr();
  try {
    option_get("NoSuchSetting");
    FAIL() << "option_get of an unknown name returned";
  } catch (const AdapterExit& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "option_get(): unknown option \"NoSuchSetting\"\n");
}

// No INI to read, or a pipe, device or directory in its place (never waited on): the defaults. A
// missing file is the front end's notice to give; the others are said here.
TEST_F(SettingsTest, MissingIniFileUsesDefaults) {
  TempFile fifo("", false);
  ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);
  TempFile missing("", false);
  const std::string dir = fifo.path.substr(0, fifo.path.rfind('/'));
  const std::pair<std::string, std::string> cases[] = {{missing.path, ""},
                                                       {fifo.path, "Invalid argument"},
                                                       {"/dev/zero", "Invalid argument"},
                                                       {dir, "Is a directory"}};
  for (const auto& [path, reason] : cases) {
    base_test::fresh_adapter();
    FakeEngine engine(EngineReply);
    option_put("OptionFile", path.c_str());
    testing::internal::CaptureStderr();
    parse_option(engine.adapter_reads(), engine.adapter_writes());
    std::string notice = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notice, reason.empty() ? "" : "Can't open file \"" + path + "\": " + reason + " - using defaults\n");
    EXPECT_STREQ(option_get("EngineName"), "Tarvik Chess");
    EXPECT_TRUE(option_flag("Book"));
    EXPECT_TRUE(engine_started());
    EXPECT_EQ(engine_link()->readyok_due, 1);
    EXPECT_EQ(engine_lines(&engine), (std::vector<std::string>{"uci", "isready"}));
  }
}

TEST_F(SettingsTest, AdapterSectionAssignments) {
  FakeEngine engine(EngineReply);
  // Blanks around name and value go, those inside a value stay ("a book.bin"), and both ";" and
  // "#" start a comment. Lines without a name, a value or a "=" assign nothing. An unknown section
  // ahead of the engine's does not end the adapter's own: "Book = YES" below [something] still
  // counts, and the unknown NoSuchSetting does not end the adapter.
  TempFile ini(
      "; the adapter's own section\n"
      "  ResignScore   =   450   ; a comment\n"
      "KibitzCommand = whisper # another comment\n"
      "KibitzDelay=2.5\r\n"
      "MateScore =\n"
      "= 3\n"
      "BookFile = a book.bin\n"
      "Resign\n"
      "[something]\n"
      "NoSuchSetting = 5\n"
      "Book = YES\n"
      "[ENGINE]\n");
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_EQ(option_int("ResignScore"), 450);
  EXPECT_STREQ(option_get("KibitzCommand"), "whisper");
  EXPECT_DOUBLE_EQ(option_real("KibitzDelay"), 2.5);
  EXPECT_EQ(option_int("MateScore"), 10000);  // an empty value is no assignment
  EXPECT_STREQ(option_get("BookFile"), "a book.bin");
  EXPECT_FALSE(option_flag("Resign"));
  EXPECT_TRUE(option_flag("Book"));
}

TEST_F(SettingsTest, BookFlagValues) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"yes", true}, {"YES", true}, {"1", true}, {"no", false}, {"0", false},
               {"on", true}};  // no flag word: the default is kept
  for (const Case& c : cases) {
    base_test::fresh_adapter();
    FakeEngine engine(EngineReply);
    TempFile ini(std::string("Book = ") + c.value + "\n[engine]\n");
    ASSERT_EQ(parse(&engine, ini), -1);
    EXPECT_EQ(option_flag("Book"), c.on) << c.value;
  }
}

TEST_F(SettingsTest, EngineSectionHeaders) {
  struct Case {
    const char* header;
    bool opens;
  } cases[] = {{"[engine]", true}, {"[ENGINE]", true}, {"[Engine]", true},
               {" [engine]", false}, {"[engine] ", false}};
  for (const Case& c : cases) {
    base_test::fresh_adapter();
    FakeEngine engine(EngineReply);
    TempFile ini(std::string("ResignMoves = 5\n") + c.header + "\nHash = 32\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(&engine, ini), -1) << c.header;
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(option_int("ResignMoves"), 5);
    EXPECT_EQ(hash_size(), c.opens ? 32 : 16) << c.header;
    EXPECT_EQ(errors, c.opens ? "" : ini.path + " line 2: \"" + c.header + "\": no section this program knows - line ignored\n" +
                                         ini.path + " line 3: unknown setting Hash - line ignored\n" +
                                         "parse_option(): missing [Engine] section in \"" + ini.path +
                                         "\" - engine options left at their defaults\n");
  }
}

// A broken INI is said on standard error; the adapter and the engine run on their defaults and
// the engine is told nothing it should not hear.
TEST_F(SettingsTest, BrokenIniFilesRunOnDefaults) {
  struct Case {
    const char* ini;
    const char* message;  // "%s" stands for the file's path
    std::vector<std::string> engine_lines;
  } cases[] = {
      {"", "parse_option(): file \"%s\" is empty - using defaults\n", {"uci", "isready"}},
      {"Book = true\nHash = 32\n",
       "%s line 2: unknown setting Hash - line ignored\n"
       "parse_option(): missing [Engine] section in \"%s\" - engine options left at their defaults\n",
       {"uci", "isready"}},
      {"[engine]\nHash = 32\n[other]\nHash = 48\n[Engine]\nHash = 64\n",
       "parse_option(): unknown section [other] ignored\n",
       {"uci", "setoption name Hash value 32", "setoption name Hash value 64", "isready"}},
  };
  for (const Case& c : cases) {
    base_test::fresh_adapter();
    FakeEngine engine(EngineReply);
    TempFile ini(c.ini);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(&engine, ini), -1) << c.ini;
    std::string message = c.message;
    for (size_t at; (at = message.find("%s")) != std::string::npos;) message.replace(at, 2, ini.path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    EXPECT_TRUE(engine_started());
    EXPECT_EQ(engine_lines(&engine), c.engine_lines) << c.ini;
  }
}

// Every line the program does not take is named on standard error, with what it kept instead;
// the setting keeps its earlier value and the engine hears nothing of the line.
TEST_F(SettingsTest, LinesNotTakenAreSaidWithWhatWasKept) {
  struct Case {
    const char* line;  // line 2 of the file, after "ResignMoves = 5" (line 3 in the engine section)
    bool engine_section;
    const char* message;  // after "<path> line N: "
  } cases[] = {
      {"garbage here", false, "\"garbage here\": not a setting (Name = Value) - line ignored"},
      {"= 3", false, "\"= 3\": no name - line ignored"},
      {"MateScore =", false, "\"MateScore =\": no value - line ignored"},
      {"Book = maybe", false, "Book = maybe is not true or false - Book = true kept"},
      {"ResignMoves = many", false, "ResignMoves = many is not a whole number from 1 to 1000 - ResignMoves = 5 kept"},
      {"ResignMoves = 0", false, "ResignMoves = 0 is not a whole number from 1 to 1000 - ResignMoves = 5 kept"},
      {"KibitzDelay = -1", false, "KibitzDelay = -1 is not a number of seconds from 0 to 86400 - KibitzDelay = 5 kept"},
      {"GameFiles = often", false, "GameFiles = often is not auto, true or false - GameFiles = auto kept"},
      {"Colour = blue", false, "unknown setting Colour - line ignored"},
      {"Book\x01 = \xfftrue", false, "\"Book? = ?true\": binary bytes - line ignored"},
      {"Ponder = perhaps", true, "Ponder = perhaps is not true or false - Ponder = false kept"},
      {"Hash = lots", true, "Hash = lots is not a whole number - Hash = 16 kept"},
      {"NullMove Pruning = Sometimes", true,
       "NullMove Pruning = Sometimes is not one of Always, Fail High, Never - NullMove Pruning = Fail High kept"},
      {"Threads = 2", true, "the engine has no option Threads - line ignored"},
      {"\x7f\x02\x03", true, "\"???\": binary bytes - line ignored"},
  };
  for (const Case& c : cases) {
    base_test::fresh_adapter();
    FakeEngine engine(EngineReply);
    TempFile ini(std::string("ResignMoves = 5\n") + (c.engine_section ? "[engine]\n" : "") + c.line +
                 (c.engine_section ? "\n" : "\n[engine]\n"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(&engine, ini), -1) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ini.path + " line " + (c.engine_section ? "3" : "2") + ": " + c.message + "\n");
    EXPECT_TRUE(option_flag("Book")) << c.line;
    EXPECT_EQ(option_int("ResignMoves"), 5) << c.line;
    EXPECT_EQ(engine_lines(&engine), (std::vector<std::string>{"uci", "isready"})) << c.line;
  }
}

// Values the engine's declaration allows are sent as written: any letter case of a combo's value,
// every flag word, a number at either end of the range.
TEST_F(SettingsTest, EngineValuesWithinTheDeclarationAreSent) {
  FakeEngine engine(EngineReply);
  TempFile ini("[engine]\nNullMove Pruning = never\nPonder = yes\nHash = 4\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(engine_lines(&engine),
            (std::vector<std::string>{"uci", "setoption name NullMove Pruning value never",
                                      "setoption name Ponder value yes", "setoption name Hash value 4",
                                      "isready"}));
}

// A Hash beyond the engine's declared range is reported and sent as the size really used.
TEST_F(SettingsTest, HashOutOfRangeIsHeldToTheEnginesRange) {
  // The declared range is 4 to 1024: 4096 becomes 1024, -7 becomes 4 and 512 passes unchanged.
  // 99999999999 does not fit an int and still has to end at the upper limit, not wrap round.
  struct Case {
    const char* value;
    int used;
  } cases[] = {{"99999999999", 1024}, {"4096", 1024}, {"1", 4}, {"-7", 4}, {"512", 512}};
  for (const Case& c : cases) {
    base_test::fresh_adapter();
    FakeEngine engine(EngineReply);
    TempFile ini(std::string("[engine]\nHash = ") + c.value + "\n");
    EXPECT_EQ(parse(&engine, ini), -1);
    EXPECT_EQ(hash_size(), c.used) << c.value;
    // Index 1 is the line after "uci". It is a setoption in every case because none of the sizes
    // used equals the default of 16, which would not be sent.
    EXPECT_EQ(engine_lines(&engine)[1], "setoption name Hash value " + std::to_string(c.used)) << c.value;
  }
}

TEST_F(SettingsTest, EngineOptionsSentOnlyWhenDeclaredAndChanged) {
  FakeEngine engine(EngineReply);
  TempFile ini(
      "[engine]\n"
      "Hash = 64\n"
      "hash = 64\n"                       // same value again: not sent twice
      "NullMove Pruning = Fail High\n"    // the declared default: not sent
      "nullmove pruning = Never ; off\n"  // name as written, case ignored in the match
      "Unknown Option = 3\n"              // never declared: not sent
      "Ponder =\n");                      // no value: no assignment
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_EQ(hash_size(), 64);
  // A value is compared with the option's current one, which starts as the declared default and
  // then follows what was sent. So the second 64 is dropped, while "Never" goes out after the
  // skipped "Fail High". "isready" comes after the options.
  EXPECT_EQ(engine_lines(&engine),
            (std::vector<std::string>{"uci", "setoption name Hash value 64",
                                      "setoption name nullmove pruning value Never",
                                      "isready"}));
}

// The adapter gives the engine the overhead its interfaces need, unless the INI file sets one.
TEST_F(SettingsTest, MoveOverheadIsTheInterfacesOrTheIniFiles) {
  const std::string reply = std::string(EngineReply) +
                            "option name Move Overhead type spin default 10 min 0 max 5000\n";
  struct Case {
    const char* ini;
    const char* sent;
  } cases[] = {
      {"[engine]\n", "setoption name Move Overhead value 100"},
      {"[engine]\nmove overhead = 250\n", "setoption name move overhead value 250"},
      {"[engine]\nMove Overhead = 10\n", nullptr},  // the engine's own value: nothing to send
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    base_test::fresh_adapter();
    FakeEngine engine(reply);
    TempFile ini(c.ini);
    EXPECT_EQ(parse(&engine, ini), -1);
    std::vector<std::string> expected = {"uci"};
    if (c.sent != nullptr) expected.push_back(c.sent);
    expected.push_back("isready");
    EXPECT_EQ(engine_lines(&engine), expected);
  }
}

TEST_F(SettingsTest, HashAssignmentIsCaseSensitiveForHashSize) {
  FakeEngine engine(EngineReply);
  TempFile ini("[engine]\nHASH = 128\n");
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_EQ(hash_size(), 16);  // the engine's declared default, not the INI's "HASH"
  EXPECT_EQ(engine_lines(&engine)[1], "setoption name HASH value 128");
}

TEST_F(SettingsTest, EmptyEngineNameTakesTheEnginesOwn) {
  FakeEngine engine(EngineReply);
  // "<empty>" counts as a value, unlike nothing after the "=", which would leave the default name.
  // The name is then filled from the engine's "id name" line, so it is known only after the
  // handshake.
  TempFile ini("EngineName = <empty>\n[engine]\n");
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_STREQ(option_get("EngineName"), "Scripted Engine 1.0");
}

TEST_F(SettingsTest, LinesOfAnyLength) {
  // A long comment must not spill into a following "line" that looks like a section header.
  FakeEngine engine(EngineReply);
  // "; " and 253 letters make 255 characters, just what a 256-byte buffer holds with its
  // terminator. A reader working in such pieces would find "[oops]" at the start of the next one
  // and take it for a header. The comment stands in both sections so that both are tried.
  std::string comment = "; " + std::string(253, 'x') + "[oops]\n";
  std::string long_value(5000, 'k');
  TempFile ini(comment + "KibitzCommand = " + long_value + "\n[engine]\n" + comment);
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_EQ(option_get("KibitzCommand"), long_value);
}

TEST_F(SettingsTest, LogShowsStartIniExchangeAndQuit) {
  TempFile log("", false);
  FakeEngine engine(EngineReply);
  // The log's path comes from the INI itself, so even the START line can reach this log only after
  // that file has been read.
  TempFile ini("Log = true\nLogFile = " + log.path + "\n[engine]\n");
  ASSERT_EQ(parse(&engine, ini), -1);
  int status = -1;
  try {
    adapter_quit();
  } catch (const AdapterExit& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);  // the engine answered "quit" by closing its output
  std::string text = log.read();
  const char* expected[] = {
      "VESKAR *** START ***\n",
      "VESKAR INI file \"",
      "> ENGINE uci\n",
      "< ENGINE id name Scripted Engine 1.0\n",
      "< ENGINE uciok\n",
      "> ENGINE isready\n",
      "VESKAR *** QUIT ***\n",
      "> ENGINE quit\n",
      "< ENGINE EOF\n",
  };
  size_t at = 0;
  for (const char* piece : expected) {
    // Searching from the previous hit checks the order and allows other lines in between. Starting
    // at the hit and not behind it does no harm, because no piece matches where the one before it
    // begins.
    size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << text;
    at = found;
  }
  // The list holds only the start of this line, as the path is known only at run time; here the
  // whole line is checked.
  EXPECT_NE(text.find("VESKAR INI file \"" + ini.path + "\"\n"), std::string::npos);
}

TEST_F(SettingsTest, UnopenableLogRunsWithoutLog) {
  FakeEngine engine(EngineReply);
  TempFile ini("Log = true\nLogFile = /nonexistent/dir/adapter.log\n[engine]\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse(&engine, ini), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "adapter log \"/nonexistent/dir/adapter.log\" can't be written: No such file or directory - no log\n");
  EXPECT_FALSE(log_is_open());
}

// The default log is the program's own file: a link planted at its name, live, dangling or hard,
// is refused, so nothing is written where the link leads. A log the user names may be a link.
TEST_F(SettingsTest, DefaultLogIsNotWrittenThroughALink) {
  enum class Planted { kNothing, kOwnFile, kLiveLink, kDanglingLink, kHardLink };
  struct Case {
    const char* name;  // the log's name
    Planted planted;   // what is at that name before
    bool opened;
  };
  const Case cases[] = {
      {DefaultLogFile, Planted::kNothing, true},       {DefaultLogFile, Planted::kOwnFile, true},
      {DefaultLogFile, Planted::kLiveLink, false},     {DefaultLogFile, Planted::kDanglingLink, false},
      {DefaultLogFile, Planted::kHardLink, false},     {"mine.log", Planted::kLiveLink, true},
  };
  char directory[] = "/tmp/tarvik_log_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string dir = directory;
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(directory), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.planted)));
    for (const char* file : {"adapter.log", "mine.log", "victim"}) unlink(file);
    if (c.planted != Planted::kDanglingLink && c.planted != Planted::kNothing) std::ofstream("victim") << "precious\n";
    int planted = 0;  // 0 once planted
    if (c.planted == Planted::kOwnFile) planted = rename("victim", c.name);
    if (c.planted == Planted::kLiveLink || c.planted == Planted::kDanglingLink) planted = symlink("victim", c.name);
    if (c.planted == Planted::kHardLink) planted = link("victim", c.name);
    ASSERT_EQ(planted, 0);
    errno = 0;
    EXPECT_EQ(log_open(c.name), c.opened);
    if (!c.opened) {
      EXPECT_EQ(errno, ELOOP);
    }
    adapter_log("VESKAR line\n");
    log_close();
    struct stat victim;
    if (c.planted == Planted::kDanglingLink) {
      EXPECT_NE(lstat("victim", &victim), 0) << "the link's target was created";
    } else if (c.planted != Planted::kNothing && c.planted != Planted::kOwnFile) {
      std::ifstream in("victim");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, c.opened ? "precious\nVESKAR line\n" : "precious\n");
    }
  }
  ASSERT_EQ(chdir(old), 0);
  std::free(old);
  std::filesystem::remove_all(dir);
}

TEST_F(SettingsTest, FullLogIsSaidOnceAndClosed) {
  FakeEngine engine(EngineReply);
  // /dev/full opens normally, but writing to it fails with "No space left on device", so this
  // reaches the write error and not the open error. Both parse_option and the adapter_log call
  // below have something to log, yet the message may appear only once.
  TempFile ini("Log = true\nLogFile = /dev/full\n[engine]\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse(&engine, ini), -1);
  adapter_log("VESKAR more\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "adapter log: write failed: No space left on device - logging stopped\n");
  EXPECT_FALSE(log_is_open());
}

TEST_F(SettingsTest, QuitStopsARunningSearch) {
  FakeEngine engine(EngineReply);
  TempFile ini("SyncStop = false\n[engine]\n");
  ASSERT_EQ(parse(&engine, ini), -1);
  // No "go" was sent; the link is put by hand into the state of a running search. The adapter
  // decides from these fields whether "stop" is needed before "quit".
  engine_link()->engine_searching = true;
  engine_link()->bestmove_due = 1;
  EXPECT_THROW(adapter_quit(), AdapterExit);
  std::vector<std::string> lines = engine_lines(&engine);
  // Without this check a shorter list would make size() - 2 wrap round to a huge index.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "stop");
  EXPECT_EQ(lines.back(), "quit");
}

TEST_F(SettingsTest, FatalErrorDuringASearchStopsItWithoutQuit) {
  FakeEngine engine(EngineReply);
  TempFile ini("[engine]\n");
  ASSERT_EQ(parse(&engine, ini), -1);
  engine_link()->engine_searching = true;
  engine_link()->bestmove_due = 1;
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    adapter_fatal("parse_bestmove(): missing argument\n");
  } catch (const AdapterExit& end) {
    status = end.status;
  }
  // The text is captured only to keep it out of the test output; the next test checks what a fatal
  // error prints.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  // "quit" would make the engine end the process with a success status.
  EXPECT_EQ(engine_lines(&engine), (std::vector<std::string>{"uci", "isready", "stop"}));
}

TEST_F(SettingsTest, FatalErrorsEndWithFailureAndGuardRecursion) {
  TempFile log("", false);
  // The log is opened directly and no engine is started, so the fatal path also has to work
  // without an engine.
  ASSERT_TRUE(log_open(log.path.c_str()));
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    adapter_fatal("first(): %s\n", "broken");
  } catch (const AdapterExit& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 1);
  // A second error while the first is being handled ends at once.
  try {
    // The first call left through the exit hook's exception, so the adapter still counts as
    // handling that error. The second call therefore prints and logs its text and the recursion
    // mark, but no second QUIT line.
    adapter_fatal("second(): again\n");
  } catch (const AdapterExit& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first(): broken\nsecond(): again\n");
  // Closing first makes sure that everything logged is in the file before it is read back.
  log_close();
  EXPECT_EQ(log.read(),
            "first(): broken\nVESKAR *** QUIT ***\nsecond(): again\n"
            "VESKAR *** RECURSIVE ERROR ***\n");
}

// The start-up order: the ready signal comes after "uciok", the INI's options and "isready",
// without waiting for "readyok". The callback throws to get control back from adapter_main.
struct ReadySignalled {};
// The ready callback takes no arguments and leaves by an exception, so it hands over what it saw
// through these variables. -1 is no possible count and shows that the callback has not run.
int ready_readyok_due = -1;
bool ready_engine_started = false;
bool ready_book_open = false;

void record_ready() {
  ready_readyok_due = engine_link()->readyok_due;
  ready_engine_started = engine_started();
  ready_book_open = book_is_open();
  throw ReadySignalled{};
}

// Runs adapter_main with the data directory `dir` until its ready signal.
void start_until_ready(FakeEngine* engine, const std::string& dir) {
  setenv("TARVIKCHESS_PKGDATADIR", dir.c_str(), 1);
  Pipe front_in, front_out;
  EXPECT_THROW(adapter_main(front_in.read_end, front_out.write_end, engine->adapter_reads(),
                            engine->adapter_writes(), record_ready),
               ReadySignalled);
  unsetenv("TARVIKCHESS_PKGDATADIR");
}

TEST_F(SettingsTest, StartUpSignalsReadyAfterTheHandshake) {
  // mkdtemp writes the name it chose into this array, so it must be writable and end in six X's.
  char dir[] = "/tmp/tarvik_base_dir_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string ini = std::string(dir) + "/tarvikchess.ini";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the adapter reads it.
  std::ofstream(ini) << "ResignMoves = 4\n[engine]\nHash = 32\n";
  FakeEngine engine(EngineReply);
  start_until_ready(&engine, dir);
  // The file has to go first, since rmdir removes only empty directories.
  std::remove(ini.c_str());
  rmdir(dir);
  EXPECT_EQ(ready_readyok_due, 1);
  EXPECT_TRUE(ready_engine_started);
  // This INI does not set Book, and its default is off.
  EXPECT_FALSE(ready_book_open);
  EXPECT_EQ(option_int("ResignMoves"), 4);
  EXPECT_EQ(hash_size(), 32);
  EXPECT_EQ(engine_lines(&engine),
            (std::vector<std::string>{"uci", "setoption name Hash value 32", "isready"}));
}

TEST_F(SettingsTest, DefaultIniFileParses) {
  // The default INI turns the book on, so the default book must ship beside it.
  if (access(TARVIK_SOURCE_DATA "/book.bin", R_OK) != 0) GTEST_SKIP() << "data/book.bin not built yet";
  FakeEngine engine(EngineReply);
  start_until_ready(&engine, TARVIK_SOURCE_DATA);
  EXPECT_EQ(ready_readyok_due, 1);
  EXPECT_TRUE(option_flag("Book"));
  EXPECT_TRUE(ready_book_open);
  EXPECT_FALSE(option_flag("BookLearn"));
  EXPECT_FALSE(option_flag("CanPonder"));
  EXPECT_FALSE(option_flag("Log"));
  EXPECT_EQ(hash_size(), 16);
  // Every engine option there is the engine's default, so none is sent.
  EXPECT_EQ(engine_lines(&engine), (std::vector<std::string>{"uci", "isready"}));
  // The start-up left the book open and TearDown does not close it.
  book_reset();
}

TEST(TextHelpers, AssignCopiesAndFrees) {
  char* slot = nullptr;
  text_assign(&slot, "first");
  EXPECT_STREQ(slot, "first");
  // The source is the very text the slot holds, so freeing the old text before copying would read
  // freed memory.
  text_assign(&slot, slot);  // assigning the slot's own text keeps it
  EXPECT_STREQ(slot, "first");
  // Assigning null is allowed and leaves the slot empty; text_free then sets the slot itself to
  // null.
  text_assign(&slot, nullptr);
  EXPECT_TRUE(text_is_empty(slot));
  text_free(&slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(text_is_empty(nullptr));
  EXPECT_TRUE(text_equal_nocase("Fail High", "fail HIGH"));
  EXPECT_FALSE(text_equal("Hash", "hash"));
}

TEST(TextHelpers, RandomStaysInRange) {
  // The upper bound is exclusive: adapter_random(7) gives 0 to 6. One draw would prove little, so
  // many are checked.
  for (int i = 0; i < 1000; i++) {
    int r = adapter_random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
}

TEST(TextHelpers, FileReadLineDropsLineEndsAndTheRestOfALongLine) {
  TempFile file("short\r\n" + std::string(300, 'a') + "\nnext\nlast");
  std::FILE* in = std::fopen(file.path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  // 256 bytes hold 255 characters and the terminator, so 45 of the 300 letters are dropped. The
  // next read must give "next" and not those 45. The last line has no line end and still counts as
  // a line; only the call after it returns false.
  char buffer[256];
  ASSERT_TRUE(my_file_read_line(in, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "short");
  ASSERT_TRUE(my_file_read_line(in, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), std::string(255, 'a'));
  ASSERT_TRUE(my_file_read_line(in, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "next");
  ASSERT_TRUE(my_file_read_line(in, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "last");
  EXPECT_FALSE(my_file_read_line(in, buffer, sizeof buffer));
  std::fclose(in);
}

}  // namespace
}  // namespace adapter

#include "frontend/pgn_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "frontend/board.h"
#include "frontend/board_view.h"
#include "frontend/epd.h"
#include "frontend/movegen.h"
#include "frontend/notation.h"
#include "frontend/pgn_writer.h"

namespace frontend {

namespace {

constexpr std::size_t kMaxTagName = 78;
constexpr std::size_t kMaxMoveToken = 7;
constexpr std::size_t kMaxFen = 82;
// Texts kept from a file are bounded so that a hostile file cannot exhaust memory; what lies
// beyond the bound is skipped.
constexpr std::size_t kMaxText = 1 << 20;
// Longest piece of an over-long token or name that an error message shows.
constexpr std::size_t kMaxShown = 256;

enum class Tag { Other, White, Black, Result, WhiteTitle, BlackTitle, Fen, Variant, Event, Site, Date,
                 Round, WhiteElo, BlackElo };

struct KnownTag {
  const char* name;
  Tag tag;
};

constexpr KnownTag kKnownTags[] = {
    {"White", Tag::White},     {"Black", Tag::Black},
    {"Result", Tag::Result},   {"WhiteTitle", Tag::WhiteTitle},
    {"BlackTitle", Tag::BlackTitle}, {"FEN", Tag::Fen}, {"Variant", Tag::Variant},
    {"Event", Tag::Event},     {"Site", Tag::Site},
    {"Date", Tag::Date},       {"Round", Tag::Round},
    {"WhiteElo", Tag::WhiteElo}, {"BlackElo", Tag::BlackElo},
};

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsMoveTokenChar(int c) {
  return std::isalnum(c) || c == '-' || c == '=' || c == '+' || c == '#' || c == '!' || c == '?';
}

void Append(std::string& text, const char* piece, std::size_t length) {
  if (text.size() >= kMaxText) return;
  text.append(piece, std::min(length, kMaxText - text.size()));
}

void Append(std::string& text, char c) { Append(text, &c, 1); }

class Scanner {
 public:
  explicit Scanner(std::FILE* file) : file_(file) {}
  int Run();

 private:
  enum class Step { Continue, GameEnd, Error, FileEnd };

  // A NUL byte reads as a blank: kept in a tag or a comment, it would cut the text short when the
  // game is written back, losing the rest of the tags or leaving a comment open.
  int Get() {
    const int c = std::getc(file_);
    return c == '\0' ? ' ' : c;
  }
  void Unget(int c) {
    if (c != EOF) std::ungetc(c, file_);
  }
  void SkipBlanks() {
    int c;
    while ((c = Get()) != EOF && IsBlank(c)) {}
    Unget(c);
  }
  void SkipLine() {
    int c;
    while ((c = Get()) != EOF && c != '\n') {}
  }

  // Comments go to the last move made, or before the game while no move has been made.
  std::string& Comment() {
    const int last = game_record.last_ply;
    return last >= 0 ? game_record.plies[last].comment : pgn_tags.leading_comment;
  }

  Step MoveText();
  Step LineComment();
  Step Nag();
  Step Dots();
  Step Word(int first);
  Step TagName();
  Step TagValue(Tag tag, const std::string& name);
  int QuotedValue(std::string& value);
  Step BraceComment();
  Step Variation();
  Step PlayToken(const std::string& token);

  std::FILE* file_;
  bool tag_read_ = false;
  bool move_text_read_ = false;
};

int Scanner::Run() {
  for (;;) {
    switch (MoveText()) {
      case Step::Continue: break;
      case Step::GameEnd: return 0;
      case Step::Error: return 1;
      case Step::FileEnd: return (tag_read_ || move_text_read_) ? 1 : 2;
    }
  }
}

Scanner::Step Scanner::MoveText() {
  const int c = Get();
  if (c == EOF) return Step::FileEnd;
  if (IsBlank(c)) return Step::Continue;
  switch (c) {
    case '%':
      SkipLine();
      return Step::Continue;
    case ';': return LineComment();
    case '{':
      Append(Comment(), '{');
      move_text_read_ = true;
      return BraceComment();
    case '[':
      if (move_text_read_) {
        Unget(c);
        return Step::GameEnd;
      }
      tag_read_ = true;
      SkipBlanks();
      return TagName();
    case '$': return Nag();
    case '.': return Dots();
    case '*':
      SkipBlanks();
      return Step::GameEnd;
    case '(':
      Append(Comment(), '(');
      return Variation();
    default:
      if (IsMoveTokenChar(c)) return Word(c);
      std::printf("Invalid character %c in input stream.\n", c);
      return Step::Error;
  }
}

// A comment from ';' to the end of the line, kept with its line feed.
Scanner::Step Scanner::LineComment() {
  std::string line(1, ';');
  int d;
  while ((d = Get()) != EOF && d != '\n') Append(line, static_cast<char>(d));
  line += '\n';
  Append(Comment(), line.data(), line.size());
  move_text_read_ = true;
  return Step::Continue;
}

// A numeric annotation glyph after its '$', kept with the comments.
Scanner::Step Scanner::Nag() {
  std::string nag(1, '$');
  int d;
  while ((d = Get()) != EOF && std::isalnum(d)) Append(nag, static_cast<char>(d));
  Unget(d);
  Append(Comment(), nag.data(), nag.size());
  move_text_read_ = true;
  return Step::Continue;
}

// After a '.': ".." or "..." says the next move is Black's; a lone dot is an error.
Scanner::Step Scanner::Dots() {
  int dots = 1, d = 0;
  while (dots < 3 && (d = Get()) == '.') ++dots;
  if (dots < 3) Unget(d);
  if (dots == 1) {
    std::printf("Invalid character %c in input stream.\n", '.');
    return Step::Error;
  }
  move_text_read_ = true;
  return Step::Continue;
}

// A run of move-token characters: a move number, a result or a move.
Scanner::Step Scanner::Word(int first) {
  std::string word(1, static_cast<char>(first));
  std::size_t length = 1;
  int c;
  while ((c = Get()) != EOF && IsMoveTokenChar(c)) {
    if (word.size() < kMaxShown) word += static_cast<char>(c);
    ++length;
  }
  if (word == "1" && c == '/') {
    // Only the draw result has a slash.
    const char* rest = "2-1/2";
    int d = EOF;
    std::size_t matched = 0;
    while (rest[matched] && (d = Get()) == rest[matched]) ++matched;
    if (!rest[matched]) {
      SkipBlanks();
      return Step::GameEnd;
    }
    std::printf("Invalid character %c in input stream.\n", '/');
    return Step::Error;
  }
  Unget(c);
  if (word == "1-0" || word == "0-1") {
    SkipBlanks();
    return Step::GameEnd;
  }
  if (word.find_first_not_of("0123456789") == std::string::npos) {
    move_text_read_ = true;
    const int d = Get();
    if (d != '.') Unget(d);
    return Step::Continue;
  }
  if (length > kMaxMoveToken) {
    std::printf("Error: move too long: %s\n", word.c_str());
    return Step::Error;
  }
  move_text_read_ = true;
  return PlayToken(word);
}

Scanner::Step Scanner::PlayToken(const std::string& token) {
  // The moves that fit stay loaded; the rest is said to be too long, not a bad move.
  if (GameRecordFull()) {
    std::printf("Error: game too long (more than %d plies): stopped before %s\n", MAX_GAME_PLIES,
                token.c_str());
    return Step::Error;
  }
  MoveEntry* entry = ReadMove(token.c_str());
  if (!entry) {
    std::printf("Invalid move: %s\n", token.c_str());
    return Step::Error;
  }
  // The move was read for the board's side to move, so it is made for that side.
  PlayMove(board.side, entry);
  GamePly& ply = game_record.plies[game_record.last_ply];
  std::snprintf(ply.san, sizeof ply.san, "%s", token.c_str());
  return Step::Continue;
}

Scanner::Step Scanner::TagName() {
  std::string name;
  std::size_t length = 0;
  int c;
  while ((c = Get()) != EOF && (std::isalnum(c) || c == '_')) {
    if (name.size() < kMaxShown) name += static_cast<char>(c);
    ++length;
  }
  if (length == 0) {
    if (c == ']') return Step::Continue;
    if (c == EOF) return Step::FileEnd;
    const char shown[2] = {static_cast<char>(c), '\0'};
    std::printf("Bad character as tag name: %s\n", shown);
    return Step::Error;
  }
  Tag tag = Tag::Other;
  for (const KnownTag& known : kKnownTags)
    if (strcasecmp(name.c_str(), known.name) == 0) tag = known.tag;
  if (tag == Tag::Other && length > kMaxTagName) {
    std::printf("Error, tagname too long: %s", name.c_str());
    return Step::Error;
  }
  // The separator: at least one blank, then the opening quote.
  bool blank = false;
  while (c != EOF && IsBlank(c)) {
    blank = true;
    c = Get();
  }
  if (c == EOF) return Step::FileEnd;
  if (!blank || c != '"') {
    const char shown[2] = {static_cast<char>(c), '\0'};
    std::printf("Bad character as tag separator: %s\n", shown);
    return Step::Error;
  }
  return TagValue(tag, name);
}

// Reads a tag's value up to its closing quote; returns the character that ended it (the quote, a
// line feed or EOF).
int Scanner::QuotedValue(std::string& value) {
  for (;;) {
    const int c = Get();
    if (c == EOF || c == '\n' || c == '"') return c;
    if (c == '\\') {
      const int d = Get();
      if (d == '"') {
        Append(value, "\\\"", 2);
        continue;
      }
      Unget(d);
    }
    Append(value, static_cast<char>(c));
  }
}

// The FEN tag: the position it gives is set up; false (and the start position back, the tags
// read so far kept) when the adapter could not play on it.
bool SetUpFenTag(const std::string& value) {
  if (value.size() > kMaxFen) {
    std::printf("Error: FEN too long: %s\n", value.c_str());
    return false;
  }
  // Only a position the adapter can play on: it is given the game's last position.
  if (ReadFen(value.c_str()) != 0 || !PositionIsPlayable()) {
    std::printf("Error: bad FEN: %s\n", value.c_str());
    // Back to the start position, keeping the tags read so far.
    const PgnTags kept = pgn_tags;
    StartNewGame();
    pgn_tags = kept;
    return false;
  }
  ResetGameState(epd_read().epd_fullmove);
  pgn_tags.other_tags += "[FEN \"" + value + "\"]\n";
  return true;
}

// Keeps a tag's value in the game's tags, the others as they will be written back.
bool StoreTag(Tag tag, const std::string& name, const std::string& value) {
  PgnTags& t = pgn_tags;
  switch (tag) {
    case Tag::Event: t.event = value; break;
    case Tag::Site: t.site = value; break;
    case Tag::Date: t.date = value; break;
    case Tag::Round: t.round = value; break;
    case Tag::White: t.white = value; break;
    case Tag::Black: t.black = value; break;
    case Tag::Result: t.result = value; break;
    case Tag::WhiteElo: t.white_elo = value; break;
    case Tag::BlackElo: t.black_elo = value; break;
    case Tag::WhiteTitle:
    case Tag::BlackTitle:
      t.other_tags += tag == Tag::WhiteTitle ? "[WhiteTitle \"" : "[BlackTitle \"";
      t.other_tags += value + "\"]\n";
      break;
    case Tag::Fen: return SetUpFenTag(value);
    case Tag::Variant:
      // Castling rights from the corner rooks and the e-file king read alike in both rules.
      for (const char* variant : {"chess960", "chess 960", "fischerandom", "fischer random", "960"})
        if (strcasecmp(value.c_str(), variant) == 0) board.chess960 = true;
      [[fallthrough]];
    case Tag::Other:
      Append(t.other_tags, "[", 1);
      Append(t.other_tags, name.data(), name.size());
      Append(t.other_tags, " \"", 2);
      Append(t.other_tags, value.data(), value.size());
      Append(t.other_tags, "\"]\n", 3);
      break;
  }
  return true;
}

Scanner::Step Scanner::TagValue(Tag tag, const std::string& name) {
  std::string value;
  const int c = QuotedValue(value);
  if (!value.empty() && !StoreTag(tag, name, value)) return Step::Error;
  // The tag's end: the rest of the line goes.
  if (c != '\n' && c != EOF) SkipLine();
  return Step::Continue;
}

Scanner::Step Scanner::BraceComment() {
  std::string& comment = Comment();
  int c;
  while ((c = Get()) != EOF) {
    Append(comment, static_cast<char>(c));
    if (c == '}') return Step::Continue;
  }
  // Closed here so that the game written back does not swallow what follows it.
  Append(comment, '}');
  return Step::FileEnd;
}

Scanner::Step Scanner::Variation() {
  std::string& comment = Comment();
  int depth = 1, c;
  while ((c = Get()) != EOF) {
    Append(comment, static_cast<char>(c));
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return Step::Continue;
  }
  while (depth-- > 0) Append(comment, ')');
  return Step::FileEnd;
}

const char* OrUnknown(const std::string& text) { return text.empty() ? "Unknown" : text.c_str(); }

}  // namespace

int PgnScanner(std::FILE* file) { return Scanner(file).Run(); }

bool LoadPgnGame(const char* path, int replay) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    std::printf("Cannot open file %s\n", path);
    return false;
  }
  // A directory or a file with nothing in it holds no game: the game played so far stays.
  struct stat info;
  const bool directory = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
  bool empty = !directory;
  if (empty && S_ISREG(info.st_mode)) {
    for (int c; empty && (c = std::fgetc(file)) != EOF;) empty = std::isspace(c) != 0;
    std::rewind(file);
  } else {
    empty = false;  // a pipe or a device cannot be looked into first
  }
  if (directory || empty) {
    std::fclose(file);
    std::printf(directory ? "Cannot load %s: it is a directory; the game is kept.\n"
                          : "Cannot load %s: the file holds no game; the game is kept.\n",
                path);
    std::fflush(stdout);
    return false;
  }
  StartNewGame();
  PgnScanner(file);
  std::fclose(file);
  PrintBoard();
  if (replay) {
    const PgnTags& t = pgn_tags;
    std::printf("\n--------------------------------------------------\n");
    std::printf("%s (%s) x %s (%s) - %s\nSite: %s\nDate: %s\n", OrUnknown(t.white),
                OrUnknown(t.white_elo), OrUnknown(t.black), OrUnknown(t.black_elo),
                OrUnknown(t.result), OrUnknown(t.site), OrUnknown(t.date));
    std::printf("--------------------------------------------------\n");
  }
  std::fflush(stdout);
  return true;
}

}  // namespace frontend

// The option table: the engine's UCI options held as text, looked up by name regardless of case. A
// value is held to its option's type: a spin number to its range, a check to true or false, a combo
// to one of its choices.
#include "engine/option.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/search_tunables.h"
#include "engine/util.h"

namespace engine {

namespace {

// Rows end with a null name, which stops each loop over the table, so new options go above it. The
// range text is both what the GUI is shown and what range_bound and find_choice parse, so its "min
// ", "max " and "var " words must stay exact. The last column starts null and is filled by
// options_reset or option_assign; until then readers fall back to the default column.
EngineOption options[] = {
    {"Hash", true, "16", "spin", "min 4 max 1024", nullptr},
    {"Threads", true, "1", "spin", "min 1 max 64", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 64", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"Move Overhead", true, "100", "spin", "min 0 max 5000", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "book_small.bin", "string", "", nullptr},
    {"Classic Search", true, "false", "check", "", nullptr},
    {"NullMove Pruning", true, "Fail High", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", true, "3", "spin", "min 1 max 3", nullptr},
    {"Verification Search", true, "Endgame", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", true, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", true, "true", "check", "", nullptr},
    {"History Threshold", true, "60", "spin", "min 0 max 100", nullptr},
    {"Futility Pruning", true, "false", "check", "", nullptr},
    {"Futility Margin", true, "100", "spin", "min 0 max 500", nullptr},
    {"Delta Pruning", true, "false", "check", "", nullptr},
    {"Delta Margin", true, "50", "spin", "min 0 max 500", nullptr},
    {"Quiescence Check Plies", true, "1", "spin", "min 0 max 2", nullptr},
    {"Material", true, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", true, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", true, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", true, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", true, "100", "spin", "min 0 max 400", nullptr},
    {"UCI_Chess960", true, "false", "check", "", nullptr},
    {"UCI_LimitStrength", true, "false", "check", "", nullptr},
    {"UCI_Elo", true, "2000", "spin", "min 1000 max 2400", nullptr},
#ifdef TARVIK_TUNE
#define MODERN_TUNABLE(name, value, low, high) {#name, true, #value, "spin", "min " #low " max " #high, nullptr},
    MODERN_TUNABLES(MODERN_TUNABLE)
#undef MODERN_TUNABLE
#endif
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Scans in table order and returns a pointer into the table itself, so a write through it changes
// the option for later readers. Null means no option has that name.
EngineOption* option_lookup(const char* name) {
  for (EngineOption* option = options; option->name != nullptr; ++option) {
    if (text_equal_nocase(option->name, name)) return option;
  }
  return nullptr;
}

namespace {

// The number after `word` in the option's range text ("min 4 max 1024").
long long range_bound(const EngineOption* option, const char* word, long long fallback) {
  // With "min 4 max 1024" and the word "max ", the parse starts at "1024"; an option without that
  // word gets the fallback.
  const char* at = std::strstr(option->extra, word);
  return at != nullptr ? std::strtoll(at + std::strlen(word), nullptr, 10) : fallback;
}

// A whole decimal integer, blanks around it allowed; saturated far beyond any range.
bool read_whole_number(const char* text, long long* number) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // At least one digit is required, so an empty text or a lone sign is refused.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at INT_MAX + 1 keeps the next multiplication by ten within long long,
    // while the loop still consumes the remaining digits.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  while (*p == ' ') ++p;
  // Trailing text such as "12x" or "1 2" fails here, before the caller's number is written.
  if (*p != '\0') return false;
  *number = negative ? -value : value;
  return true;
}

// Copies into `choice` the combo choice that `text` names ignoring case; false when none does.
bool find_choice(const EngineOption* option, const char* text, char* choice, std::size_t size) {
  const char* p = option->extra;
  while ((p = std::strstr(p, "var ")) != nullptr) {
    p += 4;
    // A choice may contain blanks, so it ends at the next " var " and not at the next blank: "Fail
    // High" is read whole. The last choice runs to the end of the text.
    const char* end = std::strstr(p, " var ");
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    // A choice that would not fit with its terminator is passed over. The buffer is reused for
    // each candidate, so its content counts only when the result is true.
    if (length < size) {
      std::memcpy(choice, p, length);
      choice[length] = '\0';
      if (text_equal_nocase(choice, text)) return true;
    }
  }
  return false;
}

}  // namespace

bool option_assign(const char* name, const char* text) {
  EngineOption* option = option_lookup(name);
  if (option == nullptr) return false;
  // Declared outside the branches because text may still point into it at the final text_replace.
  char held[64];
  if (std::strcmp(option->type, "spin") == 0) {
    long long number = 0;
    if (!read_whole_number(text, &number)) return false;
    const long long low = range_bound(option, "min ", INT_MIN);
    const long long high = range_bound(option, "max ", INT_MAX);
    // For Hash, "5000" is stored as "1024" and "2" as "4".
    number = number < low ? low : (number > high ? high : number);
    std::snprintf(held, sizeof held, "%lld", number);
    text = held;
  } else if (std::strcmp(option->type, "check") == 0) {
    // Any text other than these three words counts as false and is still accepted.
    const bool on = text_equal_nocase(text, "true") || text_equal_nocase(text, "yes") || text_equal_nocase(text, "1");
    text = on ? "true" : "false";
  } else if (std::strcmp(option->type, "combo") == 0) {
    // The table's own spelling is stored, so "fail high" becomes "Fail High".
    if (!find_choice(option, text, held, sizeof held)) return false;
    text = held;
  }
  // String options arrive here with their text unchecked and unchanged.
  text_replace(&option->value, text);
  return true;
}

void options_reset() {
  for (EngineOption* option = options; option->name != nullptr; ++option) {
    text_replace(&option->value, option->default_value);
  }
}

void options_announce() {
  for (const EngineOption* option = options; option->name != nullptr; ++option) {
    if (!option->listed) continue;
    // The value currently held is printed after "default"; the table's default stands in only
    // while none is held.
    const char* value = option->value != nullptr ? option->value : option->default_value;
    if (option->extra[0] != '\0') {
      engine_print("option name %s type %s default %s %s", option->name, option->type, value, option->extra);
    } else {
      engine_print("option name %s type %s default %s", option->name, option->type, value);
    }
  }
}

const char* option_get(const char* name) {
  const EngineOption* option = option_lookup(name);
  if (option == nullptr) engine_fatal("option_get(): unknown option \"%s\"\n", name);
  return option->value != nullptr ? option->value : option->default_value;
}

bool option_get_flag(const char* name) {
  const char* value = option_get(name);
  return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") || text_equal_nocase(value, "1");
}

int option_get_number(const char* name) {
  // Read as atoi does, but a number too large for an int saturates instead of overflowing.
  const char* p = option_get(name);
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Parsing stops at the first character that is no digit, so "12x" gives 12 and a text without
  // digits gives 0.
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    number = number * 10 + (*p - '0');
    if (number > INT_MAX) {
      // The cap is one above INT_MAX because negating it gives exactly INT_MIN; without a minus
      // sign it comes back as INT_MAX.
      number = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

int option_get_weight(const char* name) {
  // Outside the announced range 0..400 the products of the evaluation could overflow.
  long long percent = option_get_number(name);
  if (percent < 0) percent = 0;
  if (percent > 400) percent = 400;
  // Adding 50 rounds to the nearest weight, which relies on percent being non-negative by now: 100
  // gives 25650 / 100 = 256, 1 gives 306 / 100 = 3, and 400 gives 1024.
  return static_cast<int>((percent * 256 + 50) / 100);
}

}  // namespace engine

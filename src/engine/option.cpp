// The option table: twenty UCI options held as text, looked up by name regardless of case.
#include "engine/option.h"

#include <cctype>
#include <climits>

#include "engine/util.h"

namespace engine {

namespace {

EngineOption options[] = {
    {"Hash", true, "16", "spin", "min 4 max 1024", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "book_small.bin", "string", "", nullptr},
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
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

EngineOption* option_lookup(const char* name) {
  for (EngineOption* option = options; option->name != nullptr; ++option) {
    if (text_equal_nocase(option->name, name)) return option;
  }
  return nullptr;
}

bool option_assign(const char* name, const char* text) {
  EngineOption* option = option_lookup(name);
  if (option == nullptr) return false;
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
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    number = number * 10 + (*p - '0');
    if (number > INT_MAX) {
      number = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

const char* option_get_text(const char* name) { return option_get(name); }

int option_get_weight(const char* name) {
  // Outside the announced range 0..400 the products of the evaluation could overflow.
  long long percent = option_get_number(name);
  if (percent < 0) percent = 0;
  if (percent > 400) percent = 400;
  return static_cast<int>((percent * 256 + 50) / 100);
}

}  // namespace engine

#pragma once
// The engine's UCI options: a fixed table of records whose values are held as text, kept within
// their type's values at every assignment and converted at every read.

namespace engine {

struct EngineOption {
  const char* name;
  bool listed;
  const char* default_value;
  const char* type;
  const char* extra;
  char* value;
};

EngineOption* option_lookup(const char* name);
// Sets the value of the option `name` (any letter case). A spin value is clamped to its range,
// a check value becomes "true" or "false", a combo value becomes the choice it names. False when
// the name is unknown, or the text is no number (spin) or no choice (combo): nothing changes then.
bool option_assign(const char* name, const char* text);
void options_reset();
void options_announce();

const char* option_get(const char* name);
bool option_get_flag(const char* name);
int option_get_number(const char* name);
// A percentage option as a weight on the 256 = 100 % scale: (p * 256 + 50) / 100.
int option_get_weight(const char* name);

}  // namespace engine

#pragma once
// The engine's UCI options: a fixed table of twenty records whose values are held as text and
// converted at every read.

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
bool option_assign(const char* name, const char* text);
void options_reset();
void options_announce();

const char* option_get(const char* name);
bool option_get_flag(const char* name);
int option_get_number(const char* name);
const char* option_get_text(const char* name);
// A percentage option as a weight on the 256 = 100 % scale: (p * 256 + 50) / 100.
int option_get_weight(const char* name);

}  // namespace engine

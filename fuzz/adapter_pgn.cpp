// Fuzzes the adapter's strict PGN reader and the book maker on top of it: any file must either
// make a book or stop with a message, never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter/book_make.h"
#include "adapter/settings.h"
#include "adapter/startup.h"

#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    adapter::settings_reset();
    std::freopen("/dev/null", "w", stdout);
    return scratch_file("pgn");
  }();
  // The book goes to a scratch file of its own: the maker renames its output into place.
  static std::string book = scratch_file("bin");
  if (!write_scratch(path, data, size)) return 0;
  adapter::BookMakeSettings settings{path.c_str(), book.c_str(), 1024, 1, 0};
  adapter::book_make_with(&settings);
  return 0;
}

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    adapter::settings_reset();
    char name[] = "/tmp/tarvik_fuzz_pgn_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    std::freopen("/dev/null", "w", stdout);
    return std::string(name);
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  adapter::BookMakeSettings settings{path.c_str(), "/dev/null", 1024, 1, 0};
  adapter::book_make_with(&settings);
  return 0;
}

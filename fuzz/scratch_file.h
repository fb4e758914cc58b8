#pragma once
// The file a fuzz target hands its input to the reader through: made once per run, rewritten
// for every input.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// Makes a new empty file "/tmp/tarvik_fuzz_<tag>_XXXXXX" and returns its path.
inline std::string scratch_file(const char* tag) {
  std::string name = std::string("/tmp/tarvik_fuzz_") + tag + "_XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) std::abort();
  close(fd);
  return name;
}

// Replaces the file's content with `size` bytes; false when it cannot be opened.
inline bool write_scratch(const std::string& path, const void* bytes, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes, 1, size, file);
  std::fclose(file);
  return true;
}

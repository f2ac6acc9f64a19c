#pragma once
// Readers that take a path get the fuzzer's bytes through one private file of the process,
// rewritten for every input and removed at exit.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzInputPath() {
  static const std::string path = [] {
    std::string pattern = "/tmp/velmora-fuzz-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) std::abort();
    close(descriptor);
    std::atexit([] { unlink(FuzzInputPath().c_str()); });
    return pattern;
  }();
  return path;
}

inline const char* WriteFuzzInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(FuzzInputPath().c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  return FuzzInputPath().c_str();
}

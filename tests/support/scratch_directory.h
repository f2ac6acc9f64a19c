#pragma once
// A directory of its own under the system's temporary folder for a test's files, removed with
// everything in it when the test ends.

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;  // created owner-only, under a name nobody could predict
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Writes the bytes to a file of that name in the directory and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = (std::filesystem::path(path) / name).string();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  std::string path;
};

/*
 * The constructor makes a uniquely named directory and points TMPDIR at it; the destructor undoes
 * both. TMPDIR belongs to the whole process, so folders alive together must go in reverse order of
 * creation.
 */
#pragma once
// A private folder for one test, set as TMPDIR while it lives and removed with its contents.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
    if (const char* previous = std::getenv("TMPDIR")) previousTmpdir = previous;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryFolder() {
    // Empty stands for a TMPDIR that was unset.
    if (previousTmpdir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTmpdir.c_str(), 1);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    return names;
  }

  std::string path;

 private:
  std::string previousTmpdir;
};

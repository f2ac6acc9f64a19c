#pragma once
// Where the benchmarks write the pictures they draw: the folder VELMORA_BENCH_PICTURES names, by
// default the current one.

#include <cstdlib>
#include <string>

inline const char* PicturesFolder() { return std::getenv("VELMORA_BENCH_PICTURES"); }

inline std::string PicturePath(const std::string& name) {
  const char* folder = PicturesFolder();
  std::string path = folder && *folder ? folder : ".";
  char* absolute = realpath(path.c_str(), nullptr);
  if (absolute) {
    path = absolute;
    std::free(absolute);
  }
  return path + "/" + name;
}

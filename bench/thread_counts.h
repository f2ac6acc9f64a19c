#pragma once
// The drawing thread counts the benchmarks draw with, so that the scaling can be read off: 1, 2, 4
// and 8 threads where the process may use that many cores, and then every core it may use.

#include <vector>

#include "platform/d3d/drawing_threads.h"

inline std::vector<int> BenchmarkThreadCounts() {
  const int cores = CoresWeMayUse();
  std::vector<int> counts;
  for (int threads = 1; threads < cores && threads <= 8; threads *= 2) counts.push_back(threads);
  counts.push_back(cores);
  return counts;
}

/*
 * Turns processor facts and a memory snapshot into finished text lines; gathering the inputs is
 * kept apart from the wording, so the wording can be run on given values.
 */
#include "setup/system_lines.h"

#include <climits>
#include <cstdio>

namespace {

// The shift divides by 1048576 and drops the remainder, so 1.9 MB gives 1; a result too large for
// int becomes INT_MAX.
int Megabytes(SIZE_T bytes) {
  const SIZE_T megabytes = bytes >> 20;
  return megabytes > static_cast<SIZE_T>(INT_MAX) ? INT_MAX : static_cast<int>(megabytes);
}

// Text beyond 127 characters is cut off.
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::vector<std::string> FormatSystemLines(const CpuInfo& cpu, const MEMORYSTATUS& memory) {
  return {
      Format("CPU Manufacturer: %s", cpu.vendor),
      Format("CPU Name: %s", cpu.name),
      Format("CPU Speed: %u Mhz", static_cast<unsigned>(cpu.speedMHz)),
      Format("Total physical memory: %d MB ", Megabytes(memory.dwTotalPhys)),
      Format("Total virtual memory: %d MB", Megabytes(memory.dwTotalVirtual)),
      Format("Percent Memory in use: %d", static_cast<int>(memory.dwMemoryLoad)),
  };
}

std::vector<std::string> CollectSystemLines() {
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  return FormatSystemLines(ProcessCpuInfo(), memory);
}

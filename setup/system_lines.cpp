/*
 * Turns the processor record and the memory status into lines of text, in the order they are to be
 * listed. FormatSystemLines works from its arguments alone, while CollectSystemLines supplies them
 * from the running machine, and its first call may wait for the clock measurement.
 */
#include "setup/system_lines.h"

#include <climits>
#include <cstdio>

namespace {

// Drops the part below a whole megabyte and caps the result at INT_MAX, since the lines print it
// with %d.
int Megabytes(SIZE_T bytes) {
  const SIZE_T megabytes = bytes >> 20;
  return megabytes > static_cast<SIZE_T>(INT_MAX) ? INT_MAX : static_cast<int>(megabytes);
}

std::string Format(const char* format, auto... values) {
  // A longer text is cut to 127 characters and still terminated.
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::vector<std::string> FormatSystemLines(const CpuInfo& cpu, const MEMORYSTATUS& memory) {
  // Run inside another program that hides the processor, the lines say what that program tells
  // and leave out the rest.
  const bool inside = cpu.runsIn[0] != '\0';
  std::vector<std::string> lines;
  // Outside a host program the line appears even when the vendor is empty; inside one, an empty
  // fact drops its line.
  if (!inside || cpu.vendor[0]) lines.push_back(Format("CPU Manufacturer: %s", cpu.vendor));
  if (!inside || cpu.name[0]) lines.push_back(Format("CPU Name: %s", cpu.name));
  if (inside && cpu.logicalProcessors)
    lines.push_back(Format("Logical processors: %u", static_cast<unsigned>(cpu.logicalProcessors)));
  if (!inside || cpu.speedMHz) lines.push_back(Format("CPU Speed: %u Mhz", static_cast<unsigned>(cpu.speedMHz)));
  if (inside) lines.push_back(Format("Running in: %s", cpu.runsIn));
  lines.push_back(Format("Total physical memory: %d MB ", Megabytes(memory.dwTotalPhys)));
  lines.push_back(Format("Total virtual memory: %d MB", Megabytes(memory.dwTotalVirtual)));
  lines.push_back(Format("Percent Memory in use: %d", static_cast<int>(memory.dwMemoryLoad)));
  return lines;
}

std::vector<std::string> CollectSystemLines() {
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  return FormatSystemLines(ProcessCpuInfo(), memory);
}

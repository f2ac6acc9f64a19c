#pragma once
// The processor and memory facts the setup dialog lists, one text per list entry.

#include <string>
#include <vector>

#include "platform/win32/memory_status.h"
#include "setup/cpu_info.h"

std::vector<std::string> FormatSystemLines(const CpuInfo& cpu, const MEMORYSTATUS& memory);

// The lines for this machine: the process-wide CpuInfo and the memory status right now.
std::vector<std::string> CollectSystemLines();

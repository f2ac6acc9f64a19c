/*
 * Reports the machine's physical and swap memory and the process's address space in one
 * MEMORYSTATUS. GlobalMemoryStatus gathers the machine's figures in a KernelMemory, from
 * /proc/meminfo first and from ReadSysinfo when that fails, and turns KiB into bytes only at the
 * end. The virtual figures come separately, from the process's address limit less what it has
 * mapped, so they are filled in even when both sources fail.
 */
#include "platform/win32/memory_status.h"

#include <sys/resource.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/em_js.h>
#include <emscripten/heap.h>
#else
#include <sys/sysinfo.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__EMSCRIPTEN__)
// The device's memory in MiB where the browser tells it (rounded, and only to secure pages), else 0.
EM_JS(double, velmora_browser_memory_mib, (), { return (navigator.deviceMemory || 0) * 1024; });
#endif

struct KernelMemory {
  unsigned long long totalKiB = 0;
  unsigned long long availableKiB = 0;
  unsigned long long swapTotalKiB = 0;
  unsigned long long swapFreeKiB = 0;
};

// Succeeds only when both MemTotal and MemAvailable were found; missing swap lines leave 0. A
// false return may leave some fields filled, and ReadSysinfo then overwrites all four.
bool ReadProcMeminfo(KernelMemory* memory) {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return false;
  bool haveTotal = false, haveAvailable = false;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    char key[64];
    unsigned long long value = 0;
    // "MemTotal: 16316412 kB" gives the key MemTotal and the value 16316412; the unit is not read.
    // The width 63 leaves room for the terminator in key.
    if (std::sscanf(line, "%63[^:]: %llu", key, &value) != 2) continue;
    if (std::strcmp(key, "MemTotal") == 0) {
      memory->totalKiB = value;
      haveTotal = true;
    } else if (std::strcmp(key, "MemAvailable") == 0) {
      memory->availableKiB = value;
      haveAvailable = true;
    } else if (std::strcmp(key, "SwapTotal") == 0) {
      memory->swapTotalKiB = value;
    } else if (std::strcmp(key, "SwapFree") == 0) {
      memory->swapFreeKiB = value;
    }
  }
  std::fclose(file);
  return haveTotal && haveAvailable;
}

// Kernels without MemAvailable, or no /proc: sysinfo counts free memory only, not caches.
bool ReadSysinfo(KernelMemory* memory) {
#if defined(__EMSCRIPTEN__)
  // A web page sees the device's memory where the browser tells it, else what its WebAssembly
  // memory may grow to; the only use of it the page can see is its own. There is no swap.
  const unsigned long long told = static_cast<unsigned long long>(velmora_browser_memory_mib()) << 20;
  const unsigned long long most = told ? told : emscripten_get_heap_max(), used = emscripten_get_heap_size();
  memory->totalKiB = most / 1024;
  memory->availableKiB = (most - std::min(used, most)) / 1024;
  memory->swapTotalKiB = 0;
  memory->swapFreeKiB = 0;
  return true;
#else
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return false;
  // A unit of 0 counts as one byte, or every figure would become 0.
  const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
  memory->totalKiB = info.totalram * unit / 1024;
  memory->availableKiB = (info.freeram + info.bufferram) * unit / 1024;
  memory->swapTotalKiB = info.totalswap * unit / 1024;
  memory->swapFreeKiB = info.freeswap * unit / 1024;
  return true;
#endif
}

SIZE_T UserAddressSpace() {
#if defined(__EMSCRIPTEN__)
  // What the page's WebAssembly memory may grow to.
  return emscripten_get_heap_max();
#endif
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return static_cast<SIZE_T>(limit.rlim_cur);
#if defined(__x86_64__)
  return SIZE_T{1} << 47;
#elif defined(__aarch64__)
  return SIZE_T{1} << 48;
#else
  return static_cast<SIZE_T>(-1) / 2 + 1;
#endif
}

// The first number in statm is the process's whole mapped size in pages: 2560 pages of 4096 bytes
// give 10485760. A failure gives 0, which makes the caller report the whole address space as
// available.
SIZE_T MappedBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(file, "%llu", &pages) == 1;
  std::fclose(file);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return read && pageSize > 0 ? static_cast<SIZE_T>(pages * static_cast<unsigned long long>(pageSize)) : 0;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  *status = {};
  status->dwLength = sizeof(MEMORYSTATUS);

  KernelMemory memory;
  if (ReadProcMeminfo(&memory) || ReadSysinfo(&memory)) {
    // Without this clamp the subtraction for the load below could wrap. With 16000000 KiB in total
    // and 4000000 available the load is 12000000 * 100 / 16000000 = 75.
    if (memory.availableKiB > memory.totalKiB) memory.availableKiB = memory.totalKiB;
    status->dwTotalPhys = static_cast<SIZE_T>(memory.totalKiB * 1024);
    status->dwAvailPhys = static_cast<SIZE_T>(memory.availableKiB * 1024);
    status->dwTotalPageFile = static_cast<SIZE_T>((memory.totalKiB + memory.swapTotalKiB) * 1024);
    status->dwAvailPageFile = static_cast<SIZE_T>((memory.availableKiB + memory.swapFreeKiB) * 1024);
    if (memory.totalKiB > 0)
      status->dwMemoryLoad = static_cast<DWORD>((memory.totalKiB - memory.availableKiB) * 100 / memory.totalKiB);
  }

  status->dwTotalVirtual = UserAddressSpace();
  const SIZE_T mapped = MappedBytes();
  // Mappings made before a limit was lowered can exceed it, so the difference stops at 0 instead
  // of wrapping.
  status->dwAvailVirtual = mapped < status->dwTotalVirtual ? status->dwTotalVirtual - mapped : 0;
}

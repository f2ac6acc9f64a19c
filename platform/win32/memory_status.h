#pragma once
// How much memory the machine has and how much of it is in use.

#include <cstdint>

#include "platform/win32/win32_types.h"

// 64 bits on every target, so that a 32-bit program (WebAssembly) still counts a device's
// gigabytes instead of wrapping at 4 GB.
using SIZE_T = std::uint64_t;

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent of physical memory in use, 0..100
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;  // physical memory plus swap
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;  // the process's user address space
  SIZE_T dwAvailVirtual;
};

// Fills status from the kernel's figures; a null status is ignored.
void GlobalMemoryStatus(MEMORYSTATUS* status);

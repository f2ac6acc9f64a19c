#pragma once
// The processor's identification and cycle counter, and a wall clock for timing it.

#include <cstdint>

#include "platform/win32/win32_types.h"

struct CpuidRegisters {
  DWORD eax;
  DWORD ebx;
  DWORD ecx;
  DWORD edx;
};

// Asks the processor for one CPUID leaf. Returns FALSE and leaves registers as they were when
// the processor cannot answer it (no CPUID instruction, or a leaf beyond the ones it reports).
BOOL ExecuteCpuid(DWORD leaf, CpuidRegisters* registers);

// The time-stamp counter, read between two serialising CPUID instructions. Where there is no
// such counter, nanoseconds of a monotonic clock stand in for cycles.
std::uint64_t ReadSerializedCycleCounter();

// Real elapsed milliseconds, wrapping at 32 bits like a tick count. This is wall-clock time
// even when the host runs the program on a virtual clock, since it times the processor.
DWORD MonotonicMilliseconds();

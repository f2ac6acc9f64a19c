#include "platform/win32/processor.h"

#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VELMORA_HAS_CPUID 1
#else
#define VELMORA_HAS_CPUID 0
#endif

namespace {

std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

BOOL ExecuteCpuid(DWORD leaf, CpuidRegisters* registers) {
  if (!registers) return FALSE;
#if VELMORA_HAS_CPUID
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid checks the leaf against the highest one the processor reports in its range.
  if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx)) return FALSE;
  *registers = {eax, ebx, ecx, edx};
  return TRUE;
#else
  (void)leaf;
  return FALSE;
#endif
}

std::uint64_t ReadSerializedCycleCounter() {
#if VELMORA_HAS_CPUID
  unsigned eax, ebx, ecx, edx;
  __cpuid(0, eax, ebx, ecx, edx);
  const std::uint64_t cycles = __rdtsc();
  __cpuid(0, eax, ebx, ecx, edx);
  return cycles;
#else
  return MonotonicNanoseconds();
#endif
}

DWORD MonotonicMilliseconds() { return static_cast<DWORD>(MonotonicNanoseconds() / 1000000u); }

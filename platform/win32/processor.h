#pragma once
// The processor's identification and cycle counter, and a wall clock for timing it.

#include <cstdint>
#include <string>
#include <vector>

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
// such counter (processors other than x86), a count at the fastest clock the system reports for
// the processor stands in, so that timing it finds that clock; it stays 0 where the system
// reports none.
std::uint64_t ReadSerializedCycleCounter();

// Real elapsed milliseconds, wrapping at 32 bits like a tick count. This is wall-clock time
// even when the host runs the program on a virtual clock, since it times the processor.
DWORD MonotonicMilliseconds();

// What the system says of the processor, for a program on a processor without CPUID (arm64):
// who made it, what it is, and its fastest clock. Texts are empty and the clock is 0 where the
// system does not say. A program inside a web browser learns only how many processors there are
// and which browser it runs in.
struct ProcessorDescription {
  char vendor[13] = {};
  char name[49] = {};
  DWORD maxClockKHz = 0;
  DWORD logicalProcessors = 0;  // 0 where the processor itself is described
  char runsIn[49] = {};         // the browser's name and version, e.g. "Firefox 128"; empty on a machine
};

// The system's files it is read from, each empty where the machine has none.
struct ProcessorFiles {
  std::string cpuinfo;                 // /proc/cpuinfo
  std::vector<std::string> maxClocks;  // cpufreq/cpuinfo_max_freq of every processor, in kHz
  std::string deviceTreeModel;         // the device tree's model: the machine, on boards that have one
};

// The maker comes from the implementer code of an ARM processor (or the vendor line of an x86 one,
// as an emulator shows its host's); the name from the implementer and part codes (each kind of core
// once, "Cortex-A55 + Cortex-A76"), else the processor's own model line, else the device tree's
// model; the clock is the fastest core's maximum, else the fastest "cpu MHz" line.
ProcessorDescription DescribeProcessor(const ProcessorFiles& files);

// This machine's description, read once. FALSE when the system says nothing of its processor.
BOOL DescribeThisProcessor(ProcessorDescription* description);

#pragma once
// What the processor calls itself and how fast it runs, gathered once when the program starts.

#include <cstdint>

#include "platform/win32/processor.h"
#include "platform/win32/win32_types.h"

// Where CpuInfo puts its questions: the processor of this machine, or a stand-in for one.
class ProcessorProbe {
 public:
  virtual ~ProcessorProbe() = default;
  virtual BOOL Cpuid(DWORD leaf, CpuidRegisters* registers) const = 0;
  virtual std::uint64_t CycleCounter() const = 0;
  virtual DWORD Milliseconds() const = 0;
  // What the system says of a processor that has no CPUID; FALSE when it says nothing.
  virtual BOOL Describe(ProcessorDescription* description) const {
    (void)description;
    return FALSE;
  }
};

const ProcessorProbe& MachineProcessor();

class CpuInfo {
 public:
  // Both clear every field and run DetectProcessor, which takes half a second of wall-clock time.
  CpuInfo();
  explicit CpuInfo(const ProcessorProbe& probe);

  void DetectProcessor();
  // All four registers are 0 when the processor cannot answer the leaf.
  CpuidRegisters GuardedCpuid(DWORD leaf) const;
  std::uint64_t ReadCycleCounter() const;

  BYTE detected = 0;
  DWORD speedMHz = 0;
  char vendor[13] = {};
  char name[49] = {};
  DWORD processorType = 0;
  DWORD family = 0;
  DWORD model = 0;
  // Where the program runs inside another program that hides the processor: what that program
  // tells instead (how many processors there are) and its name.
  DWORD logicalProcessors = 0;
  char runsIn[49] = {};

 private:
  const ProcessorProbe* probe;
};

// Names an Intel processor from its signature; an empty text for a model the table lacks.
const char* LookUpProcessorName(DWORD type, DWORD family, DWORD model);

// Snaps a measured speed to the nearest of the usual clock steps within its hundred.
DWORD RoundClockSpeed(DWORD raw);

// The process-wide record. Detection runs at the first call, so only a program that shows the
// processor facts pays for the measurement.
const CpuInfo& ProcessCpuInfo();

/*
 * Identifies the processor and measures its clock, putting each question through a ProcessorProbe
 * so that the same steps run on this machine or on a substitute. Both constructors end in
 * DetectProcessor, which reads the vendor text, chooses by it how to find name and signature, and
 * then times the cycle counter over at least half a second. The process-wide record is built at
 * the first request and kept.
 */
#include "setup/cpu_info.h"

#include <cstring>

namespace {

constexpr DWORD kMeasureMilliseconds = 500;
// The closing 100 is larger than any remainder of a division by 100, so the search in
// RoundClockSpeed stops inside the table.
constexpr DWORD kClockSteps[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};

class Machine final : public ProcessorProbe {
 public:
  BOOL Cpuid(DWORD leaf, CpuidRegisters* registers) const override { return ExecuteCpuid(leaf, registers); }
  std::uint64_t CycleCounter() const override { return ReadSerializedCycleCounter(); }
  DWORD Milliseconds() const override { return MonotonicMilliseconds(); }
  BOOL Describe(ProcessorDescription* description) const override { return DescribeThisProcessor(description); }
};

void StoreRegister(DWORD value, char* destination) { std::memcpy(destination, &value, sizeof value); }

}  // namespace

const ProcessorProbe& MachineProcessor() {
  static const Machine machine;
  return machine;
}

CpuInfo::CpuInfo() : CpuInfo(MachineProcessor()) {}

// Keeps the address and not a copy, so the probe must outlive later calls of GuardedCpuid and
// ReadCycleCounter.
CpuInfo::CpuInfo(const ProcessorProbe& probe) : probe(&probe) { DetectProcessor(); }

CpuidRegisters CpuInfo::GuardedCpuid(DWORD leaf) const {
  CpuidRegisters registers{};
  if (!probe->Cpuid(leaf, &registers)) return CpuidRegisters{};
  return registers;
}

std::uint64_t CpuInfo::ReadCycleCounter() const { return probe->CycleCounter(); }

void CpuInfo::DetectProcessor() {
  if (detected) return;
  detected = 1;

  // Both start readings come before the CPUID questions, so the time those take counts towards the
  // measured half second.
  const std::uint64_t startCount = ReadCycleCounter();
  const DWORD startTime = probe->Milliseconds();

  std::memset(vendor, 0, sizeof vendor);
  const CpuidRegisters leaf0 = GuardedCpuid(0);
  // CPUID leaf 0 spells the vendor in the order EBX, EDX, ECX. The thirteenth byte stays 0 from
  // the memset and ends the text.
  StoreRegister(leaf0.ebx, vendor);
  StoreRegister(leaf0.edx, vendor + 4);
  StoreRegister(leaf0.ecx, vendor + 8);

  const auto readSignature = [this] {
    const DWORD signature = GuardedCpuid(1).eax;
    // A signature of 0x683 gives type 0, family 6 and model 8, which the table names a Pentium(R)
    // III processor.
    processorType = (signature >> 12) & 0x3;
    family = (signature >> 8) & 0xF;
    model = (signature >> 4) & 0xF;
  };
  const auto readBrandString = [this] {
    if (GuardedCpuid(0x80000000u).eax == 0) return;
    for (DWORD part = 0; part < 3; ++part) {
      const CpuidRegisters leaf = GuardedCpuid(0x80000002u + part);
      // Three leaves of 16 bytes fill name[0] to name[47], which leaves name[48] for the
      // terminator.
      char* destination = name + part * 16;
      StoreRegister(leaf.eax, destination);
      StoreRegister(leaf.ebx, destination + 4);
      StoreRegister(leaf.ecx, destination + 8);
      StoreRegister(leaf.edx, destination + 12);
    }
    name[48] = '\0';
  };

  if (std::memcmp(vendor, "GenuineIntel", 12) == 0) {
    readSignature();
    std::strncpy(name, LookUpProcessorName(processorType, family, model), sizeof name - 1);
    // A model the table does not know still has a name if the processor carries its own.
    if (name[0] == '\0') readBrandString();
  } else if (std::memcmp(vendor, "AuthenticAMD", 12) == 0) {
    readBrandString();
    readSignature();
  } else if (vendor[0] == '\0') {
    // No CPUID, as on every processor but x86: the maker and name are what the system says.
    ProcessorDescription description;
    if (probe->Describe(&description)) {
      std::memcpy(vendor, description.vendor, sizeof vendor);
      std::memcpy(name, description.name, sizeof name);
      logicalProcessors = description.logicalProcessors;
      std::memcpy(runsIn, description.runsIn, sizeof runsIn);
    }
  }
  // Inside another program there is no cycle counter to measure by.
  if (runsIn[0]) return;

  DWORD elapsed = 0;
  do {
    // Unsigned subtraction gives the right span even if the millisecond counter wraps between the
    // readings.
    elapsed = probe->Milliseconds() - startTime;
  } while (elapsed < kMeasureMilliseconds);
  const std::uint64_t endCount = ReadCycleCounter();
  // Cycles per microsecond are megahertz: 225,000,000 cycles in 500 ms give 225,000,000 / 500,000
  // = 450. The loop above guarantees a divisor that is not zero.
  const DWORD raw = static_cast<DWORD>((endCount - startCount) / (std::uint64_t{elapsed} * 1000u));
  speedMHz = RoundClockSpeed(raw);
}

const char* LookUpProcessorName(DWORD type, DWORD family, DWORD model) {
  switch (family) {
    case 4:
      switch (model) {
        case 4: return "486(TM) SL processor";
        case 7: return "Write-Back Enhanced DX2(TM) processor";
        case 8: return type == 1 ? "DX4(TM) OverDrive(R) processor" : "DX4(TM) processor";
      }
      return "";
    case 5:
      switch (model) {
        case 1:
        case 2:
        case 4: return type == 1 ? "Pentium(R) OverDrive(R) processor" : "Pentium(R) processor";
        case 3: return "Pentium(R) processor";
      }
      return "";
    case 6:
      switch (model) {
        case 1: return "Pentium(R) Pro processor";
        case 3: return "Pentium(R) II OverDrive(R) processor";
        case 5: return "Pentium(R) II processor";
        case 6: return "Celeron(TM) processor";
        case 7:
        case 8: return "Pentium(R) III processor";
        case 10: return "Pentium(R) III Xeon processor";
      }
      return "";
  }
  return "Unknown processor";
}

// For 448 the remainder 48 lies between 33 and 50; 50 is nearer, so the result is 450. A tie goes
// up: 555 becomes 560. From 95 on, the remainder rounds into the next hundred, as 697 becomes 700.
DWORD RoundClockSpeed(DWORD raw) {
  const DWORD r = raw % 100;
  DWORD i = 1;
  while (kClockSteps[i] <= r) ++i;
  const DWORD lower = kClockSteps[i - 1];
  const DWORD upper = kClockSteps[i];
  if (upper - r > r - lower) return raw - r + lower;
  return raw - r + upper;
}

const CpuInfo& ProcessCpuInfo() {
  static const CpuInfo info;
  return info;
}

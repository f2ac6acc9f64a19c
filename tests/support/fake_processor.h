#pragma once
// A processor that answers CPUID from a table, with a cycle counter and a millisecond clock
// that move only when asked, so a speed measurement gives exactly the speed set here.

#include <cstdint>
#include <cstring>
#include <map>

#include "setup/cpu_info.h"

class FakeProcessor final : public ProcessorProbe {
 public:
  // The vendor text is spread over EBX, EDX, ECX, as the processor does.
  void SetVendor(const char* vendor) {
    CpuidRegisters leaf{};
    std::memcpy(&leaf.ebx, vendor, 4);
    std::memcpy(&leaf.edx, vendor + 4, 4);
    std::memcpy(&leaf.ecx, vendor + 8, 4);
    leaves[0] = leaf;
  }
  void SetSignature(DWORD type, DWORD family, DWORD model) {
    leaves[1] = CpuidRegisters{(type << 12) | (family << 8) | (model << 4) | 0x3, 0, 0, 0};
  }
  // 48 bytes over leaves 0x80000002..4, EAX EBX ECX EDX each.
  void SetBrandString(const char* brand) {
    char bytes[48] = {};
    std::memcpy(bytes, brand, std::strlen(brand) < 48 ? std::strlen(brand) : 48);
    leaves[0x80000000u] = CpuidRegisters{0x80000004u, 0, 0, 0};
    for (DWORD part = 0; part < 3; ++part) {
      CpuidRegisters leaf{};
      std::memcpy(&leaf, bytes + part * 16, 16);
      leaves[0x80000002u + part] = leaf;
    }
  }

  BOOL Cpuid(DWORD leaf, CpuidRegisters* registers) const override {
    ++cpuidCalls;
    const auto found = leaves.find(leaf);
    if (found == leaves.end()) return FALSE;
    *registers = found->second;
    return TRUE;
  }
  // What the system says of the processor, for a probe asked to describe it.
  void SetDescription(const char* vendor, const char* name) {
    description = ProcessorDescription{};
    std::strncpy(description.vendor, vendor, sizeof description.vendor - 1);
    std::strncpy(description.name, name, sizeof description.name - 1);
    described = true;
  }
  BOOL Describe(ProcessorDescription* out) const override {
    if (!described) return FALSE;
    *out = description;
    return TRUE;
  }
  // The first read is the start of the measurement, every later one its end.
  std::uint64_t CycleCounter() const override { return counterReads++ == 0 ? 0 : cyclesToEnd; }
  DWORD Milliseconds() const override {
    const DWORD now = clock;
    clock += millisecondsPerRead;
    return now;
  }

  // Cycles that make speedMHz over elapsed milliseconds.
  void SetSpeed(DWORD speedMHz, DWORD elapsedMilliseconds) {
    cyclesToEnd = std::uint64_t{speedMHz} * elapsedMilliseconds * 1000;
  }

  std::map<DWORD, CpuidRegisters> leaves;
  ProcessorDescription description;
  bool described = false;
  std::uint64_t cyclesToEnd = 0;
  DWORD millisecondsPerRead = 100;
  mutable DWORD clock = 1000;
  mutable int cpuidCalls = 0;
  mutable int counterReads = 0;
};

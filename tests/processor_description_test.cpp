// What the system's files say of a processor without CPUID, as the setup dialog's lines show it:
// real /proc/cpuinfo texts of ARM machines (and of an x86 host, as qemu's user-mode emulation
// passes it through), with and without cpufreq and a device tree.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/processor.h"

namespace {

// One processor block of an arm64 kernel's /proc/cpuinfo.
std::string ArmBlock(int index, const char* implementer, const char* part) {
  // The block has no "model name" line, so a core's name can come only from the implementer and
  // part numbers. It ends in an empty line, which lets blocks be joined as they are.
  return "processor\t: " + std::to_string(index) +
         "\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\nCPU implementer\t: " + implementer +
         "\nCPU architecture: 8\nCPU variant\t: 0x0\nCPU part\t: " + part + "\nCPU revision\t: 3\n\n";
}

// `first` continues the numbering of a group before it: four blocks from 0 joined to two blocks
// from 4 give processors 0 to 5.
std::string Repeated(int count, const char* implementer, const char* part, int first = 0) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ArmBlock(first + i, implementer, part);
  return text;
}

TEST(DescribeProcessor, NamesWhatTheSystemTells) {
  // The two processors report different current clocks. With no cpufreq texts the higher one is
  // expected, 3500.000 MHz as 3500000 kHz; a cpufreq value of 3900000 replaces both.
  const std::string x86Host =
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 106\n"
      "model name\t: Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz\ncpu MHz\t\t: 2899.998\n\n"
      "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz\n"
      "cpu MHz\t\t: 3500.000\n\n";
  // Holds both a model line and a part number the table knows, so it shows which one wins: the
  // part, giving Cortex-A53.
  const std::string armv7 =
      "processor\t: 0\nmodel name\t: ARMv7 Processor rev 4 (v7l)\nBogoMIPS\t: 38.40\n"
      "CPU implementer\t: 0x41\nCPU architecture: 7\nCPU part\t: 0xd03\n\nHardware\t: BCM2835\n";
  // Here the line is spelled "Processor" with a capital and holds a name instead of an index. It
  // serves as the name because the part is not in the table, while the vendor still comes from the
  // implementer number.
  const std::string armv6 =
      "Processor\t: ARMv6-compatible processor rev 7 (v6l)\nBogoMIPS\t: 697.95\n"
      "CPU implementer\t: 0x41\nCPU architecture: 7\nCPU part\t: 0xb76\n\nHardware\t: BCM2708\n";
  // The first fields are the inputs, the last three the expected description. `maxClocks` holds
  // raw texts in kHz, with or without a line end. `model` is the device tree's text, which may
  // carry its closing zero byte: the 31 characters of the first case are 30 of text and that zero.
  struct Case {
    const char* machine;
    std::string cpuinfo;
    std::vector<std::string> maxClocks;
    std::string model;
    const char *vendor, *name;
    // Zero stands for a clock that no source tells.
    DWORD clockKHz;
  };
  const Case cases[] = {
      {"Raspberry Pi 4, arm64", Repeated(4, "0x41", "0xd08"), {"1800000\n", "1800000\n", "1800000\n", "1800000\n"},
       std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31), "ARM", "Cortex-A72", 1800000},
      {"big and little cores, each clocked differently",
       Repeated(4, "0x41", "0xd05") + Repeated(2, "0x41", "0xd0b", 4) + Repeated(2, "0x41", "0xd0b", 6),
       {"1800000\n", "2256000\n", "2400000\n"}, "Rockchip RK3588", "ARM", "Cortex-A55 + Cortex-A76", 2400000},
      {"server without cpufreq or device tree", Repeated(2, "0x41", "0xd0c"), {}, "", "ARM", "Neoverse-N1", 0},
      {"a part the table lacks: the device tree's machine", Repeated(1, "0x51", "0x001"), {"2000000"},
       "Some Board", "Qualcomm", "Some Board", 2000000},
      {"an implementer the table lacks, no device tree", Repeated(1, "0x99", "0x123"), {}, "", "", "", 0},
      {"32-bit kernel: the core's name before the model line", armv7, {}, "", "ARM", "Cortex-A53", 0},
      {"older 32-bit kernel, a core the table lacks", armv6, {"700000"}, "", "ARM",
       "ARMv6-compatible processor rev 7 (v6l)", 700000},
      {"x86 host seen through an emulator", x86Host, {}, "", "GenuineIntel",
       "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz", 3500000},
      {"cpufreq comes before the current clock", x86Host, {"3900000"}, "", "GenuineIntel",
       "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz", 3900000},
      {"unreadable clocks are passed over", Repeated(1, "0x41", "0xd03"), {"", "n/a", "-5", "1200000"}, "", "ARM",
       "Cortex-A53", 1200000},
      {"a name longer than the field is cut", "model name\t: " + std::string(60, 'x') + "\n", {}, "", "",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},
      {"nothing at all", "", {}, "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    // The three texts are handed in directly, so the expected results don't depend on the
    // processor that runs the test.
    const ProcessorDescription description = DescribeProcessor({c.cpuinfo, c.maxClocks, c.model});
    EXPECT_STREQ(description.vendor, c.vendor);
    EXPECT_STREQ(description.name, c.name);
    EXPECT_EQ(description.maxClockKHz, c.clockKHz);
  }
}

}  // namespace

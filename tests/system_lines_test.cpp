/*
 * Checks the text lines built from processor and memory details, using a fake processor with
 * chosen answers so the strings are exact. The last test queries the real machine and can
 * therefore check only relations between the values.
 */
#include "setup/system_lines.h"

#include <gtest/gtest.h>

#include "platform/win32/memory_status.h"
#include "support/fake_processor.h"

namespace {

TEST(SystemLines, VendorFollowsManufacturerAndNameFollowsCpuName) {
  FakeProcessor processor;
  processor.SetVendor("GenuineIntel");
  processor.SetSignature(0, 6, 8);
  // Of this pair the line shows 500, while the pair 90 and 500 in the next test shows 90.
  processor.SetSpeed(498, 500);
  const CpuInfo cpu(processor);

  MEMORYSTATUS memory{};
  memory.dwTotalPhys = SIZE_T{300} << 20;
  // 2 GiB less 128 KiB is 2047.875 MB; the expected 2047 shows that the fraction is cut off, not
  // rounded.
  memory.dwTotalVirtual = (SIZE_T{2} << 30) - (SIZE_T{128} << 10);
  memory.dwMemoryLoad = 42;

  const std::vector<std::string> expected = {
      "CPU Manufacturer: GenuineIntel",
      "CPU Name: Pentium(R) III processor",
      "CPU Speed: 500 Mhz",
      "Total physical memory: 300 MB ",
      "Total virtual memory: 2047 MB",
      "Percent Memory in use: 42",
  };
  EXPECT_EQ(FormatSystemLines(cpu, memory), expected);
}

TEST(SystemLines, AProcessorWithoutCpuidShowsEmptyTexts) {
  FakeProcessor processor;
  processor.SetSpeed(90, 500);
  const std::vector<std::string> lines = FormatSystemLines(CpuInfo(processor), MEMORYSTATUS{});
  // Stops the test here if lines are missing, before they are indexed.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "CPU Manufacturer: ");
  EXPECT_EQ(lines[1], "CPU Name: ");
  EXPECT_EQ(lines[2], "CPU Speed: 90 Mhz");
}

TEST(GlobalMemoryStatus, DescribesThisMachine) {
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  EXPECT_EQ(memory.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_GT(memory.dwTotalPhys, SIZE_T{0});
  EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
  EXPECT_LE(memory.dwMemoryLoad, 100u);
  EXPECT_GE(memory.dwTotalPageFile, memory.dwTotalPhys);
  EXPECT_GT(memory.dwTotalVirtual, SIZE_T{0});
  EXPECT_LE(memory.dwAvailVirtual, memory.dwTotalVirtual);
  // Passing null must simply return; a crash would fail the test.
  GlobalMemoryStatus(nullptr);
}

}  // namespace

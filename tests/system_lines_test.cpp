/*
 * Checks the text lines FormatSystemLines makes from a CpuInfo and a MEMORYSTATUS, and the figures
 * GlobalMemoryStatus reports. The formatting tests set up a FakeProcessor first, build CpuInfo
 * from it and fill the memory figures by hand, so the expected text is the same on every machine.
 * The last test asks the real system and can therefore check only how its figures relate.
 */
#include "setup/system_lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/memory_status.h"
#include "support/fake_processor.h"

namespace {

TEST(SystemLines, VendorFollowsManufacturerAndNameFollowsCpuName) {
  FakeProcessor processor;
  processor.SetVendor("GenuineIntel");
  processor.SetSignature(0, 6, 8);
  processor.SetSpeed(498, 500);
  const CpuInfo cpu(processor);

  // The virtual size is 128 KB short of 2 GB, or 2047.875 MB, and must read 2047: the fraction is
  // dropped, not rounded up.
  MEMORYSTATUS memory{};
  memory.dwTotalPhys = SIZE_T{300} << 20;
  memory.dwTotalVirtual = (SIZE_T{2} << 30) - (SIZE_T{128} << 10);
  memory.dwMemoryLoad = 42;

  // Whole strings are compared, so the space after "MB" in the physical line counts.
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
  // Stops the test on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "CPU Manufacturer: ");
  EXPECT_EQ(lines[1], "CPU Name: ");
  EXPECT_EQ(lines[2], "CPU Speed: 90 Mhz");
}

// A browser hides the processor: the lines say what it tells (how many processors, its own
// name) and leave out a maker, a name or a clock it does not, so that none reads empty or 0 Mhz.
TEST(SystemLines, InsideABrowserTheLinesSayWhatItTells) {
  struct Case {
    DWORD logicalProcessors;
    const char* runsIn;
    std::vector<std::string> processorLines;
  };
  // A processor count of 0 stands for unknown and drops its line.
  const Case cases[] = {
      {8, "Firefox 128", {"Logical processors: 8", "Running in: Firefox 128"}},
      {0, "Safari 17", {"Running in: Safari 17"}},
  };
  MEMORYSTATUS memory{};
  memory.dwTotalPhys = SIZE_T{8} << 30;
  memory.dwTotalVirtual = SIZE_T{4} << 30;
  memory.dwMemoryLoad = 3;
  for (const Case& c : cases) {
    FakeProcessor processor;
    // A counter that would say 500 MHz: inside a browser nothing is measured.
    processor.SetSpeed(500, 500);
    processor.SetDescription("", "");
    processor.description.logicalProcessors = c.logicalProcessors;
    std::strncpy(processor.description.runsIn, c.runsIn, sizeof processor.description.runsIn - 1);
    std::vector<std::string> expected = c.processorLines;
    expected.insert(expected.end(), {"Total physical memory: 8192 MB ", "Total virtual memory: 4096 MB",
                                     "Percent Memory in use: 3"});
    EXPECT_EQ(FormatSystemLines(CpuInfo(processor), memory), expected) << c.runsIn;
  }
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
  // Passes if the call merely returns on null.
  GlobalMemoryStatus(nullptr);
}

}  // namespace

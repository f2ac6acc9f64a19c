/*
 * Feeds made-up processors to the CPU detection and checks the vendor, name, signature and speed
 * it reports. Each test fills a FakeProcessor first and then constructs a CpuInfo from it, because
 * detection already runs inside the constructor and later changes to the fake would come too late.
 * Two table-driven tests cover the helpers on their own: the rounding of a raw clock speed and the
 * lookup of Intel names. The last test leaves the fake aside and looks at the one CpuInfo shared
 * by the whole process.
 */
#include "setup/cpu_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_processor.h"

namespace {

TEST(RoundClockSpeed, SnapsToTheNearestStepWithinItsHundred) {
  struct Case {
    DWORD raw, expected;
  };
  // The steps seen here within a hundred are 0, 20, 33, 50, 66, 90 and 100. A value halfway
  // between two steps goes up: 10 lies midway between 0 and 20 and gives 20, 95 gives 100.
  // Rounding to 100 carries into the next hundred, so 1999 becomes 2000.
  for (const Case c : {Case{451, 450}, Case{463, 466}, Case{465, 466}, Case{498, 500}, Case{494, 490},
                       Case{532, 533}, Case{700, 700}, Case{633, 633}, Case{9, 0}, Case{10, 20}, Case{95, 100},
                       Case{94, 90}, Case{41, 33}, Case{42, 50}, Case{1999, 2000}})
    EXPECT_EQ(RoundClockSpeed(c.raw), c.expected) << c.raw;
}

TEST(LookUpProcessorName, NamesIntelProcessorsByFamilyModelAndType) {
  struct Case {
    DWORD type, family, model;
    const char* expected;
  };
  // Two kinds of miss are kept apart. A family the lookup does not know, such as 15 or 3, gives
  // "Unknown processor", while a missing model of a known family, such as 6/9, gives an empty
  // string. The empty string is what lets CpuInfo fall back on the processor's own brand string.
  // The type matters for some entries: 4/8 is an OverDrive for type 1 and a plain DX4 for type 0.
  for (const Case c : {
           Case{0, 4, 4, "486(TM) SL processor"},
           Case{1, 4, 7, "Write-Back Enhanced DX2(TM) processor"},
           Case{1, 4, 8, "DX4(TM) OverDrive(R) processor"},
           Case{0, 4, 8, "DX4(TM) processor"},
           Case{1, 5, 2, "Pentium(R) OverDrive(R) processor"},
           Case{2, 5, 4, "Pentium(R) processor"},
           Case{1, 5, 3, "Pentium(R) processor"},
           Case{0, 6, 1, "Pentium(R) Pro processor"},
           Case{0, 6, 3, "Pentium(R) II OverDrive(R) processor"},
           Case{1, 6, 5, "Pentium(R) II processor"},
           Case{0, 6, 6, "Celeron(TM) processor"},
           Case{0, 6, 7, "Pentium(R) III processor"},
           Case{0, 6, 8, "Pentium(R) III processor"},
           Case{0, 6, 10, "Pentium(R) III Xeon processor"},
           Case{0, 15, 2, "Unknown processor"},
           Case{0, 3, 0, "Unknown processor"},
           Case{0, 6, 9, ""},
           Case{0, 5, 0, ""},
       })
    EXPECT_STREQ(LookUpProcessorName(c.type, c.family, c.model), c.expected)
        << c.type << " " << c.family << " " << c.model;
}

TEST(CpuInfo, NamesAnIntelProcessorFromTheTable) {
  FakeProcessor processor;
  processor.SetVendor("GenuineIntel");
  processor.SetSignature(0, 6, 8);
  // A brand string is present but must lose to the table, which has an entry for family 6, model
  // 8.
  processor.SetBrandString("not this one");
  // 498 MHz measured over 500 ms; the reported speed is the rounded one, 500.
  processor.SetSpeed(498, 500);
  const CpuInfo info(processor);
  EXPECT_EQ(info.detected, 1);
  EXPECT_STREQ(info.vendor, "GenuineIntel");
  EXPECT_STREQ(info.name, "Pentium(R) III processor");
  EXPECT_EQ(info.family, 6u);
  EXPECT_EQ(info.model, 8u);
  EXPECT_EQ(info.processorType, 0u);
  EXPECT_EQ(info.speedMHz, 500u);
}

TEST(CpuInfo, IntelModelMissingFromTheTableUsesTheProcessorsOwnName) {
  FakeProcessor processor;
  processor.SetVendor("GenuineIntel");
  processor.SetSignature(0, 6, 9);
  processor.SetBrandString("Intel(R) Pentium(R) M processor");
  const CpuInfo info(processor);
  EXPECT_STREQ(info.name, "Intel(R) Pentium(R) M processor");
}

TEST(CpuInfo, AmdShowsItsWholeBrandStringLeadingBlanksIncluded) {
  const std::string brand = "       AMD Athlon(tm) Processor with forty-eight";
  // CPUID returns the brand string in three leaves of 16 bytes, so 48 characters fill it
  // completely and leave no terminating zero. The name must then supply its own terminator, or the
  // comparison below would run on into whatever follows.
  ASSERT_EQ(brand.size(), 48u);
  FakeProcessor processor;
  processor.SetVendor("AuthenticAMD");
  processor.SetSignature(1, 6, 4);
  processor.SetBrandString(brand.c_str());
  const CpuInfo info(processor);
  EXPECT_EQ(std::string(info.name), brand);
  EXPECT_EQ(info.processorType, 1u);
  EXPECT_EQ(info.family, 6u);
  EXPECT_EQ(info.model, 4u);
}

TEST(CpuInfo, AmdWithoutExtendedLeavesHasNoName) {
  FakeProcessor processor;
  processor.SetVendor("AuthenticAMD");
  processor.SetSignature(0, 5, 6);
  // Leaf 0x80000000 answers with the highest extended leaf in EAX. Zero says there are no brand
  // string leaves to read, while the family still comes from the ordinary signature.
  processor.leaves[0x80000000u] = CpuidRegisters{0, 0, 0, 0};
  const CpuInfo info(processor);
  EXPECT_STREQ(info.name, "");
  EXPECT_EQ(info.family, 5u);
}

TEST(CpuInfo, OtherVendorsGetNoNameAndNoSignature) {
  FakeProcessor processor;
  processor.SetVendor("CyrixInstead");
  processor.SetSignature(0, 5, 2);
  processor.SetBrandString("Cyrix");
  processor.SetSpeed(233, 500);
  const CpuInfo info(processor);
  EXPECT_STREQ(info.vendor, "CyrixInstead");
  EXPECT_STREQ(info.name, "");
  // The fake's signature says family 5, so 0 shows that it was not taken over for this vendor.
  EXPECT_EQ(info.family, 0u);
  EXPECT_EQ(info.speedMHz, 233u);
}

TEST(CpuInfo, WithoutCpuidVendorAndNameStayEmptyAndTheSpeedIsStillMeasured) {
  FakeProcessor processor;
  // With no vendor set, the fake stands for a processor that lacks CPUID.
  processor.SetSpeed(166, 500);
  const CpuInfo info(processor);
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.name, "");
  EXPECT_EQ(info.speedMHz, 166u);
}

// Processors without CPUID (arm64 and every other but x86) are named from what the system says of
// them; one that answers CPUID is named by its own answers only, as before.
TEST(CpuInfo, OnlyAProcessorWithoutCpuidTakesTheSystemsDescription) {
  struct Case {
    const char* cpuidVendor;  // null: no CPUID
    bool described;
    const char *vendor, *name;
  };
  for (const Case c : {
           Case{nullptr, true, "ARM", "Cortex-A55 + Cortex-A76"},
           Case{nullptr, true, "", "Raspberry Pi 4 Model B Rev 1.4"},
           Case{nullptr, false, "", ""},
           Case{"CyrixInstead", true, "CyrixInstead", ""},
           Case{"GenuineIntel", true, "GenuineIntel", "Pentium(R) III processor"},
       }) {
    FakeProcessor processor;
    if (c.cpuidVendor) {
      processor.SetVendor(c.cpuidVendor);
      processor.SetSignature(0, 6, 8);
    }
    // A processor with CPUID gets a description that contradicts its own answers, so anything
    // taken from the system would show up in the vendor or the name.
    if (c.described) processor.SetDescription(c.cpuidVendor ? "ARM" : c.vendor, c.cpuidVendor ? "Cortex-A72" : c.name);
    processor.SetSpeed(1800, 500);
    const CpuInfo info(processor);
    SCOPED_TRACE(c.cpuidVendor ? c.cpuidVendor : "no CPUID");
    EXPECT_STREQ(info.vendor, c.vendor);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.speedMHz, 1800u) << "the speed is measured either way";
  }
}

TEST(CpuInfo, SpeedIsCyclesOverTheTimeThatReallyPassedEvenAcrossAClockWrap) {
  struct Case {
    DWORD startClock, millisecondsPerRead, elapsed;
  };
  // The clock moves on by a fixed amount per read, so the measured interval can overshoot 500 ms:
  // steps of 300 end at 600. Dividing by a nominal 500 would then give 840 instead of 700. The
  // second case starts 256 ms below the 32-bit limit and wraps on the way, which unsigned
  // subtraction of the two times survives.
  for (const Case c : {Case{1000, 300, 600}, Case{0xFFFFFF00u, 100, 500}, Case{5, 1, 500}}) {
    FakeProcessor processor;
    processor.clock = c.startClock;
    processor.millisecondsPerRead = c.millisecondsPerRead;
    processor.SetSpeed(700, c.elapsed);
    const CpuInfo info(processor);
    EXPECT_EQ(info.speedMHz, 700u) << c.startClock << " " << c.millisecondsPerRead;
  }
}

TEST(CpuInfo, DetectionRunsOnce) {
  FakeProcessor processor;
  processor.SetVendor("GenuineIntel");
  processor.SetSignature(0, 6, 8);
  CpuInfo info(processor);
  // The counts are taken after the constructor has done its detection, so the explicit call below
  // must add nothing to them.
  const int cpuidCalls = processor.cpuidCalls;
  const int counterReads = processor.counterReads;
  info.DetectProcessor();
  EXPECT_EQ(processor.cpuidCalls, cpuidCalls);
  EXPECT_EQ(processor.counterReads, counterReads);
}

TEST(CpuInfo, ThisMachineIsMeasuredOnce) {
  const CpuInfo& info = ProcessCpuInfo();
  EXPECT_EQ(&info, &ProcessCpuInfo());
  EXPECT_EQ(info.detected, 1);
#if defined(__x86_64__)
  EXPECT_GT(info.speedMHz, 0u);
  // The vendor string comes from three registers of four characters each.
  EXPECT_EQ(std::strlen(info.vendor), 12u);
#else
  // Elsewhere the speed is the clock the system reports, where it reports one.
  ProcessorDescription description;
  DescribeThisProcessor(&description);
  // 10000 kHz is 10 MHz, the lowest speed that does not round to 0: 9 gives 0 and 10 gives 20.
  if (description.maxClockKHz >= 10000) {
    EXPECT_GT(info.speedMHz, 0u);
  }
  EXPECT_STREQ(info.vendor, description.vendor);
  EXPECT_STREQ(info.name, description.name);
#endif
}

}  // namespace

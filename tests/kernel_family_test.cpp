// Which span kernel family a VELMORA_KERNELS value picks on processors of each kind, and the one
// line said when it is not the one asked for. Without one, the widest the processor runs, which is
// the fastest there.

#include <gtest/gtest.h>

#include <string>

#include "platform/d3d/kernel_family.h"

namespace {

struct Case {
  const char* value;
  KernelFamily widest;  // what the processor runs
  KernelFamily family;
  const char* note;
};

TEST(KernelFamilyChoice, TheValueNamesAFamilyTheProcessorRunsOrTheLineSaysWhichInstead) {
  using enum KernelFamily;
  const Case cases[] = {
      {nullptr, Avx512, Avx512, ""},
      {"", Avx2, Avx2, ""},
      {nullptr, Portable, Portable, ""},
      {"portable", Avx512, Portable, ""},
      {"avx2", Avx512, Avx2, ""},
      {"avx512", Avx512, Avx512, ""},
      {"avx2", Avx2, Avx2, ""},
      {"avx512", Avx2, Avx2, "VELMORA_KERNELS=avx512: this processor has no AVX-512 (with VBMI and VNNI); using avx2"},
      {"avx512", Portable, Portable,
       "VELMORA_KERNELS=avx512: this processor has no AVX-512 (with VBMI and VNNI); using portable"},
      {"avx2", Portable, Portable, "VELMORA_KERNELS=avx2: this processor has no AVX2; using portable"},
      {"sse2", Avx512, Portable, "VELMORA_KERNELS=sse2: the SSE2 kernels are the portable family now; using portable"},
      {"AVX2", Avx512, Avx512,
       "VELMORA_KERNELS=AVX2: no such kernel family (portable, avx2, avx512); using avx512"},
      {"AVX2", Avx2, Avx2,
       "VELMORA_KERNELS=AVX2: no such kernel family (portable, avx2, avx512); using avx2"},
      {"portable", Avx2, Portable, ""},
      {"neon", Portable, Portable,
       "VELMORA_KERNELS=neon: no such kernel family (portable, avx2, avx512); using portable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << (c.value ? c.value : "(unset)") << ", processor runs "
                                    << KernelFamilyName(c.widest));
    const KernelFamilyChoice choice = ChooseKernelFamily(c.value, c.widest);
    EXPECT_EQ(choice.family, c.family);
    EXPECT_EQ(choice.note, c.note);
  }
}

}  // namespace

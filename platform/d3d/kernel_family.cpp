/*
 * Finds the widest kernel family the processor can run and settles which one to draw with.
 * ChooseKernelFamily depends on its two arguments alone, while ChosenKernelFamily feeds it the
 * environment and the processor's answer and keeps the result for the process. A request that
 * cannot be met leads to another family and a note, not to a failure.
 */
#include "platform/d3d/kernel_family.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

KernelFamily WidestKernelFamily() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const KernelFamily widest = [] {
    // What the AVX-512 kernels use besides the foundation: byte picks (VBMI), the word dot product
    // (VNNI) and the bit instructions of BMI2.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni") &&
        __builtin_cpu_supports("bmi2"))
      return KernelFamily::Avx512;
    // Both features are required, as FMA is a separate processor flag from AVX2.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return KernelFamily::Avx2;
    return KernelFamily::Portable;
  }();
  return widest;
#else
  return KernelFamily::Portable;
#endif
}

const char* KernelFamilyName(KernelFamily family) {
  switch (family) {
    case KernelFamily::Portable: return "portable";
    case KernelFamily::Avx2: return "avx2";
    // Leaves the switch for the return below, so the function gives a name on every path.
    case KernelFamily::Avx512: break;
  }
  return "avx512";
}

KernelFamilyChoice ChooseKernelFamily(const char* value, KernelFamily widest) {
  if (!value || !*value) return {widest, {}};
  const std::string asked = std::string("VELMORA_KERNELS=") + value + ": ";
  // Tested before the loop because no family bears this name any more.
  if (std::strcmp(value, "sse2") == 0)
    return {KernelFamily::Portable, asked + "the SSE2 kernels are the portable family now; using portable"};
  for (KernelFamily family : {KernelFamily::Portable, KernelFamily::Avx2, KernelFamily::Avx512}) {
    // The match is exact, so "AVX2" in capitals counts as unknown.
    if (std::strcmp(value, KernelFamilyName(family)) != 0) continue;
    // Asking for avx512 where avx2 is the widest fails this test and yields avx2 with a note.
    if (family <= widest) return {family, {}};
    const char* lacking = family == KernelFamily::Avx512 ? "AVX-512 (with VBMI and VNNI)" : "AVX2";
    return {widest, asked + "this processor has no " + lacking + "; using " + KernelFamilyName(widest)};
  }
  return {widest, asked + "no such kernel family (portable, avx2, avx512); using " + KernelFamilyName(widest)};
}

KernelFamily ChosenKernelFamily() {
  // Initialised once even with several threads calling, so the note is printed at most once.
  static const KernelFamily chosen = [] {
    const KernelFamilyChoice choice = ChooseKernelFamily(std::getenv("VELMORA_KERNELS"), WidestKernelFamily());
    if (!choice.note.empty()) std::fprintf(stderr, "velmora: %s\n", choice.note.c_str());
    return choice.family;
  }();
  return chosen;
}

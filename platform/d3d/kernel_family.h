#pragma once
// The families of fused span kernels, one per vector width, and the family a run draws with: the
// fastest on this processor, or the one the VELMORA_KERNELS environment variable names.

#include <string>

// Narrowest first. Portable: 128-bit vectors, written once for every target (SSE2 on x86-64, NEON
// on arm64, SIMD128 in WebAssembly); Avx2: 256-bit vectors; Avx512: 512-bit vectors.
enum class KernelFamily { Portable, Avx2, Avx512 };

// The widest family this processor runs, which draws fastest there; it runs every narrower one too.
KernelFamily WidestKernelFamily();

// "portable", "avx2" or "avx512": the names VELMORA_KERNELS takes.
const char* KernelFamilyName(KernelFamily family);

struct KernelFamilyChoice {
  KernelFamily family;
  std::string note;  // empty, or one line saying why the family is not the one asked for
};

// The family a VELMORA_KERNELS value asks for (null or empty: none, the fastest) on a processor whose
// widest family is widest. "sse2", the SSE2 kernels the portable ones replaced, gives the portable
// family.
KernelFamilyChoice ChooseKernelFamily(const char* value, KernelFamily widest);

// The family this run draws with: VELMORA_KERNELS is read the first time, and its note, if any,
// written then as one line on standard error.
KernelFamily ChosenKernelFamily();

// The fused span kernels in 256-bit vectors with AVX2: sixteen pixels a block, from the same
// source as the portable ones. Compiled for AVX2 function by function and used only where the
// processor reports it; every other function of the program stays runnable on any x86-64
// processor.
#include "platform/d3d/fused_spans.h"

#if defined(__x86_64__) && defined(__GNUC__)
// Everything else first, for the processor every x86-64 has.
#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <type_traits>
#include <utility>

#include "platform/d3d/vector128.h"
#include "platform/ddraw/surface.h"

// GCC takes the instruction sets for a whole region; clang needs them as an attribute on every
// function of it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "platform/d3d/vector256.h"
#include "platform/d3d/block_kernels.h"

SpanKernel Avx2SpanKernel(const PixelPipeline& pipeline, const FusedStates& states) {
  if (!BlockKernelsDraw(pipeline, states)) return nullptr;
  return ChooseKernel<BlockKernels<vec::Vectors256>>(states);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

SpanKernel Avx2SpanKernel(const PixelPipeline&, const FusedStates&) { return nullptr; }

#endif

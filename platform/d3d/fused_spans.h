#pragma once
// Fused span kernels for the common state combinations: several pixels at a time through depth
// test, texturing, stage 0, blending, dither and packing, with no per-pixel branches on state.
// Sixteen-pixel AVX-512 kernels where the processor has AVX-512 (with VBMI and VNNI), eight-pixel
// AVX2 ones where it has AVX2, four-pixel SSE2 ones otherwise.

#include "platform/d3d/span_setup.h"

// The fused kernel of the chosen set (Fastest, EightWide or FourWide) covering the pipeline's states with the
// given filter, or null when none does.
SpanKernel FusedSpanKernel(const PixelPipeline& pipeline, bool bilinear, KernelChoice choice);

// Null when the build or the processor lacks the instruction set.
SpanKernel Sse2SpanKernel(const FusedStates& states);
SpanKernel Avx2SpanKernel(const PixelPipeline& pipeline, const FusedStates& states);
SpanKernel Avx512SpanKernel(const PixelPipeline& pipeline, const FusedStates& states);

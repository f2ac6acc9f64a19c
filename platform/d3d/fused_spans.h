#pragma once
// Fused span kernels for the common state combinations: several pixels at a time through depth
// test, texturing, stage 0, blending, dither and packing, with no per-pixel branches on state.
// One family of them per vector width (KernelFamily): sixteen pixels at a time with AVX-512 (with
// VBMI and VNNI) or with AVX2 (256-bit vectors from the portable kernels' source), and eight in
// portable 128-bit vectors.

#include "platform/d3d/span_setup.h"

// The fused kernel covering the pipeline's states with the given filter, from the family given or
// the next narrower one that has one and that the processor runs, or null when none does.
SpanKernel FusedSpanKernel(const PixelPipeline& pipeline, bool bilinear, KernelFamily family);

// Each family's kernel for the states, or null when it has none or the build lacks the
// instruction set. Only for processors that run the family.
SpanKernel PortableSpanKernel(const PixelPipeline& pipeline, const FusedStates& states);
SpanKernel Avx2SpanKernel(const PixelPipeline& pipeline, const FusedStates& states);
SpanKernel Avx512SpanKernel(const PixelPipeline& pipeline, const FusedStates& states);

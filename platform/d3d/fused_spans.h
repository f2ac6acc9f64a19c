#pragma once
// Fused span kernels for the common state combinations: four pixels at a time through depth test,
// texturing, stage 0, blending, dither and packing, with no per-pixel branches on state.

#include "platform/d3d/pixel_pipeline.h"

// The fused kernel covering the pipeline's states with the given filter, or null when none does.
SpanKernel FusedSpanKernel(const PixelPipeline& pipeline, bool bilinear);

#pragma once
// Drawing a triangle's spans, row by row: runs of up to kPixelRun pixels are depth-tested, textured
// with perspective-correct coordinates, combined and written. The common state combinations have
// fused kernels; every other one goes through the stages one run at a time.

#include "platform/d3d/kernel_family.h"
#include "platform/d3d/pixel_ops.h"
#include "platform/d3d/texture_sampler.h"
#include "platform/d3d/triangle_setup.h"

struct PixelPipeline;
// Draws the spans of a triangle's rows firstY to lastY.
using SpanKernel = void (*)(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY);

struct PixelPipeline {
  DepthState depth;
  CombineState combine;
  OutputState output;
  TextureSampler sampler;
  bool textured = false;
  bool bilinearMinify = false, bilinearMagnify = false;
  SpanKernel kernels[2] = {};  // for magnified and minified triangles
  bool staged = false;         // one of them goes through the stages, which read every varying
};

// Picks the kernels for the states above; call after changing them. The fused kernels come from
// the family given, or from the next narrower one where the processor lacks it or the family has
// none for these states; states no fused kernel covers go through the stages.
void SelectSpanKernels(PixelPipeline* pipeline, KernelFamily family = ChosenKernelFamily());

// Every pixel through the stages one after another: the reference the fused kernels are tested
// against.
void SelectStagedSpans(PixelPipeline* pipeline);

inline void DrawTriangleRows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY) {
  pipeline.kernels[triangle.minified ? 1 : 0](pipeline, triangle, firstY, lastY);
}

#pragma once
// Drawing one span of a triangle: runs of up to kPixelRun pixels are depth-tested, their varyings
// interpolated (perspective-correct at the ends of each run, linear in between), textured,
// combined and written.

#include "platform/d3d/pixel_ops.h"
#include "platform/d3d/texture_sampler.h"
#include "platform/d3d/triangle_setup.h"

struct PixelPipeline {
  DepthState depth;
  CombineState combine;
  OutputState output;
  TextureSampler sampler;
  bool textured = false;
  bool bilinearMinify = false, bilinearMagnify = false;
};

void DrawSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1);

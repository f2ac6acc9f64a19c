#pragma once
// What the render and texture stage states ask of the pipeline, read once the same way for
// every device: the software rasterizer's stages and the hardware device's GL states both take
// their choices from here.

#include "platform/d3d/device_state.h"
#include "platform/d3d/pixel_ops.h"
#include "platform/d3d/triangle_setup.h"

struct PipelineChoices {
  CullMode cull = CullMode::None;
  bool perspective = false;
  bool depthTest = false, depthWrite = false;
  D3DCMPFUNC depthCompare = D3DCMP_LESSEQUAL;
  CombineState combine;
  bool textureUsed = false;  // stage 0 reads its texture
  bool bilinearMinify = false, bilinearMagnify = false;
  bool blend = false;
  D3DBLEND source = D3DBLEND_ONE, destination = D3DBLEND_ZERO;
  bool dither = false;  // asked for; it applies to targets with fewer than 8 bits a channel
};

// hasDepthBuffer: whether the target has a depth buffer, without which depth is neither tested
// nor written whatever the states say.
PipelineChoices ReadPipelineChoices(const DeviceState& state, bool hasDepthBuffer);

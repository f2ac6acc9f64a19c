// The fused span kernels in 128-bit vectors: eight pixels a block.
#include "platform/d3d/block_kernels.h"

SpanKernel PortableSpanKernel(const PixelPipeline& pipeline, const FusedStates& states) {
  if (!BlockKernelsDraw(pipeline, states)) return nullptr;
  return ChooseKernel<BlockKernels<vec::Vectors128>>(states);
}

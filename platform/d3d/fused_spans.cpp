/*
 * Decides whether a draw's states fit a fused span kernel, picks the kernel, and works out the
 * start values and steps for a span. ClassifyFusedStates reduces the pipeline to a small
 * FusedStates, which selects the kernel in FusedSpanKernel and tells PrepareSpan which parts of
 * the span setup to fill. States outside the supported combinations give a null kernel, so the
 * caller must be ready for that.
 */
#include "platform/d3d/fused_spans.h"

#include <algorithm>

// On false, states may be only partly filled and must not be used.
bool ClassifyFusedStates(const PixelPipeline& pipeline, bool bilinear, FusedStates* states) {
  const CombineState& combine = pipeline.combine;
  const OutputState& output = pipeline.output;
  const DepthState& depth = pipeline.depth;
  if (combine.addSpecular) return false;
  if (output.format != PixelFormat::Rgb565 && output.format != PixelFormat::Xrgb8888 &&
      output.format != PixelFormat::Argb8888)
    return false;
  states->target565 = output.format == PixelFormat::Rgb565;
  states->blend = Blending::None;
  // Source one with destination zero simply replaces the target, so it passes as no blending;
  // other pairs than these three are refused.
  if (output.blend) {
    if (output.source == D3DBLEND_ONE && output.destination == D3DBLEND_ONE)
      states->blend = Blending::Add;
    else if (output.source == D3DBLEND_SRCALPHA && output.destination == D3DBLEND_INVSRCALPHA)
      states->blend = Blending::Alpha;
    else if (!(output.source == D3DBLEND_ONE && output.destination == D3DBLEND_ZERO))
      return false;
  }
  states->depth = DepthBuffer::None;
  // A buffer that is neither tested nor written counts as no buffer, whatever its format.
  if (depth.buffer && (depth.test || depth.write)) {
    if (depth.format == PixelFormat::Depth16)
      states->depth = DepthBuffer::Bits16;
    else if (depth.format == PixelFormat::Depth32)
      states->depth = DepthBuffer::Bits32;
    else
      return false;
  }
  // The alpha a stage computes reaches the picture only through alpha blending or an alpha
  // channel in the target; elsewhere its operation does not matter.
  const bool alphaShows = states->blend == Blending::Alpha || output.format == PixelFormat::Argb8888;
  // Texture times diffuse in all four channels; without a texture that is the diffuse colour.
  const bool modulateBoth =
      combine.colourOp == D3DTOP_MODULATE && combine.colourArg1 != combine.colourArg2 &&
      (!alphaShows || (combine.alphaOp == D3DTOP_MODULATE && combine.alphaArg1 != combine.alphaArg2));
  const bool textureOnly =
      combine.colourOp == D3DTOP_SELECTARG1 && combine.colourArg1 == StageArgument::Texture &&
      (!alphaShows || (combine.alphaOp == D3DTOP_SELECTARG1 && combine.alphaArg1 == StageArgument::Texture));
  states->texture = Texturing::None;
  if (pipeline.textured) {
    if (!modulateBoth && !textureOnly) return false;
    // Wrapping by masks, and texel offsets from 16-bit row and column numbers.
    const TextureSampler& sampler = pipeline.sampler;
    // 0x7FFF, or 32767, is the largest signed 16-bit number.
    if (!sampler.powerOfTwo || sampler.rowLength > 0x7FFF || sampler.height > 0x7FFF) return false;
    states->texture = bilinear ? Texturing::Bilinear : Texturing::Point;
  } else if (!modulateBoth) {
    return false;
  }
  // False only when the texture alone gives the colour. An untextured span keeps it true, with the
  // diffuse colour as the result.
  states->modulate = !(states->texture != Texturing::None && textureOnly);
  return true;
}

// Fills only the groups that states calls for and leaves the others untouched, so the kernel must
// have been chosen from the same states.
void PrepareSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, const FusedStates& states, int y,
                 int x0, int x1, SpanSetup* span) {
  const double rowY = y, first = x0;

  if (states.texture != Texturing::None) {
    const TextureSampler& sampler = pipeline.sampler;
    // Bilinear filtering blends between texel centres, which lie half a texel in, so the position
    // moves back by 0.5 before its whole part picks the first texel.
    const double shift = states.texture == Texturing::Bilinear ? 0.5 : 0.0;
    // Texture positions are in 1/256 texel: at width 64, a coordinate of 0.5 becomes 0.5 * 64 *
    // 256 = 8192, which is texel 32. The bilinear shift of -128 then makes it 31.5.
    const double uScale = sampler.width * 256.0, vScale = sampler.height * 256.0;
    const Plane& u = triangle.varyings[kU];
    const Plane& v = triangle.varyings[kV];
    span->uStart = static_cast<float>(u.At(first, rowY) * uScale);
    span->uStep = static_cast<float>(u.dx * uScale);
    span->vStart = static_cast<float>(v.At(first, rowY) * vScale);
    span->vStep = static_cast<float>(v.dx * vScale);
    span->rhwStart = static_cast<float>(triangle.rhw.At(first, rowY));
    span->rhwStep = static_cast<float>(triangle.rhw.dx);
    span->uBias = static_cast<float>((triangle.textureOffsetU - shift) * 256.0);
    span->vBias = static_cast<float>((triangle.textureOffsetV - shift) * 256.0);
  }

  if (states.depth == DepthBuffer::Bits16) {
    // Depth 0 to 1 spreads over 0 to 65535. A float's 24 bits of precision hold that range but not
    // 32-bit depths, which SpanDepth32 works out instead.
    span->depthStart = static_cast<float>(triangle.z.At(first, rowY) * 65535.0);
    span->depthStep = static_cast<float>(triangle.z.dx * 65535.0);
  } else if (states.depth == DepthBuffer::Bits32) {
    SpanDepth32(triangle, y, x0, x1, &span->depth32Start, &span->depth32Step);
  }

  if (states.modulate) {
    const SpanColourSteps colour = SpanColour(triangle, y, x0, x1);
    vec::StoreLow(span->colourStart, colour.start);
    vec::StoreLow(span->colourStep, colour.step);
  }
}

SpanKernel FusedSpanKernel(const PixelPipeline& pipeline, bool bilinear, KernelFamily family) {
  FusedStates states;
  if (!ClassifyFusedStates(pipeline, bilinear, &states)) return nullptr;
  // Caps the request at what the processor runs, since a wider kernel would stop on an illegal
  // instruction. The comparison relies on the enumeration being ordered narrowest first.
  family = std::min(family, WidestKernelFamily());
  // A null from one family leads to the next narrower one; the portable result is returned as it
  // is, null included.
  SpanKernel kernel = family == KernelFamily::Avx512 ? Avx512SpanKernel(pipeline, states) : nullptr;
  if (!kernel && family >= KernelFamily::Avx2) kernel = Avx2SpanKernel(pipeline, states);
  return kernel ? kernel : PortableSpanKernel(pipeline, states);
}

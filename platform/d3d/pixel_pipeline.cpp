/*
 * Picks the two span kernels of a pipeline, one for magnified and one for minified textures, and
 * supplies the general path for states no fused kernel covers. On that path StagedRows walks a
 * triangle's rows, and StagedSpan takes each row in runs through depth test, interpolation,
 * sampling, combination and output. The choice is derived from the pipeline's states and filters,
 * so these must be set before a selection and a change to them calls for a new one.
 */
#include "platform/d3d/pixel_pipeline.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d/fused_spans.h"
#include "platform/d3d/rasterizer.h"
#include "platform/d3d/span_stepping.h"

namespace {

using namespace span_stepping;

// Where the varyings of a run come from: values at its first and last pixel.
struct RunEnds {
  // Only the entries in the range asked of VaryingEnds are filled; the others hold no usable
  // value.
  double start[kVaryingCount], end[kVaryingCount];
};

// Under perspective the planes hold each value multiplied by rhw, which is what runs linearly
// across the screen; dividing by rhw restores it. A value of 100 at rhw 0.5 is held as 50 and
// multiplied by w = 2. Where rhw is not positive, w becomes 0, so the result is 0 instead of an
// infinity.
void VaryingEnds(const TriangleSetup& triangle, double y, double xs, double xe, int first, int last, RunEnds* ends) {
  double wStart = 1.0, wEnd = 1.0;
  if (triangle.perspective) {
    const double rhwStart = triangle.rhw.At(xs, y), rhwEnd = triangle.rhw.At(xe, y);
    wStart = rhwStart > 0.0 ? 1.0 / rhwStart : 0.0;
    wEnd = rhwEnd > 0.0 ? 1.0 / rhwEnd : 0.0;
  }
  for (int k = first; k <= last; ++k) {
    ends->start[k] = triangle.varyings[k].At(xs, y) * wStart;
    ends->end[k] = triangle.varyings[k].At(xe, y) * wEnd;
  }
}

// Depth in 40.24 fixed point of the buffer's units, clamped to 0..1 at both ends of the run.
void DepthEnds(const TriangleSetup& triangle, double y, double xs, int count, PixelFormat format, std::int64_t* start,
               std::int64_t* step) {
  // 16777216 is 2²⁴, the 24 fraction bits, and the 8388608 added below is half a unit, so that
  // dropping the fraction rounds to nearest. Depth 0.5 in a 16-bit buffer is 32767.5 units and
  // comes out as 32768.
  const double scale = (format == PixelFormat::Depth16 ? 65535.0 : 4294967295.0) * 16777216.0;
  const double zStart = std::clamp(triangle.z.At(xs, y), 0.0, 1.0);
  const double zEnd = std::clamp(triangle.z.At(xs + count - 1, y), 0.0, 1.0);
  *start = static_cast<std::int64_t>(zStart * scale + 8388608.0);
  const std::int64_t end = static_cast<std::int64_t>(zEnd * scale + 8388608.0);
  *step = BoundedStep(*start, end, count);
}

// The clamp keeps the whole part within eight bits. Without it, a value beyond 0..255 would spill
// into the neighbouring channels when packed.
std::int32_t ColourToFixed(double value) {
  return static_cast<std::int32_t>(std::clamp(value, 0.0, 255.0) * kFixedOne);
}

// Colours (four channels from `first`) across a run as packed ARGB. Specular has no alpha.
void InterpolateColours(const double* start, const double* end, int count, bool withAlpha, std::uint32_t* colours) {
  std::int32_t value[4], step[4];
  for (int c = 0; c < 4; ++c) {
    // The fourth entry is not even read without alpha, because VaryingEnds fills only three for
    // specular.
    const bool used = c < 3 || withAlpha;
    value[c] = ColourToFixed(used ? start[c] : 0.0);
    step[c] = BoundedStep(value[c], ColourToFixed(used ? end[c] : 0.0), count);
  }
  for (int i = 0; i < count; ++i) {
    // The inputs come as red, green, blue, alpha, while the packed colour has alpha on top, so
    // index 3 goes to the highest byte and 0 to the one below.
    colours[i] = (static_cast<std::uint32_t>(value[3] >> 16) << 24) | (static_cast<std::uint32_t>(value[0] >> 16) << 16) |
                 (static_cast<std::uint32_t>(value[1] >> 16) << 8) | static_cast<std::uint32_t>(value[2] >> 16);
    for (int c = 0; c < 4; ++c) value[c] += step[c];
  }
}

// Every state combination, one stage after another over each run. Colours are perspective-correct
// at the ends of each run and linear in between.
template <bool Bilinear>
void StagedSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  const double rowY = y;
  const bool depthUsed = pipeline.depth.buffer && (pipeline.depth.test || pipeline.depth.write);
  const double texelShift = Bilinear ? 0.5 : 0.0;
  const bool specular = pipeline.combine.addSpecular;
  std::uint32_t depth[kPixelRun], diffuse[kPixelRun], specularColours[kPixelRun], texels[kPixelRun],
      colours[kPixelRun];
  std::int32_t u[kPixelRun], v[kPixelRun];

  // x1 is exclusive and the last run may be short: a span of 37 pixels is drawn as 16, 16 and 5.
  for (int x = x0; x < x1; x += kPixelRun) {
    const int count = std::min(kPixelRun, x1 - x);
    // One bit for each pixel of the run: 5 pixels give 0x1F, a full run 0xFFFF.
    PixelMask mask = (1u << count) - 1;
    const double xs = x, xe = x + count - 1;
    if (depthUsed) {
      std::int64_t z, dz;
      DepthEnds(triangle, rowY, xs, count, pipeline.depth.format, &z, &dz);
      // The shift drops the 24 fraction bits. A 64-bit value is needed, as a 32-bit depth alone
      // already fills half of it.
      for (int i = 0; i < count; ++i, z += dz) depth[i] = static_cast<std::uint32_t>(z >> 24);
      mask = TestDepth(pipeline.depth, x, y, depth, count, mask);
      // A fully hidden run skips the costly sampling and colour work.
      if (!mask) continue;
    }
    RunEnds ends;
    // One range covers both colours, which relies on the specular varyings being numbered after
    // the diffuse ones.
    VaryingEnds(triangle, rowY, xs, xe, kRed, specular ? kSpecularBlue : kAlpha, &ends);
    const std::uint32_t* texelSource = nullptr;
    if (pipeline.textured) {
      // Texture coordinates are perspective-correct at every pixel.
      const TextureSampler& sampler = pipeline.sampler;
      for (int i = 0; i < count; ++i) {
        const double px = x + i;
        double w = 1.0;
        if (triangle.perspective) {
          // The division is repeated for each pixel, unlike for colours, where it is done only at
          // the ends of the run.
          const double rhw = triangle.rhw.At(px, rowY);
          w = rhw > 0.0 ? 1.0 / rhw : 0.0;
        }
        // The coordinate is scaled to texels, then moved back by half a texel for bilinear
        // filtering, so that whole numbers fall on texel centres. With u = 0.25 on a width of 64
        // and no perspective, 16 − 0.5 = 15.5 lies midway between the centres of texels 15 and 16.
        u[i] = WrappedTexel(triangle.varyings[kU].At(px, rowY) * w * sampler.width - texelShift, sampler.width,
                            sampler.inverseWidth);
        v[i] = WrappedTexel(triangle.varyings[kV].At(px, rowY) * w * sampler.height - texelShift, sampler.height,
                            sampler.inverseHeight);
      }
      if (Bilinear)
        SampleBilinear(sampler, u, v, count, texels);
      else
        SamplePoint(sampler, u, v, count, texels);
      texelSource = texels;
    }
    // Without a texture texelSource is still null here, which CombineColours reads as opaque
    // white.
    InterpolateColours(&ends.start[kRed], &ends.end[kRed], count, true, diffuse);
    if (specular) InterpolateColours(&ends.start[kSpecularRed], &ends.end[kSpecularRed], count, false, specularColours);
    CombineColours(pipeline.combine, texelSource, diffuse, specular ? specularColours : nullptr, count, colours);
    WritePixels(pipeline.output, x, y, colours, count, mask);
  }
}

// Has the signature of a SpanKernel, so that it can stand in for a fused kernel. The filter is a
// template argument, which settles it once for the whole triangle.
template <bool Bilinear>
void StagedRows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY) {
  TriangleRows rows(triangle, firstY, lastY);
  for (int y, x0, x1; rows.Next(&y, &x0, &x1);) StagedSpan<Bilinear>(pipeline, triangle, y, x0, x1);
}

}  // namespace

// Fills both kernel slots, 0 for magnified and 1 for minified. The two are looked up separately
// because their filters may differ.
void SelectSpanKernels(PixelPipeline* pipeline, KernelFamily family) {
  // Cleared first and set again if either slot falls back, so it is true even when only one of
  // them is staged.
  pipeline->staged = false;
  for (int minified = 0; minified < 2; ++minified) {
    const bool bilinear = minified ? pipeline->bilinearMinify : pipeline->bilinearMagnify;
    SpanKernel kernel = FusedSpanKernel(*pipeline, bilinear, family);
    if (!kernel) {
      kernel = bilinear ? StagedRows<true> : StagedRows<false>;
      pipeline->staged = true;
    }
    pipeline->kernels[minified] = kernel;
  }
}

// Gives both slots the staged path without looking for a fused kernel, whatever the states are.
void SelectStagedSpans(PixelPipeline* pipeline) {
  pipeline->staged = true;
  pipeline->kernels[0] = pipeline->bilinearMagnify ? StagedRows<true> : StagedRows<false>;
  pipeline->kernels[1] = pipeline->bilinearMinify ? StagedRows<true> : StagedRows<false>;
}

#include "platform/d3d/pixel_pipeline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFixedOne = 65536.0;
// Texture coordinates are kept within this many texels of the texture so that 16.16 values fit.
constexpr double kLargestTexel = 16384.0;

std::int32_t ToFixed(double value) {
  value = std::clamp(value, -kLargestTexel, kLargestTexel);
  return static_cast<std::int32_t>(std::lround(value * kFixedOne));
}

// Fills values[0..count) from start to end in 16.16 steps.
void Interpolate(std::int32_t start, std::int32_t end, int count, std::int32_t* values) {
  const std::int32_t step = count > 1 ? static_cast<std::int32_t>((static_cast<std::int64_t>(end) - start) / (count - 1)) : 0;
  std::int32_t value = start;
  for (int i = 0; i < count; ++i, value += step) values[i] = value;
}

// Texture coordinate pair at both ends of a run, in texels, moved by whole texture repeats
// towards the texture so that they fit the fixed-point range.
void TexelEnds(double start, double end, int size, std::int32_t* fixedStart, std::int32_t* fixedEnd) {
  if (!std::isfinite(start) || !std::isfinite(end)) start = end = 0.0;
  const double repeats = std::floor(start / size) * size;
  *fixedStart = ToFixed(start - repeats);
  *fixedEnd = ToFixed(end - repeats);
}

std::int32_t ColourToFixed(double value) { return static_cast<std::int32_t>(std::clamp(value, 0.0, 255.0) * kFixedOne); }

std::uint32_t PackColour(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
  return (static_cast<std::uint32_t>(a >> 16) << 24) | (static_cast<std::uint32_t>(r >> 16) << 16) |
         (static_cast<std::uint32_t>(g >> 16) << 8) | static_cast<std::uint32_t>(b >> 16);
}

// Colours (first of four channels at `first`) across a run, as packed ARGB. Specular has no alpha.
void InterpolateColours(const double* start, const double* end, int count, bool withAlpha, std::uint32_t* colours) {
  std::int32_t value[4], step[4];
  for (int c = 0; c < 4; ++c) {
    const double s = c < 3 || withAlpha ? start[c] : 0.0, e = c < 3 || withAlpha ? end[c] : 0.0;
    value[c] = ColourToFixed(s);
    step[c] = count > 1 ? (ColourToFixed(e) - value[c]) / (count - 1) : 0;
  }
  for (int i = 0; i < count; ++i) {
    colours[i] = PackColour(value[0], value[1], value[2], value[3]);
    for (int c = 0; c < 4; ++c) value[c] += step[c];
  }
}

}  // namespace

void DrawSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  const double rowY = y;
  const bool depthUsed = pipeline.depth.buffer && (pipeline.depth.test || pipeline.depth.write);
  const double depthScale = pipeline.depth.format == PixelFormat::Depth16 ? 65535.0 : 4294967295.0;
  const bool bilinear = triangle.minified ? pipeline.bilinearMinify : pipeline.bilinearMagnify;
  const double texelShift = bilinear ? 0.5 : 0.0;
  const bool specular = pipeline.combine.addSpecular;

  std::uint32_t depth[kPixelRun], diffuse[kPixelRun], specularColours[kPixelRun], texels[kPixelRun],
      colours[kPixelRun];
  std::int32_t u[kPixelRun], v[kPixelRun];

  // A flat-coloured triangle has the same colours everywhere.
  if (triangle.flatColour) {
    double flat[kVaryingCount];
    const double w = triangle.perspective ? 1.0 / triangle.rhw.At(x0, rowY) : 1.0;
    for (int k = kRed; k < kVaryingCount; ++k) flat[k] = triangle.varyings[k].At(x0, rowY) * w;
    InterpolateColours(&flat[kRed], &flat[kRed], kPixelRun, true, diffuse);
    if (specular) InterpolateColours(&flat[kSpecularRed], &flat[kSpecularRed], kPixelRun, false, specularColours);
  }

  for (int x = x0; x < x1; x += kPixelRun) {
    const int count = std::min(kPixelRun, x1 - x);
    PixelMask mask = count == 32 ? ~0u : (1u << count) - 1;
    const double xs = x, xe = x + count - 1;

    if (depthUsed) {
      const double z0 = triangle.z.At(xs, rowY), dz = triangle.z.dx;
      for (int i = 0; i < count; ++i) {
        const double z = std::clamp(z0 + dz * i, 0.0, 1.0);
        depth[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(z * depthScale + 0.5));
      }
      mask = TestDepth(pipeline.depth, x, y, depth, count, mask);
      if (!mask) continue;
    }

    // Varyings at the first and last pixel of the run.
    double start[kVaryingCount], end[kVaryingCount];
    double wStart = 1.0, wEnd = 1.0;
    if (triangle.perspective) {
      const double rhwStart = triangle.rhw.At(xs, rowY), rhwEnd = triangle.rhw.At(xe, rowY);
      wStart = rhwStart > 0.0 ? 1.0 / rhwStart : 0.0;
      wEnd = rhwEnd > 0.0 ? 1.0 / rhwEnd : 0.0;
    }
    const int lastVarying = triangle.flatColour ? kV : (specular ? kSpecularBlue : kAlpha);
    for (int k = pipeline.textured ? kU : kRed; k <= lastVarying; ++k) {
      start[k] = triangle.varyings[k].At(xs, rowY) * wStart;
      end[k] = triangle.varyings[k].At(xe, rowY) * wEnd;
    }

    const std::uint32_t* texelSource = nullptr;
    if (pipeline.textured) {
      const TextureSampler& sampler = pipeline.sampler;
      std::int32_t uStart, uEnd, vStart, vEnd;
      TexelEnds(start[kU] * sampler.width - texelShift, end[kU] * sampler.width - texelShift, sampler.width, &uStart,
                &uEnd);
      TexelEnds(start[kV] * sampler.height - texelShift, end[kV] * sampler.height - texelShift, sampler.height,
                &vStart, &vEnd);
      Interpolate(uStart, uEnd, count, u);
      Interpolate(vStart, vEnd, count, v);
      if (bilinear)
        SampleBilinear(sampler, u, v, count, texels);
      else
        SamplePoint(sampler, u, v, count, texels);
      texelSource = texels;
    }
    if (!triangle.flatColour) {
      InterpolateColours(&start[kRed], &end[kRed], count, true, diffuse);
      if (specular) InterpolateColours(&start[kSpecularRed], &end[kSpecularRed], count, false, specularColours);
    }

    CombineColours(pipeline.combine, texelSource, diffuse, specular ? specularColours : nullptr, count, colours);
    WritePixels(pipeline.output, x, y, colours, count, mask);
  }
}

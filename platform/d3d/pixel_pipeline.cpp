#include "platform/d3d/pixel_pipeline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFixedOne = 65536.0;
// Texture coordinates are kept within this many texels of the texture so that 16.16 values fit.
constexpr double kLargestTexel = 16384.0;

std::int32_t ToFixed(double value) {
  value = std::clamp(value, -kLargestTexel, kLargestTexel);
  return static_cast<std::int32_t>(value * kFixedOne + (value >= 0.0 ? 0.5 : -0.5));
}

double Floor(double value) {
  const double truncated = static_cast<double>(static_cast<std::int64_t>(value));
  return truncated > value ? truncated - 1.0 : truncated;
}

// Texture coordinates at both ends of a run, in texels, moved by whole texture repeats towards
// the texture so that they fit the fixed-point range.
void TexelEnds(double start, double end, int size, double inverseSize, std::int32_t* fixedStart,
               std::int32_t* fixedEnd) {
  constexpr double kFar = 1e12;
  if (!(std::fabs(start) < kFar && std::fabs(end) < kFar)) start = end = 0.0;
  const double repeats = Floor(start * inverseSize) * size;
  *fixedStart = ToFixed(start - repeats);
  *fixedEnd = ToFixed(end - repeats);
}

// The step from start to end over count pixels, rounded.
struct Reciprocals {
  double of[kPixelRun + 1];
  constexpr Reciprocals() : of() {
    for (int n = 1; n <= kPixelRun; ++n) of[n] = 1.0 / n;
  }
};
constexpr Reciprocals kReciprocals;

inline double Divide(double value, int steps) {
  return steps <= kPixelRun ? value * kReciprocals.of[steps] : value / steps;
}

template <typename Integer>
inline Integer Step(Integer start, Integer end, int count) {
  if (count < 2) return 0;
  const double exact = Divide(static_cast<double>(static_cast<std::int64_t>(end) - start), count - 1);
  return static_cast<Integer>(static_cast<std::int64_t>(exact + (exact >= 0.0 ? 0.5 : -0.5)));
}

// The same, but never so far that count − 1 steps pass the end: for values that must stay in range.
template <typename Integer>
inline Integer BoundedStep(Integer start, Integer end, int count) {
  const std::int64_t difference = static_cast<std::int64_t>(end) - start;
  std::int64_t step = Step(start, end, count);
  const std::int64_t reached = step * (count - 1);
  if (difference >= 0 ? reached > difference : reached < difference) step += difference >= 0 ? -1 : 1;
  return static_cast<Integer>(step);
}

// Where the varyings of a run come from: values at its first and last pixel.
struct RunEnds {
  double start[kVaryingCount], end[kVaryingCount];
};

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
  const double scale = (format == PixelFormat::Depth16 ? 65535.0 : 4294967295.0) * 16777216.0;
  const double zStart = std::clamp(triangle.z.At(xs, y), 0.0, 1.0);
  const double zEnd = std::clamp(triangle.z.At(xs + count - 1, y), 0.0, 1.0);
  *start = static_cast<std::int64_t>(zStart * scale + 8388608.0);
  const std::int64_t end = static_cast<std::int64_t>(zEnd * scale + 8388608.0);
  *step = BoundedStep(*start, end, count);
}

std::int32_t ColourToFixed(double value) {
  return static_cast<std::int32_t>(std::clamp(value, 0.0, 255.0) * kFixedOne);
}

// Colours (four channels from `first`) across a run as packed ARGB. Specular has no alpha.
void InterpolateColours(const double* start, const double* end, int count, bool withAlpha, std::uint32_t* colours) {
  std::int32_t value[4], step[4];
  for (int c = 0; c < 4; ++c) {
    const bool used = c < 3 || withAlpha;
    value[c] = ColourToFixed(used ? start[c] : 0.0);
    step[c] = BoundedStep(value[c], ColourToFixed(used ? end[c] : 0.0), count);
  }
  for (int i = 0; i < count; ++i) {
    colours[i] = (static_cast<std::uint32_t>(value[3] >> 16) << 24) | (static_cast<std::uint32_t>(value[0] >> 16) << 16) |
                 (static_cast<std::uint32_t>(value[1] >> 16) << 8) | static_cast<std::uint32_t>(value[2] >> 16);
    for (int c = 0; c < 4; ++c) value[c] += step[c];
  }
}

// Every state combination, one stage after another over each run.
template <bool Bilinear>
void StagedSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  const double rowY = y;
  const bool depthUsed = pipeline.depth.buffer && (pipeline.depth.test || pipeline.depth.write);
  const double texelShift = Bilinear ? 0.5 : 0.0;
  const bool specular = pipeline.combine.addSpecular;
  std::uint32_t depth[kPixelRun], diffuse[kPixelRun], specularColours[kPixelRun], texels[kPixelRun],
      colours[kPixelRun];
  std::int32_t u[kPixelRun], v[kPixelRun];

  for (int x = x0; x < x1; x += kPixelRun) {
    const int count = std::min(kPixelRun, x1 - x);
    PixelMask mask = (1u << count) - 1;
    const double xs = x, xe = x + count - 1;
    if (depthUsed) {
      std::int64_t z, dz;
      DepthEnds(triangle, rowY, xs, count, pipeline.depth.format, &z, &dz);
      for (int i = 0; i < count; ++i, z += dz) depth[i] = static_cast<std::uint32_t>(z >> 24);
      mask = TestDepth(pipeline.depth, x, y, depth, count, mask);
      if (!mask) continue;
    }
    RunEnds ends;
    VaryingEnds(triangle, rowY, xs, xe, pipeline.textured ? kU : kRed, specular ? kSpecularBlue : kAlpha, &ends);
    const std::uint32_t* texelSource = nullptr;
    if (pipeline.textured) {
      const TextureSampler& sampler = pipeline.sampler;
      std::int32_t uStart, uEnd, vStart, vEnd;
      TexelEnds(ends.start[kU] * sampler.width - texelShift, ends.end[kU] * sampler.width - texelShift, sampler.width,
                sampler.inverseWidth, &uStart, &uEnd);
      TexelEnds(ends.start[kV] * sampler.height - texelShift, ends.end[kV] * sampler.height - texelShift,
                sampler.height, sampler.inverseHeight, &vStart, &vEnd);
      const std::int32_t du = Step(uStart, uEnd, count), dv = Step(vStart, vEnd, count);
      for (int i = 0; i < count; ++i) {
        u[i] = uStart + du * i;
        v[i] = vStart + dv * i;
      }
      if (Bilinear)
        SampleBilinear(sampler, u, v, count, texels);
      else
        SamplePoint(sampler, u, v, count, texels);
      texelSource = texels;
    }
    InterpolateColours(&ends.start[kRed], &ends.end[kRed], count, true, diffuse);
    if (specular) InterpolateColours(&ends.start[kSpecularRed], &ends.end[kSpecularRed], count, false, specularColours);
    CombineColours(pipeline.combine, texelSource, diffuse, specular ? specularColours : nullptr, count, colours);
    WritePixels(pipeline.output, x, y, colours, count, mask);
  }
}

#if defined(__SSE2__)

enum class Texturing { None, Point, Bilinear };
enum class Blending { None, Add, Alpha };

// Ordered dither as a saturating byte add before dropping to 5-6-5: blue, green, red, alpha.
std::uint32_t DitherBias(int x, int y) {
  static constexpr std::uint8_t kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const std::uint32_t threshold = kMatrix[y & 3][x & 3];
  return (threshold >> 1) | ((threshold >> 2) << 8) | ((threshold >> 1) << 16);
}

// Which of less, equal and greater pass a compare function, as bits 0, 1 and 2.
unsigned DepthPassBits(D3DCMPFUNC compare) {
  switch (compare) {
    case D3DCMP_NEVER: return 0;
    case D3DCMP_LESS: return 1;
    case D3DCMP_EQUAL: return 2;
    case D3DCMP_LESSEQUAL: return 3;
    case D3DCMP_GREATER: return 4;
    case D3DCMP_NOTEQUAL: return 5;
    case D3DCMP_GREATEREQUAL: return 6;
    case D3DCMP_ALWAYS: break;
  }
  return 7;
}

inline bool DepthPasses(unsigned passBits, std::uint32_t incoming, std::uint32_t stored) {
  const unsigned outcome = static_cast<unsigned>(incoming >= stored) + static_cast<unsigned>(incoming > stored);
  return (passBits >> outcome) & 1;
}

// The fused kernel of the common states: stage 0 modulating texture and diffuse colour (or
// either alone), no specular, blending off, additive or by source alpha, 16- or 32-bit target.
template <bool Target565, Texturing Texture, bool Modulate, Blending Blend>
void FusedSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  const double rowY = y;
  const DepthState& depth = pipeline.depth;
  const bool depthUsed = depth.buffer && (depth.test || depth.write);
  const bool depth16 = depth.format == PixelFormat::Depth16;
  const unsigned passBits = DepthPassBits(depth.test ? depth.compare : D3DCMP_ALWAYS);
  const std::int64_t largestDepth = depth16 ? 0xFFFF : 0xFFFFFFFF;
  // Depth is linear along the row: 40.24 fixed point of the buffer's units from the span's start.
  std::int64_t z = 0, dz = 0;
  if (depthUsed) {
    const double scale = static_cast<double>(largestDepth) * 16777216.0;
    z = static_cast<std::int64_t>(std::clamp(triangle.z.At(x0, rowY), 0.0, 1.0) * scale + 8388608.0);
    dz = static_cast<std::int64_t>(triangle.z.dx * scale);
  }
  std::uint8_t* depthRow = depthUsed ? depth.buffer + static_cast<std::ptrdiff_t>(y) * depth.pitch : nullptr;
  std::uint8_t* targetRow = pipeline.output.buffer + static_cast<std::ptrdiff_t>(y) * pipeline.output.pitch;
  const std::uint32_t keepAlpha = pipeline.output.format == PixelFormat::Argb8888 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const bool dither = Target565 && pipeline.output.dither;
  const TextureSampler sampler = pipeline.sampler;
  const double texelShift = Texture == Texturing::Bilinear ? 0.5 : 0.0;
  const __m128i zero = _mm_setzero_si128();
  // Diffuse colour in 16-bit lanes (blue, green, red, alpha), 255 scaled to 65535, linear along
  // the span.
  __m128i colour = zero, colourStep = zero;
  if constexpr (Modulate || Texture == Texturing::None) {
    alignas(16) std::int16_t lanes[8] = {}, steps[8] = {};
    static constexpr int kChannel[4] = {2, 1, 0, 3};  // blue, green, red, alpha of screenColour
    const int last = x1 - 1;
    for (int c = 0; c < 4; ++c) {
      const Plane& plane = triangle.screenColour[kChannel[c]];
      const auto start = static_cast<std::int32_t>(std::clamp(plane.At(x0, rowY), 0.0, 255.0) * 257.0);
      const auto end = static_cast<std::int32_t>(std::clamp(plane.At(last, rowY), 0.0, 255.0) * 257.0);
      lanes[c] = static_cast<std::int16_t>(start);
      steps[c] = static_cast<std::int16_t>(BoundedStep(start, end, x1 - x0));
    }
    colour = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    colourStep = _mm_load_si128(reinterpret_cast<const __m128i*>(steps));
  }

  // Texture coordinates at the start of the span and then at the end of each run, which is the
  // start of the next: perspective-correct there, linear in between. Without perspective the
  // whole span is one run.
  const int runLength = triangle.perspective ? kPixelRun : x1 - x0;
  double uAt = 0.0, vAt = 0.0;
  auto texelsAt = [&](double px, double* uOut, double* vOut) {
    double w = 1.0;
    if (triangle.perspective) {
      const double rhw = triangle.rhw.At(px, rowY);
      w = rhw > 0.0 ? 1.0 / rhw : 0.0;
    }
    *uOut = triangle.varyings[kU].At(px, rowY) * w * sampler.width - texelShift;
    *vOut = triangle.varyings[kV].At(px, rowY) * w * sampler.height - texelShift;
  };
  if constexpr (Texture != Texturing::None) texelsAt(x0, &uAt, &vAt);

  for (int x = x0; x < x1; x += runLength) {
    const int count = std::min(runLength, x1 - x);
    std::int32_t u = 0, v = 0, du = 0, dv = 0;
    if constexpr (Texture != Texturing::None) {
      const bool lastRun = x + count >= x1;
      const int steps = lastRun ? count - 1 : count;
      double uNext, vNext;
      texelsAt(x + steps, &uNext, &vNext);
      std::int32_t uEnd, vEnd;
      TexelEnds(uAt, uNext, sampler.width, sampler.inverseWidth, &u, &uEnd);
      TexelEnds(vAt, vNext, sampler.height, sampler.inverseHeight, &v, &vEnd);
      du = Step(u, uEnd, steps + 1);
      dv = Step(v, vEnd, steps + 1);
      uAt = uNext;
      vAt = vNext;
    }

    for (int i = 0; i < count; ++i, z += dz, u += du, v += dv, colour = _mm_add_epi16(colour, colourStep)) {
      const int px = x + i;
      if (depthUsed) {
        const auto incoming = static_cast<std::uint32_t>(std::clamp<std::int64_t>(z >> 24, 0, largestDepth));
        if (depth16) {
          auto* stored = reinterpret_cast<std::uint16_t*>(depthRow) + px;
          if (!DepthPasses(passBits, incoming, *stored)) continue;
          if (depth.write) *stored = static_cast<std::uint16_t>(incoming);
        } else {
          auto* stored = reinterpret_cast<std::uint32_t*>(depthRow) + px;
          if (!DepthPasses(passBits, incoming, *stored)) continue;
          if (depth.write) *stored = incoming;
        }
      }
      __m128i source;
      if constexpr (Texture == Texturing::None) {
        source = _mm_srli_epi16(colour, 8);
      } else {
        source = Texture == Texturing::Bilinear ? SampleBilinearLanes(sampler, u, v) : SamplePointLanes(sampler, u, v);
        if constexpr (Modulate) {
          // t·d/255 as (t·257)·(d·257)/2^24, exact for d = 255.
          const __m128i scaled = _mm_or_si128(source, _mm_slli_epi16(source, 8));
          source = _mm_srli_epi16(_mm_mulhi_epu16(scaled, colour), 8);
        }
      }
      std::uint32_t packed;
      if constexpr (Blend == Blending::Alpha) {
        const std::uint32_t destination =
            Target565 ? UnpackArgb(PixelFormat::Rgb565, reinterpret_cast<std::uint16_t*>(targetRow)[px])
                      : (reinterpret_cast<std::uint32_t*>(targetRow)[px] | ~keepAlpha);
        const __m128i alpha = _mm_shufflelo_epi16(source, 0xFF);
        const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
        const __m128i target = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(destination)), zero);
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(target, inverse));
        sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
        packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
      } else {
        packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(source, source)));
        if constexpr (Blend == Blending::Add) {
          const std::uint32_t destination =
              Target565 ? UnpackArgb(PixelFormat::Rgb565, reinterpret_cast<std::uint16_t*>(targetRow)[px])
                        : (reinterpret_cast<std::uint32_t*>(targetRow)[px] | ~keepAlpha);
          packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(
              _mm_cvtsi32_si128(static_cast<int>(packed)), _mm_cvtsi32_si128(static_cast<int>(destination)))));
        }
      }
      if constexpr (Target565) {
        if (dither)
          packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(
              _mm_cvtsi32_si128(static_cast<int>(packed)), _mm_cvtsi32_si128(static_cast<int>(DitherBias(px, y))))));
        reinterpret_cast<std::uint16_t*>(targetRow)[px] = static_cast<std::uint16_t>(
            ((packed >> 8) & 0xF800) | ((packed >> 5) & 0x07E0) | ((packed >> 3) & 0x001F));
      } else {
        reinterpret_cast<std::uint32_t*>(targetRow)[px] = packed & keepAlpha;
      }
    }
  }
}

template <bool Target565, Texturing Texture, bool Modulate>
SpanKernel ChooseBlend(Blending blend) {
  switch (blend) {
    case Blending::None: return FusedSpan<Target565, Texture, Modulate, Blending::None>;
    case Blending::Add: return FusedSpan<Target565, Texture, Modulate, Blending::Add>;
    case Blending::Alpha: break;
  }
  return FusedSpan<Target565, Texture, Modulate, Blending::Alpha>;
}

template <bool Target565, Texturing Texture>
SpanKernel ChooseModulate(bool modulate, Blending blend) {
  return modulate ? ChooseBlend<Target565, Texture, true>(blend) : ChooseBlend<Target565, Texture, false>(blend);
}

template <bool Target565>
SpanKernel ChooseTexture(Texturing texture, bool modulate, Blending blend) {
  switch (texture) {
    case Texturing::None: return ChooseModulate<Target565, Texturing::None>(true, blend);
    case Texturing::Point: return ChooseModulate<Target565, Texturing::Point>(modulate, blend);
    case Texturing::Bilinear: break;
  }
  return ChooseModulate<Target565, Texturing::Bilinear>(modulate, blend);
}

// A fused kernel when one covers the states, else null.
SpanKernel FusedKernel(const PixelPipeline& pipeline, bool bilinear) {
  const CombineState& combine = pipeline.combine;
  const OutputState& output = pipeline.output;
  if (combine.addSpecular) return nullptr;
  if (output.format != PixelFormat::Rgb565 && output.format != PixelFormat::Xrgb8888 &&
      output.format != PixelFormat::Argb8888)
    return nullptr;
  Blending blend = Blending::None;
  if (output.blend) {
    if (output.source == D3DBLEND_ONE && output.destination == D3DBLEND_ONE)
      blend = Blending::Add;
    else if (output.source == D3DBLEND_SRCALPHA && output.destination == D3DBLEND_INVSRCALPHA)
      blend = Blending::Alpha;
    else if (!(output.source == D3DBLEND_ONE && output.destination == D3DBLEND_ZERO))
      return nullptr;
  }
  // Texture times diffuse in all four channels; without a texture that is the diffuse colour.
  const bool modulateBoth = combine.colourOp == D3DTOP_MODULATE && combine.alphaOp == D3DTOP_MODULATE &&
                            combine.colourArg1 != combine.colourArg2 && combine.alphaArg1 != combine.alphaArg2;
  const bool textureOnly = combine.colourOp == D3DTOP_SELECTARG1 && combine.colourArg1 == StageArgument::Texture &&
                           combine.alphaOp == D3DTOP_SELECTARG1 && combine.alphaArg1 == StageArgument::Texture;
  Texturing texture = Texturing::None;
  if (pipeline.textured) {
    if (!modulateBoth && !textureOnly) return nullptr;
    texture = bilinear ? Texturing::Bilinear : Texturing::Point;
  } else if (!modulateBoth) {
    return nullptr;
  }
  const bool modulate = !(texture != Texturing::None && textureOnly);
  return output.format == PixelFormat::Rgb565 ? ChooseTexture<true>(texture, modulate, blend)
                                              : ChooseTexture<false>(texture, modulate, blend);
}

#else

SpanKernel FusedKernel(const PixelPipeline&, bool) { return nullptr; }

#endif

}  // namespace

void SelectSpanKernels(PixelPipeline* pipeline) {
  for (int minified = 0; minified < 2; ++minified) {
    const bool bilinear = minified ? pipeline->bilinearMinify : pipeline->bilinearMagnify;
    SpanKernel kernel = FusedKernel(*pipeline, bilinear);
    if (!kernel) kernel = bilinear ? StagedSpan<true> : StagedSpan<false>;
    pipeline->kernels[minified] = kernel;
  }
}

#pragma once
// What the fused span kernels share: the state combinations they cover, the values a span starts
// from, and the ordered dither pattern. Each kernel family (portable, AVX2, AVX-512) builds its own
// instantiations from these.

#include <algorithm>
#include <cstdint>

#include "platform/d3d/pixel_pipeline.h"
#include "platform/d3d/rasterizer.h"
#include "platform/d3d/vector128.h"

enum class Texturing { None, Point, Bilinear };
enum class Blending { None, Add, Alpha };
enum class DepthBuffer { None, Bits16, Bits32 };

struct FusedStates {
  bool target565;
  Texturing texture;
  bool modulate;  // texture (or white) times diffuse; otherwise the texture alone
  Blending blend;
  DepthBuffer depth;
};

// False when the pipeline's states (with the given filter) need the staged path.
bool ClassifyFusedStates(const PixelPipeline& pipeline, bool bilinear, FusedStates* states);

// Pixel i of a span (counted from its first pixel) has texture coordinates, in texels with 8
// fraction bits,
//   u = (uStart + i·uStep) / (rhwStart + i·rhwStep) + uBias
// and likewise v: perspective-correct at every pixel. Without perspective the divisor is 1.
struct SpanSetup {
  float uStart, uStep, vStart, vStep, rhwStart, rhwStep, uBias, vBias;
  // 16-bit depth in buffer units at pixel i: depthStart + i·depthStep, clamped to 0..65535.
  float depthStart, depthStep;
  // 32-bit depth in 40.24 fixed point, clamped at both ends of the span.
  std::int64_t depth32Start, depth32Step;
  // Diffuse blue, green, red and alpha with 255 scaled to 65535, stepped per pixel.
  std::int16_t colourStart[4], colourStep[4];
};

void PrepareSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, const FusedStates& states, int y,
                 int x0, int x1, SpanSetup* span);

// The pieces of a span's set-up that kernels drawing whole rows also need. Internal to each file
// that includes them, so that each kernel set compiles its own copy for its own instructions.

// 32-bit depth of the span from x0 to x1 − 1 on row y in 40.24 fixed point, clamped at both ends;
// the step is rounded towards zero, so that the last pixel never passes the end.
static inline void SpanDepth32(const TriangleSetup& triangle, int y, int x0, int x1, std::int64_t* start,
                               std::int64_t* step) {
  constexpr double kScale = 4294967295.0 * 16777216.0, kHalf = 8388608.0;
  *start = static_cast<std::int64_t>(std::clamp(triangle.z.At(x0, y), 0.0, 1.0) * kScale + kHalf);
  const auto end = static_cast<std::int64_t>(std::clamp(triangle.z.At(x1 - 1, y), 0.0, 1.0) * kScale + kHalf);
  const double perStep = x1 - x0 > 1 ? 1.0 / (x1 - x0 - 1) : 0.0;
  *step = static_cast<std::int64_t>(static_cast<double>(end - *start) * perStep);
}

// Diffuse blue, green, red and alpha of the span with 255 scaled to 65535, as 16-bit lanes in the
// low half of each register: the value at x0 and the step per pixel.
struct SpanColourSteps {
  vec::I16x8 start, step;
};

static inline SpanColourSteps SpanColour(const TriangleSetup& triangle, int y, int x0, int x1) {
  using namespace vec;
  // All four channels at once, clamped first so that truncating is rounding down.
  const auto& colour = triangle.screenColour;
  const float perStep = static_cast<float>(x1 - x0 > 1 ? 1.0 / (x1 - x0 - 1) : 0.0);
  const F32x4 rowValue = Load<F32x4>(colour.c) + Load<F32x4>(colour.dy) * static_cast<float>(y);
  const F32x4 dx = Load<F32x4>(colour.dx);
  auto valueAt = [&](int x) {
    const F32x4 value = rowValue + dx * static_cast<float>(x);
    return Truncate(Min(Max(value, F32x4{}), F32x4{} + 255.0f) * 257.0f);
  };
  const I32x4 start = valueAt(x0), end = valueAt(x1 - 1);
  const I32x4 step = Truncate(__builtin_convertvector(end - start, F32x4) * perStep);
  // To 16 bits by dropping the upper half: values reach 65535, and steps are added modulo 2^16.
  auto low16 = [](I32x4 lanes) { return __builtin_shufflevector(As<I16x8>(lanes), As<I16x8>(lanes), 0, 2, 4, 6, 0, 2, 4, 6); };
  return {low16(start), low16(step)};
}

// Ordered dither as saturating byte adds before dropping to 5-6-5 (blue, green, red, alpha): one
// row per y & 3, the four columns repeated so that eight lanes can start at any x & 3.
struct DitherRows {
  std::uint32_t row[4][12];
  constexpr DitherRows() : row() {
    constexpr std::uint8_t kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 12; ++x) {
        const std::uint32_t threshold = kMatrix[y][x & 3];
        row[y][x] = (threshold >> 1) | ((threshold >> 2) << 8) | ((threshold >> 1) << 16);
      }
  }
  const std::uint32_t* At(int x, int y) const { return &row[y & 3][x & 3]; }
};
inline constexpr DitherRows kDitherRows;

// Which of less, equal and greater pass the depth test, as bits 0, 1 and 2.
inline unsigned DepthPassBits(const DepthState& depth) {
  switch (depth.test ? depth.compare : D3DCMP_ALWAYS) {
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

// For kernel sets that draw one span at a time (Spans::Span<...>(pipeline, triangle, y, x0, x1)):
// a triangle's rows span by span.
template <typename Spans>
struct SpanByRows {
  template <bool Target565, Texturing Texture, bool Modulate, Blending Blend, DepthBuffer Depth>
  static void Rows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY) {
    TriangleRows rows(triangle, firstY, lastY);
    for (int y, x0, x1; rows.Next(&y, &x0, &x1);)
      Spans::template Span<Target565, Texture, Modulate, Blend, Depth>(pipeline, triangle, y, x0, x1);
  }
};

// The kernel of a set for the given states: Kernels::Rows<Target565, Texture, Modulate, Blend, Depth>.
template <typename Kernels, bool Target565, Texturing Texture, bool Modulate, Blending Blend>
SpanKernel ChooseDepth(DepthBuffer depth) {
  switch (depth) {
    case DepthBuffer::None: return Kernels::template Rows<Target565, Texture, Modulate, Blend, DepthBuffer::None>;
    case DepthBuffer::Bits16: return Kernels::template Rows<Target565, Texture, Modulate, Blend, DepthBuffer::Bits16>;
    case DepthBuffer::Bits32: break;
  }
  return Kernels::template Rows<Target565, Texture, Modulate, Blend, DepthBuffer::Bits32>;
}

template <typename Kernels, bool Target565, Texturing Texture, bool Modulate>
SpanKernel ChooseBlend(const FusedStates& states) {
  switch (states.blend) {
    case Blending::None: return ChooseDepth<Kernels, Target565, Texture, Modulate, Blending::None>(states.depth);
    case Blending::Add: return ChooseDepth<Kernels, Target565, Texture, Modulate, Blending::Add>(states.depth);
    case Blending::Alpha: break;
  }
  return ChooseDepth<Kernels, Target565, Texture, Modulate, Blending::Alpha>(states.depth);
}

template <typename Kernels, bool Target565>
SpanKernel ChooseTexture(const FusedStates& states) {
  switch (states.texture) {
    case Texturing::None: return ChooseBlend<Kernels, Target565, Texturing::None, true>(states);
    case Texturing::Point:
      return states.modulate ? ChooseBlend<Kernels, Target565, Texturing::Point, true>(states)
                             : ChooseBlend<Kernels, Target565, Texturing::Point, false>(states);
    case Texturing::Bilinear: break;
  }
  return states.modulate ? ChooseBlend<Kernels, Target565, Texturing::Bilinear, true>(states)
                         : ChooseBlend<Kernels, Target565, Texturing::Bilinear, false>(states);
}

template <typename Kernels>
SpanKernel ChooseKernel(const FusedStates& states) {
  return states.target565 ? ChooseTexture<Kernels, true>(states) : ChooseTexture<Kernels, false>(states);
}

#include "platform/d3d/fused_spans.h"

#include "platform/d3d/span_stepping.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cmath>
#include <type_traits>

namespace {

using namespace span_stepping;

enum class Texturing { None, Point, Bilinear };
enum class Blending { None, Add, Alpha };
enum class DepthBuffer { None, Bits16, Bits32 };

constexpr int kQuad = 4;
// Depth16 values carry this many fraction bits along the span; 65535 · 2^15 still fits an int32.
constexpr int kDepth16FractionBits = 15;
// Depth32 values are stepped in 40.24 fixed point.
constexpr int kDepth32FractionBits = 24;

// Lanes 0 .. n − 1 set, for a quad that covers n pixels.
alignas(16) constexpr std::int32_t kCoverage[kQuad + 1][kQuad] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};

inline __m128i Select(__m128i mask, __m128i chosen, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, chosen), _mm_andnot_si128(mask, otherwise));
}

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

// Any compare function as three lane masks, so that testing is the same few instructions for all.
struct DepthCompare {
  __m128i less, equal, greater, write;

  DepthCompare(const DepthState& depth) {
    const unsigned bits = DepthPassBits(depth.test ? depth.compare : D3DCMP_ALWAYS);
    less = _mm_set1_epi32((bits & 1) ? -1 : 0);
    equal = _mm_set1_epi32((bits & 2) ? -1 : 0);
    greater = _mm_set1_epi32((bits & 4) ? -1 : 0);
    write = _mm_set1_epi32(depth.write ? -1 : 0);
  }

  // Both in signed range: 16-bit values as they are, 32-bit ones with their top bit flipped.
  __m128i Passes(__m128i incoming, __m128i stored) const {
    const __m128i isLess = _mm_cmplt_epi32(incoming, stored), isGreater = _mm_cmpgt_epi32(incoming, stored);
    const __m128i isEqual = _mm_cmpeq_epi32(incoming, stored);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(isLess, less), _mm_and_si128(isGreater, greater)),
                        _mm_and_si128(isEqual, equal));
  }
};

// Four 5-6-5 pixels (low half) as ARGB8888 lanes, channels widened by repeating their high bits.
inline __m128i Unpack565(__m128i pixels) {
  const __m128i p = _mm_unpacklo_epi16(pixels, _mm_setzero_si128());
  const __m128i r = _mm_srli_epi32(p, 11);
  const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x3F));
  const __m128i b = _mm_and_si128(p, _mm_set1_epi32(0x1F));
  const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
  const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g, 2), _mm_srli_epi32(g, 4));
  const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
  return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int>(0xFF000000u)), _mm_slli_epi32(r8, 16)),
                      _mm_or_si128(_mm_slli_epi32(g8, 8), b8));
}

// ARGB8888 lanes to four 5-6-5 pixels in the low half.
inline __m128i Pack565(__m128i argb) {
  const __m128i r = _mm_and_si128(_mm_srli_epi32(argb, 8), _mm_set1_epi32(0xF800));
  const __m128i g = _mm_and_si128(_mm_srli_epi32(argb, 5), _mm_set1_epi32(0x07E0));
  const __m128i b = _mm_and_si128(_mm_srli_epi32(argb, 3), _mm_set1_epi32(0x001F));
  // Sign-extended from 16 bits so that the saturating pack keeps every bit.
  const __m128i packed = _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(_mm_or_si128(r, g), b), 16), 16);
  return _mm_packs_epi32(packed, packed);
}

// One texel and its right neighbour blended with the row below by fy (0..256 weights, broadcast
// from lane Lane): 16-bit lanes, left texel's channels then the right one's.
template <int Lane>
inline __m128i BlendRows(const std::uint32_t* top, int rowLength, __m128i keepY, __m128i fy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
  const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + rowLength)), zero);
  constexpr int kBroadcast = Lane * 0x55;
  // Each product stays below 2^16: 255 · 256.
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(upper, _mm_shuffle_epi32(keepY, kBroadcast)),
                                      _mm_mullo_epi16(lower, _mm_shuffle_epi32(fy, kBroadcast))),
                        8);
}

// Two pixels' row blends to their filtered colours, in 16-bit lanes, first pixel low.
inline __m128i BlendColumns(__m128i first, __m128i second, __m128i keepX, __m128i fx) {
  const __m128i left = _mm_unpacklo_epi64(first, second), right = _mm_unpackhi_epi64(first, second);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, keepX), _mm_mullo_epi16(right, fx)), 8);
}

// Texture times diffuse, t·d/255 as (t·257)·d'/2^24 with d' = d·257, exact for d = 255.
inline __m128i Modulate(__m128i texels, __m128i diffuse) {
  const __m128i scaled = _mm_or_si128(texels, _mm_slli_epi16(texels, 8));
  return _mm_srli_epi16(_mm_mulhi_epu16(scaled, diffuse), 8);
}

// Source over target by source alpha, in 16-bit lanes of two pixels.
inline __m128i BlendByAlpha(__m128i source, __m128i target) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(target, inverse));
  sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
}

// The step from start to end over the pixels of a span, given 1 / (pixels − 1): rounded towards
// zero, so that the last pixel never passes the end.
inline std::int64_t SpanStep(double start, double end, double perStep) {
  return static_cast<std::int64_t>((end - start) * perStep);
}

// Lanes start, start + step, start + 2·step, start + 3·step, wrapping like the vector adds.
inline __m128i Ramp(std::int64_t start, std::int64_t step) {
  auto lane = [&](int i) { return static_cast<int>(static_cast<std::uint32_t>(start + step * i)); };
  return _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
}

template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend, DepthBuffer Depth>
void QuadSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  using Pixel = std::conditional_t<Target565, std::uint16_t, std::uint32_t>;
  using DepthCell = std::conditional_t<Depth == DepthBuffer::Bits32, std::uint32_t, std::uint16_t>;
  const double rowY = y;
  const int count = x1 - x0;
  const double perStep = count > 1 ? 1.0 / (count - 1) : 0.0;
  const __m128i zero = _mm_setzero_si128();

  // Depth is linear along the row, clamped to the buffer's range at both ends of the span.
  const DepthState& depth = pipeline.depth;
  const DepthCompare compare(depth);
  __m128i z = zero, zStep = zero;  // Bits16: one fixed-point value per lane
  std::int64_t z32 = 0, z32Step = 0;  // Bits32: the first lane's value
  DepthCell* depthRow = nullptr;
  if constexpr (Depth != DepthBuffer::None) {
    constexpr int kFraction = Depth == DepthBuffer::Bits16 ? kDepth16FractionBits : kDepth32FractionBits;
    const double largest = Depth == DepthBuffer::Bits16 ? 65535.0 : 4294967295.0;
    const double scale = largest * static_cast<double>(std::int64_t{1} << kFraction);
    const double half = static_cast<double>(std::int64_t{1} << (kFraction - 1));
    const auto start = static_cast<std::int64_t>(std::clamp(triangle.z.At(x0, rowY), 0.0, 1.0) * scale + half);
    const auto end = static_cast<std::int64_t>(std::clamp(triangle.z.At(x1 - 1, rowY), 0.0, 1.0) * scale + half);
    const std::int64_t step = SpanStep(static_cast<double>(start), static_cast<double>(end), perStep);
    if constexpr (Depth == DepthBuffer::Bits16) {
      z = Ramp(start, step);
      zStep = _mm_set1_epi32(static_cast<int>(step * kQuad));
    } else {
      z32 = start;
      z32Step = step;
    }
    depthRow = reinterpret_cast<DepthCell*>(depth.buffer + static_cast<std::ptrdiff_t>(y) * depth.pitch);
  }

  const OutputState& output = pipeline.output;
  Pixel* targetRow = reinterpret_cast<Pixel*>(output.buffer + static_cast<std::ptrdiff_t>(y) * output.pitch);
  const __m128i keepAlpha = _mm_set1_epi32(output.format == PixelFormat::Argb8888 ? -1 : 0x00FFFFFF);
  // The dither pattern repeats every four pixels, so every quad of the span sees the same one.
  __m128i dither = zero;
  if (Target565 && output.dither)
    dither = _mm_setr_epi32(static_cast<int>(DitherBias(x0, y)), static_cast<int>(DitherBias(x0 + 1, y)),
                            static_cast<int>(DitherBias(x0 + 2, y)), static_cast<int>(DitherBias(x0 + 3, y)));

  // Diffuse colour in 16-bit lanes (blue, green, red, alpha; 255 scaled to 65535), linear along
  // the span: pixels 0 and 1 of the quad, then 2 and 3.
  __m128i colour01 = zero, colour23 = zero, colourStep = zero;
  if constexpr (ModulateDiffuse || Texture == Texturing::None) {
    alignas(16) std::int16_t lanes[8] = {}, steps[8] = {};
    static constexpr int kChannel[4] = {2, 1, 0, 3};  // blue, green, red, alpha of screenColour
    for (int c = 0; c < 4; ++c) {
      const Plane& plane = triangle.screenColour[kChannel[c]];
      const double start = std::floor(std::clamp(plane.At(x0, rowY), 0.0, 255.0) * 257.0);
      lanes[c] = static_cast<std::int16_t>(static_cast<std::int32_t>(start));
      if (!triangle.flatColour) {
        const double end = std::floor(std::clamp(plane.At(x1 - 1, rowY), 0.0, 255.0) * 257.0);
        steps[c] = static_cast<std::int16_t>(SpanStep(start, end, perStep));
      }
    }
    const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    const __m128i step = _mm_load_si128(reinterpret_cast<const __m128i*>(steps));
    const __m128i twoSteps = _mm_slli_epi16(step, 1);
    colour01 = _mm_unpacklo_epi64(first, _mm_add_epi16(first, step));
    colour23 = _mm_add_epi16(colour01, _mm_unpacklo_epi64(twoSteps, twoSteps));
    colourStep = _mm_add_epi16(_mm_unpacklo_epi64(twoSteps, twoSteps), _mm_unpacklo_epi64(twoSteps, twoSteps));
  }

  // Texture coordinates at the start of the span and then at the end of each run, which is the
  // start of the next: perspective-correct there, linear in between. Without perspective the
  // whole span is one run.
  const TextureSampler& sampler = pipeline.sampler;
  const double texelShift = Texture == Texturing::Bilinear ? 0.5 : 0.0;
  const __m128i wrapX = _mm_set1_epi32(sampler.width - 1), wrapY = _mm_set1_epi32(sampler.height - 1);
  // x + y · rowLength from x and y side by side in 16-bit halves.
  const __m128i rowWeights = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(sampler.rowLength) << 16) | 1));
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

  const int runLength = triangle.perspective ? kPixelRun : count;
  for (int x = x0; x < x1; x += runLength) {
    const int runCount = std::min(runLength, x1 - x);
    __m128i u = zero, v = zero, uStep = zero, vStep = zero;
    if constexpr (Texture != Texturing::None) {
      const bool lastRun = x + runCount >= x1;
      const int steps = lastRun ? runCount - 1 : runCount;
      double uNext, vNext;
      texelsAt(x + steps, &uNext, &vNext);
      std::int32_t uStart, uEnd, vStart, vEnd;
      TexelEnds(uAt, uNext, sampler.width, sampler.inverseWidth, &uStart, &uEnd);
      TexelEnds(vAt, vNext, sampler.height, sampler.inverseHeight, &vStart, &vEnd);
      const std::int64_t du = Step(uStart, uEnd, steps + 1), dv = Step(vStart, vEnd, steps + 1);
      u = Ramp(uStart, du);
      v = Ramp(vStart, dv);
      uStep = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(du * kQuad)));
      vStep = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(dv * kQuad)));
      uAt = uNext;
      vAt = vNext;
    }

    for (int quadX = x; quadX < x + runCount; quadX += kQuad) {
      // A quad that reaches past the span works on a copy of the pixels it covers, so that
      // nothing outside the span is read or written.
      const int covered = std::min(kQuad, x1 - quadX);
      Pixel* pixels = targetRow + quadX;
      DepthCell* cells = depthRow ? depthRow + quadX : nullptr;
      alignas(16) Pixel pixelCopy[kQuad] = {};
      alignas(16) DepthCell cellCopy[kQuad] = {};
      __m128i pass = _mm_set1_epi32(-1);
      if (covered < kQuad) {
        for (int i = 0; i < covered; ++i) pixelCopy[i] = pixels[i];
        pixels = pixelCopy;
        if (cells) {
          for (int i = 0; i < covered; ++i) cellCopy[i] = cells[i];
          cells = cellCopy;
        }
        pass = _mm_load_si128(reinterpret_cast<const __m128i*>(kCoverage[covered]));
      }

      if constexpr (Depth == DepthBuffer::Bits16) {
        const __m128i stored = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells)), zero);
        const __m128i incoming = _mm_srli_epi32(z, kDepth16FractionBits);
        pass = _mm_and_si128(pass, compare.Passes(incoming, stored));
        const __m128i kept = Select(_mm_and_si128(pass, compare.write), incoming, stored);
        // Values up to 65535 through the signed pack: moved down by 2^15 and back.
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(kept, _mm_set1_epi32(0x8000)), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cells), _mm_xor_si128(packed, _mm_set1_epi16(-0x8000)));
      } else if constexpr (Depth == DepthBuffer::Bits32) {
        const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
        auto lane = [&](int i) { return static_cast<int>(static_cast<std::uint32_t>((z32 + z32Step * i) >> kDepth32FractionBits)); };
        const __m128i incoming = _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
        pass = _mm_and_si128(pass, compare.Passes(_mm_xor_si128(incoming, signBit), _mm_xor_si128(stored, signBit)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), Select(_mm_and_si128(pass, compare.write), incoming, stored));
      }

      if (_mm_movemask_epi8(pass) != 0) {
        __m128i source01, source23;  // 16-bit lanes: pixels 0 and 1, then 2 and 3
        if constexpr (Texture == Texturing::None) {
          source01 = _mm_srli_epi16(colour01, 8);
          source23 = _mm_srli_epi16(colour23, 8);
        } else {
          const __m128i column = _mm_and_si128(_mm_srai_epi32(u, 16), wrapX);
          const __m128i row = _mm_and_si128(_mm_srai_epi32(v, 16), wrapY);
          const __m128i offsetLanes = _mm_madd_epi16(_mm_or_si128(column, _mm_slli_epi32(row, 16)), rowWeights);
          // Moved out two at a time rather than through memory, which would wait on the store.
          const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(offsetLanes));
          const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(offsetLanes, offsetLanes)));
          const std::uint32_t offsets[kQuad] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                                                static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)};
          const std::uint32_t* texels = sampler.texels;
          if constexpr (Texture == Texturing::Point) {
            const __m128i quad = _mm_setr_epi32(static_cast<int>(texels[offsets[0]]), static_cast<int>(texels[offsets[1]]),
                                                static_cast<int>(texels[offsets[2]]), static_cast<int>(texels[offsets[3]]));
            source01 = _mm_unpacklo_epi8(quad, zero);
            source23 = _mm_unpackhi_epi8(quad, zero);
          } else {
            // Fractions 0..255 of each lane, copied into both 16-bit halves, and 256 minus them.
            const __m128i byteMask = _mm_set1_epi32(0xFF);
            __m128i fx = _mm_and_si128(_mm_srli_epi32(u, 8), byteMask);
            __m128i fy = _mm_and_si128(_mm_srli_epi32(v, 8), byteMask);
            fx = _mm_or_si128(fx, _mm_slli_epi32(fx, 16));
            fy = _mm_or_si128(fy, _mm_slli_epi32(fy, 16));
            const __m128i full = _mm_set1_epi16(256);
            const __m128i keepX = _mm_sub_epi16(full, fx), keepY = _mm_sub_epi16(full, fy);
            const int rowLength = sampler.rowLength;
            const __m128i rows0 = BlendRows<0>(texels + offsets[0], rowLength, keepY, fy);
            const __m128i rows1 = BlendRows<1>(texels + offsets[1], rowLength, keepY, fy);
            const __m128i rows2 = BlendRows<2>(texels + offsets[2], rowLength, keepY, fy);
            const __m128i rows3 = BlendRows<3>(texels + offsets[3], rowLength, keepY, fy);
            source01 = BlendColumns(rows0, rows1, _mm_unpacklo_epi32(keepX, keepX), _mm_unpacklo_epi32(fx, fx));
            source23 = BlendColumns(rows2, rows3, _mm_unpackhi_epi32(keepX, keepX), _mm_unpackhi_epi32(fx, fx));
          }
          if constexpr (ModulateDiffuse) {
            source01 = Modulate(source01, colour01);
            source23 = Modulate(source23, colour23);
          }
        }

        __m128i target;
        if constexpr (Target565)
          target = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
        else
          target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        __m128i colour;
        if constexpr (Blend == Blending::None) {
          colour = _mm_packus_epi16(source01, source23);
        } else {
          const __m128i destination =
              Target565 ? Unpack565(target) : _mm_or_si128(target, _mm_andnot_si128(keepAlpha, _mm_set1_epi32(-1)));
          if constexpr (Blend == Blending::Add) {
            colour = _mm_adds_epu8(_mm_packus_epi16(source01, source23), destination);
          } else {
            colour = _mm_packus_epi16(BlendByAlpha(source01, _mm_unpacklo_epi8(destination, zero)),
                                      BlendByAlpha(source23, _mm_unpackhi_epi8(destination, zero)));
          }
        }
        if constexpr (Target565) {
          const __m128i written = Pack565(_mm_adds_epu8(colour, dither));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), Select(_mm_packs_epi32(pass, pass), written, target));
        } else {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), Select(pass, _mm_and_si128(colour, keepAlpha), target));
        }
      }

      if (covered < kQuad) {
        for (int i = 0; i < covered; ++i) targetRow[quadX + i] = pixelCopy[i];
        if (depthRow)
          for (int i = 0; i < covered; ++i) depthRow[quadX + i] = cellCopy[i];
      }
      z = _mm_add_epi32(z, zStep);
      z32 += z32Step * kQuad;
      u = _mm_add_epi32(u, uStep);
      v = _mm_add_epi32(v, vStep);
      colour01 = _mm_add_epi16(colour01, colourStep);
      colour23 = _mm_add_epi16(colour23, colourStep);
    }
  }
}

template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend>
SpanKernel ChooseDepth(DepthBuffer depth) {
  switch (depth) {
    case DepthBuffer::None: return QuadSpan<Target565, Texture, ModulateDiffuse, Blend, DepthBuffer::None>;
    case DepthBuffer::Bits16: return QuadSpan<Target565, Texture, ModulateDiffuse, Blend, DepthBuffer::Bits16>;
    case DepthBuffer::Bits32: break;
  }
  return QuadSpan<Target565, Texture, ModulateDiffuse, Blend, DepthBuffer::Bits32>;
}

template <bool Target565, Texturing Texture, bool ModulateDiffuse>
SpanKernel ChooseBlend(Blending blend, DepthBuffer depth) {
  switch (blend) {
    case Blending::None: return ChooseDepth<Target565, Texture, ModulateDiffuse, Blending::None>(depth);
    case Blending::Add: return ChooseDepth<Target565, Texture, ModulateDiffuse, Blending::Add>(depth);
    case Blending::Alpha: break;
  }
  return ChooseDepth<Target565, Texture, ModulateDiffuse, Blending::Alpha>(depth);
}

template <bool Target565>
SpanKernel ChooseTexture(Texturing texture, bool modulate, Blending blend, DepthBuffer depth) {
  switch (texture) {
    case Texturing::None: return ChooseBlend<Target565, Texturing::None, true>(blend, depth);
    case Texturing::Point:
      return modulate ? ChooseBlend<Target565, Texturing::Point, true>(blend, depth)
                      : ChooseBlend<Target565, Texturing::Point, false>(blend, depth);
    case Texturing::Bilinear: break;
  }
  return modulate ? ChooseBlend<Target565, Texturing::Bilinear, true>(blend, depth)
                  : ChooseBlend<Target565, Texturing::Bilinear, false>(blend, depth);
}

}  // namespace

SpanKernel FusedSpanKernel(const PixelPipeline& pipeline, bool bilinear) {
  const CombineState& combine = pipeline.combine;
  const OutputState& output = pipeline.output;
  const DepthState& depth = pipeline.depth;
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
  DepthBuffer depthBuffer = DepthBuffer::None;
  if (depth.buffer && (depth.test || depth.write)) {
    if (depth.format == PixelFormat::Depth16)
      depthBuffer = DepthBuffer::Bits16;
    else if (depth.format == PixelFormat::Depth32)
      depthBuffer = DepthBuffer::Bits32;
    else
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
    // Wrapping by masks, and texel offsets from 16-bit row and column numbers.
    const TextureSampler& sampler = pipeline.sampler;
    if (!sampler.powerOfTwo || sampler.rowLength > 0x7FFF || sampler.height > 0x7FFF) return nullptr;
    texture = bilinear ? Texturing::Bilinear : Texturing::Point;
  } else if (!modulateBoth) {
    return nullptr;
  }
  const bool modulate = !(texture != Texturing::None && textureOnly);
  return output.format == PixelFormat::Rgb565 ? ChooseTexture<true>(texture, modulate, blend, depthBuffer)
                                              : ChooseTexture<false>(texture, modulate, blend, depthBuffer);
}

#else

SpanKernel FusedSpanKernel(const PixelPipeline&, bool) { return nullptr; }

#endif

#include "platform/d3d/fused_spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>
#include <type_traits>

namespace {

constexpr int kQuad = 4;
// 32-bit depth values are stepped in 40.24 fixed point.
constexpr int kDepth32FractionBits = 24;

// Lanes 0 .. n − 1 set, for a quad that covers n pixels.
alignas(16) constexpr std::int32_t kCoverage[kQuad + 1][kQuad] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};

inline __m128i Select(__m128i mask, __m128i chosen, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, chosen), _mm_andnot_si128(mask, otherwise));
}

// Any compare function as three lane masks, so that testing is the same few instructions for all.
struct DepthCompare {
  __m128i less, equal, greater, write;

  explicit DepthCompare(const DepthState& depth) {
    const unsigned bits = DepthPassBits(depth);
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

// One texel and its right neighbour blended with the row below by fy, rounded (0..256 weights, broadcast
// from lane Lane): 16-bit lanes, left texel's channels then the right one's.
template <int Lane>
inline __m128i BlendRows(const std::uint32_t* top, int rowLength, __m128i keepY, __m128i fy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
  const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + rowLength)), zero);
  constexpr int kBroadcast = Lane * 0x55;
  // Each sum stays below 2^16: 255 · 256 + 128.
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(upper, _mm_shuffle_epi32(keepY, kBroadcast)),
                                    _mm_mullo_epi16(lower, _mm_shuffle_epi32(fy, kBroadcast)));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Two pixels' row blends to their filtered colours, in 16-bit lanes, first pixel low.
inline __m128i BlendColumns(__m128i first, __m128i second, __m128i keepX, __m128i fx) {
  const __m128i left = _mm_unpacklo_epi64(first, second), right = _mm_unpackhi_epi64(first, second);
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(left, keepX), _mm_mullo_epi16(right, fx));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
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

template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend, DepthBuffer Depth>
void QuadSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  using Pixel = std::conditional_t<Target565, std::uint16_t, std::uint32_t>;
  using DepthCell = std::conditional_t<Depth == DepthBuffer::Bits32, std::uint32_t, std::uint16_t>;
  constexpr FusedStates kStates{Target565, Texture, ModulateDiffuse, Blend, Depth};
  SpanSetup span;
  PrepareSpan(pipeline, triangle, kStates, y, x0, x1, &span);
  const __m128i zero = _mm_setzero_si128();
  const __m128 laneIndex = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);

  const DepthState& depth = pipeline.depth;
  const DepthCompare compare(depth);
  DepthCell* depthRow = nullptr;
  if constexpr (Depth != DepthBuffer::None)
    depthRow = reinterpret_cast<DepthCell*>(depth.buffer + static_cast<std::ptrdiff_t>(y) * depth.pitch);
  std::int64_t z32 = Depth == DepthBuffer::Bits32 ? span.depth32Start : 0;

  const OutputState& output = pipeline.output;
  Pixel* targetRow = reinterpret_cast<Pixel*>(output.buffer + static_cast<std::ptrdiff_t>(y) * output.pitch);
  const __m128i keepAlpha = _mm_set1_epi32(output.format == PixelFormat::Argb8888 ? -1 : 0x00FFFFFF);
  // The dither pattern repeats every four pixels, so every quad of the span sees the same one.
  __m128i dither = zero;
  if (Target565 && output.dither) dither = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDitherRows.At(x0, y)));

  // Diffuse colour in 16-bit lanes: pixels 0 and 1 of the quad, then 2 and 3.
  __m128i colour01 = zero, colour23 = zero, colourStep = zero;
  if constexpr (ModulateDiffuse) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(span.colourStart));
    const __m128i step = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(span.colourStep));
    const __m128i twoSteps = _mm_unpacklo_epi64(_mm_slli_epi16(step, 1), _mm_slli_epi16(step, 1));
    colour01 = _mm_unpacklo_epi64(first, _mm_add_epi16(first, step));
    colour23 = _mm_add_epi16(colour01, twoSteps);
    colourStep = _mm_add_epi16(twoSteps, twoSteps);
  }

  const TextureSampler& sampler = pipeline.sampler;
  const __m128i wrapX = _mm_set1_epi32(sampler.width - 1), wrapY = _mm_set1_epi32(sampler.height - 1);
  // x + y · rowLength from x and y side by side in 16-bit halves.
  const __m128i rowWeights = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(sampler.rowLength) << 16) | 1));

  for (int quadX = x0; quadX < x1; quadX += kQuad) {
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
    const __m128 index = _mm_add_ps(_mm_set1_ps(static_cast<float>(quadX - x0)), laneIndex);

    if constexpr (Depth == DepthBuffer::Bits16) {
      const __m128i stored = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells)), zero);
      __m128 z = _mm_add_ps(_mm_set1_ps(span.depthStart), _mm_mul_ps(index, _mm_set1_ps(span.depthStep)));
      z = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
      const __m128i incoming = _mm_cvtps_epi32(z);
      pass = _mm_and_si128(pass, compare.Passes(incoming, stored));
      const __m128i kept = Select(_mm_and_si128(pass, compare.write), incoming, stored);
      // Values up to 65535 through the signed pack: moved down by 2^15 and back.
      const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(kept, _mm_set1_epi32(0x8000)), zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cells), _mm_xor_si128(packed, _mm_set1_epi16(-0x8000)));
    } else if constexpr (Depth == DepthBuffer::Bits32) {
      const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
      const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
      auto lane = [&](int i) {
        return static_cast<int>(static_cast<std::uint32_t>((z32 + span.depth32Step * i) >> kDepth32FractionBits));
      };
      const __m128i values = _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
      pass = _mm_and_si128(pass, compare.Passes(_mm_xor_si128(values, signBit), _mm_xor_si128(stored, signBit)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), Select(_mm_and_si128(pass, compare.write), values, stored));
    }

    if (_mm_movemask_epi8(pass) != 0) {
      __m128i source01, source23;  // 16-bit lanes: pixels 0 and 1, then 2 and 3
      if constexpr (Texture == Texturing::None) {
        source01 = _mm_srli_epi16(colour01, 8);
        source23 = _mm_srli_epi16(colour23, 8);
      } else {
        // Texture coordinates in texels with 8 fraction bits; never negative inside the triangle.
        const __m128 rhw = _mm_add_ps(_mm_set1_ps(span.rhwStart), _mm_mul_ps(index, _mm_set1_ps(span.rhwStep)));
        const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), rhw);
        const __m128 uOverW = _mm_add_ps(_mm_set1_ps(span.uStart), _mm_mul_ps(index, _mm_set1_ps(span.uStep)));
        const __m128 vOverW = _mm_add_ps(_mm_set1_ps(span.vStart), _mm_mul_ps(index, _mm_set1_ps(span.vStep)));
        const __m128i u = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(uOverW, w), _mm_set1_ps(span.uBias)));
        const __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(vOverW, w), _mm_set1_ps(span.vBias)));
        const __m128i column = _mm_and_si128(_mm_srai_epi32(u, 8), wrapX);
        const __m128i row = _mm_and_si128(_mm_srai_epi32(v, 8), wrapY);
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
          __m128i fx = _mm_and_si128(u, byteMask);
          __m128i fy = _mm_and_si128(v, byteMask);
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
    if constexpr (Depth == DepthBuffer::Bits32) z32 += span.depth32Step * kQuad;
    colour01 = _mm_add_epi16(colour01, colourStep);
    colour23 = _mm_add_epi16(colour23, colourStep);
  }
}

struct Sse2Kernels : SpanByRows<Sse2Kernels> {
  template <bool Target565, Texturing Texture, bool Modulate, Blending Blend, DepthBuffer Depth>
  static void Span(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
    QuadSpan<Target565, Texture, Modulate, Blend, Depth>(pipeline, triangle, y, x0, x1);
  }
};

}  // namespace

SpanKernel Sse2SpanKernel(const FusedStates& states) { return ChooseKernel<Sse2Kernels>(states); }

#else

SpanKernel Sse2SpanKernel(const FusedStates&) { return nullptr; }

#endif

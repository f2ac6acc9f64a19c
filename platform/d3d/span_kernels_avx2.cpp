// Eight pixels at a time with AVX2 and FMA, compiled for those instructions function by function
// and used only where the processor reports them; every other function of the program stays
// runnable on any x86-64 processor.
#include "platform/d3d/fused_spans.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <algorithm>
#include <type_traits>

// GCC takes the instruction sets for a whole region; clang needs them as an attribute on every
// function of it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {

constexpr int kBlock = 8;
constexpr int kDepth32FractionBits = 24;

inline __m256i Select(__m256i mask, __m256i chosen, __m256i otherwise) {
  return _mm256_blendv_epi8(otherwise, chosen, mask);
}

// Eight 32-bit lanes to eight 16-bit values, in order.
inline __m128i Narrow(__m256i lanes) {
  return _mm_packus_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

inline __m128i NarrowMask(__m256i mask) {
  return _mm_packs_epi32(_mm256_castsi256_si128(mask), _mm256_extracti128_si256(mask, 1));
}

// Any compare function as three lane masks, so that testing is the same few instructions for all.
struct DepthCompare {
  __m256i less, equal, greater, write;

  explicit DepthCompare(const DepthState& depth) {
    const unsigned bits = DepthPassBits(depth);
    less = _mm256_set1_epi32((bits & 1) ? -1 : 0);
    equal = _mm256_set1_epi32((bits & 2) ? -1 : 0);
    greater = _mm256_set1_epi32((bits & 4) ? -1 : 0);
    write = _mm256_set1_epi32(depth.write ? -1 : 0);
  }

  // Both in signed range: 16-bit values as they are, 32-bit ones with their top bit flipped.
  __m256i Passes(__m256i incoming, __m256i stored) const {
    const __m256i isLess = _mm256_cmpgt_epi32(stored, incoming), isGreater = _mm256_cmpgt_epi32(incoming, stored);
    const __m256i isEqual = _mm256_cmpeq_epi32(incoming, stored);
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(isLess, less), _mm256_and_si256(isGreater, greater)),
                           _mm256_and_si256(isEqual, equal));
  }
};

// Eight 5-6-5 pixels as ARGB8888 lanes, channels widened by repeating their high bits.
inline __m256i Unpack565(__m128i pixels) {
  const __m256i p = _mm256_cvtepu16_epi32(pixels);
  const __m256i r = _mm256_srli_epi32(p, 11);
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x3F));
  const __m256i b = _mm256_and_si256(p, _mm256_set1_epi32(0x1F));
  const __m256i r8 = _mm256_or_si256(_mm256_slli_epi32(r, 3), _mm256_srli_epi32(r, 2));
  const __m256i g8 = _mm256_or_si256(_mm256_slli_epi32(g, 2), _mm256_srli_epi32(g, 4));
  const __m256i b8 = _mm256_or_si256(_mm256_slli_epi32(b, 3), _mm256_srli_epi32(b, 2));
  return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0xFF000000u)), _mm256_slli_epi32(r8, 16)),
                         _mm256_or_si256(_mm256_slli_epi32(g8, 8), b8));
}

// ARGB8888 lanes to eight 5-6-5 pixels.
inline __m128i Pack565(__m256i argb) {
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(argb, 8), _mm256_set1_epi32(0xF800));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(argb, 5), _mm256_set1_epi32(0x07E0));
  const __m256i b = _mm256_and_si256(_mm256_srli_epi32(argb, 3), _mm256_set1_epi32(0x001F));
  return Narrow(_mm256_or_si256(_mm256_or_si256(r, g), b));
}

// a + (b − a)·f in 16-bit lanes of channels 0..255, f given as fraction·128 (0..32640).
inline __m256i Lerp(__m256i a, __m256i b, __m256i f) {
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), f));
}

// Texture times diffuse, t·d/255 as (t·257)·d'/2^24 with d' = d·257, exact for d = 255.
inline __m256i Modulate(__m256i texels, __m256i diffuse) {
  const __m256i scaled = _mm256_or_si256(texels, _mm256_slli_epi16(texels, 8));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(scaled, diffuse), 8);
}

// Source over target by source alpha, in 16-bit lanes.
inline __m256i BlendByAlpha(__m256i source, __m256i target) {
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(source, 0xFF), 0xFF);
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
  __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(source, alpha), _mm256_mullo_epi16(target, inverse));
  sum = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
}

// Channel values are kept in 16-bit lanes as the byte unpacks leave them: the low half holds
// pixels 0, 1, 4 and 5 of the block, the high half pixels 2, 3, 6 and 7.
struct Channels {
  __m256i low, high;
};

inline Channels Widen(__m256i argb) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(argb, zero), _mm256_unpackhi_epi8(argb, zero)};
}

inline __m256i Gather(const std::uint32_t* base, __m256i offsets) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 4);
}

// Eight bilinear samples from the texels at offsets, their right neighbours and the row below,
// weighted by the fractions fx and fy (0..255).
__attribute__((always_inline)) inline Channels Bilinear(const std::uint32_t* texels, int rowLength, __m256i offsets,
                                                       __m256i fx, __m256i fy) {
  const __m256i zero = _mm256_setzero_si256();
  // Fractions as 0..255 · 128 for the rounding multiply, in both 16-bit halves of each lane.
  fx = _mm256_slli_epi32(fx, 7);
  fy = _mm256_slli_epi32(fy, 7);
  fx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
  fy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
  // Each pixel's texel and its right neighbour side by side in one 64-bit lane, pixels p and p + 1
  // in the low half, p + 2 and p + 3 in the high half. Loaded one by one: gathering is slower.
  alignas(32) std::uint32_t at[kBlock];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
  auto pairs = [&](const std::uint32_t* row, int p) {
    auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i])); };
    return _mm256_setr_m128i(_mm_unpacklo_epi64(pair(p), pair(p + 1)), _mm_unpacklo_epi64(pair(p + 2), pair(p + 3)));
  };
  // Four pixels at a time: pixels p and p + 2 (then p + 1 and p + 3) in the two halves, each half
  // holding the left and right texel as 16-bit channels; blended down the rows, then across.
  auto four = [&](int p) {
    const __m256i top = pairs(texels, p), bottom = pairs(texels + rowLength, p);
    const __m256i fyEven = _mm256_permutevar8x32_epi32(fy, _mm256_setr_epi32(p, p, p, p, p + 2, p + 2, p + 2, p + 2));
    const __m256i fyOdd =
        _mm256_permutevar8x32_epi32(fy, _mm256_setr_epi32(p + 1, p + 1, p + 1, p + 1, p + 3, p + 3, p + 3, p + 3));
    const __m256i even = Lerp(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero), fyEven);
    const __m256i odd = Lerp(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero), fyOdd);
    const __m256i fxFour = _mm256_permutevar8x32_epi32(fx, _mm256_setr_epi32(p, p, p + 1, p + 1, p + 2, p + 2, p + 3, p + 3));
    // Pixels p, p + 1 in the low half, p + 2, p + 3 in the high half.
    return Lerp(_mm256_unpacklo_epi64(even, odd), _mm256_unpackhi_epi64(even, odd), fxFour);
  };
  const __m256i first = four(0), second = four(4);
  return {_mm256_permute2x128_si256(first, second, 0x20), _mm256_permute2x128_si256(first, second, 0x31)};
}

// Pixels a row of the target (and of the depth buffer, when used) holds, padding included.
template <typename Pixel, typename DepthCell, DepthBuffer Depth>
int RowPixels(const PixelPipeline& pipeline) {
  const int target = pipeline.output.pitch / static_cast<int>(sizeof(Pixel));
  if constexpr (Depth == DepthBuffer::None) return target;
  return std::min(target, pipeline.depth.pitch / static_cast<int>(sizeof(DepthCell)));
}

template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend, DepthBuffer Depth>
void BlockSpan(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
  using Pixel = std::conditional_t<Target565, std::uint16_t, std::uint32_t>;
  using DepthCell = std::conditional_t<Depth == DepthBuffer::Bits32, std::uint32_t, std::uint16_t>;
  constexpr FusedStates kStates{Target565, Texture, ModulateDiffuse, Blend, Depth};
  SpanSetup span;
  PrepareSpan(pipeline, triangle, kStates, y, x0, x1, &span);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i laneNumbers = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 laneIndex = _mm256_cvtepi32_ps(laneNumbers);

  const DepthState& depth = pipeline.depth;
  const DepthCompare compare(depth);
  const int rowEnd = RowPixels<Pixel, DepthCell, Depth>(pipeline);
  DepthCell* depthRow = nullptr;
  if constexpr (Depth != DepthBuffer::None)
    depthRow = reinterpret_cast<DepthCell*>(depth.buffer + static_cast<std::ptrdiff_t>(y) * depth.pitch);

  const OutputState& output = pipeline.output;
  Pixel* targetRow = reinterpret_cast<Pixel*>(output.buffer + static_cast<std::ptrdiff_t>(y) * output.pitch);
  const __m256i keepAlpha = _mm256_set1_epi32(output.format == PixelFormat::Argb8888 ? -1 : 0x00FFFFFF);
  // The dither pattern repeats every four pixels: blocks at x0 + 8k share one, a last block moved
  // back to end with the row may need another.
  __m256i dither = zero, ditherAtEnd = zero;
  if (Target565 && output.dither) {
    dither = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDitherRows.At(x0, y)));
    ditherAtEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDitherRows.At(rowEnd - kBlock, y)));
  }

  // Diffuse colour of pixels 0, 1, 4, 5 (low) and 2, 3, 6, 7 (high) of a block at the span's start,
  // and its step per pixel.
  __m256i colourLow = zero, colourHigh = zero, colourStep = zero;
  if constexpr (ModulateDiffuse) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(span.colourStart));
    const __m128i step = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(span.colourStep));
    colourStep = _mm256_broadcastq_epi64(step);
    auto pixelPair = [&](int a, int b) {
      return _mm_unpacklo_epi64(_mm_add_epi16(first, _mm_mullo_epi16(step, _mm_set1_epi16(static_cast<short>(a)))),
                                _mm_add_epi16(first, _mm_mullo_epi16(step, _mm_set1_epi16(static_cast<short>(b)))));
    };
    colourLow = _mm256_setr_m128i(pixelPair(0, 1), pixelPair(4, 5));
    colourHigh = _mm256_setr_m128i(pixelPair(2, 3), pixelPair(6, 7));
  }

  const TextureSampler& sampler = pipeline.sampler;
  const __m256i wrapX = _mm256_set1_epi32(sampler.width - 1), wrapY = _mm256_set1_epi32(sampler.height - 1);
  // x + y · rowLength from x and y side by side in 16-bit halves.
  const __m256i rowWeights =
      _mm256_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(sampler.rowLength) << 16) | 1));

  for (int blockX = x0; blockX < x1; blockX += kBlock) {
    // The last block of a span may cover pixels outside it (before it, or after it up to the end
    // of the row): those lanes are masked off and written back as they are.
    int start = blockX;
    __m256i pass = _mm256_set1_epi32(-1);
    if (x1 - blockX < kBlock) {
      start = std::min(blockX, rowEnd - kBlock);
      const __m256i lane = _mm256_add_epi32(laneNumbers, _mm256_set1_epi32(start));
      pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(blockX), lane),
                                 _mm256_cmpgt_epi32(_mm256_set1_epi32(x1), lane));
    }
    Pixel* pixels = targetRow + start;
    DepthCell* cells = depthRow ? depthRow + start : nullptr;
    const int offset = start - x0;
    const __m256 index = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(offset)), laneIndex);

    if constexpr (Depth == DepthBuffer::Bits16) {
      const __m256i stored = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)));
      __m256 z = _mm256_fmadd_ps(index, _mm256_set1_ps(span.depthStep), _mm256_set1_ps(span.depthStart));
      z = _mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
      const __m256i incoming = _mm256_cvtps_epi32(z);
      pass = _mm256_and_si256(pass, compare.Passes(incoming, stored));
      const __m256i kept = Select(_mm256_and_si256(pass, compare.write), incoming, stored);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), Narrow(kept));
    } else if constexpr (Depth == DepthBuffer::Bits32) {
      const __m256i signBit = _mm256_set1_epi32(static_cast<int>(0x80000000u));
      const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
      alignas(32) std::uint32_t values[kBlock];
      for (int i = 0; i < kBlock; ++i)
        values[i] = static_cast<std::uint32_t>((span.depth32Start + span.depth32Step * (offset + i)) >> kDepth32FractionBits);
      const __m256i incoming = _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
      pass = _mm256_and_si256(
          pass, compare.Passes(_mm256_xor_si256(incoming, signBit), _mm256_xor_si256(stored, signBit)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells),
                          Select(_mm256_and_si256(pass, compare.write), incoming, stored));
    }

    if (!_mm256_testz_si256(pass, pass)) {
      __m256i diffuseLow = colourLow, diffuseHigh = colourHigh;
      if constexpr (ModulateDiffuse) {
        const __m256i moved = _mm256_mullo_epi16(colourStep, _mm256_set1_epi16(static_cast<short>(offset)));
        diffuseLow = _mm256_add_epi16(colourLow, moved);
        diffuseHigh = _mm256_add_epi16(colourHigh, moved);
      }
      Channels source;
      if constexpr (Texture == Texturing::None) {
        source = {_mm256_srli_epi16(diffuseLow, 8), _mm256_srli_epi16(diffuseHigh, 8)};
      } else {
        // Texture coordinates in texels with 8 fraction bits; never negative inside the triangle.
        const __m256 rhw = _mm256_fmadd_ps(index, _mm256_set1_ps(span.rhwStep), _mm256_set1_ps(span.rhwStart));
        const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), rhw);
        const __m256 uOverW = _mm256_fmadd_ps(index, _mm256_set1_ps(span.uStep), _mm256_set1_ps(span.uStart));
        const __m256 vOverW = _mm256_fmadd_ps(index, _mm256_set1_ps(span.vStep), _mm256_set1_ps(span.vStart));
        const __m256i u = _mm256_cvttps_epi32(_mm256_fmadd_ps(uOverW, w, _mm256_set1_ps(span.uBias)));
        const __m256i v = _mm256_cvttps_epi32(_mm256_fmadd_ps(vOverW, w, _mm256_set1_ps(span.vBias)));
        const __m256i column = _mm256_and_si256(_mm256_srai_epi32(u, 8), wrapX);
        const __m256i row = _mm256_and_si256(_mm256_srai_epi32(v, 8), wrapY);
        const __m256i offsets = _mm256_madd_epi16(_mm256_or_si256(column, _mm256_slli_epi32(row, 16)), rowWeights);
        const std::uint32_t* texels = sampler.texels;
        if constexpr (Texture == Texturing::Point) {
          source = Widen(Gather(texels, offsets));
        } else {
          const __m256i byteMask = _mm256_set1_epi32(0xFF);
          source = Bilinear(texels, sampler.rowLength, offsets, _mm256_and_si256(u, byteMask),
                            _mm256_and_si256(v, byteMask));
        }
        if constexpr (ModulateDiffuse) {
          source.low = Modulate(source.low, diffuseLow);
          source.high = Modulate(source.high, diffuseHigh);
        }
      }

      __m128i target16 = _mm_setzero_si128();
      __m256i target32 = zero;
      if constexpr (Target565)
        target16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
      else
        target32 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
      __m256i colour;
      if constexpr (Blend == Blending::None) {
        colour = _mm256_packus_epi16(source.low, source.high);
      } else {
        const __m256i destination =
            Target565 ? Unpack565(target16) : _mm256_or_si256(target32, _mm256_andnot_si256(keepAlpha, _mm256_set1_epi32(-1)));
        if constexpr (Blend == Blending::Add) {
          colour = _mm256_adds_epu8(_mm256_packus_epi16(source.low, source.high), destination);
        } else {
          const Channels behind = Widen(destination);
          colour = _mm256_packus_epi16(BlendByAlpha(source.low, behind.low), BlendByAlpha(source.high, behind.high));
        }
      }
      if constexpr (Target565) {
        const __m128i written = Pack565(_mm256_adds_epu8(colour, start == blockX ? dither : ditherAtEnd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_blendv_epi8(target16, written, NarrowMask(pass)));
      } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels),
                            Select(pass, _mm256_and_si256(colour, keepAlpha), target32));
      }
    }

  }
}

struct Avx2Kernels : SpanByRows<Avx2Kernels> {
  template <bool Target565, Texturing Texture, bool Modulate, Blending Blend, DepthBuffer Depth>
  static void Span(const PixelPipeline& pipeline, const TriangleSetup& triangle, int y, int x0, int x1) {
    BlockSpan<Target565, Texture, Modulate, Blend, Depth>(pipeline, triangle, y, x0, x1);
  }
};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

SpanKernel Avx2SpanKernel(const PixelPipeline& pipeline, const FusedStates& states) {
  // Blocks need rows of at least eight pixels (four bytes each at most).
  const bool wideRows = pipeline.output.pitch >= kBlock * 4 &&
                        (states.depth == DepthBuffer::None || pipeline.depth.pitch >= kBlock * 4);
  return wideRows ? ChooseKernel<Avx2Kernels>(states) : nullptr;
}

#else

SpanKernel Avx2SpanKernel(const PixelPipeline&, const FusedStates&) { return nullptr; }

#endif

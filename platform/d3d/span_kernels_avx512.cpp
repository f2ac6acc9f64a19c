// Sixteen pixels at a time with AVX-512, compiled for those instructions function by function and
// used only where the processor reports them. Channels are kept as 16-bit lanes in pixel order
// (blue, green, red, alpha of pixel 0, then pixel 1, ...), eight pixels to a register. Lanes
// outside the span are masked off: a block never writes past the span's end, and reads past it
// only the 5-6-5 pixels and 16-bit depths that a whole load brings (see OutputState).
#include "platform/d3d/fused_spans.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <algorithm>
#include <type_traits>

#include "platform/ddraw/surface.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vnni,bmi2,avx2,fma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vnni,bmi2,avx2,fma")
// GCC 12's own AVX-512 headers trip this warning on their unset pass-through operands.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr int kBlock = 16;
static_assert(kSurfaceTailBytes >= (kBlock - 1) * 2, "a block of 5-6-5 pixels or 16-bit depths is read whole");
constexpr int kDepth32FractionBits = 24;
// Blocks of a row addressed before any is filtered.
constexpr int kStretchBlocks = 32;
// How many pixels ahead of a block its row's depth and colour are fetched into the cache.
constexpr int kAhead = 64;

// The depth test as one comparison: the set of less, equal and greater that pass is the same for
// every block, so the branch on it is always predicted.
struct DepthCompare {
  unsigned passing;
  __mmask16 write;

  explicit DepthCompare(const DepthState& depth)
      : passing(DepthPassBits(depth)), write(depth.write ? 0xFFFF : 0) {}

  // The lanes of inside whose incoming depth passes against the stored one: 32-bit or 16-bit lanes.
  template <typename Lanes>
  __mmask16 Passes(__mmask16 inside, Lanes incoming, Lanes stored) const {
    switch (passing) {
      case 0: return 0;
      case 1: return Compare<_MM_CMPINT_LT>(inside, incoming, stored);
      case 2: return Compare<_MM_CMPINT_EQ>(inside, incoming, stored);
      case 3: return Compare<_MM_CMPINT_LE>(inside, incoming, stored);
      case 4: return Compare<_MM_CMPINT_NLE>(inside, incoming, stored);
      case 5: return Compare<_MM_CMPINT_NE>(inside, incoming, stored);
      case 6: return Compare<_MM_CMPINT_NLT>(inside, incoming, stored);
      default: return inside;
    }
  }

 private:
  template <int Predicate>
  static __mmask16 Compare(__mmask16 inside, __m512i incoming, __m512i stored) {
    return _mm512_mask_cmp_epu32_mask(inside, incoming, stored, Predicate);
  }
  template <int Predicate>
  static __mmask16 Compare(__mmask16 inside, __m256i incoming, __m256i stored) {
    return _mm256_mask_cmp_epu16_mask(inside, incoming, stored, Predicate);
  }
};

// Sixteen 5-6-5 pixels as 8888 lanes, channels widened by repeating their high bits; the fourth
// byte is zero (nothing reads it from a 5-6-5 target). With two pixels to each 64-bit lane, one
// byte pick brings each channel's bits to the top of its byte, another its high bits to the
// bottom, and a bitwise select joins them.
inline __m512i Unpack565(__m256i pixels) {
  const __m512i pairs = _mm512_cvtepu16_epi32(pixels);
  // Bit offsets of each output byte within the lane: blue, green, red, a zero byte; then the same
  // for the pixel at bit 32. Blue's top pick wraps round to bits 61..63, which are zero.
  const __m512i tops = _mm512_set1_epi64(0x0028231D0008033DLL);
  const __m512i bottoms = _mm512_set1_epi64(0x302D2922100D0902LL);
  const __m512i topBits = _mm512_set1_epi32(0x00F8FCF8);
  return _mm512_ternarylogic_epi32(_mm512_multishift_epi64_epi8(tops, pairs),
                                   _mm512_multishift_epi64_epi8(bottoms, pairs), topBits, 0xE4);
}

// 8888 lanes to sixteen 5-6-5 pixels: each channel's top bits are kept, blue and green joined by
// one byte multiply-add (green · 64 + blue, then shifted down), red added above them by a word one.
inline __m256i Pack565(__m512i argb) {
  const __m512i kept = _mm512_and_si512(argb, _mm512_set1_epi32(0x00F8FCF8));
  const __m512i words = _mm512_srli_epi16(_mm512_maddubs_epi16(kept, _mm512_set1_epi32(0x00014001)), 3);
  return _mm512_cvtepi32_epi16(_mm512_madd_epi16(words, _mm512_set1_epi32(0x08000001)));
}

// Eight pixels' channels (0..255) in each of the two registers: pixels 0 to 7 and 8 to 15.
struct Channels {
  __m512i low, high;
};

inline Channels Widen(__m512i argb) {
  return {_mm512_cvtepu8_epi16(_mm512_castsi512_si256(argb)), _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(argb, 1))};
}

// Back to sixteen ARGB lanes; every channel is 0..255 already.
inline __m512i Narrow(const Channels& c) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(c.low)), _mm512_cvtepi16_epi8(c.high), 1);
}

// Texture times diffuse, t·d/255 as (t·257)·d'/2^24 with d' = d·257, exact for d = 255.
inline __m512i Modulate(__m512i texels, __m512i diffuse) {
  const __m512i scaled = _mm512_or_si512(texels, _mm512_slli_epi16(texels, 8));
  return _mm512_srli_epi16(_mm512_mulhi_epu16(scaled, diffuse), 8);
}

// Source over target by source alpha, in 16-bit lanes.
inline __m512i BlendByAlpha(__m512i source, __m512i target) {
  const __m512i alpha = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(source, 0xFF), 0xFF);
  const __m512i inverse = _mm512_sub_epi16(_mm512_set1_epi16(255), alpha);
  __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(source, alpha), _mm512_mullo_epi16(target, inverse));
  sum = _mm512_add_epi16(sum, _mm512_set1_epi16(128));
  return _mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_srli_epi16(sum, 8)), 8);
}

// The factors of the weights' multiplies. The kernels reach them through a pointer the compiler
// cannot see through, which would otherwise turn each multiply into four shifts and adds: one
// multiply, its factor broadcast from memory, costs less.
constexpr std::uint32_t kWeightFactors[2] = {0x00FF00FF, 0xFFFF0};

// Each pixel's bilinear weights from its texture coordinates (8 fraction bits), rounded to 6 bits
// (0 to 64): across, the byte pair (64 − fx, fx) twice, for the byte multiply-add along a row of
// the quad; down, the word pair (64 − fy, fy) · 16, for the word one between the two rows.
struct BilinearWeights {
  __m512i across, down;

  // factors: kWeightFactors.
  BilinearWeights(__m512i uFixed, __m512i vFixed, const std::uint32_t* factors) {
    const __m512i byteMask = _mm512_set1_epi32(0xFF), two = _mm512_set1_epi32(2);
    const __m512i fx = _mm512_srli_epi32(_mm512_add_epi32(_mm512_and_si512(uFixed, byteMask), two), 2);
    const __m512i fy = _mm512_srli_epi32(_mm512_add_epi32(_mm512_and_si512(vFixed, byteMask), two), 2);
    // Each pair as one multiply-add: (fx · 256 + 64 − fx) in both words is fx · 0x00FF00FF +
    // 0x00400040, and (fy · 65536 + 64 − fy) · 16 is fy · 0xFFFF0 + 0x400; no word carries into the next.
    across = _mm512_add_epi32(_mm512_mullo_epi32(fx, _mm512_set1_epi32(static_cast<int>(factors[0]))),
                              _mm512_set1_epi32(0x00400040));
    down = _mm512_add_epi32(_mm512_mullo_epi32(fy, _mm512_set1_epi32(static_cast<int>(factors[1]))),
                            _mm512_set1_epi32(0x400));
  }
};

// Quad i of a block: the sixteen bytes at byte offset at[i].
__attribute__((always_inline)) inline __m128i QuadAt(const std::uint8_t* quads, const std::uint32_t* at, int i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(quads + at[i]));
}

// Sixteen bilinear samples as ARGB8888 lanes, from the texel quads at byte offsets at
// (Surface::BilinearQuads, a quad being sixteen bytes) with the weights of each pixel. One 16-byte
// load gives a pixel's four texels, channel by channel: a byte multiply-add blends each row of
// the quad across, a word dot product the two rows down onto the rounding half, and the sum
// (64 · 64 · 16 in all) leaves the channel in its third byte. upperEight false leaves pixels 8
// to 15 out.
__attribute__((always_inline)) inline __m512i Bilinear(const std::uint8_t* quads, const std::uint32_t* at,
                                                      __m512i across, __m512i down, bool upperEight) {
  auto quad = [&](int i) __attribute__((always_inline)) { return QuadAt(quads, at, i); };
  const __m512i half = _mm512_set1_epi32(1 << 15);
  // Pixels j, j + 4, j + 8 and j + 12, one to a 128-bit lane, each lane with its pixel's weights.
  auto column = [&](int j, __m512i pixelAcross, __m512i pixelDown) __attribute__((always_inline)) {
    __m512i lanes = _mm512_castsi128_si512(quad(j));
    lanes = _mm512_inserti32x4(lanes, quad(j + 4), 1);
    if (upperEight) {
      lanes = _mm512_inserti32x4(lanes, quad(j + 8), 2);
      lanes = _mm512_inserti32x4(lanes, quad(j + 12), 3);
    }
    return _mm512_dpwssd_epi32(half, _mm512_maddubs_epi16(lanes, pixelAcross), pixelDown);
  };
  // Dword j of each lane of the weights is pixel 4k + j's.
  const __m512i c0 = column(0, _mm512_shuffle_epi32(across, _MM_PERM_AAAA), _mm512_shuffle_epi32(down, _MM_PERM_AAAA));
  const __m512i c1 = column(1, _mm512_shuffle_epi32(across, _MM_PERM_BBBB), _mm512_shuffle_epi32(down, _MM_PERM_BBBB));
  const __m512i c2 = column(2, _mm512_shuffle_epi32(across, _MM_PERM_CCCC), _mm512_shuffle_epi32(down, _MM_PERM_CCCC));
  const __m512i c3 = column(3, _mm512_shuffle_epi32(across, _MM_PERM_DDDD), _mm512_shuffle_epi32(down, _MM_PERM_DDDD));
  // Lane k of the result is pixels 4k to 4k + 3: the channels of lane k of c0 and c1 (the
  // second source from byte 64 on), then of c2 and c3.
  const __m512i pick = _mm512_set_epi8(
      126, 122, 118, 114, 62, 58, 54, 50, 126, 122, 118, 114, 62, 58, 54, 50,
      110, 106, 102, 98, 46, 42, 38, 34, 110, 106, 102, 98, 46, 42, 38, 34,
      94, 90, 86, 82, 30, 26, 22, 18, 94, 90, 86, 82, 30, 26, 22, 18,
      78, 74, 70, 66, 14, 10, 6, 2, 78, 74, 70, 66, 14, 10, 6, 2);
  return _mm512_mask_blend_epi32(0xCCCC, _mm512_permutex2var_epi8(c0, pick, c1), _mm512_permutex2var_epi8(c2, pick, c3));
}

// Bilinear samples of pixels 0 to 3 alone, as ARGB8888 lanes 0 to 3 (the others undefined):
// one pixel's quad to each 128-bit lane, its weights spread across that lane.
__attribute__((always_inline)) inline __m512i BilinearFour(const std::uint8_t* quads, const std::uint32_t* at,
                                                          __m512i across, __m512i down) {
  auto quad = [&](int i) __attribute__((always_inline)) { return QuadAt(quads, at, i); };
  __m512i lanes = _mm512_castsi128_si512(quad(0));
  lanes = _mm512_inserti32x4(lanes, quad(1), 1);
  lanes = _mm512_inserti32x4(lanes, quad(2), 2);
  lanes = _mm512_inserti32x4(lanes, quad(3), 3);
  const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m512i sums = _mm512_dpwssd_epi32(_mm512_set1_epi32(1 << 15),
                                           _mm512_maddubs_epi16(lanes, _mm512_permutexvar_epi32(spread, across)),
                                           _mm512_permutexvar_epi32(spread, down));
  // Channel c of pixel k is the third byte of dword 4k + c.
  const __m512i pick = _mm512_set_epi8(
      63, 59, 55, 51, 47, 43, 39, 35, 31, 27, 23, 19, 15, 11, 7, 3,
      63, 59, 55, 51, 47, 43, 39, 35, 31, 27, 23, 19, 15, 11, 7, 3,
      63, 59, 55, 51, 47, 43, 39, 35, 31, 27, 23, 19, 15, 11, 7, 3,
      62, 58, 54, 50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2);
  return _mm512_permutexvar_epi8(pick, sums);
}

// The lanes of pass written, the others left as they are. Values are kept in a register first:
// narrowing lanes straight into a masked store is slow on some processors.
inline void StorePassing(std::uint16_t* at, __mmask16 pass, __m256i values) {
  __asm__("" : "+v"(values));
  _mm256_mask_storeu_epi16(at, pass, values);
}

inline void StorePassing(std::uint32_t* at, __mmask16 pass, __m512i values) { _mm512_mask_storeu_epi32(at, pass, values); }

// Lane i of four, in every lane of sixteen.
template <int Lane>
inline __m512 LaneOf(__m128 values) {
  return _mm512_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(values, values, Lane)));
}

inline bool WhiteDiffuse(const TriangleSetup& triangle) {
  const auto& colour = triangle.screenColour;
  const __m128 zero = _mm_setzero_ps();
  const __m128 flat = _mm_and_ps(_mm_cmpeq_ps(_mm_load_ps(colour.dx), zero), _mm_cmpeq_ps(_mm_load_ps(colour.dy), zero));
  return _mm_movemask_ps(_mm_and_ps(flat, _mm_cmpeq_ps(_mm_load_ps(colour.c), _mm_set1_ps(255.0f)))) == 0xF;
}

// One function per state combination draws a triangle's rows. What stays the same across the
// triangle is prepared once; each row then needs its span's starting values, found from the
// triangle's planes in double precision, and its blocks of sixteen pixels.
template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend, DepthBuffer Depth>
void BlockRows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY) {
  // Texture times white is the texture: unlit meshes and untinted quads skip the multiply.
  if constexpr (ModulateDiffuse && Texture != Texturing::None) {
    if (WhiteDiffuse(triangle)) return BlockRows<Target565, Texture, false, Blend, Depth>(pipeline, triangle, firstY, lastY);
  }
  using Pixel = std::conditional_t<Target565, std::uint16_t, std::uint32_t>;
  using DepthCell = std::conditional_t<Depth == DepthBuffer::Bits32, std::uint32_t, std::uint16_t>;
  const __m512 laneIndex = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // Without perspective the divisor is 1 everywhere.
  const bool perspective = triangle.perspective;

  const DepthState& depth = pipeline.depth;
  const DepthCompare compare(depth);
  const OutputState& output = pipeline.output;
  const __m512i keepAlpha = _mm512_set1_epi32(output.format == PixelFormat::Argb8888 ? -1 : 0x00FFFFFF);
  const bool dithered = Target565 && output.dither;

  // Texture coordinates in texels with 8 fraction bits (divided by w with perspective), reciprocal
  // w and 16-bit depth, as planes: value = c + dx·x + dy·y.
  const TextureSampler& sampler = pipeline.sampler;
  const double uScale = sampler.width * 256.0, vScale = sampler.height * 256.0;
  const Plane& u = triangle.varyings[kU];
  const Plane& v = triangle.varyings[kV];
  const Plane& rhw = triangle.rhw;
  const Plane& z = triangle.z;
  const __m256d planeC = _mm256_setr_pd(u.c * uScale, v.c * vScale, rhw.c, z.c * 65535.0);
  const __m256d planeDx = _mm256_setr_pd(u.dx * uScale, v.dx * vScale, rhw.dx, z.dx * 65535.0);
  const __m256d planeDy = _mm256_setr_pd(u.dy * uScale, v.dy * vScale, rhw.dy, z.dy * 65535.0);
  const __m128 steps = _mm256_cvtpd_ps(planeDx);
  const __m512 uStep = LaneOf<0>(steps);
  const __m512 vStep = LaneOf<1>(steps);
  const __m512 rhwStep = LaneOf<2>(steps);
  const __m512 depthStep = LaneOf<3>(steps);
  const double shift = Texture == Texturing::Bilinear ? 0.5 : 0.0;
  const __m512 uBias = _mm512_set1_ps(static_cast<float>((triangle.textureOffsetU - shift) * 256.0));
  const __m512 vBias = _mm512_set1_ps(static_cast<float>((triangle.textureOffsetV - shift) * 256.0));

  const __m512i wrapX = _mm512_set1_epi32(sampler.width - 1);
  const __m512i wrapYHigh = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(sampler.height - 1) << 16));
  // x + y · rowLength (texels) or x + y · width (quads) from x and y side by side in 16-bit halves.
  const int rowLength = Texture == Texturing::Bilinear ? sampler.width : sampler.rowLength;
  const __m512i rowWeights = _mm512_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(rowLength) << 16) | 1));
  // The pixel of each 16-bit colour lane in a register of eight pixels.
  const __m512i colourPixel = _mm512_set_epi16(7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2,
                                               1, 1, 1, 1, 0, 0, 0, 0);

  const std::uint32_t* weightFactors = kWeightFactors;
  __asm__("" : "+r"(weightFactors));  // see kWeightFactors

  TriangleRows rows(triangle, firstY, lastY);
  for (int y, x0, x1; rows.Next(&y, &x0, &x1);) {
    const __m128 starts = _mm256_cvtpd_ps(_mm256_fmadd_pd(
        planeDx, _mm256_set1_pd(x0), _mm256_fmadd_pd(planeDy, _mm256_set1_pd(y), planeC)));
    const __m512 uStart = LaneOf<0>(starts);
    const __m512 vStart = LaneOf<1>(starts);
    const __m512 rhwStart = LaneOf<2>(starts);
    const __m512 depthStart = LaneOf<3>(starts);

    DepthCell* depthRow = nullptr;
    if constexpr (Depth != DepthBuffer::None)
      depthRow = reinterpret_cast<DepthCell*>(depth.buffer + static_cast<std::ptrdiff_t>(y) * depth.pitch);
    // 32-bit depth: lane i of a block is the block's start plus i steps.
    std::int64_t depth32Start = 0, depth32Step = 0;
    __m512i depthStepsLow = _mm512_setzero_si512(), depthStepsHigh = _mm512_setzero_si512();
    if constexpr (Depth == DepthBuffer::Bits32) {
      SpanDepth32(triangle, y, x0, x1, &depth32Start, &depth32Step);
      const __m512i step = _mm512_set1_epi64(depth32Step);
      depthStepsLow = _mm512_mullo_epi64(step, _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
      depthStepsHigh = _mm512_mullo_epi64(step, _mm512_setr_epi64(8, 9, 10, 11, 12, 13, 14, 15));
    }

    Pixel* targetRow = reinterpret_cast<Pixel*>(output.buffer + static_cast<std::ptrdiff_t>(y) * output.pitch);
    // The next row's span starts close to this one's: its first pixels are fetched meanwhile.
    _mm_prefetch(reinterpret_cast<const char*>(targetRow + x0) + output.pitch, _MM_HINT_T0);
    if constexpr (Depth != DepthBuffer::None)
      _mm_prefetch(reinterpret_cast<const char*>(depthRow + x0) + depth.pitch, _MM_HINT_T0);
    // Blocks start at x0 plus multiples of sixteen, where the four-pixel dither pattern repeats:
    // one pattern serves them all.
    __m512i dither = _mm512_setzero_si512();
    if (dithered)
      dither = _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDitherRows.At(x0, y))));

    // Diffuse colour of each pixel of a block at the span's start, and its step per pixel.
    Channels colour{_mm512_setzero_si512(), _mm512_setzero_si512()};
    __m512i colourStep = _mm512_setzero_si512();
    if constexpr (ModulateDiffuse) {
      const SpanColourSteps across = SpanColour(triangle, y, x0, x1);
      colourStep = _mm512_broadcastq_epi64(vec::As<__m128i>(across.step));
      const __m512i start = _mm512_broadcastq_epi64(vec::As<__m128i>(across.start));
      colour.low = _mm512_add_epi16(start, _mm512_mullo_epi16(colourStep, colourPixel));
      colour.high =
          _mm512_add_epi16(start, _mm512_mullo_epi16(colourStep, _mm512_add_epi16(colourPixel, _mm512_set1_epi16(8))));
    }

    // The target's pixels of a block as ARGB8888 lanes, alpha set where the target has none.
    auto Destination = [&](Pixel* pixels, __mmask16 inside) __attribute__((always_inline)) {
      _mm_prefetch(reinterpret_cast<const char*>(pixels + kAhead), _MM_HINT_T0);
      // Read whole, past the span's end too (see OutputState), which costs less than a masked
      // load. Those lanes are never written, so pixels another thread owns are left as they are.
      if constexpr (Target565)
        return Unpack565(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)));
      else
        return _mm512_or_si512(_mm512_maskz_loadu_epi32(inside, pixels), _mm512_andnot_si512(keepAlpha, _mm512_set1_epi32(-1)));
    };
    auto Store = [&](Pixel* pixels, __mmask16 pass, __m512i argb) __attribute__((always_inline)) {
      if constexpr (Target565)
        StorePassing(pixels, pass, Pack565(_mm512_adds_epu8(argb, dither)));
      else
        StorePassing(pixels, pass, _mm512_and_si512(argb, keepAlpha));
    };
    // Source over the target's pixels by source alpha, as ARGB8888 lanes.
    auto OverTarget = [&](Pixel* pixels, __mmask16 inside, const Channels& source) __attribute__((always_inline)) {
      const Channels behind = Widen(Destination(pixels, inside));
      return Narrow({BlendByAlpha(source.low, behind.low), BlendByAlpha(source.high, behind.high)});
    };
    // Combines a block's colours, as ARGB8888 lanes or as channels, with the target and writes
    // the pixels that pass. Without blending the target is not read.
    auto WritePacked = [&](Pixel* pixels, __mmask16 inside, __mmask16 pass, __m512i argb)
                           __attribute__((always_inline)) {
      if constexpr (Blend == Blending::Alpha)
        Store(pixels, pass, OverTarget(pixels, inside, Widen(argb)));
      else if constexpr (Blend == Blending::Add)
        Store(pixels, pass, _mm512_adds_epu8(argb, Destination(pixels, inside)));
      else
        Store(pixels, pass, argb);
    };
    auto WriteBlock = [&](Pixel* pixels, __mmask16 inside, __mmask16 pass, const Channels& source)
                          __attribute__((always_inline)) {
      if constexpr (Blend == Blending::Alpha)
        Store(pixels, pass, OverTarget(pixels, inside, source));
      else
        WritePacked(pixels, inside, pass, Narrow(source));
    };

    // The depth test of the block at blockX, whose lanes lie at index from the span's start: the
    // lanes that pass.
    auto DepthTest = [&](int blockX, __m512 index, __mmask16 inside) __attribute__((always_inline)) {
      __mmask16 pass = inside;
      if constexpr (Depth != DepthBuffer::None)
        _mm_prefetch(reinterpret_cast<const char*>(depthRow + blockX + kAhead), _MM_HINT_T0);
      if constexpr (Depth == DepthBuffer::Bits16) {
        DepthCell* cells = depthRow + blockX;
        // Read whole, as the target's pixels are (see Destination).
        const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
        const __m512 depthValue = _mm512_max_ps(_mm512_fmadd_ps(index, depthStep, depthStart), _mm512_setzero_ps());
        // Narrowed with unsigned saturation, which clamps at 65535.
        const __m256i incoming = _mm512_cvtusepi32_epi16(_mm512_cvtps_epi32(depthValue));
        pass = compare.Passes(inside, incoming, stored);
        StorePassing(cells, pass & compare.write, incoming);
      } else if constexpr (Depth == DepthBuffer::Bits32) {
        DepthCell* cells = depthRow + blockX;
        const __m512i stored = _mm512_maskz_loadu_epi32(inside, cells);
        const __m512i base = _mm512_set1_epi64(depth32Start + depth32Step * (blockX - x0));
        const __m256i low =
            _mm512_cvtepi64_epi32(_mm512_srai_epi64(_mm512_add_epi64(base, depthStepsLow), kDepth32FractionBits));
        const __m256i high =
            _mm512_cvtepi64_epi32(_mm512_srai_epi64(_mm512_add_epi64(base, depthStepsHigh), kDepth32FractionBits));
        const __m512i incoming = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
        pass = compare.Passes(inside, incoming, stored);
        StorePassing(cells, pass & compare.write, incoming);
      }
      return pass;
    };

    // Texture coordinates of the lanes at index in texels with 8 fraction bits; never negative
    // inside the triangle.
    auto TexelCoordinates = [&](__m512 index, __m512i* uFixed, __m512i* vFixed) __attribute__((always_inline)) {
      const __m512 uOverW = _mm512_fmadd_ps(index, uStep, uStart);
      const __m512 vOverW = _mm512_fmadd_ps(index, vStep, vStart);
      __m512 uTexels, vTexels;
      if (perspective) {
        const __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_fmadd_ps(index, rhwStep, rhwStart));
        uTexels = _mm512_fmadd_ps(uOverW, w, uBias);
        vTexels = _mm512_fmadd_ps(vOverW, w, vBias);
      } else {
        uTexels = _mm512_add_ps(uOverW, uBias);
        vTexels = _mm512_add_ps(vOverW, vBias);
      }
      *uFixed = _mm512_cvttps_epi32(uTexels);
      *vFixed = _mm512_cvttps_epi32(vTexels);
    };

    // Texel (point) or quad (bilinear) numbers of those coordinates, lanes that do not pass at 0.
    auto TexelOffsets = [&](__m512i uFixed, __m512i vFixed, __mmask16 pass) __attribute__((always_inline)) {
      const __m512i column = _mm512_and_si512(_mm512_srai_epi32(uFixed, 8), wrapX);
      // The row number straight into the upper half: v's integer bits moved up by eight.
      const __m512i row = _mm512_and_si512(_mm512_slli_epi32(vFixed, 8), wrapYHigh);
      return _mm512_maskz_madd_epi16(pass, _mm512_or_si512(column, row), rowWeights);
    };

    auto DiffuseAt = [&](int blockX) __attribute__((always_inline)) {
      const __m512i moved = _mm512_mullo_epi16(colourStep, _mm512_set1_epi16(static_cast<short>(blockX - x0)));
      return Channels{_mm512_add_epi16(colour.low, moved), _mm512_add_epi16(colour.high, moved)};
    };
    // The diffuse colour a block further on: the same sums modulo 2^16 as DiffuseAt's.
    const __m512i colourBlockStep = _mm512_slli_epi16(colourStep, 4);
    auto NextBlock = [&](const Channels& diffuse) __attribute__((always_inline)) {
      return Channels{_mm512_add_epi16(diffuse.low, colourBlockStep), _mm512_add_epi16(diffuse.high, colourBlockStep)};
    };

    auto BlockMask = [&](int blockX) __attribute__((always_inline)) {
      return __mmask16(_bzhi_u32(0xFFFF, static_cast<unsigned>(std::min(x1 - blockX, kBlock))));
    };
    // Lane positions from the span's start are whole numbers, exact in single precision: a block's
    // are the last block's plus sixteen, with no conversion from the integer position.
    const __m512 blockStride = _mm512_set1_ps(static_cast<float>(kBlock));

    if constexpr (Texture != Texturing::Bilinear) {
      __m512 index = laneIndex;
      Channels diffuse = colour;
      for (int blockX = x0; blockX < x1;
           blockX += kBlock, index = _mm512_add_ps(index, blockStride), diffuse = NextBlock(diffuse)) {
        const __mmask16 inside = BlockMask(blockX);
        const __mmask16 pass = DepthTest(blockX, index, inside);
        if (!pass) continue;
        Channels source;
        if constexpr (Texture == Texturing::None) {
          source = {_mm512_srli_epi16(diffuse.low, 8), _mm512_srli_epi16(diffuse.high, 8)};
        } else {
          __m512i uFixed, vFixed;
          TexelCoordinates(index, &uFixed, &vFixed);
          source = Widen(_mm512_i32gather_epi32(TexelOffsets(uFixed, vFixed, pass), sampler.texels, 4));
          if constexpr (ModulateDiffuse)
            source = {Modulate(source.low, diffuse.low), Modulate(source.high, diffuse.high)};
        }
        WriteBlock(targetRow + blockX, inside, pass, source);
      }
    } else {
      // The blocks of a stretch of the row are depth-tested and addressed first, and then filtered
      // and written: two short chains of work a block instead of one long one, which the
      // processor overlaps better.
      alignas(64) std::uint32_t quadOffsets[kStretchBlocks][kBlock];
      alignas(64) std::uint32_t weightsAcross[kStretchBlocks][kBlock];
      alignas(64) std::uint32_t weightsDown[kStretchBlocks][kBlock];
      __mmask16 passing[kStretchBlocks];
      auto Address = [&](int blockX, int block, __m512 index) __attribute__((always_inline)) {
        const __mmask16 inside = BlockMask(blockX);
        const __mmask16 pass = DepthTest(blockX, index, inside);
        passing[block] = pass;
        if (!pass) return;
        __m512i uFixed, vFixed;
        TexelCoordinates(index, &uFixed, &vFixed);
        // In bytes (a quad is sixteen), so that each load needs no scaling of its own.
        _mm512_store_si512(quadOffsets[block], _mm512_slli_epi32(TexelOffsets(uFixed, vFixed, pass), 4));
        const BilinearWeights weights(uFixed, vFixed, weightFactors);
        _mm512_store_si512(weightsAcross[block], weights.across);
        _mm512_store_si512(weightsDown[block], weights.down);
      };
      auto Filter = [&](int blockX, int block, const Channels& diffuse) __attribute__((always_inline)) {
        const __mmask16 pass = passing[block];
        if (!pass) return;
        const __mmask16 inside = BlockMask(blockX);
        const __m512i across = _mm512_load_si512(weightsAcross[block]), down = _mm512_load_si512(weightsDown[block]);
        // Most rows of a small opaque triangle are a few pixels: up to four take one register of
        // quads. Blended triangles are mostly large, and their kernels are faster without the branch.
        constexpr bool kShortRows = Blend == Blending::None;
        const __m512i texels = kShortRows && pass < 0x10
                                   ? BilinearFour(sampler.quads, quadOffsets[block], across, down)
                                   : Bilinear(sampler.quads, quadOffsets[block], across, down, (pass >> 8) != 0);
        if constexpr (ModulateDiffuse) {
          const Channels source = Widen(texels);
          WriteBlock(targetRow + blockX, inside, pass, {Modulate(source.low, diffuse.low), Modulate(source.high, diffuse.high)});
        } else {
          WritePacked(targetRow + blockX, inside, pass, texels);
        }
      };
      // A span of one block, as most of a small triangle's are, skips the stretch's bookkeeping.
      if (x1 - x0 <= kBlock) {
        Address(x0, 0, laneIndex);
        Filter(x0, 0, colour);
        continue;
      }
      for (int stretchX = x0; stretchX < x1; stretchX += kStretchBlocks * kBlock) {
        const int stretchEnd = std::min(x1, stretchX + kStretchBlocks * kBlock);
        __m512 index = _mm512_add_ps(laneIndex, _mm512_set1_ps(static_cast<float>(stretchX - x0)));
        for (int blockX = stretchX, block = 0; blockX < stretchEnd;
             blockX += kBlock, ++block, index = _mm512_add_ps(index, blockStride))
          Address(blockX, block, index);
        Channels diffuse = DiffuseAt(stretchX);
        for (int blockX = stretchX, block = 0; blockX < stretchEnd;
             blockX += kBlock, ++block, diffuse = NextBlock(diffuse))
          Filter(blockX, block, diffuse);
      }
    }
  }
}

struct Avx512Kernels {
  template <bool Target565, Texturing Texture, bool Modulate, Blending Blend, DepthBuffer Depth>
  static void Rows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY) {
    BlockRows<Target565, Texture, Modulate, Blend, Depth>(pipeline, triangle, firstY, lastY);
  }
};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

SpanKernel Avx512SpanKernel(const PixelPipeline& pipeline, const FusedStates& states) {
  // The bilinear filter addresses quads by 32-bit byte offsets.
  const TextureSampler& sampler = pipeline.sampler;
  if (states.texture == Texturing::Bilinear &&
      (!sampler.quads || std::uint64_t{16} * static_cast<std::uint32_t>(sampler.width) *
                                 static_cast<std::uint32_t>(sampler.height) > UINT32_MAX))
    return nullptr;
  return ChooseKernel<Avx512Kernels>(states);
}

#else

SpanKernel Avx512SpanKernel(const PixelPipeline&, const FusedStates&) { return nullptr; }

#endif

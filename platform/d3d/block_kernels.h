#pragma once
// The fused span kernels written once over their vector width: BlockKernels<Vectors128> are the
// portable family (vector128.h: SSE2 on x86-64, NEON on arm64, SIMD128 in WebAssembly),
// BlockKernels<Vectors256> the AVX2 one (vector256.h). A block is as many pixels as a vector
// holds 16-bit lanes; its 32-bit values go in two halves, its first pixels and then the rest, so
// that a span no longer than a half (the most of a small triangle's) leaves the second out.
//
// A triangle's constants are prepared once and each row's starting values found from its planes;
// bilinear rows go in two passes (depth test and texel addresses for a stretch of blocks, then
// filtering and writing); a pixel's four texels come in one load of its bilinear quad. Colours are
// planar, each channel of the block's pixels in one register of 16-bit lanes, which keeps the
// filter's word multiply-adds and the 5-6-5 packing to a few instructions a block. Blocks read
// whole, past a span's end too (see OutputState), and write whole as well, the pixels outside the
// span as they were read: the row is this thread's. Only a block that reaches past the end of the
// row writes its pixels one by one.
//
// Each family's file includes this after the vectors of its width, so that each compiles its own
// copy for its own instructions.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/d3d/fused_spans.h"
#include "platform/d3d/vector128.h"
#include "platform/ddraw/surface.h"

#define VELMORA_INLINE __attribute__((always_inline))

namespace {

using namespace vec;

constexpr int kDepth32FractionBits = 24;
// Pixels of a row addressed before any is filtered.
constexpr int kStretchPixels = 256;
// How many pixels ahead of a block its row's depth and colour are fetched into the cache.
constexpr int kAhead = 64;


// Lanes 0 .. n − 1 of a block set, for n = 0 .. Block.
template <int Block>
struct LeadingLanes {
  alignas(64) std::int16_t lanes[Block + 1][Block];
  constexpr LeadingLanes() : lanes() {
    for (int n = 0; n <= Block; ++n)
      for (int i = 0; i < Block; ++i) lanes[n][i] = i < n ? -1 : 0;
  }
};
template <int Block>
inline constexpr LeadingLanes<Block> kLeadingLanes;

// The ordered dither of a block's pixels from each x & 3, as words to add to red and blue (the
// same) and to green; and as the bilinear filter's rounding with the dither in it, 4096 times each
// (see Rounded), for the kernels that add it there.
template <int Block>
struct DitherWords {
  alignas(64) std::uint16_t redBlue[4][4][Block], green[4][4][Block];
  alignas(64) std::int32_t redBlueRounding[4][4][Block], greenRounding[4][4][Block];
  constexpr DitherWords() : redBlue(), green(), redBlueRounding(), greenRounding() {
    constexpr std::uint8_t kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int i = 0; i < Block; ++i) {
          redBlue[y][x][i] = kMatrix[y][(x + i) & 3] >> 1;
          green[y][x][i] = kMatrix[y][(x + i) & 3] >> 2;
          redBlueRounding[y][x][i] = redBlue[y][x][i] * 4096 + 2048;
          greenRounding[y][x][i] = green[y][x][i] * 4096 + 2048;
        }
  }
};
template <int Block>
inline constexpr DitherWords<Block> kDitherWords;

// The depth test as one comparison: the set of less, equal and greater that pass is the same for
// every block, so the branch on it is always predicted.
struct DepthCompare {
  unsigned passing;
  bool write;

  explicit DepthCompare(const DepthState& depth) : passing(DepthPassBits(depth)), write(depth.write) {}

  // The lanes of inside whose incoming depth passes against the stored one.
  template <typename Lanes, typename Mask>
  VELMORA_INLINE Mask Passes(Mask inside, Lanes incoming, Lanes stored) const {
    // Less or equal, by far the most common, without the jump through the switch's table.
    if (passing == 3) [[likely]] return inside & ~As<Mask>(incoming > stored);
    switch (passing) {
      case 0: return Mask{};
      case 1: return inside & As<Mask>(incoming < stored);
      case 2: return inside & As<Mask>(incoming == stored);
      case 3: return inside & As<Mask>(incoming <= stored);
      case 4: return inside & As<Mask>(incoming > stored);
      case 5: return inside & As<Mask>(incoming != stored);
      case 6: return inside & As<Mask>(incoming >= stored);
      default: return inside;
    }
  }
};

inline bool WhiteDiffuse(const TriangleSetup& triangle) {
  const auto& colour = triangle.screenColour;
  const F32x4 white = F32x4{} + 255.0f;
  const I32x4 flat = (Load<F32x4>(colour.dx) == 0.0f) & (Load<F32x4>(colour.dy) == 0.0f);
  return LaneBits(flat & (Load<F32x4>(colour.c) == white)) == 0xF;
}

template <typename V>
struct BlockKernels {
  using F32 = typename V::F32;
  using I32 = typename V::I32;
  using U32 = typename V::U32;
  using I16 = typename V::I16;
  using U16 = typename V::U16;
  using U8 = typename V::U8;
  using U64 = typename V::U64;

  // Pixels a half holds, and a block.
  static constexpr int kHalf = kLanes<I32>;
  static constexpr int kBlock = 2 * kHalf;
  static_assert(kSurfaceTailBytes >= (kBlock - 1) * 4, "a block of 32-bit pixels or depths is read whole");
  static constexpr int kStretchBlocks = kStretchPixels / kBlock;
  static constexpr unsigned kAllBits = (1u << kBlock) - 1;
  // The lane bits of the pixels of the second half.
  static constexpr unsigned kSecondHalfBits = kAllBits & ~((1u << kHalf) - 1);

  // A block's pixels' channels, 0..255 in 16-bit lanes.
  struct Colours {
    U16 b, g, r, a;
  };

  static U16 Splat(std::uint16_t value) { return U16{} + value; }

  // A channel sum (below 32768) clamped at 255.
  static U16 Saturated(U16 value) { return As<U16>(Min(As<I16>(value), As<I16>(Splat(255)))); }

  // The first half's lanes' pixel numbers.
  static F32 FirstHalfLanes() {
    F32 lanes{};
    for (int i = 0; i < kHalf; ++i) lanes[i] = static_cast<float>(i);
    return lanes;
  }

  // A half's values of each pixel i as lanes, value(i).
  template <typename Lanes, typename Value>
  VELMORA_INLINE static Lanes HalfOf(int h, Value value) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) VELMORA_INLINE {
      return Lanes{value(h * kHalf + static_cast<int>(I))...};
    }(std::make_index_sequence<kHalf>{});
  }

  // 32-bit values of a block's pixels in memory as its two halves.
  VELMORA_INLINE static void LoadHalves(const void* at, U32* first, U32* second) {
    *first = Load<U32>(at);
    *second = Load<U32>(static_cast<const std::uint8_t*>(at) + sizeof(U32));
  }

  // The block's 5-6-5 pixels' channels, widened by repeating their high bits: each a multiply-high
  // by a factor that places the field and its copy, or, where that is slow, two shifts from the
  // field moved to the top of the lane.
  static Colours Unpack565(U16 pixels) {
    if constexpr (kOneInstructionMultiplyHigh) {
      return {MultiplyHigh(pixels << 11, Splat(0x0108)), MultiplyHigh(pixels & 0x07E0, Splat(0x2080)),
              MultiplyHigh(pixels & 0xF800, Splat(0x0108)), U16{}};
    } else {
      const U16 blue = pixels << 11, green = (pixels << 5) & 0xFC00, red = pixels & 0xF800;
      return {(blue >> 8) | (blue >> 13), (green >> 8) | (green >> 14), (red >> 8) | (red >> 13), U16{}};
    }
  }

  static U16 Pack565(U16 blue, U16 green, U16 red) { return ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3); }

  // A block's 8888 pixels (its two halves) as channels, and back.
  static Colours Unpack8888(U32 low, U32 high) {
    auto channel = [&](int shift) VELMORA_INLINE {
      return As<U16>(PackSignedInOrder(As<I32>((low >> shift) & 0xFF), As<I32>((high >> shift) & 0xFF)));
    };
    return {channel(0), channel(8), channel(16), channel(24)};
  }

  static void Pack8888(const Colours& c, U32* low, U32* high) {
    const U16 blueGreen = c.b | (c.g << 8), redAlpha = c.r | (c.a << 8);
    *low = As<U32>(InterleaveInOrder<false>(blueGreen, redAlpha));
    *high = As<U32>(InterleaveInOrder<true>(blueGreen, redAlpha));
  }

  // Texture times diffuse, t·d/255 as (t·257)·d'/2^24 with d' = d·257, exact for d = 255.
  static U16 Modulate(U16 texels, U16 diffuse) { return MultiplyHigh(texels | (texels << 8), diffuse) >> 8; }

  static Colours Modulate(const Colours& texels, const Colours& diffuse) {
    return {Modulate(texels.b, diffuse.b), Modulate(texels.g, diffuse.g), Modulate(texels.r, diffuse.r),
            Modulate(texels.a, diffuse.a)};
  }

  // Source over target by source alpha.
  static Colours BlendByAlpha(const Colours& source, const Colours& target) {
    const U16 inverse = 255 - source.a;
    auto channel = [&](U16 s, U16 t) VELMORA_INLINE {
      const U16 sum = s * source.a + t * inverse + 128;
      return (sum + (sum >> 8)) >> 8;
    };
    return {channel(source.b, target.b), channel(source.g, target.g), channel(source.r, target.r),
            channel(source.a, target.a)};
  }

  // Each pixel's bilinear weights from its texture coordinates in 64ths of a texel, as the AVX-512
  // kernels round them (6 bits): across the upper row of its quad the words (64 − fx)(64 − fy) and
  // fx(64 − fy), across the lower row (64 − fx)fy and fx·fy, one pixel to a 32-bit lane.
  VELMORA_INLINE static void BilinearWeights(I32 u64, I32 v64, I32* upper, I32* lower) {
    // Written so that the compiler keeps shifts: a 32-bit multiply, which it would otherwise make
    // of them, is slow in SSE4.1 and WebAssembly.
    const I32 fx = u64 & 63;
    const I32 across = (fx << 16) | (64 - fx);  // the words 64 − fx and fx
    const I32 down = ((v64 << 16) | v64) & 0x003F003F, up = 0x00400040 - down;  // the words fy, and 64 − fy
    *lower = As<I32>(As<I16>(across) * As<I16>(down));
    *upper = As<I32>(As<I16>(across) * As<I16>(up));
  }

  // A half's bilinear samples, 4096 times each channel, one pixel to a 32-bit lane: from their
  // quads (four bytes to a channel: the texel, its right neighbour, the texel below and its right
  // neighbour) at byte offsets at, turned so that a channel's upper and lower texel pairs of four
  // pixels lie in one 128-bit part each, for the word multiply-add with the pixels' weights.
  template <bool Alpha>
  VELMORA_INLINE static void BilinearSums(const std::uint8_t* quads, const std::uint32_t* at, I32 upper, I32 lower,
                                          I32 sums[4]) {
    const U16 q0 = LoadParts<U16>(quads, at, 4), q1 = LoadParts<U16>(quads, at + 1, 4);
    const U16 q2 = LoadParts<U16>(quads, at + 2, 4), q3 = LoadParts<U16>(quads, at + 3, 4);
    // Word pairs of pixels 0 and 1, and of 2 and 3: blue and green, then red and alpha.
    const U32 blueGreen01 = As<U32>(InterleaveLow(q0, q1)), blueGreen23 = As<U32>(InterleaveLow(q2, q3));
    const U32 redAlpha01 = As<U32>(InterleaveHigh(q0, q1)), redAlpha23 = As<U32>(InterleaveHigh(q2, q3));
    // A channel's upper pairs of the four pixels, then its lower pairs.
    auto channel = [&](U32 pairs01, U32 pairs23, bool second) VELMORA_INLINE {
      const U32 rows = second ? InterleaveHigh(pairs01, pairs23) : InterleaveLow(pairs01, pairs23);
      const U8 bytes = As<U8>(rows);
      return MultiplyAddPairs(WidenLow(bytes), As<I16>(upper)) + MultiplyAddPairs(WidenHigh(bytes), As<I16>(lower));
    };
    sums[0] = channel(blueGreen01, blueGreen23, false);
    sums[1] = channel(blueGreen01, blueGreen23, true);
    sums[2] = channel(redAlpha01, redAlpha23, false);
    if constexpr (Alpha) sums[3] = channel(redAlpha01, redAlpha23, true);
  }

  // A half's bilinear samples along a texture row whose downward blend is done, one pixel to a
  // 32-bit lane as BilinearSums gives them: from each pixel's column and the next (channels in
  // 16-bit lanes, 64 times the blend down) at byte offsets at, and the pixels' weights across.
  template <bool Alpha>
  VELMORA_INLINE static void ColumnSums(const std::uint8_t* columns, const std::uint32_t* at, I32 across, I32 sums[4]) {
    const U16 c0 = LoadParts<U16>(columns, at, 4), c1 = LoadParts<U16>(columns, at + 1, 4);
    const U16 c2 = LoadParts<U16>(columns, at + 2, 4), c3 = LoadParts<U16>(columns, at + 3, 4);
    // Each channel of a pixel's column beside the same of the next: pixels 0 and 1, 2 and 3.
    auto pairs = [&](U16 a, U16 b, bool second) VELMORA_INLINE {
      const U16 here = InterleaveLow(a, b), next = InterleaveHigh(a, b);
      return As<U64>(second ? InterleaveHigh(here, next) : InterleaveLow(here, next));
    };
    const U64 blueGreen01 = pairs(c0, c1, false), blueGreen23 = pairs(c2, c3, false);
    const U64 redAlpha01 = pairs(c0, c1, true), redAlpha23 = pairs(c2, c3, true);
    auto channel = [&](U64 pixels01, U64 pixels23, bool second) VELMORA_INLINE {
      const U64 four = second ? InterleaveHigh(pixels01, pixels23) : InterleaveLow(pixels01, pixels23);
      return MultiplyAddPairs(As<I16>(four), As<I16>(across));
    };
    sums[0] = channel(blueGreen01, blueGreen23, false);
    sums[1] = channel(blueGreen01, blueGreen23, true);
    sums[2] = channel(redAlpha01, redAlpha23, false);
    if constexpr (Alpha) sums[3] = channel(redAlpha01, redAlpha23, true);
  }

  // Two halves' sums, 4096 times each channel, to channels: rounded by adding the halves'
  // rounding (half of 4096, and 4096 times what else is to be added) before the fraction goes.
  VELMORA_INLINE static U16 Rounded(I32 low, I32 high, I32 roundingLow, I32 roundingHigh) {
    return As<U16>(PackSignedInOrder((low + roundingLow) >> 12, (high + roundingHigh) >> 12));
  }

  // One function per state combination draws a triangle's rows. What stays the same across the
  // triangle is prepared once; each row then needs its span's starting values, found from the
  // triangle's planes in double precision, and its blocks of pixels.
  template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend, DepthBuffer Depth>
  static void Rows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY);
};

template <typename V>
template <bool Target565, Texturing Texture, bool ModulateDiffuse, Blending Blend, DepthBuffer Depth>
void BlockKernels<V>::Rows(const PixelPipeline& pipeline, const TriangleSetup& triangle, int firstY, int lastY) {
  // Texture times white is the texture: unlit meshes and untinted quads skip the multiply.
  if constexpr (ModulateDiffuse && Texture != Texturing::None) {
    if (WhiteDiffuse(triangle)) return Rows<Target565, Texture, false, Blend, Depth>(pipeline, triangle, firstY, lastY);
  }
  using Pixel = std::conditional_t<Target565, std::uint16_t, std::uint32_t>;
  using DepthCell = std::conditional_t<Depth == DepthBuffer::Bits32, std::uint32_t, std::uint16_t>;
  // Alpha matters where it blends or is written.
  constexpr bool kAlpha = Blend == Blending::Alpha || !Target565;
  const F32 lowLanes = FirstHalfLanes();
  // Lane 1 moved from the block's second pixel to its last.
  F32 lastPixelLane{};
  lastPixelLane[1] = static_cast<float>(kBlock - 2);
  const F32 halfStride = F32{} + static_cast<float>(kHalf), blockStride = F32{} + static_cast<float>(kBlock);
  // Without perspective, or with the same w at every corner, the divisor is the same everywhere.
  const bool perspective = triangle.perspective && (triangle.rhw.dx != 0.0 || triangle.rhw.dy != 0.0);
  const double flatW = triangle.perspective && !perspective && triangle.rhw.c > 0.0 ? 1.0 / triangle.rhw.c : 1.0;

  const DepthState& depth = pipeline.depth;
  const DepthCompare compare(depth);
  const OutputState& output = pipeline.output;
  const U16 alphaKept = Splat(output.format == PixelFormat::Argb8888 ? 0xFF : 0);
  const bool dithered = Target565 && output.dither;
  // Pixels of a row, padding included: a block that reaches past them is written lane by lane.
  int rowEnd = output.pitch / static_cast<int>(sizeof(Pixel));
  if constexpr (Depth != DepthBuffer::None) rowEnd = std::min(rowEnd, depth.pitch / static_cast<int>(sizeof(DepthCell)));

  // Texture coordinates in texels with 8 fraction bits for point sampling, and in 64ths of a texel
  // for the bilinear filter, with the texture repeats that keep them positive, the bilinear
  // filter's half-texel shift and the half of a 64th that makes truncating them rounding; with
  // perspective, divided by w (the offsets times reciprocal w, so that one multiply by w serves
  // both). Then reciprocal w and 16-bit depth.
  // All as planes: value = c + dx·x + dy·y.
  const TextureSampler& sampler = pipeline.sampler;
  constexpr double kFraction = Texture == Texturing::Bilinear ? 64.0 : 256.0;
  const double uScale = sampler.width * kFraction * flatW, vScale = sampler.height * kFraction * flatW;
  const double shift = Texture == Texturing::Bilinear ? 0.5 : 0.0, rounding = Texture == Texturing::Bilinear ? 0.5 : 0.0;
  const double uOffset = (triangle.textureOffsetU - shift) * kFraction + rounding;
  const double vOffset = (triangle.textureOffsetV - shift) * kFraction + rounding;
  const Plane& u = triangle.varyings[kU];
  const Plane& v = triangle.varyings[kV];
  const Plane& rhw = triangle.rhw;
  const Plane& z = triangle.z;
  const Plane offsetPer = perspective ? rhw : Plane{1.0, 0.0, 0.0};
  auto texture = [&](const Plane& p, double scale, double offset) {
    return Plane{p.c * scale + offset * offsetPer.c, p.dx * scale + offset * offsetPer.dx, p.dy * scale + offset * offsetPer.dy};
  };
  const Plane planes[4] = {texture(u, uScale, uOffset), texture(v, vScale, vOffset), rhw,
                           {z.c * 65535.0, z.dx * 65535.0, z.dy * 65535.0}};
  const F32 uStep = F32{} + static_cast<float>(planes[0].dx);
  const F32 vStep = F32{} + static_cast<float>(planes[1].dx);
  const F32 rhwStep = F32{} + static_cast<float>(planes[2].dx);
  const F32 depthStep = F32{} + static_cast<float>(planes[3].dx);

  constexpr int kFractionBits = Texture == Texturing::Bilinear ? 6 : 8;
  const I32 wrapX = I32{} + (sampler.width - 1);
  const I32 wrapYHigh = I32{} + static_cast<std::int32_t>(static_cast<std::uint32_t>(sampler.height - 1) << 16);
  // Texel numbers for point sampling as x + y · rowLength, from x and y side by side in 16-bit
  // halves; the rows of wrapped texels have one more than the texture.
  const I16 rowWeights = As<I16>(I32{} + static_cast<std::int32_t>((static_cast<std::uint32_t>(sampler.rowLength) << 16) | 1));
  // Quad byte offsets for the bilinear filter (sixteen bytes a quad, rows of a power of two
  // quads) as bits of the coordinates moved into place: the column's from bit 6 to bit 4, the
  // row's from bit 6 to above the column's.
  const int widthBits = __builtin_ctz(static_cast<unsigned>(sampler.width | 1 << 30));
  const int rowShift = widthBits + 4 - kFractionBits;  // at least 0: the kernel needs width 4 or more
  const I32 columnBits = I32{} + ((sampler.width - 1) << 4);
  const I32 rowBits = I32{} + static_cast<std::int32_t>(static_cast<std::uint32_t>(sampler.height - 1) << (widthBits + 4));

  TriangleRows rows(triangle, firstY, lastY);
  for (int y, x0, x1; rows.Next(&y, &x0, &x1);) {
    auto start = [&](int k) VELMORA_INLINE { return F32{} + static_cast<float>(planes[k].dx * x0 + (planes[k].dy * y + planes[k].c)); };
    const F32 uStart = start(0), vStart = start(1), rhwStart = start(2), depthStart = start(3);

    DepthCell* depthRow = nullptr;
    if constexpr (Depth != DepthBuffer::None)
      depthRow = reinterpret_cast<DepthCell*>(depth.buffer + static_cast<std::ptrdiff_t>(y) * depth.pitch);
    std::int64_t depth32Start = 0, depth32Step = 0;
    if constexpr (Depth == DepthBuffer::Bits32) SpanDepth32(triangle, y, x0, x1, &depth32Start, &depth32Step);

    Pixel* targetRow = reinterpret_cast<Pixel*>(output.buffer + static_cast<std::ptrdiff_t>(y) * output.pitch);
    // The next row's span starts close to this one's: its first pixels are fetched meanwhile.
    __builtin_prefetch(reinterpret_cast<const char*>(targetRow + x0) + output.pitch);
    if constexpr (Depth != DepthBuffer::None)
      __builtin_prefetch(reinterpret_cast<const char*>(depthRow + x0) + depth.pitch);
    // Blocks start at x0 plus multiples of eight, where the dither pattern repeats: one serves all.
    U16 ditherRedBlue{}, ditherGreen{};
    if (dithered) {
      ditherRedBlue = Load<U16>(kDitherWords<kBlock>.redBlue[y & 3][x0 & 3]);
      ditherGreen = Load<U16>(kDitherWords<kBlock>.green[y & 3][x0 & 3]);
    }
    // The bilinear filter's rounding, for the pixels of each half of a block: with the dither
    // where nothing but an addition comes between the filter and the dither (which then is one
    // step less a block).
    constexpr bool kDitherInFilter = Target565 && Texture == Texturing::Bilinear && !ModulateDiffuse && Blend != Blending::Alpha;
    I32 roundingRedBlue[2], roundingGreen[2];
    if (kDitherInFilter && dithered) {
      const std::int32_t* redBlue = kDitherWords<kBlock>.redBlueRounding[y & 3][x0 & 3];
      const std::int32_t* green = kDitherWords<kBlock>.greenRounding[y & 3][x0 & 3];
      roundingRedBlue[0] = Load<I32>(redBlue), roundingRedBlue[1] = Load<I32>(redBlue + kHalf);
      roundingGreen[0] = Load<I32>(green), roundingGreen[1] = Load<I32>(green + kHalf);
    } else {
      roundingRedBlue[0] = roundingRedBlue[1] = roundingGreen[0] = roundingGreen[1] = I32{} + 2048;
    }

    // Diffuse colour of a block's pixels at the span's start with 255 scaled to 65535, and
    // its step per block.
    Colours colour{}, colourBlockStep{};
    if constexpr (ModulateDiffuse) {
      const SpanColourSteps across = SpanColour(triangle, y, x0, x1);
      const U16x8 first = As<U16x8>(across.start), step = As<U16x8>(across.step);
      U16 lanes;
      for (int i = 0; i < kBlock; ++i) lanes[i] = static_cast<std::uint16_t>(i);
      auto channel = [&](int c, U16* blockStep) VELMORA_INLINE {
        const U16 stepAll = Splat(step[c]);
        *blockStep = stepAll * kBlock;
        return Splat(first[c]) + stepAll * lanes;
      };
      colour = {channel(0, &colourBlockStep.b), channel(1, &colourBlockStep.g), channel(2, &colourBlockStep.r),
                channel(3, &colourBlockStep.a)};
    }
    auto NextBlock = [&](const Colours& diffuse) VELMORA_INLINE {
      return Colours{diffuse.b + colourBlockStep.b, diffuse.g + colourBlockStep.g, diffuse.r + colourBlockStep.r,
                     diffuse.a + colourBlockStep.a};
    };
    auto DiffuseAt = [&](int blockX) VELMORA_INLINE {
      const auto blocks = static_cast<std::uint16_t>((blockX - x0) / kBlock);
      return Colours{colour.b + colourBlockStep.b * blocks, colour.g + colourBlockStep.g * blocks,
                     colour.r + colourBlockStep.r * blocks, colour.a + colourBlockStep.a * blocks};
    };

    // The inside lanes of the block at blockX.
    auto Inside = [&](int blockX) VELMORA_INLINE { return Load<I16>(kLeadingLanes<kBlock>.lanes[std::min(x1 - blockX, kBlock)]); };

    // Writes a block's values, a register's bytes after another's: whole, or lane by lane where the
    // block reaches past the row.
    auto WriteWhole = [&](auto* at, int blockX, auto first, auto... more) VELMORA_INLINE {
      using Value = std::remove_reference_t<decltype(*at)>;
      if (blockX + kBlock <= rowEnd) [[likely]] {
        Store(at, first);
        if constexpr (sizeof...(more) == 1) Store(at + sizeof(first) / sizeof(Value), more...);
      } else {
        Value lanes[kBlock];
        Store(lanes, first);
        if constexpr (sizeof...(more) == 1) Store(lanes + sizeof(first) / sizeof(Value), more...);
        for (int i = 0; i < rowEnd - blockX; ++i) at[i] = lanes[i];
      }
    };

    // The target's pixels of a block as channels.
    auto Destination = [&](const Pixel* pixels) VELMORA_INLINE {
      __builtin_prefetch(pixels + kAhead);
      if constexpr (Target565) {
        return Unpack565(Load<U16>(pixels));
      } else {
        U32 low, high;
        LoadHalves(pixels, &low, &high);
        return Unpack8888(low, high);
      }
    };
    // Which of a block's target pixels hold either value, as lane bits. Adding to white leaves
    // white (the channels saturate), so an additive block whose passing pixels are all white stays
    // as it is, as the middle of a burst of sprites does under the sprites drawn over it. Adding
    // black, as a sprite's margins do, leaves black as it is (the dither alone never carries into a
    // 5-6-5 channel that is zero). Only the rows of sprites look for either (along a texture row,
    // with black at its ends): the others seldom meet white.
    const Pixel white = static_cast<Pixel>(Target565 ? 0xFFFF : output.format == PixelFormat::Argb8888 ? 0xFFFFFFFF : 0x00FFFFFF);
    auto LanesHolding = [&](const Pixel* pixels, Pixel one, Pixel other) VELMORA_INLINE {
      if constexpr (Target565) {
        const U16 target = Load<U16>(pixels);
        return LaneBits(As<I16>((target == one) | (target == other)));
      } else {
        const U32 ones = U32{} + one, others = U32{} + other;
        U32 low, high;
        LoadHalves(pixels, &low, &high);
        return LaneBits(PackSignedInOrder(As<I32>((low == ones) | (low == others)), As<I32>((high == ones) | (high == others))));
      }
    };
    // The pixels of pass (bits: its lanes as bits) written with the colours, dithered and packed for
    // a 5-6-5 target; the others stay as they are. Channels above 255 stand for 255.
    auto StorePassing = [&](Pixel* pixels, int blockX, I16 pass, unsigned bits, const Colours& c) VELMORA_INLINE {
      if constexpr (Target565) {
        U16 written;
        if constexpr (kDitherInFilter)
          written = Pack565(Saturated(c.b), Saturated(c.g), Saturated(c.r));
        else
          written = Pack565(Saturated(c.b + ditherRedBlue), Saturated(c.g + ditherGreen), Saturated(c.r + ditherRedBlue));
        // A whole block that passes lies within the row.
        if (bits == kAllBits)
          Store(pixels, written);
        else
          WriteWhole(pixels, blockX, Select(pass, written, Load<U16>(pixels)));
      } else {
        U32 low, high;
        Pack8888({Saturated(c.b), Saturated(c.g), Saturated(c.r), Saturated(c.a) & alphaKept}, &low, &high);
        const I32 passLow = As<I32>(InterleaveInOrder<false>(pass, pass)), passHigh = As<I32>(InterleaveInOrder<true>(pass, pass));
        U32 targetLow, targetHigh;
        LoadHalves(pixels, &targetLow, &targetHigh);
        WriteWhole(pixels, blockX, Select(passLow, low, targetLow), Select(passHigh, high, targetHigh));
      }
    };
    // Combines a block's colours with the target and writes the pixels that pass.
    auto WriteBlock = [&](Pixel* pixels, int blockX, I16 pass, unsigned bits, const Colours& source) VELMORA_INLINE {
      if constexpr (Blend == Blending::Alpha) {
        StorePassing(pixels, blockX, pass, bits, BlendByAlpha(source, Destination(pixels)));
      } else if constexpr (Blend == Blending::Add) {
        const Colours behind = Destination(pixels);
        StorePassing(pixels, blockX, pass, bits,
                     {source.b + behind.b, source.g + behind.g, source.r + behind.r, source.a + behind.a});
      } else {
        StorePassing(pixels, blockX, pass, bits, source);
      }
    };

    // The depth test of the block at blockX, whose lanes lie at low and four further from the
    // span's start: the lanes of inside that pass.
    auto DepthTest = [&](int blockX, F32 low, I16 inside) VELMORA_INLINE {
      if constexpr (Depth == DepthBuffer::None) {
        return inside;
      } else {
        DepthCell* cells = depthRow + blockX;
        __builtin_prefetch(cells + kAhead);
        I16 pass;
        if constexpr (Depth == DepthBuffer::Bits16) {
          const I16 flip = I16{} + std::int16_t{-0x8000};
          const I16 stored = Load<I16>(cells) ^ flip;
          // Rounded as the other families round, then moved down and narrowed with saturation,
          // which clamps at both ends; the bound keeps the conversion in range.
          const F32 most = F32{} + 65535.0f;
          const I32 half = I32{} + 0x8000;
          const I16 incoming = PackSignedInOrder(Round(Min(low * depthStep + depthStart, most)) - half,
                                            Round(Min((low + halfStride) * depthStep + depthStart, most)) - half);
          pass = compare.Passes(inside, incoming, stored);
          if (compare.write) WriteWhole(cells, blockX, Select(pass, incoming, stored) ^ flip);
        } else {
          U32 storedLow, storedHigh;
          LoadHalves(cells, &storedLow, &storedHigh);
          const std::int64_t first = depth32Start + depth32Step * (blockX - x0);
          auto lane = [&](int i) VELMORA_INLINE { return static_cast<std::uint32_t>((first + depth32Step * i) >> kDepth32FractionBits); };
          const U32 incomingLow = HalfOf<U32>(0, lane), incomingHigh = HalfOf<U32>(1, lane);
          const I32 insideLow = As<I32>(InterleaveInOrder<false>(inside, inside));
          const I32 insideHigh = As<I32>(InterleaveInOrder<true>(inside, inside));
          const I32 passLow = compare.Passes(insideLow, incomingLow, storedLow);
          const I32 passHigh = compare.Passes(insideHigh, incomingHigh, storedHigh);
          if (compare.write)
            WriteWhole(cells, blockX, Select(passLow, incomingLow, storedLow), Select(passHigh, incomingHigh, storedHigh));
          pass = PackSignedInOrder(passLow, passHigh);
        }
        return pass;
      }
    };

    // Texture coordinates of the lanes at index in fixed point (kFractionBits); never negative
    // inside the triangle. Beyond ±2^22 in fixed point (tens of thousands of texels) they may come
    // out wrong, but within the texture: texel offsets keep only the bits that address it.
    auto TexelCoordinates = [&](F32 index, I32* uFixed, I32* vFixed) VELMORA_INLINE {
      const F32 uOverW = index * uStep + uStart, vOverW = index * vStep + vStart;
      if (perspective) {
        const F32 w = 1.0f / (index * rhwStep + rhwStart);
        *uFixed = TruncateSmall(uOverW * w);
        *vFixed = TruncateSmall(vOverW * w);
      } else {
        *uFixed = TruncateSmall(uOverW);
        *vFixed = TruncateSmall(vOverW);
      }
    };

    // Texel numbers (point) or quad byte offsets (bilinear) of those coordinates.
    auto TexelOffsets = [&](I32 uFixed, I32 vFixed) VELMORA_INLINE {
      if constexpr (Texture == Texturing::Bilinear) {
        return ((uFixed >> (kFractionBits - 4)) & columnBits) | (ShiftLeft(vFixed, rowShift) & rowBits);
      } else {
        const I32 column = (uFixed >> kFractionBits) & wrapX;
        // The row number straight into the upper half.
        const I32 row = (vFixed << (16 - kFractionBits)) & wrapYHigh;
        return MultiplyAddPairs(As<I16>(column | row), rowWeights);
      }
    };

    if constexpr (Texture != Texturing::Bilinear) {
      F32 index = lowLanes;
      Colours diffuse = colour;
      for (int blockX = x0; blockX < x1; blockX += kBlock, index += blockStride, diffuse = NextBlock(diffuse)) {
        const I16 pass = DepthTest(blockX, index, Inside(blockX));
        const unsigned bits = LaneBits(pass);
        if (!bits) continue;
        Colours source;
        if constexpr (Texture == Texturing::None) {
          source = {diffuse.b >> 8, diffuse.g >> 8, diffuse.r >> 8, diffuse.a >> 8};
        } else {
          alignas(64) std::uint32_t at[kBlock];
          I32 uFixed, vFixed;
          TexelCoordinates(index, &uFixed, &vFixed);
          Store(at, TexelOffsets(uFixed, vFixed));
          TexelCoordinates(index + halfStride, &uFixed, &vFixed);
          Store(at + kHalf, TexelOffsets(uFixed, vFixed));
          const std::uint32_t* texels = sampler.texels;
          auto texel = [&](const std::uint32_t* half) VELMORA_INLINE {
            return [&]<std::size_t... I>(std::index_sequence<I...>) VELMORA_INLINE {
              return U32{texels[half[I]]...};
            }(std::make_index_sequence<kHalf>{});
          };
          source = Unpack8888(texel(at), texel(at + kHalf));
          if constexpr (ModulateDiffuse) source = Modulate(source, diffuse);
        }
        WriteBlock(targetRow + blockX, blockX, pass, bits, source);
      }
    } else {
      // The blocks of a stretch of the row are depth-tested and addressed first, and then filtered
      // and written: two short chains of work a block instead of one long one, which the
      // processor overlaps better.
      alignas(64) std::uint32_t quadOffsets[kStretchBlocks][kBlock];
      alignas(64) I32 weights[kStretchBlocks][4];  // upper and lower rows' of each half
      alignas(64) I16 passing[kStretchBlocks];
      unsigned passingBits[kStretchBlocks];

      // Rows along which the texture row stays the same (no perspective, and v the same across)
      // and that take a texel or less per pixel, as sprites and backdrops drawn flat on the screen
      // do: the blend down the texture, the same for every pixel, is done once for each texel
      // column a stretch reaches, and each pixel then blends two columns across. The sums are the
      // integers the quads give.
      const bool alongRow = !perspective && planes[1].dx == 0.0 && std::fabs(planes[0].dx) <= 64.0;
      constexpr int kColumns = kStretchBlocks * kBlock + 16;
      // Columns are made a vector's worth at a time: kColumnStep, whose last step may pass count.
      constexpr int kColumnStep = kLanes<U8> / 8;
      alignas(64) std::uint16_t columns[kColumns + kColumnStep][4];
      int firstColumn = 0;
      // The first and last of the prepared columns (counted from firstColumn) that are not black
      // (or, where alpha is added, transparent): a pixel between two black columns adds nothing.
      // Sprites have such margins; where a stretch's lanes may take two black columns, its blocks
      // are looked at for the shortcuts of additive blending.
      int firstLit = 0, lastLit = 0;
      bool blackAtEnds = false;
      // The columns the lanes of the stretch reach and the next of each, with one to spare at
      // either end; false when more than fit, or when coordinates are too far out for the lanes'
      // columns to be found exactly, which their offsets into the columns rely on.
      auto PrepareColumns = [&](int stretchX, int stretchEnd) VELMORA_INLINE {
        const float first = static_cast<float>(stretchX - x0);
        const float last = first + static_cast<float>((stretchEnd - stretchX + kBlock - 1) / kBlock * kBlock - 1);
        const F32x4 endValues = F32x4{first, last, 0.0f, 0.0f} * uStep[0] + uStart[0];
        constexpr float kExact = 0x1p21f;
        if (!(std::fabs(endValues[0]) < kExact && std::fabs(endValues[1]) < kExact && std::fabs(vStart[0]) < kExact))
          return false;
        const I32x4 ends = TruncateSmall(endValues);
        const int lowest = std::min(ends[0], ends[1]) >> kFractionBits, highest = std::max(ends[0], ends[1]) >> kFractionBits;
        if (highest - lowest > kColumns - 6) return false;
        firstColumn = lowest - 1;
        const int count = highest + 3 - firstColumn;
        const std::int32_t v = TruncateSmall(vStart)[0];
        const int fy = v & 63;
        const std::uint32_t* upper = sampler.texels + ((v >> kFractionBits) & (sampler.height - 1)) * sampler.rowLength;
        const std::uint32_t* lower = upper + sampler.rowLength;
        const I16x8 down = As<I16x8>(I32x4{} + ((64 - fy) | fy << 16));
        auto makeColumns = [&]<typename Bytes, typename Words>(int c, int at, Bytes, Words down) VELMORA_INLINE {
          const Bytes both = InterleaveLow(LoadLowHalves<Bytes>(upper + at), LoadLowHalves<Bytes>(lower + at));
          Store(columns[c], PackSigned(MultiplyAddPairs(WidenLow(both), down), MultiplyAddPairs(WidenHigh(both), down)));
        };
        const I16 downWide = As<I16>(I32{} + ((64 - fy) | fy << 16));
        // A texel and its right neighbour, with the two below them, for each of a step's column
        // pairs; where the texture row wraps within a step, a pair at a time (the row's texel
        // past its end is its first).
        for (int c = 0; c < count; c += kColumnStep) {
          const int at = (firstColumn + c) & (sampler.width - 1);
          if (at <= sampler.width + 1 - kColumnStep) {
            makeColumns(c, at, U8{}, downWide);
          } else {
            for (int pair = 0; pair < kColumnStep; pair += 2)
              makeColumns(c + pair, (firstColumn + c + pair) & (sampler.width - 1), U8x16{}, down);
          }
        }
        if constexpr (Blend == Blending::Add) {
          // A step's columns at a time from either end, as they were made; four bits a column:
          // blue, green and red, and alpha where it is added too.
          constexpr unsigned kLitLanes = (kAlpha ? 0xFFFFFFFFu : 0x77777777u) >> (32 - 4 * kColumnStep);
          auto lit = [&](int c) VELMORA_INLINE { return LaneBits(Load<I16>(columns[c]) != 0) & kLitLanes; };
          int first = 0, last = (count - 1) / kColumnStep * kColumnStep;
          while (first < count && !lit(first)) first += kColumnStep;
          if (first < count) {
            while (last > first && !lit(last)) last -= kColumnStep;
            firstLit = first + __builtin_ctz(lit(first)) / 4;
            lastLit = last + (31 - __builtin_clz(lit(last))) / 4;
          } else {
            firstLit = count, lastLit = count - 1;
          }
          // The lanes take columns 1 to count − 3.
          blackAtEnds = firstLit > 2 || lastLit < count - 3;
        }
        return true;
      };

      auto AddressHalf = [&](int block, int half, F32 index, auto alongRow) VELMORA_INLINE {
        if constexpr (alongRow) {
          const I32 uFixed = TruncateSmall(index * uStep + uStart);
          // The byte offset of the pixel's column, eight bytes each.
          Store(quadOffsets[block] + kHalf * half, ((uFixed >> kFractionBits) - firstColumn) << 3);
          const I32 fx = uFixed & 63;
          weights[block][2 * half] = (fx << 16) | (64 - fx);  // the words 64 − fx and fx, as above
        } else {
          I32 uFixed, vFixed;
          TexelCoordinates(index, &uFixed, &vFixed);
          Store(quadOffsets[block] + kHalf * half, TexelOffsets(uFixed, vFixed));
          BilinearWeights(uFixed, vFixed, &weights[block][2 * half], &weights[block][2 * half + 1]);
        }
      };
      // The block's lanes that pass the depth test, as bits, and as lanes in passing[block].
      auto Passing = [&](int blockX, int block, F32 index) VELMORA_INLINE {
        if constexpr (Depth == DepthBuffer::None) {
          return kAllBits >> (kBlock - std::min(x1 - blockX, kBlock));
        } else {
          const I16 pass = DepthTest(blockX, index, Inside(blockX));
          passing[block] = pass;
          return LaneBits(pass);
        }
      };
      auto Address = [&](int blockX, int block, F32 index, auto alongRow, auto shortcuts) VELMORA_INLINE {
        unsigned bits = Passing(blockX, block, index);
        if constexpr (shortcuts) {
          if (bits && (LanesHolding(targetRow + blockX, white, white) & bits) == bits) bits = 0;
        }
        passingBits[block] = bits;
        if (!bits) return;
        AddressHalf(block, 0, index, alongRow);
        // A half with no pixel inside the span is left out; nothing reads its values.
        if (x1 - blockX > kHalf) AddressHalf(block, 1, index + halfStride, alongRow);
      };
      auto Filter = [&](int blockX, int block, const Colours& diffuse, auto alongRow) VELMORA_INLINE {
        const unsigned bits = passingBits[block];
        if (!bits) return;
        I32 low[4] = {}, high[4] = {};
        if constexpr (alongRow) {
          const std::uint8_t* columnBytes = reinterpret_cast<const std::uint8_t*>(columns);
          ColumnSums<kAlpha>(columnBytes, quadOffsets[block], weights[block][0], low);
          if (bits & kSecondHalfBits) ColumnSums<kAlpha>(columnBytes, quadOffsets[block] + kHalf, weights[block][2], high);
        } else {
          BilinearSums<kAlpha>(sampler.quads, quadOffsets[block], weights[block][0], weights[block][1], low);
          if (bits & kSecondHalfBits) BilinearSums<kAlpha>(sampler.quads, quadOffsets[block] + kHalf, weights[block][2], weights[block][3], high);
        }
        const I32 half = I32{} + 2048;
        Colours texels = {Rounded(low[0], high[0], roundingRedBlue[0], roundingRedBlue[1]),
                          Rounded(low[1], high[1], roundingGreen[0], roundingGreen[1]),
                          Rounded(low[2], high[2], roundingRedBlue[0], roundingRedBlue[1]), U16{}};
        if constexpr (kAlpha) texels.a = Rounded(low[3], high[3], half, half);
        if constexpr (ModulateDiffuse) texels = Modulate(texels, diffuse);
        // Without a depth test the pixels that pass are the block's inside ones.
        const I16 pass = Depth == DepthBuffer::None ? Inside(blockX) : passing[block];
        WriteBlock(targetRow + blockX, blockX, pass, bits, texels);
      };
      // Along a row, an additive block whose lanes all lie between black columns (the first lane's
      // and the last's tell, the columns following the row in order) adds only the dither, if that.
      auto AddedUnlit = [&](int blockX, F32 index, const Colours& unlit) VELMORA_INLINE {
        const I32 ends = (TruncateSmall((index + lastPixelLane) * uStep + uStart) >> kFractionBits) - firstColumn;
        if (std::max(ends[0], ends[1]) + 1 >= firstLit && std::min(ends[0], ends[1]) <= lastLit) return false;
        const unsigned bits = Passing(blockX, 0, index);
        Pixel* pixels = targetRow + blockX;
        if (bits && (LanesHolding(pixels, white, 0) & bits) != bits)
          WriteBlock(pixels, blockX, Depth == DepthBuffer::None ? Inside(blockX) : passing[0], bits, unlit);
        return true;
      };
      // Shortcuts: additive blocks are looked at for white behind them and for black columns.
      auto Stretch = [&](int stretchX, int stretchEnd, auto alongRow, auto shortcuts) VELMORA_INLINE {
        F32 index = lowLanes + static_cast<float>(stretchX - x0);
        Colours diffuse = DiffuseAt(stretchX);
        if constexpr (alongRow) {
          // What the filter gives between black columns: nothing, or the dither where it is added there.
          Colours unlit{};
          if constexpr (shortcuts && kDitherInFilter)
            unlit = {Rounded(I32{}, I32{}, roundingRedBlue[0], roundingRedBlue[1]),
                     Rounded(I32{}, I32{}, roundingGreen[0], roundingGreen[1]),
                     Rounded(I32{}, I32{}, roundingRedBlue[0], roundingRedBlue[1]), U16{}};
          // The columns are at hand, with nothing to wait for: each block in one pass.
          for (int blockX = stretchX; blockX < stretchEnd; blockX += kBlock, index += blockStride, diffuse = NextBlock(diffuse)) {
            if constexpr (shortcuts) {
              if (AddedUnlit(blockX, index, unlit)) continue;
            }
            Address(blockX, 0, index, alongRow, shortcuts);
            Filter(blockX, 0, diffuse, alongRow);
          }
          return;
        }
        for (int blockX = stretchX, block = 0; blockX < stretchEnd; blockX += kBlock, ++block, index += blockStride)
          Address(blockX, block, index, alongRow, std::false_type{});
        for (int blockX = stretchX, block = 0; blockX < stretchEnd; blockX += kBlock, ++block, diffuse = NextBlock(diffuse))
          Filter(blockX, block, diffuse, alongRow);
      };
      // A span of one block, as most of a small triangle's are, skips the stretch's bookkeeping.
      if (x1 - x0 <= kBlock && !alongRow) {
        Address(x0, 0, lowLanes, std::false_type{}, std::false_type{});
        Filter(x0, 0, colour, std::false_type{});
        continue;
      }
      for (int stretchX = x0; stretchX < x1; stretchX += kStretchBlocks * kBlock) {
        const int stretchEnd = std::min(x1, stretchX + kStretchBlocks * kBlock);
        if (!alongRow || !PrepareColumns(stretchX, stretchEnd))
          Stretch(stretchX, stretchEnd, std::false_type{}, std::false_type{});
        else if (blackAtEnds)  // found for additive blending only
          Stretch(stretchX, stretchEnd, std::true_type{}, std::bool_constant<Blend == Blending::Add>{});
        else
          Stretch(stretchX, stretchEnd, std::true_type{}, std::false_type{});
      }
    }
  }
}


// Whether the kernels draw with the pipeline's states: the bilinear filter finds a quad's 32-bit
// byte offset from the bits of its coordinates, which needs rows of four quads or more.
inline bool BlockKernelsDraw(const PixelPipeline& pipeline, const FusedStates& states) {
  const TextureSampler& sampler = pipeline.sampler;
  return states.texture != Texturing::Bilinear ||
         (sampler.quads && sampler.width >= 4 &&
          std::uint64_t{16} * static_cast<std::uint32_t>(sampler.width) * static_cast<std::uint32_t>(sampler.height) <= UINT32_MAX);
}

}  // namespace

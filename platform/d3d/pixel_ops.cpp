/*
 * Takes runs of pixels through depth test, colour combination and output, one pixel at a time. The
 * mask ties the steps together: TestDepth clears the bits of pixels that fail, and WritePixels
 * touches only those still set, while CombineColours computes the whole run regardless. Depth is
 * stored during the test, before any colour is written. The functions keep nothing between calls;
 * what lasts is in the depth and colour buffers the states point to.
 */
#include "platform/d3d/pixel_ops.h"

#include <algorithm>
#include <cstring>

namespace {

// Exactly one of row16 and row32 is set, and it already points to the run's first pixel. The
// comparison gets the new depth first and the stored one second, so "less" means nearer than what
// is there. The result is a subset of mask, and a pixel that fails keeps its stored depth.
template <typename Compare>
PixelMask TestRun(std::uint16_t* row16, std::uint32_t* row32, const std::uint32_t* depth, int count, PixelMask mask,
                  bool write, Compare compare) {
  PixelMask passed = 0;
  for (int i = 0; i < count; ++i) {
    if (!(mask & (1u << i))) continue;
    const std::uint32_t stored = row16 ? row16[i] : row32[i];
    if (!compare(depth[i], stored)) continue;
    passed |= 1u << i;
    if (write) {
      if (row16)
        row16[i] = static_cast<std::uint16_t>(depth[i]);
      else
        row32[i] = depth[i];
    }
  }
  return passed;
}

// Each value from 0 to 15 occurs once in the 4 × 4 pattern, so over a block the thresholds are
// spread evenly.
constexpr std::uint8_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

inline std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Factors run from 0 to 255, with 255 standing for one. The colour arguments are the channel being
// blended; for the alpha channel they are the alphas themselves.
inline std::uint32_t Factor(D3DBLEND blend, std::uint32_t sourceColour, std::uint32_t sourceAlpha,
                            std::uint32_t destinationColour, std::uint32_t destinationAlpha) {
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return sourceColour;
    case D3DBLEND_INVSRCCOLOR: return 255 - sourceColour;
    case D3DBLEND_SRCALPHA: return sourceAlpha;
    case D3DBLEND_INVSRCALPHA: return 255 - sourceAlpha;
    case D3DBLEND_DESTALPHA: return destinationAlpha;
    case D3DBLEND_INVDESTALPHA: return 255 - destinationAlpha;
    case D3DBLEND_DESTCOLOR: return destinationColour;
    case D3DBLEND_INVDESTCOLOR: return 255 - destinationColour;
  }
  // A value outside the list counts as one.
  return 255;
}

// Works on all four channels, alpha included. The two usual pairs have their own branches, which
// spare them the factor lookup for each channel.
std::uint32_t Blend(const OutputState& state, std::uint32_t source, std::uint32_t destination) {
  const D3DBLEND s = state.source, d = state.destination;
  // The sum is capped so that it cannot carry into the next channel: 200 + 100 gives 255.
  if (s == D3DBLEND_ONE && d == D3DBLEND_ONE) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
      result |= std::min<std::uint32_t>(Channel(source, shift) + Channel(destination, shift), 255) << shift;
    return result;
  }
  if (s == D3DBLEND_SRCALPHA && d == D3DBLEND_INVSRCALPHA) {
    // No cap is needed here, because the two weights add up to 255. Source 200 at alpha 128 over
    // destination 100 gives 100 + 50 = 150.
    const std::uint32_t alpha = source >> 24;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
      result |= (MultiplyChannel(Channel(source, shift), alpha) +
                 MultiplyChannel(Channel(destination, shift), 255 - alpha))
                << shift;
    return result;
  }
  const std::uint32_t sourceAlpha = source >> 24, destinationAlpha = destination >> 24;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t sc = Channel(source, shift), dc = Channel(destination, shift);
    // With freely chosen factors the two products can add up to more than 255, hence the cap
    // below.
    const std::uint32_t value = MultiplyChannel(sc, Factor(s, sc, sourceAlpha, dc, destinationAlpha)) +
                                MultiplyChannel(dc, Factor(d, sc, sourceAlpha, dc, destinationAlpha));
    result |= std::min<std::uint32_t>(value, 255) << shift;
  }
  return result;
}

// The low bits of each channel are cut off, not rounded: red 255, green 128 and blue 64 become 31,
// 32 and 8, packed as 0xFC08.
inline std::uint16_t Pack565(std::uint32_t argb) {
  return static_cast<std::uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

// The threshold is scaled to stay below one step of the packed channel: 0..7 for the five-bit
// ones, 0..3 for green. Red 100 lies halfway between the levels 12 (96) and 13 (104); thresholds 8
// to 15 add at least 4 and lift it to 13, the others leave it at 12. The cap keeps bright values
// from overflowing.
inline std::uint16_t Pack565Dithered(std::uint32_t argb, std::uint32_t threshold) {
  const std::uint32_t r = std::min<std::uint32_t>(Channel(argb, 16) + (threshold >> 1), 255);
  const std::uint32_t g = std::min<std::uint32_t>(Channel(argb, 8) + (threshold >> 2), 255);
  const std::uint32_t b = std::min<std::uint32_t>(Channel(argb, 0) + (threshold >> 1), 255);
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace

PixelMask TestDepth(const DepthState& state, int x, int y, const std::uint32_t* depth, int count, PixelMask mask) {
  // With nothing to test or store, the mask passes through unchanged.
  if (!state.buffer || !(state.test || state.write)) return mask;
  std::uint8_t* row = state.buffer + static_cast<std::ptrdiff_t>(y) * state.pitch;
  // One of the two is set below and the other stays null, which is how TestRun knows the width of
  // a stored depth.
  std::uint16_t* row16 = nullptr;
  std::uint32_t* row32 = nullptr;
  if (state.format == PixelFormat::Depth16)
    row16 = reinterpret_cast<std::uint16_t*>(row) + x;
  else
    row32 = reinterpret_cast<std::uint32_t*>(row) + x;
  // With the test off but writing on, every pixel still in the mask passes and stores its depth.
  const D3DCMPFUNC compare = state.test ? state.compare : D3DCMP_ALWAYS;
  const bool write = state.write;
  using U = std::uint32_t;
  switch (compare) {
    // No pixel passes, so none is written even when writing is on.
    case D3DCMP_NEVER: return 0;
    case D3DCMP_LESS: return TestRun(row16, row32, depth, count, mask, write, [](U a, U b) { return a < b; });
    case D3DCMP_EQUAL: return TestRun(row16, row32, depth, count, mask, write, [](U a, U b) { return a == b; });
    case D3DCMP_LESSEQUAL: return TestRun(row16, row32, depth, count, mask, write, [](U a, U b) { return a <= b; });
    case D3DCMP_GREATER: return TestRun(row16, row32, depth, count, mask, write, [](U a, U b) { return a > b; });
    case D3DCMP_NOTEQUAL: return TestRun(row16, row32, depth, count, mask, write, [](U a, U b) { return a != b; });
    case D3DCMP_GREATEREQUAL:
      return TestRun(row16, row32, depth, count, mask, write, [](U a, U b) { return a >= b; });
    case D3DCMP_ALWAYS: break;
  }
  // Reached for D3DCMP_ALWAYS and for any value the switch does not list.
  return TestRun(row16, row32, depth, count, mask, write, [](U, U) { return true; });
}

// Fills colours for all count pixels. Colour and alpha each have their own operation and
// arguments, and their results are joined under separate masks.
void CombineColours(const CombineState& state, const std::uint32_t* texels, const std::uint32_t* diffuse,
                    const std::uint32_t* specular, int count, std::uint32_t* colours) {
  auto argument = [&](StageArgument which, int i) -> std::uint32_t {
    if (which == StageArgument::Diffuse) return diffuse[i];
    return texels ? texels[i] : 0xFFFFFFFFu;
  };
  // The mask selects the channels to compute, so the same code serves colour (0x00FFFFFF) and
  // alpha (0xFF000000). The rest stay zero, and the two results can simply be joined with OR.
  auto apply = [](D3DTEXTUREOP op, std::uint32_t a, std::uint32_t b, std::uint32_t channelMask) -> std::uint32_t {
    switch (op) {
      case D3DTOP_SELECTARG1: return a & channelMask;
      case D3DTOP_SELECTARG2: return b & channelMask;
      case D3DTOP_MODULATE: {
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
          if ((channelMask >> shift) & 0xFF)
            result |= MultiplyChannel(Channel(a, shift), Channel(b, shift)) << shift;
        return result;
      }
      case D3DTOP_DISABLE: break;
    }
    // D3DTOP_DISABLE and operations not listed hand on the second argument, which is the diffuse
    // colour by default.
    return b & channelMask;
  };
  // The common case: texture times diffuse for all four channels.
  const bool modulateBoth = state.colourOp == D3DTOP_MODULATE && state.alphaOp == D3DTOP_MODULATE &&
                            state.colourArg1 != state.colourArg2 && state.alphaArg1 != state.alphaArg2;
  for (int i = 0; i < count; ++i) {
    std::uint32_t colour;
    if (modulateBoth) {
      // Differing arguments mean that one is the texture and the other the diffuse colour. Their
      // order does not affect a product, so it need not be looked at.
      const std::uint32_t t = texels ? texels[i] : 0xFFFFFFFFu, d = diffuse[i];
      colour = (MultiplyChannel(t >> 24, d >> 24) << 24) | (MultiplyChannel(Channel(t, 16), Channel(d, 16)) << 16) |
               (MultiplyChannel(Channel(t, 8), Channel(d, 8)) << 8) | MultiplyChannel(t & 0xFF, d & 0xFF);
    } else {
      colour = apply(state.colourOp, argument(state.colourArg1, i), argument(state.colourArg2, i), 0x00FFFFFF) |
               apply(state.alphaOp, argument(state.alphaArg1, i), argument(state.alphaArg2, i), 0xFF000000);
    }
    // Specular comes after the texture has been applied, so the texture does not darken it. It
    // changes the three colour channels only; alpha is carried over, and each sum stops at 255.
    if (state.addSpecular && specular) {
      std::uint32_t sum = colour & 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8)
        sum |= std::min<std::uint32_t>(Channel(colour, shift) + Channel(specular[i], shift), 255) << shift;
      colour = sum;
    }
    colours[i] = colour;
  }
}

// Pixels whose mask bit is clear are neither read for blending nor written.
void WritePixels(const OutputState& state, int x, int y, const std::uint32_t* colours, int count, PixelMask mask) {
  std::uint8_t* row = state.buffer + static_cast<std::ptrdiff_t>(y) * state.pitch;
  const std::uint8_t* dither = kDither[y & 3];
  // One and zero as factors would give back the source, so that pair skips reading and unpacking
  // the target.
  const bool blend = state.blend && !(state.source == D3DBLEND_ONE && state.destination == D3DBLEND_ZERO);
  const PixelFormat format = state.format;

  if (format == PixelFormat::Rgb565) {
    auto* pixels = reinterpret_cast<std::uint16_t*>(row) + x;
    for (int i = 0; i < count; ++i) {
      if (!(mask & (1u << i))) continue;
      std::uint32_t colour = colours[i];
      if (blend) colour = Blend(state, colour, UnpackArgb(format, pixels[i]));
      // The pattern is indexed by the pixel's column in the target, not its place in the run, so
      // it continues without a seam from one run to the next: x = 18 with i = 1 uses column 19 & 3
      // = 3.
      pixels[i] = state.dither ? Pack565Dithered(colour, dither[(x + i) & 3]) : Pack565(colour);
    }
    return;
  }
  if (BytesPerPixel(format) == 4) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(row) + x;
    // Only Argb8888 stores the alpha; in the other four-byte formats the top byte is written as
    // zero.
    const std::uint32_t keep = format == PixelFormat::Argb8888 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (int i = 0; i < count; ++i) {
      if (!(mask & (1u << i))) continue;
      std::uint32_t colour = colours[i];
      if (blend) colour = Blend(state, colour, UnpackArgb(format, pixels[i]));
      pixels[i] = colour & keep;
    }
    return;
  }
  // Formats that reach this point are handled as two bytes a pixel, with PackArgb placing the
  // channels.
  auto* pixels = reinterpret_cast<std::uint16_t*>(row) + x;
  for (int i = 0; i < count; ++i) {
    if (!(mask & (1u << i))) continue;
    std::uint32_t colour = colours[i];
    if (blend) colour = Blend(state, colour, UnpackArgb(format, pixels[i]));
    pixels[i] = static_cast<std::uint16_t>(PackArgb(format, colour));
  }
}

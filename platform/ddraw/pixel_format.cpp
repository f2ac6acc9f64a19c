/*
 * Translates between DDPIXELFORMAT descriptions, PixelFormat values and the pixels themselves,
 * with ARGB8888 as the common form for colour. Describing and classifying colour formats share one
 * mask table, so a format described here classifies back to itself. Packing a pixel drops the low
 * bits of each channel that is too wide, and unpacking fills them in again, so a trip through a
 * 16-bit format can change a colour. The bilinear quads are built from texels that are already
 * unpacked.
 */
#include "platform/ddraw/pixel_format.h"

#include <cstddef>

namespace {

struct FormatMasks {
  PixelFormat format;
  DWORD bits;
  DWORD red, green, blue, alpha;
};

// A zero alpha mask marks a format without alpha. Xrgb8888 and Argb8888 differ in nothing else, so
// the alpha comparison in ClassifyPixelFormat is what separates them.
constexpr FormatMasks kColourFormats[] = {
    {PixelFormat::Rgb565, 16, 0xF800, 0x07E0, 0x001F, 0},
    {PixelFormat::Argb1555, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {PixelFormat::Argb4444, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {PixelFormat::Xrgb8888, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {PixelFormat::Argb8888, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
};

// Widens an n-bit channel to 8 bits by repeating its high bits.
constexpr std::uint32_t Widen(std::uint32_t value, int bits) {
  // The 5-bit value 0x10 becomes 0x80, then 0x80 | 0x04 = 0x84. Full intensity stays full: 0x1F
  // gives 0xF8 | 0x07 = 0xFF, where a plain shift would stop at 0xF8.
  std::uint32_t result = value << (8 - bits);
  for (int filled = bits; filled < 8; filled += bits) result |= result >> filled;
  return result & 0xFF;
}

}  // namespace

PixelFormat ClassifyPixelFormat(const DDPIXELFORMAT& format) {
  if (format.dwFlags & DDPF_ZBUFFER) {
    if (format.dwZBufferBitDepth == 16) return PixelFormat::Depth16;
    if (format.dwZBufferBitDepth == 32) return PixelFormat::Depth32;
    return PixelFormat::Unknown;
  }
  if (!(format.dwFlags & DDPF_RGB)) return PixelFormat::Unknown;
  // The alpha mask counts only when the flag announces it; a mask left in the field without the
  // flag still matches the format without alpha.
  const DWORD alpha = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
  for (const FormatMasks& candidate : kColourFormats) {
    if (candidate.bits == format.dwRGBBitCount && candidate.red == format.dwRBitMask &&
        candidate.green == format.dwGBitMask && candidate.blue == format.dwBBitMask && candidate.alpha == alpha)
      return candidate.format;
  }
  return PixelFormat::Unknown;
}

DDPIXELFORMAT DescribePixelFormat(PixelFormat format) {
  DDPIXELFORMAT description{};
  description.dwSize = sizeof description;
  if (format == PixelFormat::Depth16 || format == PixelFormat::Depth32) {
    description.dwFlags = DDPF_ZBUFFER;
    description.dwZBufferBitDepth = format == PixelFormat::Depth16 ? 16 : 32;
    description.dwZBitMask = format == PixelFormat::Depth16 ? 0xFFFF : 0xFFFFFFFF;
    return description;
  }
  // Unknown matches no entry and comes back with nothing but dwSize filled in.
  for (const FormatMasks& candidate : kColourFormats) {
    if (candidate.format != format) continue;
    description.dwFlags = DDPF_RGB | (candidate.alpha ? DDPF_ALPHAPIXELS : 0);
    description.dwRGBBitCount = candidate.bits;
    description.dwRBitMask = candidate.red;
    description.dwGBitMask = candidate.green;
    description.dwBBitMask = candidate.blue;
    description.dwRGBAlphaBitMask = candidate.alpha;
  }
  return description;
}

// Keeps the high bits of each channel. For example 0x80FF8040 in Rgb565 gives 0xF800 | 0x0400 |
// 0x0008 = 0xFC08, and the alpha is lost.
std::uint32_t PackArgb(PixelFormat format, std::uint32_t argb) {
  const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case PixelFormat::Rgb565:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PixelFormat::Argb1555:
      // One bit of alpha remains: 0x80 and above turn opaque, 0x7F and below fully transparent.
      return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PixelFormat::Argb4444:
      return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case PixelFormat::Xrgb8888:
      return argb & 0xFFFFFF;
    case PixelFormat::Argb8888:
      return argb;
    default:
      return 0;
  }
}

std::uint32_t UnpackArgb(PixelFormat format, std::uint32_t pixel) {
  std::uint32_t a = 0xFF, r = 0, g = 0, b = 0;
  switch (format) {
    case PixelFormat::Rgb565:
      r = Widen((pixel >> 11) & 0x1F, 5), g = Widen((pixel >> 5) & 0x3F, 6), b = Widen(pixel & 0x1F, 5);
      break;
    case PixelFormat::Argb1555:
      a = (pixel & 0x8000) ? 0xFF : 0;
      r = Widen((pixel >> 10) & 0x1F, 5), g = Widen((pixel >> 5) & 0x1F, 5), b = Widen(pixel & 0x1F, 5);
      break;
    case PixelFormat::Argb4444:
      a = Widen((pixel >> 12) & 0xF, 4), r = Widen((pixel >> 8) & 0xF, 4);
      g = Widen((pixel >> 4) & 0xF, 4), b = Widen(pixel & 0xF, 4);
      break;
    case PixelFormat::Xrgb8888:
      // The unused top byte may hold anything, so it is overwritten with opaque alpha.
      return pixel | 0xFF000000;
    case PixelFormat::Argb8888:
      return pixel;
    default:
      return 0;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

void UnpackRow(PixelFormat format, const void* source, std::uint32_t* argb, int count) {
  if (BytesPerPixel(format) == 2) {
    const auto* pixels = static_cast<const std::uint16_t*>(source);
    for (int i = 0; i < count; ++i) argb[i] = UnpackArgb(format, pixels[i]);
  } else {
    const auto* pixels = static_cast<const std::uint32_t*>(source);
    for (int i = 0; i < count; ++i) argb[i] = UnpackArgb(format, pixels[i]);
  }
}

DDSURFACEDESC2 SurfaceDescription(DWORD caps, int width, int height, PixelFormat format) {
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  description.dwWidth = static_cast<DWORD>(width);
  description.dwHeight = static_cast<DWORD>(height);
  description.ddsCaps.dwCaps = caps;
  description.ddpfPixelFormat = DescribePixelFormat(format);
  return description;
}

// The extra column and row let the last texels read their neighbours without an edge test. With
// width 2 a row holds 3 texels, so the quad for x = 1, y = 0 takes indices 1 and 2 from the top
// row and 4 and 5 from the one below.
void MakeBilinearQuads(const std::uint32_t* wrappedTexels, int width, int height, std::uint8_t* quads) {
  const std::size_t rowLength = static_cast<std::size_t>(width) + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, quads += 16) {
      const std::uint32_t* top = wrappedTexels + rowLength * y + x;
      const std::uint32_t* bottom = top + rowLength;
      for (int channel = 0; channel < 4; ++channel) {
        const int shift = 8 * channel;
        std::uint8_t* bytes = quads + 4 * channel;
        bytes[0] = static_cast<std::uint8_t>(top[0] >> shift);
        bytes[1] = static_cast<std::uint8_t>(top[1] >> shift);
        bytes[2] = static_cast<std::uint8_t>(bottom[0] >> shift);
        bytes[3] = static_cast<std::uint8_t>(bottom[1] >> shift);
      }
    }
}

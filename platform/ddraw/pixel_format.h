#pragma once
// The pixel formats surfaces can hold, and conversion of single pixels to and from ARGB8888.

#include <cstdint>

#include "platform/ddraw/ddraw_types.h"

enum class PixelFormat : std::uint8_t {
  Unknown,
  Rgb565,
  Argb1555,
  Argb4444,
  Xrgb8888,
  Argb8888,
  Depth16,
  Depth32,
};

// The format a DDPIXELFORMAT describes, or Unknown.
PixelFormat ClassifyPixelFormat(const DDPIXELFORMAT& format);
DDPIXELFORMAT DescribePixelFormat(PixelFormat format);

// A description for CreateSurface: caps, size and pixel format given.
DDSURFACEDESC2 SurfaceDescription(DWORD caps, int width, int height, PixelFormat format);

constexpr int BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgb565:
    case PixelFormat::Argb1555:
    case PixelFormat::Argb4444:
    case PixelFormat::Depth16:
      return 2;
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888:
    case PixelFormat::Depth32:
      return 4;
    case PixelFormat::Unknown:
      break;
  }
  return 0;
}

constexpr bool IsDepthFormat(PixelFormat format) {
  return format == PixelFormat::Depth16 || format == PixelFormat::Depth32;
}

constexpr bool IsColourFormat(PixelFormat format) {
  return format != PixelFormat::Unknown && !IsDepthFormat(format);
}

constexpr bool HasAlpha(PixelFormat format) {
  return format == PixelFormat::Argb1555 || format == PixelFormat::Argb4444 || format == PixelFormat::Argb8888;
}

// Colour formats only. Formats without alpha read as opaque.
std::uint32_t PackArgb(PixelFormat format, std::uint32_t argb);
std::uint32_t UnpackArgb(PixelFormat format, std::uint32_t pixel);

// Converts one row of pixels to ARGB8888.
void UnpackRow(PixelFormat format, const void* source, std::uint32_t* argb, int count);

// Bilinear quads from ARGB8888 texels laid out with a wrapped extra column and row ((width + 1)
// per row, height + 1 rows): width × height entries of 16 bytes, four to a channel (blue, green,
// red, alpha): the texel, its right neighbour, the texel below and its right neighbour.
void MakeBilinearQuads(const std::uint32_t* wrappedTexels, int width, int height, std::uint8_t* quads);

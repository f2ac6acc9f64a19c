#pragma once
// A frame's pixels as 8-bit channels, for the hosts that turn frames into something else (video
// planes, a page's canvas). The 5-6-5 and 8-8-8 layouts the device draws in are read directly;
// any other goes through ReadPixel. Narrow channels are widened by repeating their top bits, as
// ReadPixel (and so every shot) does.

#include <cstdint>
#include <cstring>

#include "platform/win32/pixel_target.h"

namespace frame_pixels {

struct Channels {
  int red, green, blue;
};

inline bool IsRgb565(const PixelTarget& frame) {
  return frame.bitsPerPixel == 16 && frame.redMask == 0xF800 && frame.greenMask == 0x07E0 && frame.blueMask == 0x001F;
}
inline bool IsXrgb8888(const PixelTarget& frame) {
  return frame.bitsPerPixel == 32 && frame.redMask == 0xFF0000 && frame.greenMask == 0xFF00 && frame.blueMask == 0xFF;
}

struct Rgb565 {
  static Channels At(const std::uint8_t* row, int x) {
    std::uint16_t p;
    std::memcpy(&p, row + 2 * x, 2);
    const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
  }
};

struct Xrgb8888 {
  static Channels At(const std::uint8_t* row, int x) { return {row[4 * x + 2], row[4 * x + 1], row[4 * x]}; }
};

struct AnyPixels {
  const PixelTarget* frame;
  Channels At(const std::uint8_t* row, int x) const {
    const Rgb c = ReadPixel(*frame, x, static_cast<int>((row - frame->bits) / frame->pitch));
    return {c.red, c.green, c.blue};
  }
};

// The frame as bytes of red, green, blue and an opaque alpha, row after row with no gaps
// (width × height × 4 of them), as canvases and the GL take pixels.
inline void ToRgba(const PixelTarget& frame, std::uint8_t* out) {
  auto convert = [&](const auto& pixels) {
    for (int y = 0; y < frame.height; ++y) {
      const std::uint8_t* row = frame.bits + y * frame.pitch;
      for (int x = 0; x < frame.width; ++x, out += 4) {
        const Channels c = pixels.At(row, x);
        out[0] = static_cast<std::uint8_t>(c.red);
        out[1] = static_cast<std::uint8_t>(c.green);
        out[2] = static_cast<std::uint8_t>(c.blue);
        out[3] = 255;
      }
    }
  };
  if (IsRgb565(frame))
    convert(Rgb565{});
  else if (IsXrgb8888(frame))
    convert(Xrgb8888{});
  else
    convert(AnyPixels{&frame});
}

}  // namespace frame_pixels

#pragma once
// Pixels in memory as GDI draws into them: a bitmap's bits or a locked surface.

#include <cstddef>
#include <cstdint>

struct PaletteColour {
  std::uint8_t red, green, blue, flags;
};

struct PixelTarget {
  std::uint8_t* bits = nullptr;  // the top row
  int width = 0;
  int height = 0;
  std::ptrdiff_t pitch = 0;  // bytes from one row to the next one down
  int bitsPerPixel = 0;      // 8 (palette), 16, 24 or 32
  // Channel masks for 16 and 32 bits per pixel; 24 bits is always blue, green, red bytes.
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  const PaletteColour* palette = nullptr;  // for 8 bits per pixel
  int paletteSize = 0;

  bool Contains(int x, int y) const { return bits && x >= 0 && y >= 0 && x < width && y < height; }
};

struct Rgb {
  std::uint8_t red, green, blue;

  bool operator==(const Rgb&) const = default;
};

// Reads and writes one pixel; (x, y) must lie inside the target. Writing to an 8-bit target
// picks the nearest palette colour.
Rgb ReadPixel(const PixelTarget& target, int x, int y);
void WritePixel(const PixelTarget& target, int x, int y, Rgb colour);

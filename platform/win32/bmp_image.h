#pragma once
// Decoding of BMP files (uncompressed 8-bit with a colour table, 24-bit and 32-bit).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/pixel_target.h"

struct BmpImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::size_t pitch = 0;            // bytes per row, a multiple of four
  std::vector<std::uint8_t> bits;   // top row first
  std::vector<PaletteColour> palette;
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;  // for 32 bits per pixel
};

// False for anything that is not a complete BMP of a supported kind.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, BmpImage& image);

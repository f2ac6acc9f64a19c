#pragma once
// Copying a rectangle of pixels into another, scaled to its size (nearest source pixel) and
// converted between colour formats.

#include <cstdint>

#include "platform/ddraw/pixel_format.h"

struct PixelRect {
  std::uint8_t* pixels;  // the rectangle's top-left pixel
  int pitch;             // bytes from one row to the next
  int width, height;
  PixelFormat format;
};

// Both formats colour, or both the same depth format. Returns false for other pairs.
bool StretchBlit(const PixelRect& destination, const PixelRect& source);

// Fills with a value already in the destination's format.
void FillRect(const PixelRect& destination, std::uint32_t value);

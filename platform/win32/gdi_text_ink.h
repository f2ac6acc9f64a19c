#pragma once
// Puts a glyph's coverage onto a target in the text colour, whichever library drew the glyph.

#include <cstdint>

#include "platform/win32/pixel_target.h"
#include "platform/win32/win32_types.h"

inline Rgb TextInk(COLORREF colour) {
  return Rgb{static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>(colour >> 8 & 0xFF),
             static_cast<std::uint8_t>(colour >> 16 & 0xFF)};
}

// coverage 0..255; pixels outside the target are left alone.
inline void InkPixel(const PixelTarget& target, int x, int y, Rgb ink, unsigned coverage) {
  if (!coverage || !target.Contains(x, y)) return;
  const auto mix = [coverage](std::uint8_t under, std::uint8_t over) {
    return static_cast<std::uint8_t>((under * (255 - coverage) + over * coverage + 127) / 255);
  };
  const Rgb under = ReadPixel(target, x, y);
  WritePixel(target, x, y, Rgb{mix(under.red, ink.red), mix(under.green, ink.green), mix(under.blue, ink.blue)});
}

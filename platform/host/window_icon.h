#pragma once
// The program's icon (ICO resource 101) as pixels for the host's window.

#include <cstdint>
#include <vector>

struct IconPixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // top row first
};

// The image of the icon file closest to the wanted size, from its 32-bit entries; false when the
// data is not an icon of that kind.
bool DecodeIcon(const std::uint8_t* data, std::size_t size, int wantedSize, IconPixels& icon);

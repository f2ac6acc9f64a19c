/*
 * Finds the 32-bit image in an icon file whose size is nearest the wanted one and unpacks it with
 * the top row first. The caller's icon is written only once every check has passed, so a false
 * result leaves it unchanged.
 */
#include "platform/host/window_icon.h"

#include <cstdlib>

namespace {

std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool DecodeIcon(const std::uint8_t* data, std::size_t size, int wantedSize, IconPixels& icon) {
  if (!data || size < 6 || Read16(data) != 0 || Read16(data + 2) != 1) return false;
  const int count = Read16(data + 4);
  if (size < 6 + 16u * count) return false;

  int best = -1, bestDistance = 1 << 30;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + 6 + 16 * i;
    // A byte can't hold 256, so a width of 0 stands for it.
    const int side = entry[0] ? entry[0] : 256;
    if (Read16(entry + 6) != 32) continue;
    const int distance = std::abs(side - wantedSize);
    // On a tie the earlier entry stays: with 32 wanted, 24 beats a later 40.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  if (best < 0) return false;
  const std::uint8_t* entry = data + 6 + 16 * best;
  const std::uint32_t length = Read32(entry + 8), offset = Read32(entry + 12);
  // Subtracting from size avoids the 32-bit wrap that offset + length could have.
  if (offset > size || length > size - offset || length < 40) return false;

  // A device-independent bitmap of twice the height (colours, then the mask), bottom-up.
  const std::uint8_t* image = data + offset;
  const int width = static_cast<int>(Read32(image + 4));
  const int height = static_cast<int>(Read32(image + 8)) / 2;
  const std::uint32_t header = Read32(image);
  if (Read16(image + 14) != 32 || width <= 0 || height <= 0 || width > 256 || height > 256) return false;
  // The 4ull makes the sum 64 bits wide, so a huge header value can't wrap past the check.
  if (header + 4ull * width * height > length) return false;
  icon.width = width;
  icon.height = height;
  icon.argb.resize(static_cast<std::size_t>(width) * height);
  // With a height of 32, stored row 0 lands in row 31.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      icon.argb[static_cast<std::size_t>(height - 1 - y) * width + x] = Read32(image + header + 4 * (y * width + x));
  return true;
}

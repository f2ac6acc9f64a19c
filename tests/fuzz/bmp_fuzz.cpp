// Decodes arbitrary bytes as a BMP file.

#include <cstddef>
#include <cstdint>

#include "platform/win32/bmp_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BmpImage image;
  if (!DecodeBmp(data, size, image)) return 0;
  // A decoded picture holds every row it announces.
  if (image.bits.size() < image.pitch * static_cast<std::size_t>(image.height)) __builtin_trap();
  return 0;
}

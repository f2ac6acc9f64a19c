#pragma once
// The picture file formats the resource compiler embeds, 24-bit BMP and 32-bit ICO, and the
// 8-bit RGBA PNG a desktop's icon theme wants.

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/media/image.h"

namespace media {

// Uncompressed 24-bit BMP: bottom-up rows padded to four bytes, no colour table.
std::vector<uint8_t> EncodeBmp24(const Image& image);

struct BmpInfo {
  int width = 0, height = 0;  // height negative for a top-down file
  int bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t pixelOffset = 0;
};
// Reads and checks the two headers; nothing when they are not a BMP this program could use.
std::optional<BmpInfo> ParseBmpHeader(const std::vector<uint8_t>& file);
// Pixel (x, y) of a 24-bit file as made by EncodeBmp24, y = 0 the top row.
Color BmpPixel(const std::vector<uint8_t>& file, const BmpInfo& info, int x, int y);

// An icon file with one 32-bit BGRA entry (and its AND mask) per picture.
std::vector<uint8_t> EncodeIco(const std::vector<RgbaImage>& sizes);

// 8-bit RGBA PNG, straight alpha; empty when libpng fails.
std::vector<uint8_t> EncodePngRgba(const RgbaImage& image);

}  // namespace media

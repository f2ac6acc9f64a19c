/*
 * Decodes a BMP held in memory into rows stored top first. The headers are checked before anything
 * is written to the image, then the colour masks or palette are read, and last the rows are
 * copied. A false return after the headers have passed leaves the image partly filled, so its
 * contents count only when the result is true.
 */
#include "platform/win32/bmp_image.h"

#include <cstring>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitfields = 3;
// Far beyond any texture, small enough that width × height × 4 cannot overflow.
constexpr std::int64_t kLargestSide = 16384;

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Read32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
  // into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, BmpImage& image) {
  // 54 bytes cover both headers, so the fixed-field reads below stay inside the data.
  if (!data || size < kFileHeaderSize + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t pixelOffset = Read32(data + 10);
  const std::uint8_t* info = data + kFileHeaderSize;
  const std::uint32_t infoSize = Read32(info);
  if (infoSize < 40 || kFileHeaderSize + infoSize > size) return false;

  // Reading through int32 keeps the sign and widening to int64 lets the most negative height be
  // negated without overflow.
  const std::int64_t width = static_cast<std::int32_t>(Read32(info + 4));
  const std::int64_t signedHeight = static_cast<std::int32_t>(Read32(info + 8));
  const int planes = Read16(info + 12);
  const int bitsPerPixel = Read16(info + 14);
  const std::uint32_t compression = Read32(info + 16);
  std::uint32_t colourCount = Read32(info + 32);

  const bool topDown = signedHeight < 0;
  const std::int64_t height = topDown ? -signedHeight : signedHeight;
  if (planes != 1 || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return false;
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  if (compression != kCompressionNone && !(compression == kCompressionBitfields && bitsPerPixel == 32)) return false;

  image = BmpImage{};
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.bitsPerPixel = bitsPerPixel;
  // Rows are padded to whole 32-bit words: at width 5 and 24 bits, (120 + 31) / 32 * 4 gives 16
  // bytes for 15 bytes of pixels.
  image.pitch = static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);

  if (bitsPerPixel == 32) {
    image.redMask = 0x00FF0000;
    image.greenMask = 0x0000FF00;
    image.blueMask = 0x000000FF;
    if (compression == kCompressionBitfields) {
      // The masks follow a 40-byte header, or sit inside a larger one.
      if (kFileHeaderSize + 40 + 12 > size) return false;
      image.redMask = Read32(info + 40);
      image.greenMask = Read32(info + 44);
      image.blueMask = Read32(info + 48);
    }
  }

  if (bitsPerPixel == 8) {
    // A count of zero stands for the full table of 256 colours.
    if (colourCount == 0) colourCount = 256;
    if (colourCount > 256) return false;
    const std::size_t tableStart = kFileHeaderSize + infoSize;
    if (tableStart + 4 * static_cast<std::size_t>(colourCount) > size) return false;
    for (std::uint32_t i = 0; i < colourCount; ++i) {
      const std::uint8_t* entry = data + tableStart + 4 * i;
      // The file stores blue, green, red and a spare byte, so the first and third are exchanged.
      image.palette.push_back(PaletteColour{entry[2], entry[1], entry[0], 0});
    }
  }

  const std::size_t imageBytes = image.pitch * static_cast<std::size_t>(height);
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum of offset and
  // length that could overflow.
  if (pixelOffset > size || size - pixelOffset < imageBytes) return false;
  image.bits.resize(imageBytes);
  for (std::int64_t row = 0; row < height; ++row) {
    // A positive height means the bottom row is stored first: with height 3, row 0 comes from
    // stored row 2.
    const std::int64_t storedRow = topDown ? row : height - 1 - row;
    std::memcpy(image.bits.data() + row * image.pitch, data + pixelOffset + storedRow * image.pitch, image.pitch);
  }
  return true;
}

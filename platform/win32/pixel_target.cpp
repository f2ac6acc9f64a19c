/*
 * Converts one pixel at a time between a PixelTarget's stored format and eight-bit Rgb channels.
 * ReadPixel and WritePixel find the row from the pitch, then branch on bitsPerPixel: the 16- and
 * 32-bit cases go through the channel masks, the 8-bit case through the palette. Neither checks
 * its coordinates, and an unknown depth reads as black and writes nothing.
 */
#include "platform/win32/pixel_target.h"

#include <bit>
#include <cstring>

namespace {

// Shifts the masked bits down and stretches them to the full 0..255 range; the mask's bits must be
// adjacent. With mask 0xF800 and value 0x8000 the channel is 16 in 5 bits; moved up it is 0x80,
// and repeating it gives 0x84. A zero mask reads as 0.
std::uint8_t ExtractChannel(std::uint32_t value, std::uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  std::uint32_t channel = (value & mask) >> shift;
  // Widen to eight bits by repeating the top bits into the low ones.
  if (bits >= 8) return static_cast<std::uint8_t>(channel >> (bits - 8));
  std::uint32_t wide = channel << (8 - bits);
  for (int filled = bits; filled < 8; filled += bits) wide |= wide >> bits;
  return static_cast<std::uint8_t>(wide);
}

// Reverses ExtractChannel by keeping the top bits: 0x84 under mask 0xF800 becomes 16, placed as
// 0x8000.
std::uint32_t PlaceChannel(std::uint8_t value, std::uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t channel = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8) : value >> (8 - bits);
  return (channel << shift) & mask;
}

// Squared distances are at most 195075, so any entry beats the starting value. Ties keep the
// lowest index, and an empty palette gives 0.
int NearestPaletteIndex(const PixelTarget& target, Rgb colour) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < target.paletteSize; ++i) {
    const PaletteColour& entry = target.palette[i];
    const int dr = entry.red - colour.red, dg = entry.green - colour.green, db = entry.blue - colour.blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

Rgb ReadPixel(const PixelTarget& target, int x, int y) {
  const std::uint8_t* row = target.bits + y * target.pitch;
  switch (target.bitsPerPixel) {
    case 8: {
      const int index = row[x];
      if (index >= target.paletteSize) return Rgb{0, 0, 0};
      const PaletteColour& entry = target.palette[index];
      return Rgb{entry.red, entry.green, entry.blue};
    }
    case 16: {
      std::uint16_t value;
      // Copying bytes avoids a misaligned load, since the row address need not be even.
      std::memcpy(&value, row + 2 * x, 2);
      return Rgb{ExtractChannel(value, target.redMask), ExtractChannel(value, target.greenMask),
                 ExtractChannel(value, target.blueMask)};
    }
    case 24: return Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case 32: {
      std::uint32_t value;
      std::memcpy(&value, row + 4 * x, 4);
      return Rgb{ExtractChannel(value, target.redMask), ExtractChannel(value, target.greenMask),
                 ExtractChannel(value, target.blueMask)};
    }
    default: return Rgb{0, 0, 0};
  }
}

void WritePixel(const PixelTarget& target, int x, int y, Rgb colour) {
  std::uint8_t* row = target.bits + y * target.pitch;
  switch (target.bitsPerPixel) {
    case 8: row[x] = static_cast<std::uint8_t>(NearestPaletteIndex(target, colour)); break;
    case 16: {
      // Every alpha bit is set, so the pixel is opaque in formats that have alpha.
      const std::uint16_t value = static_cast<std::uint16_t>(
          PlaceChannel(colour.red, target.redMask) | PlaceChannel(colour.green, target.greenMask) |
          PlaceChannel(colour.blue, target.blueMask) | target.alphaMask);
      std::memcpy(row + 2 * x, &value, 2);
      break;
    }
    case 24:
      row[3 * x] = colour.blue;
      row[3 * x + 1] = colour.green;
      row[3 * x + 2] = colour.red;
      break;
    case 32: {
      const std::uint32_t value = PlaceChannel(colour.red, target.redMask) |
                                  PlaceChannel(colour.green, target.greenMask) |
                                  PlaceChannel(colour.blue, target.blueMask) | target.alphaMask;
      std::memcpy(row + 4 * x, &value, 4);
      break;
    }
    default: break;
  }
}

/*
 * Writes pictures as BMP, ICO and PNG bytes in memory, and reads back the BMP form. The small Put
 * and Get helpers fix the byte order, and the BMP and ICO writers share one info header. Colours
 * stay in floating point until ToByte rounds each channel. For reading, ParseBmpHeader has to
 * succeed first, since BmpPixel relies on its offsets and does no checks of its own.
 */
#include "tools/media/bitmap_file.h"

#include <png.h>

namespace media {

namespace {

// Low byte first, as these formats require; bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Neither reader checks bounds, so the caller must know the bytes exist. ParseBmpHeader tests the
// size before its first read.
uint32_t Get16(const std::vector<uint8_t>& in, size_t at) { return in[at] | (in[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) { return Get16(in, at) | (Get16(in, at + 2) << 16); }

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// The fields must add up to kInfoHeaderSize: nine of four bytes and two of two make 40. A positive
// height tells readers that the bottom row comes first.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t imageSize) {
  Put32(out, kInfoHeaderSize);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);  // planes
  Put16(out, uint32_t(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const Image& image) {
  // Rounds up to a multiple of four: 5 pixels take 15 bytes and are stored in 16.
  const uint32_t rowBytes = (uint32_t(image.Width()) * 3 + 3) & ~3u;
  const uint32_t imageSize = rowBytes * uint32_t(image.Height());
  std::vector<uint8_t> out;
  out.reserve(kFileHeaderSize + kInfoHeaderSize + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, kFileHeaderSize + kInfoHeaderSize + imageSize);
  Put32(out, 0);
  Put32(out, kFileHeaderSize + kInfoHeaderSize);
  PutInfoHeader(out, image.Width(), image.Height(), 24, imageSize);
  for (int y = image.Height() - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    for (int x = 0; x < image.Width(); ++x) {
      const Color& c = image.At(x, y);
      out.push_back(ToByte(c.b));
      out.push_back(ToByte(c.g));
      out.push_back(ToByte(c.r));
    }
    // Pads the row with zeros to its full stride.
    out.resize(rowStart + rowBytes, 0);
  }
  return out;
}

std::optional<BmpInfo> ParseBmpHeader(const std::vector<uint8_t>& file) {
  // The size test must come first, because it covers every fixed offset read in this function.
  if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  if (Get32(file, 2) != file.size() || Get32(file, 14) < kInfoHeaderSize) return std::nullopt;
  BmpInfo info;
  info.pixelOffset = Get32(file, 10);
  info.width = int(Get32(file, 18));
  info.height = int(Get32(file, 22));
  info.bitsPerPixel = int(Get16(file, 28));
  info.compression = Get32(file, 30);
  // A negative height is allowed and marks a top-down file. Bit depth and compression are passed
  // on as read, so a caller must check them before using BmpPixel, which assumes plain 24-bit
  // rows.
  if (info.width <= 0 || info.height == 0 || Get16(file, 26) != 1) return std::nullopt;
  const uint64_t rowBytes = (uint64_t(info.width) * uint64_t(info.bitsPerPixel) / 8 + 3) & ~uint64_t(3);
  // Widening before negating matters for -2147483648, whose positive value does not fit in an int.
  const uint64_t rows = info.height < 0 ? uint64_t(-int64_t(info.height)) : uint64_t(info.height);
  if (info.pixelOffset + rowBytes * rows > file.size()) return std::nullopt;
  return info;
}

Color BmpPixel(const std::vector<uint8_t>& file, const BmpInfo& info, int x, int y) {
  const size_t rowBytes = (size_t(info.width) * 3 + 3) & ~size_t(3);
  // In a bottom-up file of height 10, y = 0 is stored as row 9.
  const size_t storedRow = info.height > 0 ? size_t(info.height - 1 - y) : size_t(y);
  const size_t at = info.pixelOffset + storedRow * rowBytes + size_t(x) * 3;
  return {file[at + 2] / 255.0, file[at + 1] / 255.0, file[at] / 255.0};
}

std::vector<uint8_t> EncodeIco(const std::vector<RgbaImage>& sizes) {
  std::vector<std::vector<uint8_t>> entries;
  for (const RgbaImage& image : sizes) {
    const int w = image.Width(), h = image.Height();
    // Mask rows hold one bit per pixel, padded to 32 bits: a width of 48 needs two words, or 8
    // bytes.
    const uint32_t maskRowBytes = ((uint32_t(w) + 31) / 32) * 4;
    std::vector<uint8_t> entry;
    // The header's height counts both the colour picture and the mask below it.
    PutInfoHeader(entry, w, 2 * h, 32, uint32_t(w * h * 4) + maskRowBytes * uint32_t(h));
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const Rgba& p = image.At(x, y);
        entry.push_back(ToByte(p.b));
        entry.push_back(ToByte(p.g));
        entry.push_back(ToByte(p.r));
        entry.push_back(ToByte(p.a));
      }
    }
    for (int y = h - 1; y >= 0; --y) {
      // A set bit marks a pixel whose alpha rounds to zero. The leftmost pixel is the highest bit,
      // so x = 10 sets 0x20 in byte 1.
      std::vector<uint8_t> row(maskRowBytes, 0);
      for (int x = 0; x < w; ++x)
        if (ToByte(image.At(x, y).a) == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      entry.insert(entry.end(), row.begin(), row.end());
    }
    entries.push_back(std::move(entry));
  }

  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, uint32_t(sizes.size()));
  // Picture data starts after the 6-byte header and 16 bytes per directory entry, at 54 for three
  // pictures. The entries are built beforehand because the directory needs their sizes.
  uint32_t offset = 6 + 16 * uint32_t(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int w = sizes[i].Width(), h = sizes[i].Height();
    // The field is a single byte, and the format reads 0 as 256.
    out.push_back(uint8_t(w >= 256 ? 0 : w));
    out.push_back(uint8_t(h >= 256 ? 0 : h));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, uint32_t(entries[i].size()));
    Put32(out, offset);
    offset += uint32_t(entries[i].size());
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

std::vector<uint8_t> EncodePngRgba(const RgbaImage& image) {
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(image.Width()) * image.Height() * 4);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba& p = image.At(x, y);
      for (const double channel : {p.r, p.g, p.b, p.a}) pixels.push_back(ToByte(channel));
    }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = uint32_t(image.Width());
  png.height = uint32_t(image.Height());
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call does the writing. The
  // zero stride means rows are tightly packed.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace media

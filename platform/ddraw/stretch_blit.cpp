/*
 * Copies and fills pixel rectangles row by row through byte pointers and pitches. StretchBlit
 * moves whole rows when size and format agree; otherwise it picks a source pixel for each
 * destination pixel and, if the formats differ, converts it by way of ARGB8888. Nothing is clipped
 * here, so both rectangles must lie inside their buffers.
 */
#include "platform/ddraw/stretch_blit.h"

#include <cstddef>
#include <cstring>

namespace {

std::uint32_t ReadPixel(const std::uint8_t* row, int x, int bytes) {
  if (bytes == 2) {
    std::uint16_t value;
    std::memcpy(&value, row + x * 2, 2);
    return value;
  }
  std::uint32_t value;
  std::memcpy(&value, row + x * 4, 4);
  return value;
}

void WritePixel(std::uint8_t* row, int x, int bytes, std::uint32_t value) {
  if (bytes == 2) {
    const auto narrow = static_cast<std::uint16_t>(value);
    std::memcpy(row + x * 2, &narrow, 2);
  } else {
    std::memcpy(row + x * 4, &value, 4);
  }
}

}  // namespace

bool StretchBlit(const PixelRect& destination, const PixelRect& source) {
  const bool sameFormat = destination.format == source.format;
  if (!sameFormat && !(IsColourFormat(destination.format) && IsColourFormat(source.format))) return false;
  // An empty rectangle counts as done, and leaving here also keeps zero out of the divisions
  // below.
  if (destination.width <= 0 || destination.height <= 0 || source.width <= 0 || source.height <= 0) return true;

  const int destinationBytes = BytesPerPixel(destination.format);
  const int sourceBytes = BytesPerPixel(source.format);
  const bool sameSize = destination.width == source.width && destination.height == source.height;
  // Source coordinates in 16.16 fixed point, sampled at destination pixel centres.
  const std::int64_t stepX = (static_cast<std::int64_t>(source.width) << 16) / destination.width;
  const std::int64_t stepY = (static_cast<std::int64_t>(source.height) << 16) / destination.height;

  for (int y = 0; y < destination.height; ++y) {
    // The half step aims at the pixel centre. Shrinking 4 rows to 2 gives a step of 2.0 and picks
    // rows 1 and 3; growing 2 to 4 gives 0.5 and picks 0, 0, 1, 1.
    const int sourceY = sameSize ? y : static_cast<int>((stepY * y + stepY / 2) >> 16);
    const std::uint8_t* sourceRow = source.pixels + static_cast<std::ptrdiff_t>(sourceY) * source.pitch;
    std::uint8_t* destinationRow = destination.pixels + static_cast<std::ptrdiff_t>(y) * destination.pitch;
    if (sameSize && sameFormat) {
      std::memmove(destinationRow, sourceRow, static_cast<std::size_t>(destination.width) * destinationBytes);
      continue;
    }
    for (int x = 0; x < destination.width; ++x) {
      const int sourceX = sameSize ? x : static_cast<int>((stepX * x + stepX / 2) >> 16);
      std::uint32_t value = ReadPixel(sourceRow, sourceX, sourceBytes);
      // Values of equal format pass unconverted, which is what lets depth rectangles be scaled
      // too.
      if (!sameFormat) value = PackArgb(destination.format, UnpackArgb(source.format, value));
      WritePixel(destinationRow, x, destinationBytes, value);
    }
  }
  return true;
}

void FillRect(const PixelRect& destination, std::uint32_t value) {
  const int bytes = BytesPerPixel(destination.format);
  for (int y = 0; y < destination.height; ++y) {
    std::uint8_t* row = destination.pixels + static_cast<std::ptrdiff_t>(y) * destination.pitch;
    for (int x = 0; x < destination.width; ++x) WritePixel(row, x, bytes, value);
  }
}

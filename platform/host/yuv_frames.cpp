/*
 * Converts a frame to one luma and two chroma planes laid end to end in a single buffer.
 * ConvertToYuv420Rows picks a pixel reader by the frame's format and hands a range of chroma rows
 * to Convert, which works through 2 × 2 blocks. With SSE2, 5-6-5 frames first go through
 * Convert565Blocks sixteen pixels at a time, and Convert finishes the columns left at the right
 * edge. Both compute the plane offsets for themselves, so their layouts must stay the same and
 * match Yuv420Size.
 */
#include "platform/host/yuv_frames.h"

#include <algorithm>
#include <cstring>

#include "platform/host/frame_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using frame_pixels::AnyPixels;
using frame_pixels::Channels;
using frame_pixels::Rgb565;
using frame_pixels::Xrgb8888;

// Luma of one pixel; chroma of the sum of four, so that a block's colour is averaged first.
inline std::uint8_t Luma(Channels c) { return static_cast<std::uint8_t>(((47 * c.red + 157 * c.green + 16 * c.blue + 128) >> 8) + 16); }
// The shift by 10 takes off 8 bits of weight scale and 2 bits for the sum of four pixels; 512
// rounds and 128 << 10 moves zero to 128. The weights add up to 0, so any grey gives exactly 128.
// The extremes are 15 and 241, which fit a byte without clamping.
inline std::uint8_t BlueDifference(Channels sum) {
  return static_cast<std::uint8_t>((-26 * sum.red - 87 * sum.green + 113 * sum.blue + 512 + (128 << 10)) >> 10);
}
// Scaled like BlueDifference, and its weights also cancel for grey; the results run from 16 to
// 240.
inline std::uint8_t RedDifference(Channels sum) {
  return static_cast<std::uint8_t>((112 * sum.red - 102 * sum.green - 10 * sum.blue + 512 + (128 << 10)) >> 10);
}

// Chroma rows firstRow to endRow − 1, their columns from firstColumn on; the columns before it
// are done already.
template <typename Pixels>
void Convert(const PixelTarget& frame, const Pixels& pixels, std::uint8_t* planes, int firstRow, int endRow,
             int firstColumn = 0) {
  const int width = frame.width, height = frame.height;
  // Rounded up so that an odd last column or row still gets a chroma sample: 5 pixels across make
  // 3 columns.
  const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  std::uint8_t* luma = planes;
  std::uint8_t* blue = luma + static_cast<std::size_t>(width) * height;
  std::uint8_t* red = blue + static_cast<std::size_t>(chromaWidth) * chromaHeight;
  for (int cy = firstRow; cy < endRow; ++cy) {
    // With an odd height the last block has no second row, so its only row is read twice. The sum
    // still holds four pixels, which the fixed shift relies on, and the luma row is just written
    // twice with the same values.
    const int y0 = 2 * cy, y1 = y0 + 1 < height ? y0 + 1 : y0;
    const std::uint8_t* top = frame.bits + y0 * frame.pitch;
    const std::uint8_t* bottom = frame.bits + y1 * frame.pitch;
    std::uint8_t* lumaTop = luma + static_cast<std::size_t>(y0) * width;
    std::uint8_t* lumaBottom = luma + static_cast<std::size_t>(y1) * width;
    std::uint8_t* blueRow = blue + static_cast<std::size_t>(cy) * chromaWidth;
    std::uint8_t* redRow = red + static_cast<std::size_t>(cy) * chromaWidth;
    for (int cx = firstColumn; cx < chromaWidth; ++cx) {
      // The same for an odd width: at width 5, column 2 has x0 = x1 = 4.
      const int x0 = 2 * cx, x1 = x0 + 1 < width ? x0 + 1 : x0;
      const Channels a = pixels.At(top, x0), b = pixels.At(top, x1);
      const Channels c = pixels.At(bottom, x0), d = pixels.At(bottom, x1);
      lumaTop[x0] = Luma(a);
      lumaTop[x1] = Luma(b);
      lumaBottom[x0] = Luma(c);
      lumaBottom[x1] = Luma(d);
      const Channels sum{a.red + b.red + c.red + d.red, a.green + b.green + c.green + d.green,
                         a.blue + b.blue + c.blue + d.blue};
      blueRow[cx] = BlueDifference(sum);
      redRow[cx] = RedDifference(sum);
    }
  }
}

#if defined(__SSE2__)
// Sixteen 5-6-5 pixels of two rows at a time, chroma rows firstRow to endRow − 1; returns the
// chroma columns done.
int Convert565Blocks(const PixelTarget& frame, std::uint8_t* planes, int firstRow, int endRow) {
  const int width = frame.width, height = frame.height;
  const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  // Whole blocks only, so no load or store passes the end of a row.
  const int blocks = width / 16;
  std::uint8_t* luma = planes;
  std::uint8_t* blue = luma + static_cast<std::size_t>(width) * height;
  std::uint8_t* red = blue + static_cast<std::size_t>(chromaWidth) * chromaHeight;
  const __m128i fiveBits = _mm_set1_epi16(31), sixBits = _mm_set1_epi16(63);
  // Eight pixels' channels, each widened to 0..255 by repeating its high bits.
  struct Eight {
    __m128i r, g, b;
  };
  // The red shift leaves just 5 bits in each 16-bit lane, so it needs no mask. Repeating the high
  // bits reaches the full range: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
  auto unpack = [&](__m128i p) {
    const __m128i r = _mm_srli_epi16(p, 11);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), sixBits);
    const __m128i b = _mm_and_si128(p, fiveBits);
    return Eight{_mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2)),
                 _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4)),
                 _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2))};
  };
  // Sums stay in 16 bits. With the chroma weights they lie within ±28815 and so fit a signed lane;
  // with the luma weights they can pass 32767 and must be read as unsigned.
  auto weigh = [](const Eight& c, short wr, short wg, short wb) {
    return _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c.r, _mm_set1_epi16(wr)), _mm_mullo_epi16(c.g, _mm_set1_epi16(wg))),
                         _mm_mullo_epi16(c.b, _mm_set1_epi16(wb)));
  };
  auto lumaOf = [&](const Eight& c) {
    // White gives 220 * 255 + 128 = 56228, which fits only an unsigned lane, so the shift has to
    // be the logical one; an arithmetic shift would turn bright pixels negative. The result is 219
    // + 16 = 235.
    return _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(weigh(c, 47, 157, 16), _mm_set1_epi16(128)), 8), _mm_set1_epi16(16));
  };
  const __m128i ones = _mm_set1_epi16(1), bias = _mm_set1_epi32(512 + (128 << 10));
  // Sums of each 2 × 2 block of four weighted pixels, scaled back and offset: four chroma values.
  auto chroma = [&](const Eight& top, const Eight& bottom, short wr, short wg, short wb) {
    // Multiplying by ones adds neighbouring lanes into 32 bits, which joins the two pixels of a
    // row; adding the other row completes the block. Four such sums would not fit 16 bits.
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(weigh(top, wr, wg, wb), ones), _mm_madd_epi16(weigh(bottom, wr, wg, wb), ones));
    // The chroma sum can be negative before the bias, and the arithmetic shift matches the scalar
    // code's.
    return _mm_srai_epi32(_mm_add_epi32(sum, bias), 10);
  };
  for (int cy = firstRow; cy < endRow; ++cy) {
    const int y0 = 2 * cy, y1 = y0 + 1 < height ? y0 + 1 : y0;
    const auto* top = reinterpret_cast<const __m128i*>(frame.bits + y0 * frame.pitch);
    const auto* bottom = reinterpret_cast<const __m128i*>(frame.bits + y1 * frame.pitch);
    std::uint8_t* lumaTop = luma + static_cast<std::size_t>(y0) * width;
    std::uint8_t* lumaBottom = luma + static_cast<std::size_t>(y1) * width;
    std::uint8_t* blueRow = blue + static_cast<std::size_t>(cy) * chromaWidth;
    std::uint8_t* redRow = red + static_cast<std::size_t>(cy) * chromaWidth;
    for (int block = 0; block < blocks; ++block) {
      // One register holds eight 2-byte pixels, so a block takes two per row. Unaligned loads put
      // no demand on where a row starts.
      const Eight t0 = unpack(_mm_loadu_si128(top + 2 * block)), t1 = unpack(_mm_loadu_si128(top + 2 * block + 1));
      const Eight b0 = unpack(_mm_loadu_si128(bottom + 2 * block)), b1 = unpack(_mm_loadu_si128(bottom + 2 * block + 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaTop + 16 * block), _mm_packus_epi16(lumaOf(t0), lumaOf(t1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaBottom + 16 * block), _mm_packus_epi16(lumaOf(b0), lumaOf(b1)));
      // Each chroma call yields four values; packing joins two calls into eight in pixel order,
      // and the second pack narrows them to the 8 bytes stored.
      const __m128i u = _mm_packs_epi32(chroma(t0, b0, -26, -87, 113), chroma(t1, b1, -26, -87, 113));
      const __m128i v = _mm_packs_epi32(chroma(t0, b0, 112, -102, -10), chroma(t1, b1, 112, -102, -10));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(blueRow + 8 * block), _mm_packus_epi16(u, u));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(redRow + 8 * block), _mm_packus_epi16(v, v));
    }
  }
  // Two pixels share a chroma column, so a width of 40 gives 2 blocks and returns 16, leaving
  // columns 16 to 19 to Convert.
  return blocks * 8;
}
#endif

}  // namespace

// The bytes the planes buffer must hold: a 5 × 3 frame needs 15 + 2 * 3 * 2 = 27. Widening before
// multiplying keeps large frames from overflowing int.
std::size_t Yuv420Size(int width, int height) {
  return static_cast<std::size_t>(width) * height +
         2 * static_cast<std::size_t>((width + 1) / 2) * static_cast<std::size_t>((height + 1) / 2);
}

// Chroma row cy writes only luma rows 2 * cy and 2 * cy + 1 and its own row in each chroma plane,
// so calls with separate ranges never touch the same bytes. An endRow past the frame is cut back
// and an empty range does nothing; firstRow must not be negative.
void ConvertToYuv420Rows(const PixelTarget& frame, std::uint8_t* planes, int firstRow, int endRow) {
  endRow = std::min(endRow, (frame.height + 1) / 2);
  if (firstRow >= endRow) return;
  if (frame_pixels::IsRgb565(frame)) {
    // Stays 0 without SSE2, and Convert then does the whole width.
    int done = 0;
#if defined(__SSE2__)
    done = Convert565Blocks(frame, planes, firstRow, endRow);
#endif
    Convert(frame, Rgb565{}, planes, firstRow, endRow, done);
  } else if (frame_pixels::IsXrgb8888(frame)) {
    Convert(frame, Xrgb8888{}, planes, firstRow, endRow);
  } else {
    Convert(frame, AnyPixels{&frame}, planes, firstRow, endRow);
  }
}

void ConvertToYuv420(const PixelTarget& frame, std::uint8_t* planes) {
  ConvertToYuv420Rows(frame, planes, 0, (frame.height + 1) / 2);
}

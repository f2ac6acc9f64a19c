/*
 * Checks bitmaps from loading to pixels: resources are loaded through LoadImageA, described,
 * copied by BitBlt into a 16-bit target and compared colour by colour. Separate tests read the
 * colour table through a memory context and feed damaged copies of a good file to the decoder,
 * which must refuse each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/win32/bmp_image.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

namespace {

std::vector<std::uint8_t> ReadTestData(const char* name) {
  std::ifstream in(std::string(VELMORA_TEST_DATA) + "/resources/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies a bitmap through a memory context into a 16-bit 565 target and reads it back.
std::vector<Rgb> BlitTo565(HBITMAP bitmap, int width, int height) {
  std::vector<std::uint16_t> pixels(static_cast<size_t>(width * height), 0);
  PixelTarget target;
  target.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
  target.width = width;
  target.height = height;
  target.pitch = width * 2;
  target.bitsPerPixel = 16;
  target.redMask = 0xF800;
  target.greenMask = 0x07E0;
  target.blueMask = 0x001F;

  const HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, bitmap);
  const HDC surface = CreatePixelContext(target);
  EXPECT_TRUE(BitBlt(surface, 0, 0, width, height, memory, 0, 0, SRCCOPY));
  DeleteDC(surface);
  // Deleting the context also ends the bitmap's selection. The caller can delete the bitmap only
  // after that, since DeleteObject fails on one still selected.
  DeleteDC(memory);

  std::vector<Rgb> colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) colours.push_back(ReadPixel(target, x, y));
  return colours;
}

TEST(GdiBitmaps, LoadFromResourcesAndCopyIntoOtherFormats) {
  struct Case {
    const char* resource;
    int width, height, bitsPerPixel;
    std::vector<Rgb> pixels;  // top row first, as 565 keeps them
  };
  // Expected colours have been through 5-6-5 and back, with the high bits repeated in the low
  // ones. The palette's 200, 100, 50 becomes 25, 25, 6 in 5, 6 and 5 bits, which widens to 206,
  // 101, 49.
  const Case cases[] = {
      {"DEVIL.BMP", 3, 2, 24,
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {8, 20, 24}}},
      {"palette.bmp", 4, 2, 8,
       {{0, 0, 0}, {255, 255, 255}, {206, 101, 49}, {0, 0, 0}, {0, 0, 0}, {206, 101, 49}, {255, 255, 255},
        {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    const HBITMAP bitmap = LoadImageA(GetModuleHandleA(nullptr), c.resource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr) << c.resource;
    BITMAP description{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof description, &description), static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmWidth, c.width);
    EXPECT_EQ(description.bmHeight, c.height);
    EXPECT_EQ(description.bmBitsPixel, c.bitsPerPixel);
    // Rows are padded to four bytes: three 24-bit pixels take 9 bytes, so their row needs 12.
    EXPECT_EQ(description.bmWidthBytes % 4, 0);
    EXPECT_EQ(BlitTo565(bitmap, c.width, c.height), c.pixels) << c.resource;
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST(GdiBitmaps, ColourTableOfAPalettedBitmap) {
  // The same picture is asked for in lower case above, so the resource lookup has to ignore case.
  const HBITMAP bitmap = LoadImageA(GetModuleHandleA(nullptr), "PALETTE.BMP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(bitmap, nullptr);
  const HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, bitmap);
  RGBQUAD colours[256] = {};
  EXPECT_EQ(GetDIBColorTable(memory, 0, 256, colours), 4u);
  EXPECT_EQ(colours[2].rgbRed, 200);
  EXPECT_EQ(colours[2].rgbGreen, 100);
  EXPECT_EQ(colours[2].rgbBlue, 50);
  // The table has four entries, so of the ten asked for from index 3 only one is left. It lands in
  // colours[0], not colours[3].
  EXPECT_EQ(GetDIBColorTable(memory, 3, 10, colours), 1u);
  EXPECT_EQ(colours[0].rgbBlue, 3);
  EXPECT_FALSE(DeleteObject(bitmap));  // still selected
  DeleteDC(memory);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(BmpDecoding, RefusesWhatItCannotRead) {
  const std::vector<std::uint8_t> good = ReadTestData("tiny24.bmp");
  BmpImage image;
  // The untouched file has to decode first, or the refusals below would prove nothing about the
  // byte that was changed.
  ASSERT_TRUE(DecodeBmp(good.data(), good.size(), image));

  struct Case {
    const char* what;
    size_t offset;  // byte to change, or the size to cut the file to
    int value;      // -1: cut
  };
  // Offsets are those of the BMP headers. Fields are little-endian, so changing one byte replaces
  // just the low byte of a field.
  const Case cases[] = {
      {"truncated pixels", good.size() - 1, -1},
      {"truncated header", 30, -1},
      {"not a bitmap", 0, 'X'},
      {"4 bits per pixel", 28, 4},
      {"run-length compressed", 30, 1},
      {"zero width", 18, 0},
      {"two planes", 26, 2},
      {"pixels past the end", 10, 200},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    if (c.value < 0)
      bytes.resize(c.offset);
    else
      bytes[c.offset] = static_cast<std::uint8_t>(c.value);
    EXPECT_FALSE(DecodeBmp(bytes.data(), bytes.size(), image)) << c.what;
  }
  EXPECT_EQ(LoadImageA(nullptr, "/nonexistent/x.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace

/*
 * Checks the PNG writers by reading the written file back as raw bytes and comparing fixed header
 * offsets, so no decoder is needed. One temporary path serves first a surface and then a plain RGB
 * buffer, and is removed before the failing calls.
 */
#include "platform/host/png_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/software_target.h"

namespace {

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

// The most significant byte comes first, so 00 00 00 05 gives 5. The caller must make sure that
// four bytes from `at` on exist, as the indexing checks nothing.
std::uint32_t BigEndian(const std::vector<unsigned char>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
}

TEST(PngFile, WritesSurfacesAndBuffersWithTheirSize) {
  const std::string path = ::testing::TempDir() + "velmora_png_file_test.png";
  SoftwareTarget fixture(5, 3, PixelFormat::Rgb565);
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF8000, 1.0f, 0);
  ASSERT_EQ(WriteSurfacePng(path.c_str(), fixture.target), S_OK);
  std::vector<unsigned char> bytes = ReadFile(path);
  // 33 bytes are the 8 of the signature plus the 25 of the IHDR chunk, which keeps the offsets
  // read below, up to 25, in range.
  ASSERT_GT(bytes.size(), 33u);
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, bytes.begin()));
  EXPECT_EQ(BigEndian(bytes, 16), 5u);  // IHDR width and height
  EXPECT_EQ(BigEndian(bytes, 20), 3u);
  EXPECT_EQ(bytes[24], 8);  // bits per channel
  EXPECT_EQ(bytes[25], 2);  // RGB

  const std::uint8_t rgb[2 * 3 * 2] = {};
  ASSERT_EQ(WritePngFile(path.c_str(), rgb, 2, 2, 6), S_OK);
  bytes = ReadFile(path);
  EXPECT_EQ(BigEndian(bytes, 16), 2u);
  std::remove(path.c_str());

  EXPECT_EQ(WritePngFile("/nonexistent-folder/x.png", rgb, 2, 2, 6), E_FAIL);
  EXPECT_EQ(WritePngFile(path.c_str(), rgb, 2, 2, 5), E_INVALIDARG);
  EXPECT_EQ(WriteSurfacePng(path.c_str(), fixture.depth), E_INVALIDARG);  // no depth buffer here: null
}

}  // namespace

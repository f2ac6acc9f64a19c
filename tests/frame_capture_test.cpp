// Frames on their way to a video: the conversion to the encoder's YUV, and a short video made
// through ffmpeg and read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/frame_capture.h"
#include "platform/host/yuv_frames.h"
#include "support/temporary_folder.h"

namespace {

// A frame of 5-6-5 (16-bit) or 8-8-8 (32-bit) pixels.
template <typename Pixel>
struct Frame {
  std::vector<Pixel> pixels;
  PixelTarget target;
  Frame(int width, int height) : pixels(static_cast<std::size_t>(width) * height) {
    constexpr bool packed = sizeof(Pixel) == 2;
    target.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.width = width;
    target.height = height;
    target.pitch = width * static_cast<int>(sizeof(Pixel));
    target.bitsPerPixel = 8 * sizeof(Pixel);
    target.redMask = packed ? 0xF800 : 0xFF0000;
    target.greenMask = packed ? 0x07E0 : 0x00FF00;
    target.blueMask = packed ? 0x001F : 0x0000FF;
  }
};
using Frame16 = Frame<std::uint16_t>;
using Frame32 = Frame<std::uint32_t>;

std::uint32_t Widen565(std::uint16_t p) {
  const std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Studio-range BT.709 values of whole-frame colours, within one step of the exact ones.
TEST(YuvFrames, PlainColoursGetTheirStudioRangeValues) {
  struct Case {
    std::uint16_t pixel;
    int y, u, v;
  } cases[] = {
      {0x0000, 16, 128, 128}, {0xFFFF, 235, 128, 128}, {0xF800, 63, 102, 240},
      {0x07E0, 173, 42, 26},  {0x001F, 32, 240, 118}, {0x8410, 128, 129, 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
    Frame16 frame(32, 4);
    frame.pixels.assign(frame.pixels.size(), c.pixel);
    std::vector<std::uint8_t> planes(Yuv420Size(32, 4));
    ConvertToYuv420(frame.target, planes.data());
    EXPECT_NEAR(planes[0], c.y, 1);
    EXPECT_NEAR(planes[32 * 4], c.u, 1);
    EXPECT_NEAR(planes[32 * 4 + 16 * 2], c.v, 1);
  }
}

// The blocks of sixteen 5-6-5 pixels and the pixel-by-pixel way agree exactly, on a frame whose
// odd width and height leave a tail of columns and a last row without a partner.
TEST(YuvFrames, BlocksAndSinglePixelsAgree) {
  const int width = 37, height = 7;
  Frame16 packed(width, height);
  Frame32 wide(width, height);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < packed.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    packed.pixels[i] = static_cast<std::uint16_t>(seed >> 16);
    wide.pixels[i] = Widen565(packed.pixels[i]);
  }
  std::vector<std::uint8_t> fromPacked(Yuv420Size(width, height)), fromWide(Yuv420Size(width, height));
  ASSERT_EQ(fromPacked.size(), 37u * 7 + 2u * 19 * 4);
  ConvertToYuv420(packed.target, fromPacked.data());
  ConvertToYuv420(wide.target, fromWide.data());
  EXPECT_EQ(fromPacked, fromWide);
}

std::string OutputOf(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
  }
  return output;
}

// A video of a frame in four colour quarters, a frame of another size (letterboxed) and no frame
// at all, read back as RGB: the colours come back, in their places, for each kind of frame.
TEST(FrameCaptureVideo, ColoursComeBackFromTheVideo) {
  if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg here";
  TemporaryFolder folder;
  const std::string path = folder.path + "/colours.mkv";
  const int width = 64, height = 48;
  std::string error;
  auto capture = FrameCapture::Open(path, width, height, error);
  ASSERT_TRUE(capture) << error;

  Frame16 quarters(width, height);
  const std::uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // red, green, blue, white
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) quarters.pixels[y * width + x] = colours[(y >= height / 2) * 2 + (x >= width / 2)];
  Frame32 small(32, 32);  // letterboxed into the middle 48 × 48
  small.pixels.assign(small.pixels.size(), 0xFFFFFF);
  ASSERT_TRUE(capture->AddFrame(quarters.target));
  ASSERT_TRUE(capture->AddFrame(small.target));
  ASSERT_TRUE(capture->AddFrame(PixelTarget{}));
  const std::vector<std::int16_t> silence(2 * 800 * 3, 0);
  capture->AddAudio(silence.data(), 800 * 3, 48000);
  ASSERT_TRUE(capture->Close(error)) << error;

  const std::string rgb = OutputOf("ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(rgb.size(), 3u * width * height * 3);
  auto at = [&](int frame, int x, int y, int channel) {
    return static_cast<unsigned char>(rgb[((static_cast<std::size_t>(frame) * height + y) * width + x) * 3 + channel]);
  };
  struct Sample {
    int frame, x, y;
    int red, green, blue;
  } samples[] = {
      {0, 8, 8, 255, 0, 0},     {0, 56, 8, 0, 255, 0},    {0, 8, 40, 0, 0, 255}, {0, 56, 40, 255, 255, 255},
      {1, 32, 24, 255, 255, 255}, {1, 4, 24, 0, 0, 0},   {1, 60, 24, 0, 0, 0},  {2, 32, 24, 0, 0, 0},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(testing::Message() << "frame " << s.frame << " at " << s.x << ", " << s.y);
    EXPECT_NEAR(at(s.frame, s.x, s.y, 0), s.red, 12);
    EXPECT_NEAR(at(s.frame, s.x, s.y, 1), s.green, 12);
    EXPECT_NEAR(at(s.frame, s.x, s.y, 2), s.blue, 12);
  }
}

}  // namespace

/*
 * Checks that a prepared sampler reads the right 32-bit ARGB texel from a small texture, both by
 * nearest point and by bilinear blend. The fixture builds one texture and binds the sampler to it;
 * the helpers then turn texel coordinates into fixed point and fetch a single texel per call. A
 * separate test prepares one sampler per pixel format to check widening to ARGB.
 */
#include "platform/d3d/texture_sampler.h"

#include "platform/ddraw/surface.h"

#include <gtest/gtest.h>

#include "support/software_target.h"

namespace {

class TextureSamplerTest : public ::testing::Test {
 protected:
  // A 2 × 2 texture: black, red / green, white.
  void SetUp() override {
    IDirectDrawSurface7* texture =
        fixture.MakeTexture(2, 2, PixelFormat::Xrgb8888, {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF});
    // A failed fatal assertion in SetUp keeps the test body from running, so no test samples
    // through an unprepared sampler.
    ASSERT_TRUE(PrepareSampler(dynamic_cast<Surface*>(texture), true, &sampler));
  }

  // Coordinates are 16.16 fixed point: 65536 is one texel, so -0.5 becomes -32768.
  static std::int32_t Fixed(double texels) { return static_cast<std::int32_t>(texels * 65536.0); }

  std::uint32_t Point(double u, double v) {
    const std::int32_t fu = Fixed(u), fv = Fixed(v);
    std::uint32_t texel;
    SamplePoint(sampler, &fu, &fv, 1, &texel);
    return texel;
  }

  // Texel centres at whole numbers, as the pipeline passes them.
  std::uint32_t Bilinear(double u, double v) {
    const std::int32_t fu = Fixed(u), fv = Fixed(v);
    std::uint32_t texel;
    SampleBilinear(sampler, &fu, &fv, 1, &texel);
    return texel;
  }

  SoftwareTarget fixture{4, 4};
  TextureSampler sampler;
};

TEST_F(TextureSamplerTest, PointSamplingWrapsInBothDirections) {
  struct Case {
    double u, v;
    std::uint32_t expected;
  };
  // Negative coordinates round down before wrapping: -1.5 falls in column -2, which wraps to 0,
  // and -0.5 in row -1, which wraps to 1, giving green.
  const Case cases[] = {{0.5, 0.5, 0xFF000000}, {1.5, 0.5, 0xFFFF0000}, {0.5, 1.9, 0xFF00FF00},
                        {2.5, 0.5, 0xFF000000}, {-0.5, 0.5, 0xFFFF0000}, {-1.5, -0.5, 0xFF00FF00},
                        {1001.5, 1000.5, 0xFFFF0000}};
  for (const Case& c : cases) EXPECT_EQ(Point(c.u, c.v), c.expected) << c.u << "," << c.v;
}

TEST_F(TextureSamplerTest, BilinearBlendsTheFourNearestTexelsAndWraps) {
  struct Case {
    double u, v;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0.0, 0.0, 0xFF000000},   // on a texel centre
      {0.5, 0.0, 0xFF7F0000},   // half way from black to red
      {0.0, 0.5, 0xFF007F00},   // half way from black to green
      {0.5, 0.5, 0xFF7F7F3F},   // all four: (0 + 255 + 0 + 255) / 4 red...
      {1.5, 0.0, 0xFF7F0000},   // red back to black across the wrap
      {-0.5, 1.0, 0xFF7FFF7F},  // white and green, wrapped from the left
      {0.25, 0.0, 0xFF3F0000},
  };
  for (const Case& c : cases) {
    const std::uint32_t texel = Bilinear(c.u, c.v);
    // Each channel is compared alone with a tolerance of 1, because an exact blend such as 127.5
    // may round either way.
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_NEAR(static_cast<int>((texel >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << c.u << "," << c.v << std::hex << " got " << texel;
  }
}

TEST(TextureSamplerFormats, SixteenBitTexturesReadAsARGB) {
  SoftwareTarget fixture(4, 4);
  struct Case {
    PixelFormat format;
    std::uint32_t stored, read;
  };
  // Narrow channels widen by repeating their top bits: green 0x80 keeps six bits, 32, and reads
  // back as 32 * 4 + 2 = 0x82. Formats without alpha read as opaque.
  const Case cases[] = {{PixelFormat::Rgb565, 0x80FF8040, 0xFFFF8242},
                        {PixelFormat::Argb1555, 0x00FF0000, 0x00FF0000},
                        {PixelFormat::Argb1555, 0x80FF0000, 0xFFFF0000},
                        {PixelFormat::Argb4444, 0x8844CC00, 0x8844CC00},
                        {PixelFormat::Argb8888, 0x12345678, 0x12345678},
                        {PixelFormat::Xrgb8888, 0x12345678, 0xFF345678}};
  for (const Case& c : cases) {
    TextureSampler sampler;
    ASSERT_TRUE(PrepareSampler(dynamic_cast<Surface*>(fixture.MakeTexture(1, 1, c.format, {c.stored})), false, &sampler));
    const std::int32_t u = 0, v = 0;
    std::uint32_t texel;
    SamplePoint(sampler, &u, &v, 1, &texel);
    EXPECT_EQ(texel, c.read) << std::hex << c.stored;
  }
  TextureSampler none;
  EXPECT_FALSE(PrepareSampler(nullptr, false, &none));
}

}  // namespace

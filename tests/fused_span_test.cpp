// The fused span kernels of every family the processor runs against the staged path, which does
// every stage one after another: the same three triangles over a 16 × 16 target with prepared
// contents, for every state combination that has a fused kernel. Each must agree with it on every
// pixel and depth value within rounding. And additive sprites with black margins, which add
// nothing there but the dither: the same pixels as the staged path's, exactly. The AVX2 kernels are
// the portable ones' source at twice the width: drawn wider, so that spans reach over several of
// either's blocks, the two draw the same, exactly.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d/pixel_pipeline.h"
#include "platform/d3d/rasterizer.h"
#include "platform/ddraw/surface.h"

namespace {


enum class Texture { None, Point, Bilinear };
// TextureColourOnly: the texture's colour alone, its alpha still modulated (the stage's own
// alpha operation left as it was).
enum class Stage { Modulate, TextureOnly, TextureColourOnly };
enum class Blend { None, Add, Alpha };
enum class Depth { None, Bits16LessEqual, Bits16Greater, Bits32LessEqual };

struct Case {
  PixelFormat target;
  Texture texture;
  Stage stage;
  Blend blend;
  Depth depth;
  bool perspective;
};

RasterVertex Vertex(float x, float y, float z, float rhw, float u, float v, float r, float g, float b, float a) {
  return RasterVertex{x, y, z, rhw, {u, v, r, g, b, a, 0.0f, 0.0f, 0.0f}};
}

// What is drawn: triangles with a square texture over a target with prepared contents.
struct Fixture {
  int width, height;
  int textureSize;
  std::vector<std::uint32_t> texels;  // with the wrapped column and row the sampler expects
  std::uint32_t (*prepared)(int x, int y);
  std::vector<std::array<RasterVertex, 3>> triangles;
};

// Texels of a texture with every texel its own, stored as the sampler expects them.
std::vector<std::uint32_t> WrappedTexels(int size, std::uint32_t (*texel)(int x, int y)) {
  const int rowLength = size + 1;
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(rowLength) * (size + 1));
  for (int y = 0; y <= size; ++y)
    for (int x = 0; x <= size; ++x) texels[y * rowLength + x] = texel(x % size, y % size);
  return texels;
}

// A 16 × 16 target with a colour gradient, an 8 × 8 texture with every channel varying, alpha
// included. A triangle receding to the right with texture repeats, one that crosses it, with spans
// of every length modulo four, and one with the texture row the same along each screen row and
// under a texel a pixel, as a sprite has, across both edges of the texture. The fused kernels shade
// diffuse colour linearly on the screen, so with perspective on the colours are the same at every
// corner.
Fixture ThreeTriangles(bool perspective) {
  const bool gouraud = !perspective;
  return {16,
          16,
          8,
          WrappedTexels(8,
                        [](int x, int y) {
                          return (static_cast<std::uint32_t>(40 + x * 25) << 24) | (static_cast<std::uint32_t>(x * 36) << 16) |
                                 (static_cast<std::uint32_t>(y * 36) << 8) | static_cast<std::uint32_t>((x ^ y) * 30);
                        }),
          [](int x, int y) {
            return 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(y * 16) << 8 | 0x40;
          },
          {{Vertex(0.5f, 0.5f, 0.1f, 1.0f, -0.3f, 0.2f, 255, 40, 128, 200),
            Vertex(15.5f, 3.0f, 0.9f, 0.25f, 2.5f, 0.1f, gouraud ? 30 : 255, gouraud ? 255 : 40, gouraud ? 60 : 128,
                   gouraud ? 90 : 200),
            Vertex(2.0f, 15.7f, 0.5f, 0.7f, 0.4f, 1.8f, gouraud ? 120 : 255, gouraud ? 200 : 40, 128 + (gouraud ? 127 : 0),
                   gouraud ? 255 : 200)},
           {Vertex(16.0f, 16.0f, 0.2f, 0.5f, 1.0f, 1.0f, 255, 255, 255, 128),
            Vertex(5.3f, 1.2f, 0.6f, 0.9f, 0.0f, 0.0f, 255, 255, 255, 128),
            Vertex(0.0f, 11.0f, 0.4f, 0.6f, 3.0f, -1.0f, 255, 255, 255, 128)},
           {Vertex(1.0f, 2.0f, 0.02f, 1.0f, -0.2f, 0.95f, 255, 200, 120, 150),
            Vertex(14.5f, 2.0f, 0.02f, 1.0f, 1.3f, 0.95f, 255, 200, 120, 150),
            Vertex(3.0f, 15.0f, 0.06f, 1.0f, 0.1f, -0.6f, 255, 200, 120, 150)}}};
}

struct Drawing {
  std::vector<std::uint8_t> target, depth;
};

// family: the fused kernels of that family; none: the staged path.
Drawing Draw(const Case& c, std::optional<KernelFamily> family, const Fixture& fixture, bool* fused) {
  const int bytes = c.target == PixelFormat::Rgb565 ? 2 : 4;
  const bool depth32 = c.depth == Depth::Bits32LessEqual;
  const int width = fixture.width, height = fixture.height, textureSize = fixture.textureSize;
  // Readable past the last row, as surfaces are.
  Drawing drawing{std::vector<std::uint8_t>(width * height * bytes + kSurfaceTailBytes),
                  std::vector<std::uint8_t>(width * height * 4 + kSurfaceTailBytes)};
  // Prepared contents, and depth rising across the target so that the triangles are partly in
  // front and partly behind.
  for (int i = 0; i < width * height; ++i) {
    const int x = i % width, y = i / width;
    const std::uint32_t colour = fixture.prepared(x, y);
    if (bytes == 2) {
      const auto packed = static_cast<std::uint16_t>(PackArgb(PixelFormat::Rgb565, colour));
      std::memcpy(&drawing.target[i * 2], &packed, 2);
    } else {
      std::memcpy(&drawing.target[i * 4], &colour, 4);
    }
    const double stored = (x + y) / static_cast<double>(width + height - 2);
    if (depth32) {
      const auto value = static_cast<std::uint32_t>(stored * 4294967295.0);
      std::memcpy(&drawing.depth[i * 4], &value, 4);
    } else {
      const auto value = static_cast<std::uint16_t>(stored * 65535.0);
      std::memcpy(&drawing.depth[i * 2], &value, 2);
    }
  }

  PixelPipeline pipeline;
  pipeline.depth.test = c.depth != Depth::None;
  pipeline.depth.write = c.depth != Depth::None;
  pipeline.depth.compare = c.depth == Depth::Bits16Greater ? D3DCMP_GREATER : D3DCMP_LESSEQUAL;
  pipeline.depth.format = depth32 ? PixelFormat::Depth32 : PixelFormat::Depth16;
  pipeline.depth.buffer = c.depth != Depth::None ? drawing.depth.data() : nullptr;
  pipeline.depth.pitch = width * (depth32 ? 4 : 2);
  if (c.stage == Stage::TextureOnly) pipeline.combine.colourOp = pipeline.combine.alphaOp = D3DTOP_SELECTARG1;
  if (c.stage == Stage::TextureColourOnly) pipeline.combine.colourOp = D3DTOP_SELECTARG1;
  pipeline.textured = c.texture != Texture::None;
  pipeline.bilinearMagnify = pipeline.bilinearMinify = c.texture == Texture::Bilinear;
  TextureSampler& sampler = pipeline.sampler;
  sampler.texels = fixture.texels.data();
  std::vector<std::uint8_t> quads(static_cast<std::size_t>(textureSize) * textureSize * 16);
  MakeBilinearQuads(fixture.texels.data(), textureSize, textureSize, quads.data());
  sampler.quads = quads.data();
  sampler.width = sampler.height = textureSize;
  sampler.rowLength = textureSize + 1;
  sampler.powerOfTwo = true;
  sampler.inverseWidth = sampler.inverseHeight = 1.0 / textureSize;
  pipeline.output.format = c.target;
  pipeline.output.buffer = drawing.target.data();
  pipeline.output.pitch = width * bytes;
  pipeline.output.blend = c.blend != Blend::None;
  pipeline.output.source = c.blend == Blend::Alpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE;
  pipeline.output.destination = c.blend == Blend::Alpha ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE;
  pipeline.output.dither = bytes == 2;
  PixelPipeline staged = pipeline;
  SelectStagedSpans(&staged);
  if (family)
    SelectSpanKernels(&pipeline, *family);
  else
    pipeline = staged;
  *fused = pipeline.kernels[0] != staged.kernels[0];

  for (const auto& corners : fixture.triangles) {
    const auto size = static_cast<float>(textureSize);
    SetupOptions options{CullMode::None, c.perspective, ScissorRect{0, 0, width, height}, size, size};
    TriangleSetup triangle;
    if (!SetupTriangle(corners[0], corners[1], corners[2], options, &triangle)) continue;
    DrawTriangleRows(pipeline, triangle, triangle.minY, triangle.maxY);
  }
  return drawing;
}

std::uint32_t PixelAt(const Drawing& drawing, PixelFormat format, int i) {
  if (format == PixelFormat::Rgb565) {
    std::uint16_t pixel;
    std::memcpy(&pixel, &drawing.target[i * 2], 2);
    return UnpackArgb(format, pixel);
  }
  std::uint32_t pixel;
  std::memcpy(&pixel, &drawing.target[i * 4], 4);
  return pixel;
}

std::uint32_t DepthAt(const Drawing& drawing, bool depth32, int i) {
  if (depth32) {
    std::uint32_t value;
    std::memcpy(&value, &drawing.depth[i * 4], 4);
    return value;
  }
  std::uint16_t value;
  std::memcpy(&value, &drawing.depth[i * 2], 2);
  return value;
}

// Every pixel and depth value of a fused drawing against the staged one's: within rounding, and
// exactly where exact(x, y) says.
template <typename Exact>
void ExpectAgreement(const Drawing& fast, const Drawing& staged, const Case& c, const Fixture& fixture, Exact exact) {
  // One 5-6-5 step plus rounding; the 8-bit targets differ by rounding only.
  const int tolerance = c.target == PixelFormat::Rgb565 ? 9 : 3;
  const bool depth32 = c.depth == Depth::Bits32LessEqual;
  int differing = 0;
  for (int i = 0; i < fixture.width * fixture.height; ++i) {
    const int x = i % fixture.width, y = i / fixture.width;
    const std::uint32_t a = PixelAt(fast, c.target, i), b = PixelAt(staged, c.target, i);
    const int allowed = exact(x, y) ? 0 : tolerance;
    for (int shift = 0; shift < 32; shift += 8) {
      const int difference = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
      if (difference > allowed && differing++ < 4)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": fused " << a << ", staged " << b;
    }
    const std::int64_t depthFast = DepthAt(fast, depth32, i), depthStaged = DepthAt(staged, depth32, i);
    EXPECT_LE(std::llabs(depthFast - depthStaged), depth32 ? 1 << 16 : 1) << "depth at " << i;
  }
}

std::string Describe(const Case& c, KernelFamily family) {
  return (testing::Message() << "target " << static_cast<int>(c.target) << " texture " << static_cast<int>(c.texture)
                             << " stage " << static_cast<int>(c.stage) << " blend " << static_cast<int>(c.blend)
                             << " depth " << static_cast<int>(c.depth) << " perspective " << c.perspective
                             << " kernels " << KernelFamilyName(family))
      .GetString();
}

// Calls each(c) for every state combination that has a fused kernel.
template <typename Each>
void ForEveryStateCombination(Each each) {
  const Texture textures[] = {Texture::None, Texture::Point, Texture::Bilinear};
  const Blend blends[] = {Blend::None, Blend::Add, Blend::Alpha};
  const Depth depths[] = {Depth::None, Depth::Bits16LessEqual, Depth::Bits16Greater, Depth::Bits32LessEqual};
  for (PixelFormat target : {PixelFormat::Rgb565, PixelFormat::Xrgb8888, PixelFormat::Argb8888})
    for (Texture texture : textures)
      for (Stage stage : {Stage::Modulate, Stage::TextureOnly})
        for (Blend blend : blends)
          for (Depth depth : depths)
            for (bool perspective : {false, true}) {
              if (texture == Texture::None && stage != Stage::Modulate) continue;
              each(Case{target, texture, stage, blend, depth, perspective});
            }
}

TEST(FusedSpanKernels, AgreeWithTheStagedPathForEveryFusedStateCombination) {
  ForEveryStateCombination([](const Case& c) {
    for (KernelFamily family : {KernelFamily::Avx512, KernelFamily::Avx2, KernelFamily::Portable}) {
      if (family > WidestKernelFamily()) continue;
      // Mixed colour and alpha operations are fused only where the alpha never shows.
      const bool alphaShows = c.blend == Blend::Alpha || c.target == PixelFormat::Argb8888;
      const bool fusable = !(c.stage == Stage::TextureColourOnly && alphaShows);
      SCOPED_TRACE(Describe(c, family));
      const Fixture fixture = ThreeTriangles(c.perspective);
      bool fused = false, unused = false;
      const Drawing fast = Draw(c, family, fixture, &fused);
      const Drawing staged = Draw(c, std::nullopt, fixture, &unused);
      ASSERT_EQ(fused, fusable) << "the fused kernels were chosen where they should not be, or not chosen";
      ExpectAgreement(fast, staged, c, fixture, [](int, int) { return false; });
    }
  });
}

// A sprite drawn flat over 40 of a 48-pixel row (from x = 3, so that its blocks start anywhere),
// 2.5 pixels a texel, mirrored or not: a 16 × 16 texture, opaque as a picture without alpha is,
// black but for columns 6 to 9. The target has rows of black, of white, of varied colours, and mixed.
Fixture SpriteWithBlackMargins(bool mirrored) {
  const float r = 255, g = 200, b = 120;  // a tint, for the stage that modulates
  const float left = mirrored ? 1.0f : 0.0f, right = 1.0f - left;
  return {48,
          6,
          16,
          WrappedTexels(16,
                        [](int x, int y) {
                          if (x < 6 || x > 9) return 0xFF000000u;
                          return 0xFF000000u | static_cast<std::uint32_t>(180 + y * 4) << 16 |
                                 static_cast<std::uint32_t>(120 + x * 8) << 8 | static_cast<std::uint32_t>(60 + y * 8);
                        }),
          [](int x, int y) {
            const std::uint32_t varied = 0xFF000000u | static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                                         static_cast<std::uint32_t>((x * 53) & 0xFF) << 8 |
                                         static_cast<std::uint32_t>((y * 71 + x) & 0xFF);
            switch (y) {
              case 0: return 0u;
              case 1: return 0xFFFFFFFFu;
              case 3: return x % 5 == 0 ? varied : 0u;
              case 4: return x % 7 == 0 ? varied : 0xFFFFFFFFu;
              default: return varied;
            }
          },
          {{Vertex(3.0f, 0.0f, 0.5f, 1.0f, left, 0.1f, r, g, b, 255), Vertex(43.0f, 0.0f, 0.5f, 1.0f, right, 0.1f, r, g, b, 255),
            Vertex(3.0f, 6.0f, 0.5f, 1.0f, left, 0.9f, r, g, b, 255)},
           {Vertex(43.0f, 0.0f, 0.5f, 1.0f, right, 0.1f, r, g, b, 255), Vertex(43.0f, 6.0f, 0.5f, 1.0f, right, 0.9f, r, g, b, 255),
            Vertex(3.0f, 6.0f, 0.5f, 1.0f, left, 0.9f, r, g, b, 255)}}};
}

TEST(FusedSpanKernels, AddBlackSpriteMarginsAsTheStagedPathDoes) {
  for (bool mirrored : {false, true}) {
    const Fixture fixture = SpriteWithBlackMargins(mirrored);
    // The texel pair a pixel's filter takes starts at column floor(0.4x − 1.5), or floor(16.5 − 0.4x)
    // mirrored: black when neither is one of columns 6 to 9, whichever way the path rounds (within
    // three tenths of a texel).
    auto blackPair = [mirrored](int x, int) {
      const double column = mirrored ? 16.5 - 0.4 * x : 0.4 * x - 1.5;
      return column < 4.7 || column >= 10.3;
    };
    for (PixelFormat target : {PixelFormat::Rgb565, PixelFormat::Xrgb8888, PixelFormat::Argb8888})
      for (Stage stage : {Stage::Modulate, Stage::TextureOnly})
        for (Depth depth : {Depth::None, Depth::Bits16LessEqual})
          for (KernelFamily family : {KernelFamily::Avx512, KernelFamily::Avx2, KernelFamily::Portable}) {
            if (family > WidestKernelFamily()) continue;
            const Case c{target, Texture::Bilinear, stage, Blend::Add, depth, false};
            SCOPED_TRACE(Describe(c, family) + (mirrored ? ", mirrored" : ""));
            bool fused = false, unused = false;
            const Drawing fast = Draw(c, family, fixture, &fused);
            const Drawing staged = Draw(c, std::nullopt, fixture, &unused);
            ASSERT_TRUE(fused);
            ExpectAgreement(fast, staged, c, fixture, blackPair);
          }
  }
}

// The fixture's triangles stretched across a target `width` pixels wide.
Fixture Widened(Fixture fixture, int width) {
  const float stretch = static_cast<float>(width) / static_cast<float>(fixture.width);
  fixture.width = width;
  for (auto& triangle : fixture.triangles)
    for (RasterVertex& corner : triangle) corner.x *= stretch;
  return fixture;
}

TEST(FusedSpanKernels, Avx2DrawsExactlyWhatThePortableKernelsDraw) {
  if (WidestKernelFamily() < KernelFamily::Avx2) GTEST_SKIP() << "this processor has no AVX2";
  ForEveryStateCombination([](const Case& c) {
    for (int width : {16, 37, 61}) {
      SCOPED_TRACE(Describe(c, KernelFamily::Avx2) + ", " + std::to_string(width) + " pixels wide");
      const Fixture fixture = Widened(ThreeTriangles(c.perspective), width);
      bool fused = false, portableFused = false;
      const Drawing wide = Draw(c, KernelFamily::Avx2, fixture, &fused);
      const Drawing portable = Draw(c, KernelFamily::Portable, fixture, &portableFused);
      ASSERT_TRUE(fused && portableFused);
      EXPECT_TRUE(wide.target == portable.target) << "the pictures differ";
      EXPECT_TRUE(wide.depth == portable.depth) << "the depth buffers differ";
    }
  });
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d/supersampling.h"
#include "platform/host/host_options.h"
#include "support/software_target.h"

namespace {

// --antialias for the devices made while it lives.
class AntialiasChoice {
 public:
  explicit AntialiasChoice(int samples) : saved(CurrentHostOptions()) {
    HostOptions options = saved;
    options.antialias = samples;
    SetCurrentHostOptions(options);
  }
  ~AntialiasChoice() { SetCurrentHostOptions(saved); }

 private:
  HostOptions saved;
};

// The whole target as ARGB, read through Lock as the program would.
std::vector<std::uint32_t> ReadTarget(SoftwareTarget& fixture) {
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  std::vector<std::uint32_t> argb;
  EXPECT_EQ(fixture.target->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), S_OK);
  const PixelFormat format = ClassifyPixelFormat(description.ddpfPixelFormat);
  for (int y = 0; y < fixture.height; ++y)
    for (int x = 0; x < fixture.width; ++x) {
      std::uint32_t raw = 0;
      std::memcpy(&raw,
                  static_cast<const std::uint8_t*>(description.lpSurface) + y * description.lPitch +
                      x * BytesPerPixel(format),
                  BytesPerPixel(format));
      argb.push_back(UnpackArgb(format, raw) & 0x00FFFFFF);
    }
  fixture.target->Unlock(nullptr);
  return argb;
}

int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

struct Point {
  float x, y;
};

// Where a position in target pixels lands on a target scale times larger, with samples at whole
// coordinates in both.
Point Scaled(Point p, int scale) { return {p.x * scale + 0.5f * (scale - 1), p.y * scale + 0.5f * (scale - 1)}; }

// A square turned by 30 degrees in white and a thin red sliver, on black: edges at every slope.
void DrawSharpShapes(SoftwareTarget& fixture, int scale) {
  fixture.PlainStates();
  fixture.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  ASSERT_EQ(fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
  const float turn = 0.5235988f;
  const Point centre{11.3f, 12.6f};
  Point corner[4];
  for (int i = 0; i < 4; ++i) {
    const float angle = turn + 1.5707963f * static_cast<float>(i);
    corner[i] = Scaled({centre.x + 7.5f * std::cos(angle), centre.y + 7.5f * std::sin(angle)}, scale);
  }
  const Point sliver[3] = {Scaled({1.2f, 22.7f}, scale), Scaled({22.6f, 18.1f}, scale), Scaled({2.3f, 23.4f}, scale)};
  auto at = [](Point p, D3DCOLOR colour) { return At(p.x, p.y, colour); };
  fixture.DrawScreenTriangles({at(corner[0], 0xFFFFFFFF), at(corner[1], 0xFFFFFFFF), at(corner[2], 0xFFFFFFFF),
                               at(corner[0], 0xFFFFFFFF), at(corner[2], 0xFFFFFFFF), at(corner[3], 0xFFFFFFFF),
                               at(sliver[0], 0xFFFF2000), at(sliver[1], 0xFFFF2000), at(sliver[2], 0xFFFF2000)});
}

double MeanSquaredError(const std::vector<std::uint32_t>& picture, const std::vector<double>& reference) {
  double sum = 0.0;
  for (std::size_t i = 0; i < picture.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const double difference = Channel(picture[i], 16 - 8 * c) - reference[3 * i + c];
      sum += difference * difference;
    }
  return sum / static_cast<double>(3 * picture.size());
}

// The centre of a picture's green, in target pixels; weight(i) is pixel i's.
template <typename Weight>
Point Centroid(std::size_t count, int width, Weight weight) {
  double sum = 0.0, x = 0.0, y = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += weight(i);
    x += weight(i) * static_cast<double>(i % width);
    y += weight(i) * static_cast<double>(i / width);
  }
  return {static_cast<float>(x / sum), static_cast<float>(y / sum)};
}

Point Centroid(const std::vector<std::uint32_t>& picture, int width) {
  return Centroid(picture.size(), width, [&](std::size_t i) { return double{static_cast<double>(Channel(picture[i], 8))}; });
}

struct Samples {
  int samples;
  PixelFormat format;
};

std::string SamplesName(const testing::TestParamInfo<Samples>& info) {
  return std::to_string(info.param.samples) + "Samples" + (info.param.format == PixelFormat::Rgb565 ? "16Bit" : "32Bit");
}

class SupersamplingQuality : public testing::TestWithParam<Samples> {};

// Closer to the picture drawn at many samples per pixel than one sample is, and in the same
// place: a grid put off by its samples' half-pixel moves the shapes by a quarter pixel or more.
TEST_P(SupersamplingQuality, SharpEdgesComeCloserToTheirCoverageInTheSamePlace) {
  constexpr int kSize = 24, kReferenceScale = 16;
  std::vector<double> reference(3 * kSize * kSize, 0.0);
  {
    SoftwareTarget fine(kSize * kReferenceScale, kSize * kReferenceScale);
    DrawSharpShapes(fine, kReferenceScale);
    const std::vector<std::uint32_t> pixels = ReadTarget(fine);
    for (int y = 0; y < fine.height; ++y)
      for (int x = 0; x < fine.width; ++x)
        for (int c = 0; c < 3; ++c)
          reference[3 * ((y / kReferenceScale) * kSize + x / kReferenceScale) + c] +=
              Channel(pixels[static_cast<std::size_t>(y) * fine.width + x], 16 - 8 * c) /
              double{kReferenceScale * kReferenceScale};
  }
  const Point referenceCentre = Centroid(reference.size() / 3, kSize, [&](std::size_t i) { return reference[3 * i + 1]; });
  double error[2];
  for (int sampled = 0; sampled < 2; ++sampled) {
    AntialiasChoice choice(sampled ? GetParam().samples : 0);
    SoftwareTarget fixture(kSize, kSize, GetParam().format);
    DrawSharpShapes(fixture, 1);
    const std::vector<std::uint32_t> picture = ReadTarget(fixture);
    error[sampled] = MeanSquaredError(picture, reference);
    if (sampled) {
      const Point centre = Centroid(picture, kSize);
      EXPECT_NEAR(centre.x, referenceCentre.x, 0.08f);
      EXPECT_NEAR(centre.y, referenceCentre.y, 0.08f);
    }
  }
  // Two samples halve the error at best; four and eight do better still.
  const double expectedGain = GetParam().samples == 2 ? 0.7 : 0.45;
  EXPECT_LT(error[1], error[0] * expectedGain) << "one sample: " << error[0] << ", supersampled: " << error[1];
}

INSTANTIATE_TEST_SUITE_P(Samples, SupersamplingQuality,
                         testing::Values(Samples{2, PixelFormat::Xrgb8888}, Samples{4, PixelFormat::Xrgb8888},
                                         Samples{8, PixelFormat::Xrgb8888}, Samples{2, PixelFormat::Rgb565},
                                         Samples{4, PixelFormat::Rgb565}, Samples{8, PixelFormat::Rgb565}),
                         SamplesName);

class SupersamplingPlacement : public testing::TestWithParam<Samples> {};

// Mesh vertices go through the viewport onto the same samples as screen vertices at the positions
// the viewport gives them, and no sample outside the viewport is drawn.
TEST_P(SupersamplingPlacement, MeshesLandWhereTheirScreenPositionsDoInsideTheViewport) {
  const D3DVIEWPORT7 viewport{6, 4, 19, 14, 0.0f, 1.0f};
  // Clip-space positions (the transforms stay identities): a quad inside the view and a
  // triangle reaching far past its right and lower edges.
  const float clip[6][2] = {{-0.7f, -0.2f}, {0.1f, 0.6f}, {0.3f, -0.5f}, {0.6f, 0.0f}, {3.0f, -0.8f}, {0.8f, -3.0f}};
  auto draw = [&](bool mesh) {
    AntialiasChoice choice(GetParam().samples);
    SoftwareTarget fixture(32, 24, GetParam().format);
    fixture.PlainStates();
    EXPECT_EQ(fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    EXPECT_EQ(fixture.device->SetViewport(&viewport), S_OK);
    D3DVIEWPORT7 back;
    EXPECT_EQ(fixture.device->GetViewport(&back), S_OK);
    EXPECT_EQ(std::memcmp(&back, &viewport, sizeof viewport), 0);
    MeshVertex meshVertices[6];
    ScreenVertex screenVertices[6];
    for (int i = 0; i < 6; ++i) {
      meshVertices[i] = MeshVertex{clip[i][0], clip[i][1], 0.5f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
      screenVertices[i] = At(6.0f + (1.0f + clip[i][0]) * 9.5f, 4.0f + (1.0f - clip[i][1]) * 7.0f);
    }
    EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, mesh ? MESH_VERTEX_FORMAT : SCREEN_VERTEX_FORMAT,
                                            mesh ? static_cast<const void*>(meshVertices) : screenVertices, 6, 0),
              S_OK);
    return ReadTarget(fixture);
  };
  const std::vector<std::uint32_t> mesh = draw(true), screen = draw(false);
  int differing = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inside = x >= 6 && x < 25 && y >= 4 && y < 18;
      if (!inside) {
        EXPECT_EQ(mesh[y * 32 + x], 0u) << "outside the viewport at " << x << ", " << y;
      }
      differing += mesh[y * 32 + x] != screen[y * 32 + x];
    }
  // Rounding may put a sample exactly on an edge to one side or the other, but not whole edges.
  EXPECT_LE(differing, 2);
}

TEST_P(SupersamplingPlacement, ClearedRectanglesAndFlatColoursMatchOneSampleExactly) {
  auto clear = [&](int samples) {
    AntialiasChoice choice(samples);
    SoftwareTarget fixture(26, 18, GetParam().format, PixelFormat::Depth16);
    fixture.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    EXPECT_EQ(fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), S_OK);
    const D3DVIEWPORT7 viewport{3, 2, 20, 12, 0.0f, 1.0f};
    EXPECT_EQ(fixture.device->SetViewport(&viewport), S_OK);
    const D3DRECT rects[] = {{1, 1, 10, 8}, {15, 10, 30, 20}, {12, 5, 13, 6}};
    EXPECT_EQ(fixture.device->Clear(3, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 0.25f, 0), S_OK);
    // A triangle over the whole viewport, hidden where the depth was cleared nearer, in a colour
    // between 16-bit steps: dithered once into the target, with the pattern where it falls at
    // one sample per pixel.
    fixture.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    fixture.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    fixture.DrawScreenTriangles({At(-1.0f, -1.0f, 0xFF8A4D27, 0.5f), At(60.0f, -1.0f, 0xFF8A4D27, 0.5f),
                                 At(-1.0f, 60.0f, 0xFF8A4D27, 0.5f)});
    return ReadTarget(fixture);
  };
  const std::vector<std::uint32_t> one = clear(0), sampled = clear(GetParam().samples);
  ASSERT_EQ(one.size(), sampled.size());
  for (std::size_t i = 0; i < one.size(); ++i)
    EXPECT_EQ(sampled[i], one[i]) << "at " << i % 26 << ", " << i / 26;
}

INSTANTIATE_TEST_SUITE_P(Samples, SupersamplingPlacement,
                         testing::Values(Samples{0, PixelFormat::Xrgb8888}, Samples{2, PixelFormat::Xrgb8888},
                                         Samples{4, PixelFormat::Xrgb8888}, Samples{8, PixelFormat::Xrgb8888},
                                         Samples{4, PixelFormat::Rgb565}, Samples{8, PixelFormat::Rgb565}),
                         SamplesName);

// Pixels the program writes into the target keep their values under drawing that does not cover
// them, in both formats, dithered or not.
TEST(SupersampledTarget, KeepsWhatWasWrittenInMemoryWhereNothingIsDrawn) {
  for (const PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Xrgb8888}) {
    AntialiasChoice choice(4);
    SoftwareTarget fixture(16, 12, format);
    fixture.PlainStates();
    fixture.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    ASSERT_EQ(fixture.target->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), S_OK);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint32_t value = PackArgb(format, 0xFF000000u | (x * 0x0F1327u + y * 0x250B03u));
        std::memcpy(static_cast<std::uint8_t*>(description.lpSurface) + y * description.lPitch +
                        x * BytesPerPixel(format),
                    &value, BytesPerPixel(format));
      }
    ASSERT_EQ(fixture.target->Unlock(nullptr), S_OK);
    const std::vector<std::uint32_t> before = ReadTarget(fixture);
    fixture.DrawScreenTriangles({At(0.0f, 0.0f), At(5.0f, 0.0f), At(0.0f, 5.0f)});
    const std::vector<std::uint32_t> after = ReadTarget(fixture);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        if (x + y <= 5) continue;
        EXPECT_EQ(after[y * 16 + x], before[y * 16 + x]) << "at " << x << ", " << y;
      }
    EXPECT_EQ(after[1 * 16 + 1], 0xFFFFFFu);
  }
}

// The device keeps its target's newest pixels only while it draws there: a new target, and the
// device's release, leave each target holding its picture.
TEST(SupersampledTarget, LeavesEachTargetItsPicture) {
  AntialiasChoice choice(4);
  SoftwareTarget fixture(8, 8);
  fixture.PlainStates();
  fixture.DrawScreenTriangles({At(-1.0f, -1.0f, 0xFFFF0000), At(20.0f, -1.0f, 0xFFFF0000), At(-1.0f, 20.0f, 0xFFFF0000)});

  DDSURFACEDESC2 description = SurfaceDescription(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 8, 8, PixelFormat::Xrgb8888);
  IDirectDrawSurface7* second = nullptr;
  ASSERT_EQ(fixture.directDraw->CreateSurface(&description, &second, nullptr), S_OK);
  ASSERT_EQ(fixture.device->SetRenderTarget(second, 0), S_OK);
  fixture.DrawScreenTriangles({At(-1.0f, -1.0f, 0xFF0000FF), At(20.0f, -1.0f, 0xFF0000FF), At(-1.0f, 20.0f, 0xFF0000FF)});
  EXPECT_EQ(fixture.Pixel(2, 2), 0xFFFF0000u);

  fixture.device->Release();
  fixture.device = nullptr;
  IDirectDrawSurface7* first = fixture.target;
  fixture.target = second;
  EXPECT_EQ(fixture.Pixel(2, 2), 0xFF0000FFu);
  fixture.target = first;
  second->Release();
}

}  // namespace

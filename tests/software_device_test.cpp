/*
 * Exercises the software Direct3D 7 device through its public interfaces and judges it by the
 * pixels and depth values it leaves in memory. Each test builds a small SoftwareTarget, sets the
 * states it depends on, draws a few triangles whose result can be worked out by hand, and reads
 * single pixels back. The first groups cover enumeration, stored state and clearing; the next ones
 * draw vertices already in screen coordinates to check coverage, depth, blending, texturing and
 * output formats. The last group sends mesh vertices through a view and a projection to check
 * clipping and bad input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/software_device.h"
#include "render/math3d.h"
#include "support/software_target.h"

namespace {

// Extracts one 8-bit channel: shift 16 is red, 8 green, 0 blue.
int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Compares blue, green and red at shifts 0, 8 and 16 and leaves alpha out, which is why the
// expected colours in the tables below can be written without it.
void ExpectNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const char* what) {
  for (int shift = 0; shift < 24; shift += 8)
    EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), tolerance)
        << what << std::hex << ": got " << actual << ", expected " << expected;
}

// The callback is a plain function pointer and its lambda can't capture, so the vector travels
// through the context argument. Each description is copied during the callback, and the order of
// the calls is kept.
std::vector<DDPIXELFORMAT> TextureFormats(IDirect3DDevice7* device) {
  std::vector<DDPIXELFORMAT> formats;
  device->EnumTextureFormats(
      [](DDPIXELFORMAT* format, void* context) -> HRESULT {
        static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
        return D3DENUMRET_OK;
      },
      &formats);
  return formats;
}

TEST(SoftwareDeviceCatalogue, OffersOneSoftwareDeviceWithItsDepthAndTextureFormats) {
  SoftwareTarget fixture(4, 4);
  // Collects what the callback reports; counting the calls shows that exactly one device is
  // offered.
  struct Seen {
    int devices = 0;
    D3DDEVICEDESC7 description{};
  } seen;
  ASSERT_EQ(fixture.direct3D->EnumDevices(
                [](char*, char* name, D3DDEVICEDESC7* description, void* context) -> HRESULT {
                  auto* out = static_cast<Seen*>(context);
                  ++out->devices;
                  out->description = *description;
                  EXPECT_LE(std::strlen(name), 38u);
                  return D3DENUMRET_OK;
                },
                &seen),
            S_OK);
  EXPECT_EQ(seen.devices, 1);
  // The device names itself as the RGB software rasterizer, and the next check agrees with that:
  // the hardware rasterization bit must be clear.
  EXPECT_TRUE(seen.description.deviceGUID == IID_IDirect3DRGBDevice);
  EXPECT_EQ(seen.description.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION, 0u);
  EXPECT_EQ(seen.description.dwDeviceRenderBitDepth, DDBD_16 | DDBD_32);

  std::vector<DWORD> depths;
  ASSERT_EQ(fixture.direct3D->EnumZBufferFormats(
                IID_IDirect3DRGBDevice,
                [](DDPIXELFORMAT* format, void* context) -> HRESULT {
                  static_cast<std::vector<DWORD>*>(context)->push_back(format->dwZBufferBitDepth);
                  return D3DENUMRET_OK;
                },
                &depths),
            S_OK);
  // Compared as a sequence, so 16 bits must be offered before 32.
  EXPECT_EQ(depths, (std::vector<DWORD>{16, 32}));

  // 16-bit without alpha comes before the 16-bit formats with alpha; no 24-bit formats.
  std::vector<PixelFormat> offered;
  // Each description is reduced to its PixelFormat, so the test depends on what the channel masks
  // mean and on the order of the formats, not on every field of the description.
  for (const DDPIXELFORMAT& format : TextureFormats(fixture.device)) offered.push_back(ClassifyPixelFormat(format));
  EXPECT_EQ(offered, (std::vector<PixelFormat>{PixelFormat::Rgb565, PixelFormat::Argb1555, PixelFormat::Argb4444,
                                               PixelFormat::Xrgb8888, PixelFormat::Argb8888}));
}

TEST(SoftwareDeviceCatalogue, TestsCanChangeTheReportedTextureRules) {
  SoftwareTarget fixture(4, 4);
  // The capabilities are a member of the concrete class and can't be reached through the
  // interface, hence the cast. The ASSERT stops the test before a null pointer is used.
  auto* device = dynamic_cast<SoftwareDevice*>(fixture.device);
  ASSERT_NE(device, nullptr);
  device->caps.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY;
  device->caps.dwMaxTextureWidth = device->caps.dwMaxTextureHeight = 0;
  D3DDEVICEDESC7 description;
  // GetCaps has to report the changed member, so code that adapts its textures to the capabilities
  // can be tested under other rules.
  ASSERT_EQ(fixture.device->GetCaps(&description), S_OK);
  EXPECT_EQ(description.dpcTriCaps.dwTextureCaps, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY);
  EXPECT_EQ(description.dwMaxTextureWidth, 0u);
}

TEST(SoftwareDeviceState, KeepsWhatIsSetAndRefusesWhatIsOutOfRange) {
  SoftwareTarget fixture(8, 6);
  IDirect3DDevice7* device = fixture.device;
  D3DVIEWPORT7 viewport;
  // Before any SetViewport call the viewport covers the whole 8 by 6 target.
  ASSERT_EQ(device->GetViewport(&viewport), S_OK);
  EXPECT_EQ(viewport.dwWidth, 8u);
  EXPECT_EQ(viewport.dwHeight, 6u);
  // Starting at column 4 with a width of 5 it would end at 9, one past the target's width of 8.
  const D3DVIEWPORT7 tooWide{4, 0, 5, 6, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooWide), DDERR_INVALIDPARAMS);

  D3DMATRIX matrix;
  SetRotationZ(matrix, 0.5f);
  ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &matrix), S_OK);
  D3DMATRIX back;
  ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_VIEW, &back), S_OK);
  // The matrix must come back bit for bit, without any rounding or conversion.
  EXPECT_EQ(std::memcmp(&matrix, &back, sizeof matrix), 0);
  EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(7), &matrix), DDERR_INVALIDPARAMS);

  DWORD value = 0;
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x20202020), S_OK);
  ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_AMBIENT, &value), S_OK);
  EXPECT_EQ(value, 0x20202020u);
  // The COUNT value is the first one past the valid range, so this tests the boundary itself; the
  // stage state below and the light index kMaxLights do the same.
  EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRENDERSTATE_COUNT), 1), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(D3DTSS_COUNT), 1),
            DDERR_INVALIDPARAMS);

  D3DLIGHT7 light;
  InitLight(light, D3DLIGHT_POINT, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(device->SetLight(1, &light), S_OK);
  EXPECT_EQ(device->SetLight(kMaxLights, &light), DDERR_INVALIDPARAMS);
  BOOL enabled = TRUE;
  // Defining light 1 must not switch it on: enabling is a separate state.
  ASSERT_EQ(device->GetLightEnable(1, &enabled), S_OK);
  EXPECT_EQ(enabled, FALSE);

  // Scenes do not nest: a second begin and a second end are each refused with their own error
  // code.
  EXPECT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(device->EndScene(), S_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

TEST(SoftwareDeviceClear, ClearsTargetAndDepthInsideTheViewport) {
  for (PixelFormat depthFormat : {PixelFormat::Depth16, PixelFormat::Depth32}) {
    SoftwareTarget fixture(4, 4, PixelFormat::Rgb565, depthFormat);
    ASSERT_EQ(fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0), S_OK);
    // Full red in 5-6-5 is 31 shifted left by 11, or 0xF800; the blue used below fills the low
    // five bits, 0x001F.
    EXPECT_EQ(fixture.RawPixel(3, 3), 0xF800u);
    EXPECT_EQ(fixture.Depth(3, 3), depthFormat == PixelFormat::Depth16 ? 0xFFFFu : 0xFFFFFFFFu);
    const D3DVIEWPORT7 corner{2, 2, 2, 2, 0.0f, 1.0f};
    ASSERT_EQ(fixture.device->SetViewport(&corner), S_OK);
    ASSERT_EQ(fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 0.5f, 0), S_OK);
    // No rectangles were passed, yet the pixel outside the 2 by 2 viewport keeps the first colour:
    // a clear without rectangles is bounded by the viewport and not by the target.
    EXPECT_EQ(fixture.RawPixel(1, 1), 0xF800u);
    EXPECT_EQ(fixture.RawPixel(2, 2), 0x001Fu);
    // Depth is scaled to the full integer range and rounded: 0.5 · 65535 + 0.5 = 32768, which is
    // 0x8000. At 32 bits the same sum gives 0x80000000.
    EXPECT_EQ(fixture.Depth(3, 3), depthFormat == PixelFormat::Depth16 ? 0x8000u : 0x80000000u);
  }
  // Asking for depth where no buffer is attached returns an error, but the colour part of the same
  // call is still carried out.
  SoftwareTarget noDepth(4, 4);
  EXPECT_EQ(noDepth.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00123456, 1.0f, 0),
            D3DERR_ZBUFFER_NOTPRESENT);
  EXPECT_EQ(noDepth.Pixel(0, 0), 0xFF123456u);
}

// A clear large enough to be shared among the drawing threads, a band of rows each, reaches
// exactly the rows and columns of its rectangles, whatever their edges are against the bands.
TEST(SoftwareDeviceClear, ASharedClearKeepsToItsRectangles) {
  // Three threads leave 400 rows that don't divide evenly, so the rectangles' edges at rows 5, 301
  // and 250 have to be cut against the bands.
  SetDrawingThreadCount(3);
  SoftwareTarget fixture(700, 400, PixelFormat::Xrgb8888, PixelFormat::Depth32);
  ASSERT_EQ(fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), S_OK);
  // Right and bottom edges are exclusive: the first rectangle ends at column 596 and row 300. The
  // second one reaches the target's last column and row.
  const D3DRECT rects[] = {{3, 5, 597, 301}, {650, 250, 700, 400}};
  ASSERT_EQ(fixture.device->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFA0B0C0, 0.0f, 0), S_OK);
  // Set before the pixel checks, because their ASSERTs leave the test at the first failure and the
  // count would otherwise stay at 3 for the tests that follow.
  SetDrawingThreadCount(0);
  for (int y = 0; y < 400; ++y) {
    // Columns on both sides of each vertical edge (2 and 3, 596 and 597, 649 and 650) plus the
    // target's borders and a middle one; every row is visited.
    for (int x : {0, 2, 3, 350, 596, 597, 649, 650, 699}) {
      bool inside = false;
      for (const D3DRECT& rect : rects) inside |= x >= rect.x1 && x < rect.x2 && y >= rect.y1 && y < rect.y2;
      ASSERT_EQ(fixture.Pixel(x, y), inside ? 0xFFA0B0C0u : 0xFF102030u) << x << "," << y;
      ASSERT_EQ(fixture.Depth(x, y), inside ? 0u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
}

// Triangles around a common point, and a fan of slivers: with additive blending each pixel adds
// one per triangle that covers it, so shared edges drawn twice or left out show up.
TEST(SoftwareDeviceRaster, SharedEdgesAreDrawnExactlyOnce) {
  SoftwareTarget fixture(16, 16);
  fixture.PlainStates();
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  fixture.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  // ONE for both factors turns blending into plain addition, so each channel counts the triangles
  // that covered the pixel.
  fixture.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  fixture.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  const D3DCOLOR one = 0xFF010101;
  // A square from (0, 0) to (16, 16) cut into eight triangles meeting at an off-grid point, plus
  // pixel-aligned edges through the centre of pixels.
  const float cx = 7.3f, cy = 8.0f;
  // Eight points in order around the border of the square. Some have fractions, so the edges
  // towards the centre have varied slopes.
  const float ring[8][2] = {{0, 0}, {8, 0}, {16, 0}, {16, 8.5f}, {16, 16}, {8, 16}, {0, 16}, {0, 7.25f}};
  std::vector<ScreenVertex> vertices;
  for (int i = 0; i < 8; ++i) {
    // Wraps from the last point to the first, so the ring closes without a gap.
    const int j = (i + 1) % 8;
    vertices.push_back(At(cx, cy, one));
    vertices.push_back(At(ring[i][0], ring[i][1], one));
    vertices.push_back(At(ring[j][0], ring[j][1], one));
  }
  ASSERT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, vertices.data(),
                                          static_cast<DWORD>(vertices.size()), 0),
            S_OK);
  // 1 is the only good value: 0 would be a gap between neighbours and 2 an edge drawn by both.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(fixture.Pixel(x, y) & 0xFFFFFF, 0x010101u) << x << "," << y;

  // A strip of thin triangles sharing long diagonal edges over the same square.
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  std::vector<ScreenVertex> strip;
  for (int i = 0; i <= 8; ++i) {
    strip.push_back(At(i * 2.0f, 0.0f, one));
    // The lower points are shifted left by 1.37, so the long edges slant and cross the pixel
    // columns at changing offsets.
    strip.push_back(At(i * 2.0f - 1.37f, 16.0f, one));
  }
  // The last lower point lies at 16 - 1.37 = 14.63, so one more vertex is needed to fill the
  // corner at the bottom right.
  strip.push_back(At(16.0f, 16.0f, one));
  ASSERT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, SCREEN_VERTEX_FORMAT, strip.data(),
                                          static_cast<DWORD>(strip.size()), 0),
            S_OK);
  // This loop looks only for pixels drawn twice, so 0 passes too; the check after it makes sure
  // that something was drawn.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_LE(fixture.Pixel(x, y) & 0xFF, 1u) << x << "," << y;
  EXPECT_EQ(fixture.Pixel(8, 8) & 0xFF, 1u);

  // Level edges bound rows, not spans: the square cut across at a row of sample points and
  // between two, each half cut into two triangles of either winding.
  for (const float cut : {8.0f, 8.5f, 7.75f}) {
    fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Both halves use the same value for the cut. Whichever half takes a row that lies on it, the
    // sum for that row must still be 1.
    const std::vector<ScreenVertex> halves = {
        At(0, 0, one),   At(16, 0, one),   At(0, cut, one),  At(16, 0, one), At(16, cut, one), At(0, cut, one),
        At(0, cut, one), At(16, cut, one), At(0, 16, one),   At(0, 16, one), At(16, cut, one), At(16, 16, one)};
    ASSERT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, halves.data(),
                                            static_cast<DWORD>(halves.size()), 0),
              S_OK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(fixture.Pixel(x, y) & 0xFFFFFF, 0x010101u) << x << "," << y << " cut " << cut;
  }
}

// The state names the winding that is thrown away: D3DCULL_CW drops clockwise triangles and
// D3DCULL_CCW keeps them.
TEST(SoftwareDeviceRaster, CullingFollowsTheScreenWinding) {
  struct Case {
    DWORD cull;
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {{D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CW, true, false},
                        {D3DCULL_CW, false, true},   {D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}};
  for (const Case& c : cases) {
    // A new target for each case, so that a pixel drawn by one case can't make the next one look
    // drawn.
    SoftwareTarget fixture(4, 4);
    fixture.PlainStates();
    fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    fixture.device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
    // Clockwise on the screen, where y grows downwards: top-left, top-right, bottom-left.
    if (c.clockwise)
      fixture.DrawScreenTriangles({At(0, 0), At(4, 0), At(0, 4)});
    else
      fixture.DrawScreenTriangles({At(0, 0), At(0, 4), At(4, 0)});
    // The triangle is white and the cleared pixel reads as opaque black, so equality with white
    // means that it was drawn.
    EXPECT_EQ(fixture.Pixel(0, 0) == 0xFFFFFFFF, c.drawn) << "cull " << c.cull << " clockwise " << c.clockwise;
  }
}

TEST(SoftwareDeviceDepth, CompareFunctionsAgainstAStoredHalf) {
  struct Case {
    D3DCMPFUNC compare;
    float z;
    bool drawn;
  };
  // The incoming z is the left side of the comparison and the stored 0.5 the right: LESS passes
  // 0.25 because 0.25 < 0.5. The cases at exactly 0.5 require the clear and the rasterizer to
  // convert 0.5 to the same integer, although 0.5 · 65535 = 32767.5 falls between two.
  const Case cases[] = {
      {D3DCMP_NEVER, 0.25f, false},       {D3DCMP_ALWAYS, 0.75f, true},        {D3DCMP_LESS, 0.25f, true},
      {D3DCMP_LESS, 0.5f, false},         {D3DCMP_LESSEQUAL, 0.5f, true},      {D3DCMP_LESSEQUAL, 0.75f, false},
      {D3DCMP_EQUAL, 0.5f, true},         {D3DCMP_EQUAL, 0.25f, false},        {D3DCMP_GREATER, 0.75f, true},
      {D3DCMP_GREATER, 0.5f, false},      {D3DCMP_GREATEREQUAL, 0.5f, true},   {D3DCMP_GREATEREQUAL, 0.25f, false},
      {D3DCMP_NOTEQUAL, 0.25f, true},     {D3DCMP_NOTEQUAL, 0.5f, false},
  };
  for (PixelFormat depthFormat : {PixelFormat::Depth16, PixelFormat::Depth32}) {
    for (const Case& c : cases) {
      SoftwareTarget fixture(4, 4, PixelFormat::Rgb565, depthFormat);
      fixture.PlainStates();
      fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
      fixture.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
      fixture.device->SetRenderState(D3DRENDERSTATE_ZFUNC, c.compare);
      // Two triangles make the full square. The tested pixel (2, 2) lies on their common diagonal,
      // so a single triangle would make the result depend on which side owns the edge.
      fixture.DrawScreenTriangles({At(0, 0, 0xFFFFFFFF, c.z), At(4, 0, 0xFFFFFFFF, c.z), At(0, 4, 0xFFFFFFFF, c.z),
                                   At(4, 0, 0xFFFFFFFF, c.z), At(4, 4, 0xFFFFFFFF, c.z), At(0, 4, 0xFFFFFFFF, c.z)});
      const bool drawn = fixture.RawPixel(2, 2) == 0xFFFF;
      EXPECT_EQ(drawn, c.drawn) << "compare " << c.compare << " z " << c.z << " depth bits "
                                << BytesPerPixel(depthFormat) * 8;
      // Computed in double, because a float can't hold 4294967295 exactly.
      const double scale = depthFormat == PixelFormat::Depth16 ? 65535.0 : 4294967295.0;
      // A draw that passes has to store its own z, and one that fails must leave the cleared half.
      // For 16 bits, 0.25 becomes 16383.75 + 0.5, cut to 16384.
      const auto written = static_cast<std::uint32_t>((drawn ? c.z : 0.5) * scale + 0.5);
      EXPECT_EQ(fixture.Depth(2, 2), written);
    }
  }
}

TEST(SoftwareDeviceDepth, WriteCanBeTurnedOffAndZEnableOffLeavesTheBufferAlone) {
  SoftwareTarget fixture(4, 4, PixelFormat::Rgb565, PixelFormat::Depth16);
  fixture.PlainStates();
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  fixture.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  // The depth test still runs and 0.25 passes against the cleared 1.0, so the colour changes while
  // the stored depth stays at 0xFFFF.
  fixture.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  fixture.DrawScreenTriangles({At(0, 0, 0xFFFFFFFF, 0.25f), At(4, 0, 0xFFFFFFFF, 0.25f), At(0, 4, 0xFFFFFFFF, 0.25f)});
  EXPECT_EQ(fixture.RawPixel(0, 0), 0xFFFFu);
  EXPECT_EQ(fixture.Depth(0, 0), 0xFFFFu);
  fixture.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  // Now writing is allowed but the depth buffer is off as a whole, and that alone must keep 0.25
  // from being stored.
  fixture.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  fixture.DrawScreenTriangles({At(0, 0, 0xFFFFFFFF, 0.25f), At(4, 0, 0xFFFFFFFF, 0.25f), At(0, 4, 0xFFFFFFFF, 0.25f)});
  EXPECT_EQ(fixture.Depth(0, 0), 0xFFFFu);
}

TEST(SoftwareDeviceBlend, FactorsCombineSourceAndTarget) {
  struct Case {
    D3DBLEND source, destination;
    std::uint32_t expected;
  };
  // As decimal channels the target is 32, 64, 128 and the incoming colour 192, 96, 32.
  const std::uint32_t target = 0x00204080, incoming = 0x80C06020;  // alpha 128
  // Products are divided by 255. For DESTCOLOR with ZERO, red is 192 · 32 / 255 = 24, or 0x18. For
  // SRCCOLOR with INVSRCCOLOR, green is (96 · 96 + 64 · 159) / 255 = 76, or 0x4C.
  const Case cases[] = {
      {D3DBLEND_ONE, D3DBLEND_ZERO, 0xC06020},
      {D3DBLEND_ONE, D3DBLEND_ONE, 0xE0A0A0},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x705050},  // (c·128 + t·127) / 255
      {D3DBLEND_ZERO, D3DBLEND_ONE, 0x204080},
      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x181810},
      {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0x994C74},
  };
  // A target that stores alpha and one that doesn't must give the same colours, as no factor in
  // the table reads the target's alpha.
  for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Argb8888}) {
    for (const Case& c : cases) {
      SoftwareTarget fixture(4, 4, format);
      fixture.PlainStates();
      fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, target, 1.0f, 0);
      fixture.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
      fixture.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.source);
      fixture.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.destination);
      fixture.DrawScreenTriangles({At(0, 0, incoming), At(4, 0, incoming), At(0, 4, incoming)});
      // One step of tolerance leaves the rounding of the division open.
      ExpectNear(fixture.Pixel(1, 1), c.expected, 1, "blend");
    }
  }
  // Additive blending saturates instead of wrapping.
  SoftwareTarget fixture(4, 4);
  fixture.PlainStates();
  // Red becomes 240 + 32 = 272, which has to stop at 255; with wrapping it would come out as 16.
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00F0F0F0, 1.0f, 0);
  fixture.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  fixture.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  fixture.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  fixture.DrawScreenTriangles({At(0, 0, 0xFF203040), At(4, 0, 0xFF203040), At(0, 4, 0xFF203040)});
  EXPECT_EQ(fixture.Pixel(1, 1), 0xFFFFFFFFu);
}

TEST(SoftwareDeviceTexture, StageZeroOperations) {
  struct Case {
    DWORD op;
    bool textured;
    std::uint32_t expected;
  };
  // Modulation multiplies and divides by 255: red 128 · 128 / 255 = 64, or 0x40, and green 64 ·
  // 128 / 255 = 32, or 0x20.
  const std::uint32_t texel = 0xFF804020, diffuse = 0xFF808080;
  const Case cases[] = {
      {D3DTOP_MODULATE, true, 0x402010},
      {D3DTOP_SELECTARG1, true, 0x804020},
      {D3DTOP_MODULATE, false, 0x808080},    // no texture: the texture argument is opaque white
      {D3DTOP_SELECTARG1, false, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SoftwareTarget fixture(4, 4);
    fixture.PlainStates();
    fixture.device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
    // All four texels are alike, so the result depends on the stage operation alone and not on
    // which texel is sampled.
    if (c.textured)
      fixture.device->SetTexture(0, fixture.MakeTexture(2, 2, PixelFormat::Xrgb8888, {texel, texel, texel, texel}));
    fixture.device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    fixture.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The second argument is set in every case; SELECTARG1 has to ignore it, which shows as a
    // result without the halving by the diffuse colour.
    fixture.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    fixture.DrawScreenTriangles({At(0, 0, diffuse), At(4, 0, diffuse), At(0, 4, diffuse)});
    ExpectNear(fixture.Pixel(1, 1), c.expected, 1, "stage 0");
  }
}

// A texture whose texel i has red 16·i, stretched over a row whose right end is four times as
// far away. At the middle pixel u is 0.2 (texel 3) with perspective correction and 0.5 (texel 8)
// without; three quarters along, 0.43 (texel 6) against 0.75 (texel 12).
TEST(SoftwareDeviceTexture, PerspectiveCorrection) {
  std::vector<std::uint32_t> ramp;
  // The shift binds tighter than the OR, so the level lands in red under an opaque alpha: texel 3
  // is 0xFF300000.
  for (int i = 0; i < 16; ++i) ramp.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 16) << 16);
  for (bool perspective : {true, false}) {
    SoftwareTarget fixture(64, 2);
    fixture.PlainStates();
    fixture.device->SetTexture(0, fixture.MakeTexture(16, 1, PixelFormat::Xrgb8888, ramp));
    fixture.device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective);
    // These are reciprocal depths, so the smaller one is further away. With correction, u / w and
    // 1 / w are interpolated and divided: half way that is (0.5 · 0.25) / (0.5 · 1 + 0.5 · 0.25) =
    // 0.125 / 0.625 = 0.2, and 0.2 · 16 = 3.2 selects texel 3.
    const float near = 1.0f, far = 0.25f;
    fixture.DrawScreenTriangles({At(0, 0, 0xFFFFFFFF, 0.5f, 0, 0, near), At(64, 0, 0xFFFFFFFF, 0.5f, 1, 0, far),
                                 At(0, 2, 0xFFFFFFFF, 0.5f, 0, 1, near), At(64, 0, 0xFFFFFFFF, 0.5f, 1, 0, far),
                                 At(64, 2, 0xFFFFFFFF, 0.5f, 1, 1, far), At(0, 2, 0xFFFFFFFF, 0.5f, 0, 1, near)});
    EXPECT_EQ(Channel(fixture.Pixel(0, 0), 16), 0);
    EXPECT_EQ(Channel(fixture.Pixel(32, 0), 16), (perspective ? 3 : 8) * 16) << "perspective " << perspective;
    EXPECT_EQ(Channel(fixture.Pixel(48, 0), 16), (perspective ? 6 : 12) * 16) << "perspective " << perspective;
  }
}

TEST(SoftwareDeviceOutput, Writes565WithAndWithoutDither) {
  // Red 4 of 255 lies between the 5-bit levels 0 and 1 (8 of 255): dithered, a part of the pixels
  // round up; plain, all round down. Green 130 lies between 6-bit levels 32 and 33.
  const D3DCOLOR colour = 0xFF048200;
  for (bool dither : {false, true}) {
    SoftwareTarget fixture(4, 4, PixelFormat::Rgb565);
    fixture.PlainStates();
    fixture.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, dither);
    // Two triangles cover all 16 pixels, so the counts below are out of 16.
    fixture.DrawScreenTriangles({At(0, 0, colour), At(4, 0, colour), At(0, 4, colour), At(4, 0, colour),
                                 At(4, 4, colour), At(0, 4, colour)});
    int redUp = 0, greenUp = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const std::uint32_t pixel = fixture.RawPixel(x, y);
        redUp += (pixel >> 11) == 1;
        greenUp += ((pixel >> 5) & 0x3F) == 33;
        // Dithering may only choose between the two neighbouring levels, and a carry from one
        // channel must not spill into another.
        EXPECT_TRUE((pixel >> 11) <= 1 && ((pixel >> 5) & 0x3F) >= 32 && ((pixel >> 5) & 0x3F) <= 33);
      }
    // Red 4 is 4 / 8 of a 5-bit step and green 130 = 32 · 4 + 2 is 2 / 4 of a 6-bit step. Both are
    // half way, so 8 of the 16 pixels go up.
    EXPECT_EQ(redUp, dither ? 8 : 0);  // 4 of 8 is half way
    EXPECT_EQ(greenUp, dither ? 8 : 0);
  }
  // White stays white when dithered.
  SoftwareTarget fixture(4, 4, PixelFormat::Rgb565);
  fixture.PlainStates();
  fixture.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  fixture.DrawScreenTriangles({At(0, 0), At(4, 0), At(0, 4), At(4, 0), At(4, 4), At(0, 4)});
  // A threshold added to 255 must not carry past the top level, which would damage the
  // neighbouring channel or wrap to dark.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(fixture.RawPixel(x, 3), 0xFFFFu);
}

// Puts the eye at the origin looking along +z with a right angle of view on a 16 by 16 target. A
// point then lands at column 8 + 8 · x / z and row 8 - 8 · y / z, which is enough to predict by
// hand where the shapes in these tests appear.
class SoftwareDeviceMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.PlainStates();
    // Colour starts as black, which Drawn takes to mean untouched, and depth at the far end.
    fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Matrix4 view, projection;
    BuildLookAt(view, Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0));
    BuildProjection(projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
    fixture.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    fixture.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  }

  // Counts the pixels in rows top up to, but not including, bottom that differ from the cleared
  // opaque black. A surface shaded fully black would not be counted.
  int Drawn(int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 16; ++x) count += fixture.Pixel(x, y) != 0xFF000000;
    return count;
  }

  SoftwareTarget fixture{16, 16, PixelFormat::Xrgb8888, PixelFormat::Depth16};
};

TEST_F(SoftwareDeviceMesh, NothingBehindTheNearPlaneIsDrawn) {
  // A floor below the eye reaching from behind it far into the view: only its visible part, in
  // the lower half of the picture, may be drawn; geometry behind the eye would land in the upper half.
  const MeshVertex floor[4] = {{-5, -1, -20, 0, 1, 0, 0, 0}, {5, -1, -20, 0, 1, 0, 1, 0},
                               {-5, -1, 50, 0, 1, 0, 0, 1},  {5, -1, 50, 0, 1, 0, 1, 1}};
  // The floor at y = -1 appears at row 8 + 8 / z, so for z from 1 to 50 it stays below the middle.
  // Without clipping, the corners at z = -20 would be divided by a negative depth and land at row
  // 8 - 8 / 20 = 7.6, in the upper half.
  ASSERT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, floor, 4, 0), S_OK);
  EXPECT_EQ(Drawn(0, 8), 0);
  // A loose lower bound: it makes sure that clipping cuts the triangles and does not discard them
  // whole.
  EXPECT_GT(Drawn(8, 16), 30);

  // Entirely behind the eye: nothing.
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const MeshVertex behind[3] = {{-5, -5, -2, 0, 0, 1, 0, 0}, {5, -5, -2, 0, 0, 1, 0, 0}, {0, 5, -3, 0, 0, 1, 0, 0}};
  // A draw with nothing left after clipping still counts as a success.
  ASSERT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, behind, 3, 0), S_OK);
  EXPECT_EQ(Drawn(0, 16), 0);
}

TEST_F(SoftwareDeviceMesh, FarOffScreenTrianglesAreClippedToTheTarget) {
  // At z = 10 the corners fall about eight million pixels from the centre, far beyond what the
  // target holds.
  const float huge = 1e7f;
  const MeshVertex wall[3] = {{-huge, -huge, 10, 0, 0, -1, 0, 0}, {0, huge, 10, 0, 0, -1, 0, 0},
                              {huge, -huge, 10, 0, 0, -1, 0, 0}};
  ASSERT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, wall, 3, 0), S_OK);
  // 16 · 16: the wall covers the whole view, so every pixel must be filled, with no holes from
  // lost precision.
  EXPECT_EQ(Drawn(0, 16), 256);
}

TEST_F(SoftwareDeviceMesh, BadInputDrawsNothingWrongAndNeverCrashes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Vertices 1 and 2 have good positions but texture coordinates that are NaN, infinite or huge.
  // They belong to the one valid triangle, so the sampler must cope with them while it is being
  // drawn.
  const MeshVertex vertices[6] = {{-1, -1, 5, 0, 0, -1, 0, 0},   {0, 1, 5, 0, 0, -1, nan, inf},
                                  {1, -1, 5, 0, 0, -1, 1e30f, 0}, {nan, 0, 5, 0, 0, -1, 0, 0},
                                  {inf, -inf, 5, 0, 0, -1, 0, 0}, {1, -1, 5, nan, nan, nan, 0, 0}};
  // Indices past the array, NaN and infinite positions, a zero-area triangle.
  const WORD indices[] = {0, 1, 7, 0, 1, 3, 4, 1, 2, 0, 0, 0, 65535, 0, 1, 0, 2, 1};
  // Lighting and a texture are switched on so that normals and texture coordinates are used and
  // not skipped.
  fixture.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  fixture.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
  fixture.device->SetTexture(0, fixture.MakeTexture(4, 4, PixelFormat::Rgb565, std::vector<std::uint32_t>(16, ~0u)));
  EXPECT_EQ(fixture.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, vertices, 6, indices,
                                                 std::size(indices), 0),
            S_OK);
  // Only the last, valid triangle is drawn.
  EXPECT_GT(Drawn(0, 16), 0);
  // The valid triangle spans roughly rows 6.4 to 9.6 (8 - 8 / 5 to 8 + 8 / 5), so row 2 lies well
  // above it and must stay clear.
  EXPECT_EQ(fixture.Pixel(8, 2), 0xFF000000u);

  // The first triangle has a NaN corner. The second uses 3e9, which is more than a 32-bit signed
  // integer can hold, so its corners can't simply be converted to pixel numbers.
  const ScreenVertex screen[6] = {At(nan, 0), At(4, 4), At(0, 8), At(-3e9f, 1e9f), At(3e9f, 1e9f), At(0, -3e9f)};
  EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, screen, 6, 0), S_OK);
  // A reciprocal depth of 0 at one corner would mean a division by zero for perspective correction
  // there. Only the return code is checked for these draws.
  const ScreenVertex noRhw[3] = {At(0, 0, ~0u, 0.5f, 0, 0, 0.0f), At(16, 0), At(0, 16)};
  EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, noRhw, 3, 0), S_OK);

  // An unknown vertex format and null arrays are refused with an error, while a count of zero is a
  // valid call that draws nothing.
  EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x999, vertices, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
  EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, nullptr, 3, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(fixture.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, vertices, 6, nullptr, 3, 0),
            DDERR_INVALIDPARAMS);
  EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, vertices, 0, 0), S_OK);
}

TEST_F(SoftwareDeviceMesh, LightingOffDrawsWhiteAndIndexedStripsKeepTheirWinding) {
  // With CCW culling on, winding matters: 0, 1, 2 runs clockwise on the screen, but 1, 2, 3 taken
  // as listed runs the other way, so a strip needs every second triangle turned round before
  // culling.
  fixture.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  // A strip facing the eye: its second triangle runs the other way in index order, as strips do.
  const MeshVertex quad[4] = {{-1, 1, 2, 0, 0, -1, 0, 0}, {1, 1, 2, 0, 0, -1, 0, 0},
                              {-1, -1, 2, 0, 0, -1, 0, 0}, {1, -1, 2, 0, 0, -1, 0, 0}};
  const WORD indices[4] = {0, 1, 2, 3};
  ASSERT_EQ(fixture.device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, quad, 4, indices, 4, 0), S_OK);
  // Mesh vertices carry a normal but no colour, so without lighting white is expected. At z = 2
  // the quad reaches from 8 - 4 to 8 + 4 both ways: the three tested points lie inside it and (0,
  // 0) outside.
  EXPECT_EQ(fixture.Pixel(7, 7), 0xFFFFFFFFu);
  EXPECT_EQ(fixture.Pixel(5, 10), 0xFFFFFFFFu);
  EXPECT_EQ(fixture.Pixel(10, 5), 0xFFFFFFFFu);
  EXPECT_EQ(fixture.Pixel(0, 0), 0xFF000000u);
}

}  // namespace

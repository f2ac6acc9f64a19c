/*
 * Exercises DirectDraw 7 surfaces and a Direct3D 7 device through their COM interfaces: creation,
 * locking, blits, attachment and reference counting. The fixture makes one DirectDraw object per
 * test, and Create, Fill and Read make surfaces and move raw pixel values in and out through Lock.
 * Surfaces hold references to the DirectDraw object, so a test must release what it creates or the
 * count checked in TearDown will not reach 0. Counts are observed through the values AddRef and
 * Release return.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ddraw/surface.h"
#include "support/software_target.h"

namespace {

class DirectDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), S_OK);
  }
  // A surface still alive here holds a reference, so a leak in a test shows up as a nonzero count.
  void TearDown() override { EXPECT_EQ(directDraw->Release(), 0u); }

  // The caller owns the one reference returned. A failed creation is recorded without stopping the
  // test, so the result can be null.
  IDirectDrawSurface7* Create(DWORD caps, int width, int height, PixelFormat format) {
    DDSURFACEDESC2 description = SurfaceDescription(caps, width, height, format);
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), S_OK);
    return surface;
  }

  // Takes one value per pixel, row by row, already in the surface's own format; raw needs at least
  // width × height entries. In a 2 × 2 surface, pixel (1, 1) comes from raw[3].
  static void Fill(IDirectDrawSurface7* surface, const std::vector<std::uint32_t>& raw) {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    ASSERT_EQ(surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), S_OK);
    const PixelFormat format = ClassifyPixelFormat(description.ddpfPixelFormat);
    const int bytes = BytesPerPixel(format);
    // Rows are stepped by lPitch, which can exceed width × bytes. For 16-bit formats the copy
    // takes the low two bytes of each value, which come first in memory on little-endian Windows.
    for (DWORD y = 0; y < description.dwHeight; ++y)
      for (DWORD x = 0; x < description.dwWidth; ++x)
        std::memcpy(static_cast<std::uint8_t*>(description.lpSurface) + y * description.lPitch + x * bytes,
                    &raw[y * description.dwWidth + x], bytes);
    ASSERT_EQ(surface->Unlock(nullptr), S_OK);
  }

  // Returns the raw pixel value without converting it. It locks the whole surface, so the caller
  // must not be holding a lock on it.
  static std::uint32_t Read(IDirectDrawSurface7* surface, int x, int y) {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    EXPECT_EQ(surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), S_OK);
    const int bytes = BytesPerPixel(ClassifyPixelFormat(description.ddpfPixelFormat));
    // Zeroed first because a 16-bit pixel fills only the lower half.
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<std::uint8_t*>(description.lpSurface) + y * description.lPitch + x * bytes, bytes);
    surface->Unlock(nullptr);
    return value;
  }

  IDirectDraw7* directDraw = nullptr;
};

TEST_F(DirectDrawTest, CreatesEachFormatAndDescribesIt) {
  struct Case {
    DWORD caps;
    PixelFormat format;
    DWORD bits;
  };
  const Case cases[] = {
      {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, PixelFormat::Rgb565, 16},
      {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, PixelFormat::Xrgb8888, 32},
      {DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, PixelFormat::Argb8888, 32},
      {DDSCAPS_TEXTURE, PixelFormat::Argb1555, 16},
      {DDSCAPS_TEXTURE, PixelFormat::Argb4444, 16},
      {DDSCAPS_ZBUFFER, PixelFormat::Depth16, 16},
      {DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, PixelFormat::Depth32, 32},
  };
  for (const Case& c : cases) {
    IDirectDrawSurface7* surface = Create(c.caps, 5, 3, c.format);
    ASSERT_NE(surface, nullptr);
    DDSURFACEDESC2 description{};
    ASSERT_EQ(surface->GetSurfaceDesc(&description), S_OK);
    EXPECT_EQ(description.dwWidth, 5u);
    EXPECT_EQ(description.dwHeight, 3u);
    // Five pixels need 10 bytes at 16 bits and 20 at 32; a longer, padded row is also accepted.
    EXPECT_GE(description.lPitch, static_cast<LONG>(5 * c.bits / 8));
    EXPECT_EQ(ClassifyPixelFormat(description.ddpfPixelFormat), c.format);
    // The surface may report further capabilities of its own, but must keep all those asked for.
    EXPECT_EQ(description.ddsCaps.dwCaps & c.caps, c.caps);
    EXPECT_EQ(description.ddpfPixelFormat.dwRGBBitCount, c.bits);  // same field as the depth's bit count
    surface->Release();
  }
}

// Starts from a valid description and spoils one thing per copy, so each error code can be put
// down to that change.
TEST_F(DirectDrawTest, RefusesUnusableDescriptions) {
  DDSURFACEDESC2 description = SurfaceDescription(DDSCAPS_TEXTURE, 4, 4, PixelFormat::Rgb565);
  IDirectDrawSurface7* surface = nullptr;

  DDSURFACEDESC2 noSize = description;
  // The width value stays in the structure; without its flag it does not count as given.
  noSize.dwFlags &= ~DDSD_WIDTH;
  EXPECT_EQ(directDraw->CreateSurface(&noSize, &surface, nullptr), DDERR_INVALIDPARAMS);

  DDSURFACEDESC2 wrongSize = description;
  wrongSize.dwSize = 100;
  EXPECT_EQ(directDraw->CreateSurface(&wrongSize, &surface, nullptr), DDERR_INVALIDPARAMS);

  DDSURFACEDESC2 odd = description;
  // 24 bits with the masks of a 16-bit format match no supported format.
  odd.ddpfPixelFormat.dwRGBBitCount = 24;
  EXPECT_EQ(directDraw->CreateSurface(&odd, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);

  // Depth16 is accepted for a z-buffer surface, but not for a texture.
  DDSURFACEDESC2 depthAsColour = SurfaceDescription(DDSCAPS_TEXTURE, 4, 4, PixelFormat::Depth16);
  EXPECT_EQ(directDraw->CreateSurface(&depthAsColour, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);

  DDSURFACEDESC2 huge = description;
  // At 2 bytes a pixel one row would take 4,294,967,294 bytes, too many for the signed 32-bit
  // lPitch, and four rows overflow 32 bits altogether.
  huge.dwWidth = 0x7FFFFFFF;
  EXPECT_EQ(directDraw->CreateSurface(&huge, &surface, nullptr), DDERR_OUTOFMEMORY);
  // None of the refused calls above wrote to the output pointer.
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(directDraw->CreateSurface(nullptr, &surface, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, SurfaceWithoutFormatTakesTheDisplayFormat) {
  DDSURFACEDESC2 description = SurfaceDescription(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 8, 8, PixelFormat::Rgb565);
  // The Rgb565 fields stay filled in, so getting Xrgb8888 back shows that the flag decides, not
  // the contents.
  description.dwFlags &= ~DDSD_PIXELFORMAT;
  IDirectDrawSurface7* surface = nullptr;
  ASSERT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), S_OK);
  ASSERT_EQ(surface->GetSurfaceDesc(&description), S_OK);
  EXPECT_EQ(ClassifyPixelFormat(description.ddpfPixelFormat), PixelFormat::Xrgb8888);
  surface->Release();
}

TEST_F(DirectDrawTest, LockingTwiceOrUnlockingUnlockedFails) {
  IDirectDrawSurface7* surface = Create(DDSCAPS_TEXTURE, 4, 4, PixelFormat::Rgb565);
  DDSURFACEDESC2 description{};
  // Right and bottom edges are exclusive: 5 would take in column 4, while a surface 4 wide ends at
  // column 3.
  RECT outside{2, 2, 5, 4};
  EXPECT_EQ(surface->Lock(&outside, &description, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  // A refused lock leaves the surface unlocked.
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
  // Locking a rectangle makes lpSurface point at its top left pixel, here (1, 2), not at the start
  // of the surface.
  RECT inside{1, 2, 3, 4};
  ASSERT_EQ(surface->Lock(&inside, &description, DDLOCK_WAIT, nullptr), S_OK);
  DDSURFACEDESC2 whole{};
  // One lock at a time, even though the first covers only part of the surface.
  EXPECT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  static_cast<std::uint16_t*>(description.lpSurface)[0] = 0x1234;  // pixel (1, 2)
  EXPECT_EQ(surface->Unlock(nullptr), S_OK);
  EXPECT_EQ(Read(surface, 1, 2), 0x1234u);
  surface->Release();
}

TEST_F(DirectDrawTest, BltStretchesAndConvertsBetweenFormats) {
  IDirectDrawSurface7* source = Create(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 2, 2, PixelFormat::Xrgb8888);
  // Red and green on top, blue and white below.
  Fill(source, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  IDirectDrawSurface7* texture = Create(DDSCAPS_TEXTURE, 4, 4, PixelFormat::Rgb565);
  ASSERT_EQ(texture->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), S_OK);
  // Doubling the size turns each source pixel into a 2 × 2 block. Full red becomes 31 << 11 =
  // 0xF800, green 63 << 5 = 0x07E0 and blue 0x001F.
  const std::uint32_t expected[4][4] = {{0xF800, 0xF800, 0x07E0, 0x07E0},
                                        {0xF800, 0xF800, 0x07E0, 0x07E0},
                                        {0x001F, 0x001F, 0xFFFF, 0xFFFF},
                                        {0x001F, 0x001F, 0xFFFF, 0xFFFF}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Read(texture, x, y), expected[y][x]) << x << "," << y;

  // Shrinking a 4 × 4 into a 2 × 1 rectangle of a larger surface.
  IDirectDrawSurface7* wide = Create(DDSCAPS_TEXTURE, 4, 2, PixelFormat::Argb8888);
  RECT part{1, 1, 3, 2};
  ASSERT_EQ(wide->Blt(&part, texture, nullptr, DDBLT_WAIT, nullptr), S_OK);
  // Pixels outside the target rectangle keep the zero they were created with.
  EXPECT_EQ(Read(wide, 0, 1), 0u);
  // The centres of the two target pixels fall at x = 0.5 × 2 = 1 and 1.5 × 2 = 3, and y = 0.5 × 4
  // = 2, so texture pixels (1, 2) blue and (3, 2) white are taken. Sampling from the corners would
  // give red and green instead.
  EXPECT_EQ(Read(wide, 1, 1), 0xFF0000FFu);  // sampled at the pixel centres, made opaque
  EXPECT_EQ(Read(wide, 2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Read(wide, 3, 1), 0u);

  // A target rectangle reaching past the surface is refused, not clipped.
  RECT outside{3, 0, 5, 1};
  EXPECT_EQ(wide->Blt(&outside, texture, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  DDBLTFX fill{sizeof(DDBLTFX), 0x80402010};
  ASSERT_EQ(wide->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), S_OK);
  // The fill value is stored as it is, alpha included, also in this pixel that the earlier blit
  // left alone.
  EXPECT_EQ(Read(wide, 3, 0), 0x80402010u);
  wide->Release();
  texture->Release();
  source->Release();
}

TEST_F(DirectDrawTest, ReferenceCountsFollowOwnershipAndAttachment) {
  IDirectDrawSurface7* target = Create(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 4, 4, PixelFormat::Rgb565);
  IDirectDrawSurface7* depth = Create(DDSCAPS_ZBUFFER, 4, 4, PixelFormat::Depth16);
  // Each surface holds the DirectDraw object.
  EXPECT_EQ(directDraw->AddRef(), 4u);
  // The fixture's reference plus one for each of the two surfaces.
  EXPECT_EQ(directDraw->Release(), 3u);

  ASSERT_EQ(target->AddAttachedSurface(depth), S_OK);
  // The repeated attachment fails and must not add a reference, which the count of 2 below
  // confirms.
  EXPECT_EQ(target->AddAttachedSurface(depth), DDERR_SURFACEALREADYATTACHED);
  // A depth buffer of 8 × 4 does not match the 4 × 4 target.
  IDirectDrawSurface7* wrongSize = Create(DDSCAPS_ZBUFFER, 8, 4, PixelFormat::Depth16);
  EXPECT_EQ(target->AddAttachedSurface(wrongSize), DDERR_CANNOTATTACHSURFACE);
  // Reaching 0 shows that the refused attachment kept no reference.
  EXPECT_EQ(wrongSize->Release(), 0u);

  DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
  IDirectDrawSurface7* found = nullptr;
  // The surface comes back with a reference of its own that the caller must release.
  ASSERT_EQ(target->GetAttachedSurface(&caps, &found), S_OK);
  EXPECT_EQ(found, depth);
  EXPECT_EQ(found->Release(), 2u);  // ours and the target's
  DDSCAPS2 missing{DDSCAPS_TEXTURE, 0, 0, 0};
  EXPECT_EQ(target->GetAttachedSurface(&missing, &found), DDERR_NOTFOUND);

  IDirectDraw7* owner = nullptr;
  ASSERT_EQ(depth->GetDDInterface(reinterpret_cast<void**>(&owner)), S_OK);
  EXPECT_EQ(owner, directDraw);
  // GetDDInterface added a reference too, so the count went from 3 to 4 and is back at 3.
  EXPECT_EQ(owner->Release(), 3u);

  // Destroying the target lets go of the depth buffer; the depth buffer still holds DirectDraw.
  EXPECT_EQ(target->Release(), 0u);
  // The target's reference went when the target was destroyed, leaving ours as the last.
  EXPECT_EQ(depth->Release(), 0u);
  // Both surfaces have let go: the fixture's reference plus this one make 2.
  EXPECT_EQ(directDraw->AddRef(), 2u);
  EXPECT_EQ(directDraw->Release(), 1u);
}

TEST_F(DirectDrawTest, DeviceHoldsItsTargetDepthBufferAndDirect3D) {
  IDirectDrawSurface7* target = Create(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 4, 4, PixelFormat::Rgb565);
  IDirectDrawSurface7* depth = Create(DDSCAPS_ZBUFFER, 4, 4, PixelFormat::Depth16);
  ASSERT_EQ(target->AddAttachedSurface(depth), S_OK);
  IDirect3D7* direct3D = nullptr;
  ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), S_OK);
  IDirect3DDevice7* device = nullptr;
  ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device), S_OK);
  IDirect3DDevice7* hardware = nullptr;
  // The same target that served the software device is refused for a hardware one.
  EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &hardware), D3DERR_INVALIDDEVICE);

  IDirectDrawSurface7* current = nullptr;
  ASSERT_EQ(device->GetRenderTarget(&current), S_OK);
  EXPECT_EQ(current, target);
  EXPECT_EQ(current->Release(), 2u);  // ours and the device's

  // The order the display framework closes in: every count reaches 0.
  EXPECT_EQ(device->Release(), 0u);
  // Reaches 0 because the device, released just before, gave up its reference; the depth buffer
  // then loses the target's in turn.
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(depth->Release(), 0u);
  EXPECT_EQ(direct3D->Release(), 1u);  // shares the DirectDraw object's count
  EXPECT_EQ(directDraw->AddRef(), 2u);
  EXPECT_EQ(directDraw->Release(), 1u);
}

// Needs no fixture, as both calls fail and leave nothing to release.
TEST(DirectDrawCreate, OffersOnlyThePrimaryDriver) {
  void* object = nullptr;
  GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(DirectDrawCreateEx(&other, &object, IID_IDirectDraw7, nullptr), DDERR_INVALIDPARAMS);
  // The Direct3D interface is obtained by QueryInterface on a DirectDraw object, not from this
  // function.
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirect3D7, nullptr), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

}  // namespace

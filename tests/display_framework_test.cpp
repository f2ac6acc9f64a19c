/*
 * Opens and closes a DisplayFramework on a fixture window and checks its public fields, the
 * surfaces behind them and the frames that reach the host. Open without a mode works in the
 * window; with a mode and DISPLAY_FULL_SCREEN it takes the size and depth from the mode. Close
 * must empty the holder whatever state it was in, which is why tests can open again after a
 * failure or over an open display.
 */
#include "render/display_framework.h"

#include <gtest/gtest.h>

#include "app/error_report.h"
#include "platform/ddraw/display_drivers.h"
#include "support/window_fixture.h"

namespace {

class DisplayFrameworkTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = MakeWindow();
    ShowWindow(window, SW_SHOW);
  }
  void TearDown() override {
    // Comes before the base TearDown so that the display is closed while the window fixture is
    // still in place. A test may already have closed it, since closing an empty display returns
    // S_OK.
    display.Close();
    ResetDisplayDrivers();
    WindowFixture::TearDown();
  }

  // Fills in just the size and bit depth, so no stereo capability is set and a request for stereo
  // comes to nothing.
  static ModeInfo Mode(DWORD width, DWORD height, DWORD bits) {
    ModeInfo mode{};
    mode.dwSize = sizeof mode;
    mode.dwWidth = width;
    mode.dwHeight = height;
    mode.ddpfPixelFormat.dwRGBBitCount = bits;
    return mode;
  }

  // Works for depth buffers as well, because their bit count shares storage with dwRGBBitCount.
  static DWORD Depth(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    surface->GetSurfaceDesc(&description);
    return description.ddpfPixelFormat.dwRGBBitCount;
  }

  // A member rather than a constant because Open takes a pointer to a non-const GUID.
  GUID software = IID_IDirect3DRGBDevice;
  HWND window = nullptr;
  DisplayFramework display;
};

TEST_F(DisplayFrameworkTest, OpensWindowedOnTheDesktopsFormat) {
  ASSERT_EQ(display.Open(window, nullptr, &software, nullptr, DISPLAY_DEPTH_BUFFER), S_OK);
  EXPECT_EQ(display.fullScreen, 0u);
  EXPECT_EQ(display.width, 640);
  EXPECT_EQ(display.height, 480);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  EXPECT_EQ(display.screenRect.left, corner.x);
  EXPECT_EQ(display.screenRect.bottom, corner.y + 480);
  EXPECT_EQ(Depth(display.backBuffer), 32u);
  ASSERT_NE(display.zBuffer, nullptr);
  EXPECT_EQ(Depth(display.zBuffer), 32u);  // as deep as the render target when offered
  EXPECT_EQ(display.zBufferMemory, DDSCAPS_SYSTEMMEMORY);

  // The host's count is compared with an earlier reading, so frames presented before do not
  // matter.
  const int before = host.framesPresented;
  EXPECT_EQ(display.Present(), S_OK);
  EXPECT_EQ(host.framesPresented, before + 1);

  // The rectangle moves to the new corner and keeps its 640 × 480 size.
  display.TrackWindowPosition(100, 50);
  EXPECT_EQ(display.screenRect.left, 100);
  EXPECT_EQ(display.screenRect.right, 100 + 640);
  EXPECT_EQ(display.Close(), S_OK);
  EXPECT_EQ(display.device, nullptr);
  EXPECT_EQ(display.Present(), DISPLAY_NOT_READY);
}

TEST_F(DisplayFrameworkTest, OpensFullScreenWithAFlippingChain) {
  ModeInfo mode = Mode(1024, 768, 16);
  ASSERT_EQ(display.Open(window, nullptr, &software, &mode, DISPLAY_FULL_SCREEN | DISPLAY_DEPTH_BUFFER | DISPLAY_STEREO),
            S_OK);
  EXPECT_EQ(display.fullScreen, 1u);
  EXPECT_EQ(display.stereo, 0u);  // the mode offers no stereo
  EXPECT_EQ(display.width, 1024);
  EXPECT_EQ(Depth(display.backBuffer), 16u);
  EXPECT_EQ(Depth(display.zBuffer), 16u);
  // Open has already set a viewport covering the whole mode.
  D3DVIEWPORT7 viewport{};
  display.device->GetViewport(&viewport);
  EXPECT_EQ(viewport.dwWidth, 1024u);
  EXPECT_EQ(viewport.dvMaxZ, 1.0f);

  const int before = host.framesPresented;
  EXPECT_EQ(display.Present(), S_OK);
  EXPECT_EQ(host.framesPresented, before + 1);
  display.TrackWindowPosition(100, 50);  // full screen does not follow the window
  EXPECT_EQ(display.screenRect.left, 0);
  EXPECT_EQ(display.ShowDesktopSurface(TRUE), S_OK);
  // The back buffer goes with the chain, the extra reference taken on it included.
  EXPECT_EQ(display.Close(), S_OK);
}

TEST_F(DisplayFrameworkTest, FailuresLeaveTheHolderEmpty) {
  // A size the driver does not list, so it gives DISPLAY_BAD_MODE, unlike a missing mode, which
  // gives E_INVALIDARG.
  ModeInfo unknownMode = Mode(1000, 700, 16);
  GUID hardware = IID_IDirect3DHALDevice;
  struct Case {
    HWND window;
    GUID* device;
    ModeInfo* mode;
    DWORD flags;
    HRESULT status;
  };
  const Case cases[] = {
      {nullptr, &software, nullptr, 0, E_INVALIDARG},
      {window, nullptr, nullptr, 0, E_INVALIDARG},
      {window, &software, nullptr, DISPLAY_FULL_SCREEN, E_INVALIDARG},
      {window, &software, &unknownMode, DISPLAY_FULL_SCREEN, DISPLAY_BAD_MODE},
      {window, &hardware, nullptr, DISPLAY_DEPTH_BUFFER, DISPLAY_NO_DEVICE},
  };
  // All cases share one display, so anything left behind by a failure would be carried into the
  // next.
  for (const Case& c : cases) {
    EXPECT_EQ(display.Open(c.window, nullptr, c.device, c.mode, c.flags), c.status);
    EXPECT_EQ(display.directDraw, nullptr);
    EXPECT_EQ(display.frontBuffer, nullptr);
    EXPECT_EQ(display.Close(), S_OK);  // nothing left to close
  }
}

TEST_F(DisplayFrameworkTest, ClosingReportsReferencesStillHeld) {
  ASSERT_EQ(display.Open(window, nullptr, &software, nullptr, DISPLAY_DEPTH_BUFFER), S_OK);
  IDirect3DDevice7* kept = display.device;
  // This extra reference keeps the device alive past Close, which must report it and still clear
  // its own pointer.
  kept->AddRef();
  EXPECT_EQ(display.Close(), DISPLAY_REFERENCES_LEFT);
  EXPECT_EQ(display.device, nullptr);
  kept->Release();
}

TEST_F(DisplayFrameworkTest, OpeningAgainLetsGoOfTheFirstObjects) {
  ASSERT_EQ(display.Open(window, nullptr, &software, nullptr, DISPLAY_DEPTH_BUFFER), S_OK);
  IDirectDraw7* first = display.directDraw;
  // Keeps the pointer valid across the second Open, so the count can be read afterwards.
  first->AddRef();
  ModeInfo mode = Mode(640, 480, 16);
  ASSERT_EQ(display.Open(window, nullptr, &software, &mode, DISPLAY_FULL_SCREEN), S_OK);
  // A result of 0 shows that opening again released all the display's references to the first
  // object.
  EXPECT_EQ(first->Release(), 0u);  // only this test still held it
}

}  // namespace

/*
 * Tests frame pacing, the pause clock, display loss and window messages of AppFramework.
 * ScriptedDirectDraw decides what the cooperative-level check answers, and CountingApp records
 * each scene advance, so a test can tell a skipped frame from a drawn one. One test replaces the
 * fixture's device with one from a freshly built catalogue to follow the reopening of the display.
 * The exact time comparisons rely on a clock that moves during Sleep and stands still between
 * other calls.
 */
#include "app/app_framework.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/clock.h"
#include "platform/ddraw/display_drivers.h"
#include "render/display_framework.h"
#include "setup/device_catalog.h"
#include "support/window_fixture.h"

namespace {

// A display object whose cooperative-level test answers as told; nothing else is used.
class ScriptedDirectDraw : public IDirectDraw7 {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object is a fixture member, so references are not counted and nothing deletes it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateSurface(DDSURFACEDESC2*, IDirectDrawSurface7**, IUnknown*) override { return E_NOTIMPL; }
  HRESULT CreateClipper(DWORD, IDirectDrawClipper**, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetCaps(DDCAPS*, DDCAPS*) override { return E_NOTIMPL; }
  HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC2*, void*, LPDDENUMMODESCALLBACK2) override { return E_NOTIMPL; }
  HRESULT GetDisplayMode(DDSURFACEDESC2*) override { return E_NOTIMPL; }
  HRESULT SetDisplayMode(DWORD, DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT RestoreDisplayMode() override { return S_OK; }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return S_OK; }
  HRESULT TestCooperativeLevel() override { return cooperativeLevel; }
  HRESULT RestoreAllSurfaces() override { return S_OK; }
  HRESULT FlipToGDISurface() override { return S_OK; }

  HRESULT cooperativeLevel = S_OK;
};

// Counts the frames the framework asks for.
class CountingApp : public AppFramework {
 public:
  // Adds one entry per scene advance, so an empty list shows that no frame was drawn.
  HRESULT AdvanceScene(float time) override {
    times.push_back(time);
    return 0;
  }
  HRESULT DrawScene() override { return 0; }
  HRESULT SetupDeviceResources() override {
    ++setups;
    return 0;
  }
  std::vector<float> times;
  int setups = 0;
};

class AppFrameworkTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // PauseCount and the timing variables are globals and would otherwise carry over from the
    // previous test.
    PauseCount = 0;
    UsePerformanceCounter = true;
    FrameInterval = 16666;
    // With zero, a frame is due once the counter has moved at all, which is why some tests begin
    // with Sleep(1).
    NextFrameTime = 0;
    app.window = MakeWindow();
    app.directDraw = &scripted;
    device.windowed = 1;
    app.currentDevice = &device;
  }
  void TearDown() override {
    app.directDraw = nullptr;
    WindowFixture::TearDown();
  }

  std::int64_t Now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
  }

  CountingApp app;
  ScriptedDirectDraw scripted;
  DeviceInfo device{};
};

TEST_F(AppFrameworkTest, FramesWaitUntilTheCounterHasPassedTheNextFrameTime) {
  app.display = std::make_unique<DisplayFramework>();  // empty: presenting reports "not ready"
  NextFrameTime = Now();
  EXPECT_EQ(app.RenderFrame(), 0);  // equal is not past
  EXPECT_TRUE(app.times.empty());
  Sleep(1);
  EXPECT_EQ(app.RenderFrame(), DISPLAY_NOT_READY);  // a frame was drawn, then presenting failed
  EXPECT_EQ(app.times.size(), 1u);
}

TEST_F(AppFrameworkTest, AnotherProgramOwningTheScreenSkipsFramesQuietly) {
  // Makes a frame due, so that only the cooperative level can be the reason for skipping it.
  Sleep(1);
  for (const HRESULT status : {DDERR_NOEXCLUSIVEMODE, DDERR_EXCLUSIVEMODEALREADYSET}) {
    scripted.cooperativeLevel = status;
    EXPECT_EQ(app.RenderFrame(), 0);
  }
  EXPECT_TRUE(app.times.empty());
  // A skipped frame must not move the schedule.
  EXPECT_EQ(NextFrameTime, 0);
}

TEST_F(AppFrameworkTest, AModeChangeReopensAWindowButEndsFullScreen) {
  Sleep(1);
  scripted.cooperativeLevel = DDERR_WRONGMODE;
  device.windowed = 0;
  EXPECT_EQ(app.RenderFrame(), DDERR_WRONGMODE);

  // Windowed, the display is opened again for the same device.
  ResetDisplayDrivers();
  // Building adds to the counts already in the catalogue, so it is emptied first.
  ClearDeviceCatalog();
  ASSERT_EQ(BuildDeviceCatalog(nullptr), S_OK);
  DeviceInfo* chosen = nullptr;
  ASSERT_EQ(PickDefaultDevice(&chosen, 0), S_OK);
  app.currentDevice = chosen;
  app.display = std::make_unique<DisplayFramework>();
  EXPECT_EQ(app.RenderFrame(), 0);
  EXPECT_EQ(app.setups, 1);
  EXPECT_NE(app.display->device, nullptr);
  app.directDraw = &scripted;
  // The display goes before the catalogue that holds the device it was opened for.
  app.display.reset();
  ClearDeviceCatalog();
}

// PauseCount goes 1, 2, 1, 0 here. The clock stops at the first pause and restarts at the last
// resume, so timeBase moves on by 100 + 100 + 100 ms.
TEST_F(AppFrameworkTest, NestedPausesStopTheClockOnceAndRestartItOnce) {
  app.renderEnabled = true;
  app.timeBase = timeGetTime();
  app.SetPaused(true);
  Sleep(100);
  app.SetPaused(true);  // a message box during a menu
  Sleep(100);
  app.SetPaused(false);
  EXPECT_FALSE(app.renderEnabled);
  Sleep(100);
  app.SetPaused(false);
  EXPECT_TRUE(app.renderEnabled);
  EXPECT_EQ(timeGetTime() - app.timeBase, 0u);  // all 300 ms of pause left out

  // Rendering is expected only at a count of exactly 0: the stray resume gives -1 and turns it
  // off, and the next pause returns to 0 and turns it on.
  app.SetPaused(false);  // a resume without a pause
  EXPECT_EQ(PauseCount, -1);
  EXPECT_FALSE(app.renderEnabled);
  app.SetPaused(true);
  EXPECT_TRUE(app.renderEnabled);
}

TEST_F(AppFrameworkTest, MovingTheWindowStopsTheClock) {
  app.timeBase = timeGetTime();
  app.HandleMessage(app.window, WM_ENTERSIZEMOVE, 0, 0);
  // These 250 ms are left out of the clock; only the 50 ms after the move count.
  Sleep(250);
  app.HandleMessage(app.window, WM_EXITSIZEMOVE, 0, 0);
  Sleep(50);
  EXPECT_EQ(timeGetTime() - app.timeBase, 50u);
}

TEST_F(AppFrameworkTest, FullScreenKeepsTheFrameWhereItIs) {
  struct Case {
    UINT message;
    WPARAM wParam;
    bool windowed;
    // For WM_SYSCOMMAND, 1 marks a command that is kept from the default handling.
    LRESULT result;
  };
  const Case cases[] = {
      {WM_SYSCOMMAND, SC_MOVE, false, 1}, {WM_SYSCOMMAND, SC_SIZE, false, 1},
      {WM_SYSCOMMAND, SC_MAXIMIZE, false, 1}, {WM_SYSCOMMAND, SC_MONITORPOWER, false, 1},
      {WM_SYSCOMMAND, SC_MOVE, true, 0},   // windowed: the default handling
      {WM_NCHITTEST, 0, false, HTCLIENT}, {WM_NCHITTEST, 0, true, HTCLIENT},
  };
  for (const Case& c : cases) {
    device.windowed = c.windowed;
    EXPECT_EQ(app.HandleMessage(app.window, c.message, c.wParam, 0), c.result) << c.message << " " << c.wParam;
  }
}

TEST_F(AppFrameworkTest, MinimisingStopsFramesButNotTheClock) {
  app.renderEnabled = true;
  app.timeBase = timeGetTime();
  app.HandleMessage(app.window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(app.windowShown);
  EXPECT_TRUE(app.renderEnabled);
  Sleep(500);
  // Unlike a pause, minimising leaves timeBase alone, so all 500 ms count.
  EXPECT_EQ(timeGetTime() - app.timeBase, 500u);
  device.windowed = 0;
  // Packs the size as WM_SIZE does: height 480 in the high word, width 640 in the low word.
  app.HandleMessage(app.window, WM_SIZE, SIZE_RESTORED, (480 << 16) | 640);
  EXPECT_TRUE(app.windowShown);
}

TEST_F(AppFrameworkTest, TheCloseCommandClosesTheWindowAndItsEndQuits) {
  EXPECT_EQ(app.HandleMessage(app.window, WM_COMMAND, 40006, 0), 0);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front().message, static_cast<UINT>(WM_CLOSE));
  EXPECT_FALSE(IsWindow(app.window));

  app.HandleMessage(app.window, WM_DESTROY, 0, 0);
  MSG message;
  // GetMessageA returns 0 for WM_QUIT, hence the expected false.
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(AppFrameworkTest, TheMinimumTrackingSizeIsSet) {
  // Starts at zero, so the limits of 100 can only come from the handler.
  MINMAXINFO limits{};
  app.HandleMessage(app.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 100);
  EXPECT_EQ(limits.ptMinTrackSize.y, 100);
}

}  // namespace

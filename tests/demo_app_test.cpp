/*
 * Drives a DemoApp through its message handler and its setup, load, advance and draw calls, with a
 * device that records what it is told in place of a real one. The app's progress lives in the
 * globals ActiveSceneIndex and ScheduleTicks: timer messages raise the tick count, certain counts
 * change the index, and the index decides whether anything reaches the device. Tests therefore set
 * or read those globals directly and then compare the recorded calls. The device must be attached
 * before any call that sets states or draws.
 */
#include "app/demo_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/texture_registry.h"
#include "support/recording_device.h"
#include "support/window_fixture.h"

namespace {

class DemoAppTest : public WindowFixture {
 protected:
  // The index and tick count are globals and outlive each test's DemoApp, so they are put back
  // here; otherwise a test would begin in the scene and at the tick where the last one ended.
  void SetUp() override {
    WindowFixture::SetUp();
    ActiveSceneIndex = NO_ACTIVE_SCENE;
    ScheduleTicks = 0.0f;
    demo.device = &device;
    demo.window = MakeWindow();
  }

  // Hands the message straight to the handler, so thousands of ticks pass without a running timer
  // or the message queue.
  LRESULT Tick(WPARAM timerId = SCHEDULE_TIMER_ID) { return demo.HandleMessage(demo.window, WM_TIMER, timerId, 0); }

  RecordingDevice device;
  DemoApp demo;
};

TEST_F(DemoAppTest, BecomesTheCurrentApplication) { EXPECT_EQ(CurrentApp, &demo); }

// A display opened again under a running scene: the new device gets, after the common states,
// the states the old one had when it was let go, which the scenes before built up; the scene is
// not activated again. While loading no scene runs, and the common states are all there is.
TEST_F(DemoAppTest, ADisplayReopenedUnderARunningSceneGetsTheStatesTheOldDeviceHad) {
  ActiveSceneIndex = 6;
  const D3DLIGHT7 light{D3DLIGHT_POINT, {}, {}, {}, {1.0f, 2.0f, 3.0f}, {}, 100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Chosen to differ from the common states, which set this operation to D3DTOP_MODULATE: reading
  // SELECTARG1 back later proves it was carried over.
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  device.SetLight(1, &light);
  device.LightEnable(1, TRUE);
  // Must come before demo.device is replaced, while the old device can still be asked for its
  // states.
  demo.ReleaseDeviceResources();

  RecordingDevice reopened;
  demo.device = &reopened;
  EXPECT_EQ(demo.SetupDeviceResources(), 0);
  const RecordedCall common{"SetTextureStageState", D3DTSS_COLOROP, D3DTOP_MODULATE};
  const RecordedCall carried{"SetTextureStageState", D3DTSS_COLOROP, D3DTOP_SELECTARG1};
  const auto commonAt = std::find(reopened.calls.begin(), reopened.calls.end(), common);
  const auto carriedAt = std::find(reopened.calls.begin(), reopened.calls.end(), carried);
  ASSERT_NE(carriedAt, reopened.calls.end());
  // Also fails if the common state was never set: commonAt would then be end(), which is not
  // before carriedAt.
  EXPECT_LT(commonAt, carriedAt);
  DWORD value = 0;
  reopened.GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, DWORD{D3DTOP_SELECTARG1});
  reopened.GetRenderState(D3DRENDERSTATE_ZENABLE, &value);
  EXPECT_EQ(value, DWORD{TRUE});
  D3DLIGHT7 carriedLight{};
  BOOL on = FALSE;
  reopened.GetLight(1, &carriedLight);
  reopened.GetLightEnable(1, &on);
  EXPECT_EQ(carriedLight.dvPosition.y, 2.0f);
  EXPECT_TRUE(on);
  // Activated again, the asteroid scene would have placed its own light 0.
  D3DLIGHT7 first{};
  reopened.GetLight(0, &first);
  EXPECT_NE(first.dvPosition.y, 210.0f);

  ActiveSceneIndex = NO_ACTIVE_SCENE;
  RecordingDevice loading;
  demo.device = &loading;
  demo.SetupDeviceResources();
  EXPECT_EQ(std::count(loading.calls.begin(), loading.calls.end(), carried), 0);
  // The two local devices are destroyed before the fixture's demo, so it must not be left pointing
  // at one of them.
  demo.device = &device;
}

TEST_F(DemoAppTest, SetsTheCommonDeviceStatesInOrder) {
  EXPECT_EQ(demo.SetupDeviceResources(), 0);
  const std::vector<RecordedCall> expected = {
      {"SetRenderState", D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF},
      {"SetRenderState", D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
      {"SetRenderState", D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
      {"SetRenderState", D3DRENDERSTATE_DITHERENABLE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_SPECULARENABLE, FALSE},
      {"SetTextureStageState", D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {"SetTextureStageState", D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {"SetTextureStageState", D3DTSS_COLOROP, D3DTOP_MODULATE},
      {"SetTextureStageState", D3DTSS_MINFILTER, D3DTFN_LINEAR},
      {"SetTextureStageState", D3DTSS_MAGFILTER, D3DTFG_LINEAR},
      {"SetRenderState", D3DRENDERSTATE_LIGHTING, FALSE},
  };
  // Compares the whole list, so an extra, missing or reordered call fails as well as a wrong
  // value.
  EXPECT_EQ(device.calls, expected);
}

TEST_F(DemoAppTest, NothingIsDrawnWhileLoading) {
  EXPECT_EQ(demo.AdvanceScene(1.0f), 0);
  EXPECT_EQ(demo.DrawScene(), 0);
  EXPECT_TRUE(device.calls.empty());

  demo.Start();
  EXPECT_EQ(ActiveSceneIndex, 0);
  demo.DrawScene();
  EXPECT_FALSE(device.calls.empty());
}

TEST_F(DemoAppTest, StartsTheScheduleTimer) {
  demo.Start();
  EXPECT_EQ(ActiveSceneIndex, 0);
  MSG message;
  ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_TIMER);
  EXPECT_EQ(message.hwnd, demo.window);
  EXPECT_EQ(message.wParam, SCHEDULE_TIMER_ID);
  // The first message arrives with the host's clock at 100 ms; at that period tick 160 falls 16 s
  // into the schedule.
  EXPECT_EQ(host.Microseconds(), 100000u);
}

TEST_F(DemoAppTest, SwitchesScenesAtTheScheduledTicksOnly) {
  demo.Start();
  EXPECT_EQ(ScheduleTicks, 0.0f);

  // Every activation writes the index; a sentinel shows each write, repeated ones included.
  constexpr int kUntouched = -1;
  std::vector<std::pair<int, int>> activations;
  // Ticks 1 to 159 leave the sentinel and add nothing; tick 160 writes 3 and adds {160, 3}.
  // Running on to 2500 shows that nothing follows the switch at 1900.
  for (int tick = 1; tick <= 2500; ++tick) {
    ActiveSceneIndex = kUntouched;
    Tick();
    if (ActiveSceneIndex != kUntouched) activations.emplace_back(tick, ActiveSceneIndex);
  }
  const std::vector<std::pair<int, int>> expected = {{160, 3},  {700, 6},  {850, 9},  {1100, 4},
                                                     {1350, 2}, {1400, 7}, {1600, 8}, {1900, 5}};
  EXPECT_EQ(activations, expected);
  EXPECT_EQ(ScheduleTicks, 2500.0f);
}

TEST_F(DemoAppTest, TheSceneStaysUntilItsTickExactly) {
  demo.Start();
  for (int tick = 1; tick <= 159; ++tick) Tick();
  EXPECT_EQ(ActiveSceneIndex, 0);
  Tick();
  EXPECT_EQ(ActiveSceneIndex, 3);
}

TEST_F(DemoAppTest, OnlyTheScheduleTimerCounts) {
  demo.Start();
  Tick(2);
  Tick(0);
  EXPECT_EQ(ScheduleTicks, 0.0f);
  Tick(0x10001);  // the timer id is the low 16 bits
  EXPECT_EQ(ScheduleTicks, 1.0f);
  // The right id in another kind of message must not count either.
  demo.HandleMessage(demo.window, WM_PAINT, SCHEDULE_TIMER_ID, 0);
  EXPECT_EQ(ScheduleTicks, 1.0f);
}

TEST_F(DemoAppTest, AnIndexOutsideTheRosterDrawsNothing) {
  // The loading marker, the first index past the roster and a negative one: both ends of the range
  // check.
  for (const int index : {NO_ACTIVE_SCENE, SCENE_COUNT, -1}) {
    ActiveSceneIndex = index;
    device.calls.clear();
    EXPECT_EQ(demo.AdvanceScene(2.0f), 0);
    EXPECT_EQ(demo.DrawScene(), 0);
    EXPECT_TRUE(device.calls.empty()) << index;
  }
}

TEST_F(DemoAppTest, LoadsEveryTextureItCanFind) {
  // Of the twelve, only "Devil.bmp" is among the test program's resources.
  EXPECT_EQ(demo.LoadAllTextures(), 0);
  for (const char* name : TextureList) {
    EXPECT_EQ(FindTexture(name) != nullptr, std::string(name) == "Devil.bmp") << name;
    // The registry is shared by the whole process, so a texture left in it would be found by later
    // tests.
    RemoveTexture(name);
  }
  for (const char* name : WideBackdropList) EXPECT_EQ(FindTexture(name), nullptr) << name;
}

// Uses no fixture, since a DemoApp would make itself current; the pointer is put back afterwards
// for other tests.
TEST(WindowProcedure, GoesToTheDefaultWithoutAnApplication) {
  AppFramework* previous = CurrentApp;
  CurrentApp = nullptr;
  EXPECT_EQ(AppWindowProcedure(nullptr, WM_PAINT, 0, 0), DefWindowProcA(nullptr, WM_PAINT, 0, 0));
  CurrentApp = previous;
}

}  // namespace

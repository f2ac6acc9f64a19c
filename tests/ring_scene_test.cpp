#include "scenes/ring_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_device.h"

namespace {

// The schedule never shows this scene; should it ever be activated, before or after loading,
// it must run and show a plain black frame rather than touch arrays it never filled.
TEST(RingScene, IsSafeToActivateUpdateAndDraw) {
  RecordingDevice device;
  RingScene scene;
  EXPECT_EQ(scene.Render(), 0);  // no device yet: nothing to draw with
  EXPECT_EQ(scene.Update(3.0f), 0);
  EXPECT_EQ(scene.Activate(&device), 1);
  for (int frame = 0; frame < 2; ++frame) {
    device.calls.clear();
    EXPECT_EQ(scene.Update(1.0f + frame), 0);
    EXPECT_EQ(scene.Render(), 0);
    const std::vector<RecordedCall> expected = {
        {"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0}, {"BeginScene"}, {"EndScene"}};
    EXPECT_EQ(device.calls, expected);
  }
  EXPECT_TRUE(device.draws.empty());
}

}  // namespace

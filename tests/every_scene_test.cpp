// What holds for every scene of the roster alike.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/demo_app.h"
#include "support/recording_device.h"

namespace {

bool Finite(const D3DMATRIX& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite((&m._11)[i])) return false;
  return true;
}

// Activated, updated and drawn before it has loaded anything (as with a mesh or track the loader
// could not read): it runs, draws nothing of what it lacks and hands the device only finite
// matrices.
TEST(EveryScene, RunsBeforeItHasLoadedAnything) {
  DemoApp demo;
  for (int index = 0; index < SCENE_COUNT; ++index) {
    SCOPED_TRACE(testing::Message() << "scene " << index);
    RecordingDevice device;
    Scene& scene = demo.SceneAt(index);
    EXPECT_EQ(scene.Activate(&device), 1);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(scene.Update(150.0f + frame / 60.0f), 0);
      EXPECT_EQ(scene.Render(), 0);
    }
    for (const RecordedDraw& draw : device.draws) {
      if (!draw.vertices) {
        EXPECT_EQ(draw.vertexCount, 0u);
      }
      if (draw.indices == nullptr && draw.type == D3DPT_TRIANGLELIST) {
        EXPECT_EQ(draw.indexCount, 0u);
      }
      EXPECT_TRUE(Finite(draw.world));
    }
    for (const D3DMATRIX& transform : device.transforms) EXPECT_TRUE(Finite(transform));
    EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
  }
}

// When BeginScene fails the frame has been cleared, and nothing is drawn or ended.
TEST(EveryScene, AFailedBeginSceneClearsButDrawsNothing) {
  DemoApp demo;
  const std::vector<RecordedCall> expected = {{"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0}, {"BeginScene"}};
  for (int index = 0; index < SCENE_COUNT; ++index) {
    SCOPED_TRACE(testing::Message() << "scene " << index);
    RecordingDevice device;
    Scene& scene = demo.SceneAt(index);
    scene.Activate(&device);
    scene.Update(150.0f);
    device.calls.clear();
    device.beginSceneResult = E_FAIL;
    EXPECT_EQ(scene.Render(), 0);
    EXPECT_EQ(device.calls, expected);
    EXPECT_TRUE(device.draws.empty());
  }
}

}  // namespace

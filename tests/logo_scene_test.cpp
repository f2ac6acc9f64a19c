/*
 * Runs the logo scene against a recording device and compares what it asked for: the advance of
 * its clock, the states set on activation, and the order and states of its draws. The fixture
 * activates the scene and then empties the call list, so a test sees only the calls it causes
 * itself. LogoClock lives outside the scene object, which is why it is set to zero before and
 * after each test.
 */
#include "scenes/logo_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/matrix_checks.h"
#include "support/recording_device.h"

namespace {

// Makes inherited members public so that a test can plant small meshes and read the projection. It
// adds no state or behaviour, so what runs is LogoScene itself.
class LogoProbe : public LogoScene {
 public:
  using LogoScene::behindIndexCount;
  using LogoScene::behindIndices;
  using LogoScene::behindVertexCount;
  using LogoScene::behindVertices;
  using LogoScene::logoIndexCount;
  using LogoScene::logoIndices;
  using LogoScene::logoVertexCount;
  using LogoScene::logoVertices;
  using LogoScene::projection;
};

class LogoSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogoClock = 0.0f;
    scene.Activate(&device);
    // Only the list of calls is emptied; the states that activation set remain in the device.
    device.calls.clear();
  }
  void TearDown() override { LogoClock = 0.0f; }

  RecordingDevice device;
  // Holds a pointer to the device from SetUp on. Declared after it, the scene is destroyed first,
  // so the device outlives it.
  LogoProbe scene;
};

TEST_F(LogoSceneTest, TheCameraCountsFramesAndReachesFiveOnThe455thUpdate) {
  // Summed step by step in float, as an exact comparison needs the same rounding at each addition;
  // update * 0.011f could differ in the last bits. 454 steps give about 4.994 and 455 about 5.005.
  float expected = 0.0f;
  for (int update = 1; update <= 455; ++update) {
    // The time passed in grows by 100 per update, yet the clock must gain 0.011 each time: it
    // depends on the number of updates, not on this argument.
    scene.Update(update * 100.0f);
    expected += 0.011f;
    ASSERT_EQ(LogoClock, expected) << "after " << update << " updates";
    if (update < 455) {
      ASSERT_LT(LogoClock, 5.0f) << update;
    }
  }
  EXPECT_GE(LogoClock, 5.0f);
}

// Unlit, culling off, depth-tested; the colour operation and blend factors stay as the scene
// before left them.
TEST_F(LogoSceneTest, ActivationSetsItsStatesInOrderAndLeavesTheColourOperation) {
  // Planted before activation, so a scene that set the colour operation itself would show up both
  // in the call list and in the state read back below.
  device.stageStates[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  LogoProbe fresh;
  fresh.Activate(&device);
  // The whole list is compared, so a missing, extra or swapped call fails. The transform rows name
  // only which matrix was set; the projection's contents are checked separately below.
  const std::vector<RecordedCall> expected = {
      {"SetTextureStageState", D3DTSS_MAGFILTER, D3DTFG_LINEAR},
      {"SetTextureStageState", D3DTSS_MINFILTER, D3DTFN_LINEAR},
      {"SetTextureStageState", D3DTSS_MAXANISOTROPY, 1},
      {"SetRenderState", D3DRENDERSTATE_DITHERENABLE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_SPECULARENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {"SetRenderState", D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
      {"SetRenderState", D3DRENDERSTATE_ZWRITEENABLE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
      {"SetTextureStageState", D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {"SetTextureStageState", D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {"SetRenderState", D3DRENDERSTATE_LIGHTING, FALSE},
      {"SetRenderState", D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
  };
  EXPECT_EQ(device.calls, expected);
  EXPECT_EQ(device.stageStates[D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});

  // The far plane is at 1500: the projection maps depth 1500 to 1.
  Matrix4 expectedProjection;
  ASSERT_EQ(BuildProjection(expectedProjection, 0.7853982f, 1.0f, 1.0f, 1500.0f), S_OK);
  EXPECT_TRUE(SameMatrix(fresh.projection, expectedProjection));
}

TEST_F(LogoSceneTest, DrawsThePictureThenTheStructureThenTheGlassLogoAddedOnIt) {
  // Zeroed vertices are enough, since only addresses, indices and states are compared. The
  // opposite index orders tell the two meshes apart. The arrays must stay alive until Render
  // returns.
  MeshVertex structure[3] = {}, logo[3] = {};
  WORD structureTriangle[3] = {0, 1, 2}, logoTriangle[3] = {2, 1, 0};
  scene.behindVertices = structure;
  scene.behindVertexCount = 3;
  scene.behindIndices = structureTriangle;
  scene.behindIndexCount = 3;
  scene.logoVertices = logo;
  scene.logoVertexCount = 3;
  scene.logoIndices = logoTriangle;
  scene.logoIndexCount = 3;
  scene.Update(0.0f);
  // Drops the calls made by Update, so the texture count and the last two calls below belong to
  // Render alone.
  device.calls.clear();
  scene.Render();

  ASSERT_EQ(device.draws.size(), 3u);
  const RecordedDraw& picture = device.draws[0];
  EXPECT_EQ(picture.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(picture.vertices, static_cast<const void*>(LogoBackdrop));
  // The picture is drawn without a depth test; the structure after it needs the test switched on
  // again.
  EXPECT_EQ(picture.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_FALSE});
  EXPECT_EQ(picture.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE], DWORD{FALSE});

  const RecordedDraw& behind = device.draws[1];
  EXPECT_EQ(behind.vertices, static_cast<const void*>(structure));
  EXPECT_EQ(behind.indices, structureTriangle);
  EXPECT_EQ(behind.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_TRUE});
  EXPECT_EQ(behind.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE], DWORD{TRUE});
  EXPECT_EQ(behind.alphaBlendEnable, DWORD{FALSE});

  const RecordedDraw& glass = device.draws[2];
  EXPECT_EQ(glass.vertices, static_cast<const void*>(logo));
  EXPECT_EQ(glass.indices, logoTriangle);
  EXPECT_EQ(glass.alphaBlendEnable, DWORD{TRUE});
  // The glass still writes depth although it is blended.
  EXPECT_EQ(glass.renderStates[D3DRENDERSTATE_ZWRITEENABLE], DWORD{TRUE});

  // Blending is off again before the frame ends.
  const std::vector<RecordedCall> ending = {{"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
                                            {"EndScene"}};
  EXPECT_EQ(std::vector<RecordedCall>(device.calls.end() - 2, device.calls.end()), ending);
  // Three textures in turn: the picture, the metal, the glass.
  EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), RecordedCall{"SetTexture", 0}), 3);
}

}  // namespace

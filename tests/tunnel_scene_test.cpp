/*
 * Drives the tunnel scene against a device that records its calls, then compares those calls, the
 * lights and the camera vectors with expected values. The fixture activates the scene and clears
 * the recording, so a test sees just what it triggers itself. Update advances the global
 * TunnelClock and moves camera and lights; Render is checked through the calls it issues.
 */
#include "scenes/tunnel_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_device.h"

namespace {

// The using-declarations give the inherited members public access, so a test can install its own
// tracks and read back the resulting camera vectors.
class TunnelProbe : public TunnelScene {
 public:
  using TunnelScene::eye;
  using TunnelScene::posSpline;
  using TunnelScene::target;
  using TunnelScene::targetSpline;
  using TunnelScene::up;
  using TunnelScene::upSpline;
};

// A closed track of five keys one time unit apart, all at one point: the spline passes through it.
std::unique_ptr<CameraSpline> TrackAt(Vec3 point, float duration = 5.0f) {
  auto spline = std::make_unique<CameraSpline>();
  spline->count = SPLINE_MIN_KEYS;
  spline->duration = duration;
  // The loop runs one past count: five keys and a sixth at time = duration that repeats the first
  // point and closes the track. With a duration of 7 the keys lie 1.4 apart.
  for (int key = 0; key <= SPLINE_MIN_KEYS; ++key)
    spline->keys.push_back(SplineKey{duration * key / SPLINE_MIN_KEYS, point, Vec3(0, 0, 0)});
  SolveSplineDerivatives(*spline);
  return spline;
}

class TunnelSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is a global that outlives each fixture, so it is reset both before and after a
    // test.
    TunnelClock = 0.0f;
    scene.Activate(&device);
    device.calls.clear();
  }
  void TearDown() override { TunnelClock = 0.0f; }

  RecordingDevice device;
  TunnelProbe scene;
};

TEST_F(TunnelSceneTest, TheFlightCountsFramesNotTime) {
  const float times[] = {0.0f, 250.0f, -3.0f, 1e6f};
  float expected = 0.0f;
  for (int update = 1; update <= 3000; ++update) {
    scene.Update(times[update % 4]);
    // The expected value is summed step by step rather than computed as update * 0.015f, since the
    // comparison is exact and repeated float addition gathers its own rounding.
    expected += 0.015f;
    ASSERT_EQ(TunnelClock, expected) << "after " << update << " updates";
  }
}

TEST_F(TunnelSceneTest, ActivationSetsTheLitDepthTestedStatesInOrder) {
  // The fixture's scene is already active and its calls are cleared, so a second scene supplies
  // the recording. The whole lists are compared: an extra, missing or reordered call fails.
  TunnelProbe fresh;
  fresh.Activate(&device);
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
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {"LightEnable", 0, TRUE},
      {"LightEnable", 1, TRUE},
      {"SetRenderState", D3DRENDERSTATE_LIGHTING, TRUE},
      {"SetRenderState", D3DRENDERSTATE_AMBIENT, 0x20202020},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
  };
  EXPECT_EQ(device.calls, expected);
}

// Each camera vector comes from its own track, and the white light rides with the eye while the
// red one stays where the run along the tunnel ends.
TEST_F(TunnelSceneTest, TheCameraFollowsItsTracksAndTheLightsFollowTheCamera) {
  // Constant tracks make the result independent of the clock, and distinct points expose a swapped
  // track. The up vector also shows that it is kept at its own length: normalized, its z would be
  // about 0.371 instead of 0.4.
  scene.posSpline = TrackAt(Vec3(5, 20, 300));
  scene.targetSpline = TrackAt(Vec3(-40, 35, 500), 7.0f);
  scene.upSpline = TrackAt(Vec3(0, 1, 0.4f), 3.0f);
  scene.Update(0.0f);

  EXPECT_NEAR(scene.eye.z, 300.0f, 1e-3f);
  EXPECT_NEAR(scene.target.x, -40.0f, 1e-3f);
  EXPECT_NEAR(scene.up.z, 0.4f, 1e-5f);

  const D3DLIGHT7& white = device.lights[0];
  EXPECT_EQ(white.dltType, D3DLIGHT_POINT);
  // Position and direction are expected to hold the same point, here (5, 30, 330); Direct3D
  // ignores the direction of a point light.
  for (const Vec3& v : {white.dvPosition, white.dvDirection}) {
    EXPECT_NEAR(v.x, scene.eye.x, 1e-4f);
    EXPECT_NEAR(v.y, scene.eye.y + 10.0f, 1e-4f);
    EXPECT_NEAR(v.z, scene.eye.z + 30.0f, 1e-3f);
  }
  EXPECT_EQ(white.dcvDiffuse.g, 1.0f);

  const D3DLIGHT7& red = device.lights[1];
  EXPECT_EQ(red.dvPosition.x, 0.0f);
  EXPECT_EQ(red.dvPosition.y, 50.0f);
  EXPECT_EQ(red.dvPosition.z, 6100.0f);
  EXPECT_EQ(red.dcvDiffuse.r, 1.0f);
  EXPECT_EQ(red.dcvDiffuse.g, 0.0f);
  EXPECT_EQ(red.dcvSpecular.r, 1.0f);
  EXPECT_EQ(red.dcvSpecular.b, 0.0f);
}

// Before its tracks and mesh are loaded the scene still runs: the camera stands at the origin
// and nothing is drawn between BeginScene and EndScene.
TEST_F(TunnelSceneTest, RunsBeforeAnythingIsLoaded) {
  EXPECT_EQ(scene.Update(0.0f), 0);
  // With the eye at the origin, the white light's z is just its offset of 30.
  EXPECT_EQ(device.lights[0].dvPosition.z, 30.0f);
  device.calls.clear();
  EXPECT_EQ(scene.Render(), 0);
  const std::vector<RecordedCall> expected = {
      {"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0}, {"BeginScene"}, {"EndScene"}};
  EXPECT_EQ(device.calls, expected);
}

}  // namespace

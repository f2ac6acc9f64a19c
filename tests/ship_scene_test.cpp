/*
 * Drives a ShipScene against a device that records calls, transforms and draws instead of showing
 * them, and checks what the scene asked for. Camera tests call Update with chosen times and
 * compare the resulting vectors and view matrix with the tracks evaluated here. Reflection and
 * drawing tests first lend the scene a tiny mesh, because Update rewrites its texture coordinates
 * and Render submits it. The fixture plants the tracks and activates the scene before each test; a
 * last test without the fixture runs the scene with nothing loaded.
 */
#include "scenes/ship_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/named_textures.h"
#include "support/matrix_checks.h"
#include "support/recording_device.h"
#include "support/track_text.h"

namespace {

// The angle of view, 45 degrees in radians, for the projection the scene is expected to build.
constexpr float kQuarterPi = 3.14159265f * 0.25f;

// The ship's three tracks as they are stored.
const char kPos8[] =
    "5\r\n4.001\r\n0\t10\t1\t-40\r\n1\t15\t-2\t30\r\n2\t-30\t1\t30\r\n3\t-30\t3\t-15\r\n4\t10\t1\t-40\r\n";
// Every key is the origin, so the expected target is exactly zero at any time and can be compared
// without tolerance.
const char kTarget8[] = "5\r\n4.001\r\n0\t0\t0\t0\r\n1\t0\t0\t0\r\n2\t0\t0\t0\r\n3\t0\t0\t0\r\n4\t0\t0\t0\r\n";
// Only z changes: it climbs from 0.1 to 0.6 at key 5 and falls back, so the z of the up vector
// shows at which time the track was read.
const char kUpvec8[] =
    "11\r\n10.001\r\n0\t0\t1\t0.1\r\n1\t0\t1\t0.2\r\n2\t0\t1\t0.3\r\n3\t0\t1\t0.4\r\n4\t0\t1\t0.5\r\n"
    "5\t0\t1\t0.6\r\n6\t0\t1\t0.5\r\n7\t0\t1\t0.4\r\n8\t0\t1\t0.3\r\n9\t0\t1\t0.2\r\n10\t0\t1\t0.1\r\n";

// The using-declarations make inherited members public, so tests can plant tracks and meshes and
// read the camera back. No behaviour is added.
class SceneProbe : public ShipScene {
 public:
  using ShipScene::eye;
  using ShipScene::posSpline;
  using ShipScene::projection;
  using ShipScene::shipIndexCount;
  using ShipScene::shipIndices;
  using ShipScene::shipVertexCount;
  using ShipScene::shipVertices;
  using ShipScene::target;
  using ShipScene::targetSpline;
  using ShipScene::up;
  using ShipScene::upSpline;
  using ShipScene::view;
  using ShipScene::world;
};

// Passes t on unreduced, so times beyond the track's end are handled by EvaluateSpline here just
// as in the value under test.
Vec3 At(const CameraSpline& spline, float t) {
  Vec3 point;
  EvaluateSpline(spline, t, point);
  return point;
}

// The tolerance applies to each component separately; 0 demands equality.
void ExpectPoint(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class ShipSceneTest : public ::testing::Test {
 protected:
  // The recorded calls are cleared last, so the list a test compares starts empty and holds none
  // of the calls from this activation.
  void SetUp() override {
    scene.posSpline = TrackFromText(kPos8);
    scene.targetSpline = TrackFromText(kTarget8);
    scene.upSpline = TrackFromText(kUpvec8);
    scene.Activate(&device);
    textures.MakeSurfaces();
    device.calls.clear();
  }

  // Lends the arrays without copying them here. Update writes tu and tv into them and Render hands
  // the same pointers to the device, so they must outlive both calls.
  void GiveShip(MeshVertex* vertices, DWORD vertexCount, WORD* indices, DWORD indexCount) {
    scene.shipVertices = vertices;
    scene.shipVertexCount = vertexCount;
    scene.shipIndices = indices;
    scene.shipIndexCount = indexCount;
  }

  // Members are destroyed in reverse order, so the scene goes before the device it was activated
  // with.
  RecordingDevice device;
  NamedTextures textures{"Image12.bmp", "Envi.bmp"};
  SceneProbe scene;
};

TEST_F(ShipSceneTest, ActivationSetsTransformsThenStatesInOrder) {
  IDirectDrawSurface7* const reflection = textures["Envi.bmp"];
  // Offsets that are not zero expose a backdrop built from the size alone: its right edge must be
  // 100 + 800 = 900 and its bottom 50 + 600 = 650.
  device.viewport = D3DVIEWPORT7{100, 50, 800, 600, 0.0f, 1.0f};
  EXPECT_EQ(scene.Activate(&device), 1);

  const std::vector<RecordedCall> expected = {
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
      {"LightEnable", 0, FALSE},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_DITHERENABLE, FALSE},
      {"SetTexture", 0},
  };
  // The whole list is compared, so an extra, lacking or reordered call fails. The SetTexture entry
  // holds only the stage; the surface is checked on the next line.
  EXPECT_EQ(device.calls, expected);
  EXPECT_EQ(device.texture, reflection);

  Matrix4 projection;
  ASSERT_EQ(BuildProjection(projection, kQuarterPi, 1.0f, 1.0f, 700.0f), S_OK);
  EXPECT_TRUE(SameMatrix(scene.projection, projection));
  EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_PROJECTION], projection));
  EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_WORLD], IDENTITY_MATRIX));

  // The picture covers the viewport, offsets included: between bars it begins where they end.
  const ScreenVertex expectedQuad[4] = {
      {100, 650, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 1},
      {100, 50, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
      {900, 650, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 1},
      {900, 50, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 0},
  };
  // A byte comparison, so the order of the four strip vertices counts as well as their values.
  EXPECT_EQ(std::memcmp(ShipBackdrop, expectedQuad, sizeof expectedQuad), 0);
}

// The path is read at a third of (time + 1) and the roll at half of it, so the two drift apart.
TEST_F(ShipSceneTest, TheCameraRunsOnSecondsWithTheRollOnItsOwnPeriod) {
  struct Case {
    float time;
    float pathTime;
    float rollTime;
  };
  // For time 5 the path is read at 6 / 3 = 2 and the roll at 6 / 2 = 3. At time 170 both lie many
  // lengths past the end of their tracks.
  const Case cases[] = {
      {2.0f, 1.0f, 1.5f},
      {5.0f, 2.0f, 3.0f},
      {-1.0f, 0.0f, 0.0f},
      {11.003f, 4.001f, 6.0015f},  // one lap of the path, not yet one swing of the roll
      {170.0f, 57.0f, 85.5f},
  };
  for (const Case& c : cases) {
    scene.Update(c.time);
    ExpectPoint(scene.eye, At(*scene.posSpline, c.pathTime), 1e-3f, "eye");
    ExpectPoint(scene.target, Vec3(0, 0, 0), 0.0f, "target");
    ExpectPoint(scene.up, At(*scene.upSpline, c.rollTime), 1e-4f, "up");
    Matrix4 view;
    // Rebuilt from the scene's own vectors, which were checked just above, so this shows that the
    // device received a view made from this update's camera.
    ASSERT_EQ(BuildLookAt(view, scene.eye, scene.target, scene.up), S_OK);
    EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_VIEW], view)) << c.time;
  }

  scene.Update(2.0f);
  // (2 + 1) / 3 = 1 is exactly the second key, so this expectation comes from the stored numbers
  // and not from evaluating the spline.
  ExpectPoint(scene.eye, Vec3(15, -2, 30), 1e-3f, "second key of the path");
  EXPECT_GT(std::fabs(scene.up.z - At(*scene.upSpline, 1.0f).z), 0.01f) << "the roll is not read at the path's time";
}

TEST_F(ShipSceneTest, TheSameTimeGivesTheSameCameraWhateverFramesCameBetween) {
  scene.Update(7.25f);
  const Matrix4 first = device.transforms[D3DTRANSFORMSTATE_VIEW];
  // Steps slightly ahead, far ahead and back before the start, so a camera that accumulated frame
  // times would end up elsewhere.
  for (const float time : {7.26f, 30.0f, 0.5f}) scene.Update(time);
  scene.Update(7.25f);
  EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_VIEW], first));
}

// The reflection is computed after the new view is set, under the identity world.
TEST_F(ShipSceneTest, TheReflectionFollowsThisFramesView) {
  // No ship is set yet; this only leaves an older view behind, which a reflection computed too
  // early would use.
  scene.Update(0.0f);
  const Matrix4 earlierView = device.transforms[D3DTRANSFORMSTATE_VIEW];

  const float time = 6.5f;
  Vec3 eyeNow = At(*scene.posSpline, (time + 1.0f) * 0.33333334f);
  const float length = std::sqrt(Dot(eyeNow, eyeNow));
  // The target is the origin, so the normalised eye position points from the ship to the camera.
  // In view space it becomes (0, 0, -1), whose x and y of 0 give coordinates of (0 + 1) / 2 = 0.5.
  const Vec3 towardsCamera(eyeNow.x / length, eyeNow.y / length, eyeNow.z / length);
  // 7 lies outside the 0 to 1 range of the mapping, so finding it afterwards proves that the
  // vertex was left alone.
  MeshVertex ship[3] = {
      {0, 0, 0, towardsCamera.x, towardsCamera.y, towardsCamera.z, 7, 7},
      {0, 0, 0, -towardsCamera.x, -towardsCamera.y, -towardsCamera.z, 7, 7},  // faces away: kept
      {0, 0, 0, 0, 1, 0, 7, 7},
  };
  WORD triangle[3] = {0, 1, 2};
  GiveShip(ship, 3, triangle, 3);
  scene.Update(time);

  const Matrix4& m = device.transforms[D3DTRANSFORMSTATE_VIEW];
  ASSERT_FALSE(SameMatrix(m, earlierView));
  EXPECT_NEAR(ship[0].tu, 0.5f, 1e-5f);  // seen head-on through the new view
  EXPECT_NEAR(ship[0].tv, 0.5f, 1e-5f);
  EXPECT_EQ(ship[1].tu, 7.0f);
  EXPECT_EQ(ship[1].tv, 7.0f);
  // Guards the premise of the next two checks: the normal (0, 1, 0) turns into the second row of
  // the view, and with a positive z it would count as facing away and keep its 7s.
  ASSERT_LE(m._23, 0.0f);
  EXPECT_FLOAT_EQ(ship[2].tu, (m._21 + 1.0f) * 0.5f);
  EXPECT_FLOAT_EQ(ship[2].tv, (1.0f - m._22) * 0.5f);
}

TEST_F(ShipSceneTest, DrawsThePictureFlatThenTheShipDepthTestedWithBothFaces) {
  MeshVertex ship[3] = {};
  WORD triangle[3] = {0, 1, 2};
  GiveShip(ship, 3, triangle, 3);
  scene.Update(3.0f);
  device.calls.clear();
  EXPECT_EQ(scene.Render(), 0);

  ASSERT_GE(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0], (RecordedCall{"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0}));
  EXPECT_EQ(device.calls[1], (RecordedCall{"BeginScene"}));
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));

  // The draws were not cleared with the calls, so a count of two also shows that activation and
  // Update draw nothing.
  ASSERT_EQ(device.draws.size(), 2u);
  const RecordedDraw& picture = device.draws[0];
  EXPECT_EQ(picture.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(picture.vertexFormat, SCREEN_VERTEX_FORMAT);
  EXPECT_EQ(picture.vertices, ShipBackdrop);
  EXPECT_EQ(picture.vertexCount, 4u);
  EXPECT_EQ(picture.texture, textures["Image12.bmp"]);
  EXPECT_EQ(picture.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_FALSE});
  EXPECT_EQ(picture.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE], DWORD{FALSE});
  // Activation left culling at CCW, so Render has to switch it off itself.
  EXPECT_EQ(picture.renderStates[D3DRENDERSTATE_CULLMODE], DWORD{D3DCULL_NONE});

  const RecordedDraw& model = device.draws[1];
  EXPECT_EQ(model.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(model.vertexFormat, MESH_VERTEX_FORMAT);
  EXPECT_EQ(model.vertices, ship);
  EXPECT_EQ(model.vertexCount, 3u);
  EXPECT_EQ(model.indices, triangle);
  EXPECT_EQ(model.indexCount, 3u);
  EXPECT_EQ(model.texture, textures["Envi.bmp"]);
  EXPECT_TRUE(SameMatrix(model.world, IDENTITY_MATRIX));
  EXPECT_EQ(model.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_TRUE});
  EXPECT_EQ(model.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE], DWORD{TRUE});
  EXPECT_EQ(model.renderStates[D3DRENDERSTATE_CULLMODE], DWORD{D3DCULL_NONE});
  for (const RecordedDraw& draw : device.draws) {
    EXPECT_EQ(draw.alphaBlendEnable, DWORD{FALSE});
    EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_DITHERENABLE], DWORD{FALSE});
  }
}

// Before loading, or with a mesh or track missing, the scene still runs: no ship is drawn and
// the camera, with nothing to follow, keeps a view the device can use.
TEST(ShipSceneWithoutAssets, RunsAndDrawsOnlyThePicture) {
  RecordingDevice device;
  SceneProbe scene;
  EXPECT_EQ(scene.Activate(&device), 1);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(scene.Update(0.5f * frame), 0);
    EXPECT_EQ(scene.Render(), 0);
  }
  for (int entry = 0; entry < 16; ++entry)
    EXPECT_TRUE(std::isfinite(device.transforms[D3DTRANSFORMSTATE_VIEW].At(entry / 4, entry % 4))) << entry;
  // Three frames with two draws each. The ship's draw is still issued, at the odd positions, but
  // with zero counts.
  ASSERT_EQ(device.draws.size(), 6u);
  for (std::size_t i = 1; i < device.draws.size(); i += 2) {
    EXPECT_EQ(device.draws[i].vertexCount, 0u);
    EXPECT_EQ(device.draws[i].indexCount, 0u);
  }
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
}

}  // namespace

/*
 * Drives the asteroid scene against a recording device and checks what it computes and what it
 * sends to Direct3D. The fixture zeroes the global clock and activates the scene, then empties the
 * call list, so a test begins with the device states set but no calls recorded. Update moves the
 * camera, sets the world matrix and rewrites the mesh's texture coordinates; Render then issues
 * the two draws. Tests read the results from the probe's exposed members, the device's current
 * states and transforms, and the states kept with each recorded draw.
 */
#include "scenes/asteroid_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/matrix_checks.h"
#include "support/recording_device.h"

namespace {

// The using-declarations make these members public, so tests can read the camera and put their own
// mesh in place without changing the scene's behaviour.
class AsteroidProbe : public AsteroidScene {
 public:
  using AsteroidScene::asteroidIndexCount;
  using AsteroidScene::asteroidIndices;
  using AsteroidScene::asteroidVertexCount;
  using AsteroidScene::asteroidVertices;
  using AsteroidScene::asteroidWorld;
  using AsteroidScene::cameraHeight;
  using AsteroidScene::eye;
  using AsteroidScene::target;
  using AsteroidScene::up;
};

class AsteroidSceneTest : public ::testing::Test {
 protected:
  // The clock is a global that Activate leaves alone, so it has to be zeroed here and again in
  // TearDown. Otherwise the update counts in the camera test would depend on which tests ran
  // earlier.
  void SetUp() override {
    AsteroidClock = 0.0f;
    scene.Activate(&device);
    device.calls.clear();
  }
  void TearDown() override { AsteroidClock = 0.0f; }

  // Declared before the scene, so it is destroyed after the scene that was given its address.
  RecordingDevice device;
  AsteroidProbe scene;
};

TEST_F(AsteroidSceneTest, TheBackdropCoversTheViewportWithTheWholePicture) {
  // Strip order: bottom left, top left, bottom right, top right. Screen y grows downwards, so y
  // 480 goes with tv 1.
  const ScreenVertex expected[4] = {{0, 480, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 1},
                                    {0, 0, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                                    {640, 480, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 1},
                                    {640, 0, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    const ScreenVertex& v = AsteroidBackdrop[i];
    const ScreenVertex& e = expected[i];
    EXPECT_EQ(v.x, e.x) << i;
    EXPECT_EQ(v.y, e.y) << i;
    EXPECT_EQ(v.z, e.z) << i;
    EXPECT_EQ(v.rhw, e.rhw) << i;
    EXPECT_EQ(v.diffuse, e.diffuse) << i;
    EXPECT_EQ(v.specular, e.specular) << i;
    EXPECT_EQ(v.tu, e.tu) << i;
    EXPECT_EQ(v.tv, e.tv) << i;
  }
}

// Down by 0.9 a frame to the first height below 13, a wait there, then up and to the right
// once the clock has passed 2.5.
TEST_F(AsteroidSceneTest, TheCameraSinksWaitsAndRises) {
  // lastUpdate is a running total since activation, not the length of the phase. The expected x
  // and height apply to the eye and the target alike.
  struct Phase {
    int lastUpdate;
    float height;
    float x;
  };
  // 360 - 0.9 = 359.1 after one update. After 385 the height is about 13.5, still not below 13,
  // and update 386 brings it to about 12.6. The extra 0.0014 is rounding gathered by repeated
  // float subtraction, and the tolerance of 2e-5 is tight enough to require it. Updates 834 to 836
  // each add 1, and x takes the value of the height.
  const Phase phases[] = {
      {1, 359.1f, 0.0f},
      {386, 12.601414f, 0.0f},
      {833, 12.601414f, 0.0f},
      {834, 13.601414f, 13.601414f},
      {836, 15.601414f, 15.601414f},
  };
  int update = 0;
  for (const Phase& phase : phases) {
    while (update < phase.lastUpdate) {
      // The time passed is 0 throughout, so the camera's path depends on the number of updates and
      // not on this argument.
      scene.Update(0.0f);
      ++update;
    }
    EXPECT_NEAR(scene.cameraHeight, phase.height, 2e-5f) << "after " << update << " updates";
    EXPECT_NEAR(scene.eye.x, phase.x, 2e-5f) << update;
    EXPECT_NEAR(scene.eye.y, phase.height, 2e-5f) << update;
    EXPECT_EQ(scene.eye.z, -300.0f) << update;
    EXPECT_EQ(scene.target.x, scene.eye.x) << update;
    EXPECT_EQ(scene.target.y, scene.eye.y) << update;
    EXPECT_EQ(scene.target.z, 0.0f) << update;
    EXPECT_EQ(LengthSquared(scene.up), 0.0f) << update;
  }
  // The null up vector still gives a view: BuildLookAt takes +y, so the view has no roll.
  const Matrix4& view = device.transforms[D3DTRANSFORMSTATE_VIEW];
  // The second column of a view matrix holds the camera's up axis, so _12 is its x part and _22
  // its y part.
  EXPECT_NEAR(view._12, 0.0f, 1e-6f);
  EXPECT_NEAR(view._22, 1.0f, 1e-6f);
}

TEST_F(AsteroidSceneTest, ActivationStartsTheCameraHighAgainButKeepsTheClock) {
  // Ten updates lower the camera to about 351, so a return to 360 can only come from the
  // activation.
  for (int i = 0; i < 10; ++i) scene.Update(0.0f);
  const float clock = AsteroidClock;
  scene.Activate(&device);
  EXPECT_EQ(scene.cameraHeight, 360.0f);
  EXPECT_EQ(AsteroidClock, clock);
}

TEST_F(AsteroidSceneTest, TheAsteroidSpinsOneRadianASecondAboutItsVerticalAxis) {
  struct Case {
    float time;
    float angle;
  };
  // The angle is the time minus 7.8539819. The last case goes back to time 0, so it passes only if
  // the angle comes from the argument and does not build up over updates. There the cosine is
  // about 0 and _13 about 1, which also fixes the direction of the spin.
  const Case cases[] = {{7.8539819f, 0.0f}, {7.8539819f + 1.0f, 1.0f}, {0.0f, -7.8539819f}};
  for (const Case& c : cases) {
    scene.Update(c.time);
    const Matrix4& m = scene.asteroidWorld;
    EXPECT_NEAR(m._11, std::cos(c.angle), 1e-5f) << c.time;
    EXPECT_NEAR(m._13, -std::sin(c.angle), 1e-5f) << c.time;
    EXPECT_NEAR(m._22, 1.0f, 1e-6f) << c.time;
    // The translation row is exactly zero: the asteroid turns in place at the origin.
    EXPECT_EQ(m._41, 0.0f);
    EXPECT_EQ(m._42, 0.0f);
    EXPECT_EQ(m._43, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
  }
}

TEST_F(AsteroidSceneTest, ActivationLeavesTheTextureColourAloneAndAdditiveFactorsReady) {
  // SetUp has already emptied the call list, so this second activation supplies the calls searched
  // below.
  AsteroidProbe fresh;
  fresh.Activate(&device);
  EXPECT_EQ(device.renderStates[D3DRENDERSTATE_LIGHTING], DWORD{TRUE});
  EXPECT_EQ(device.renderStates[D3DRENDERSTATE_AMBIENT], 0x20202020u);
  EXPECT_EQ(device.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE], DWORD{FALSE});
  // Factors of one and one make blending a plain sum of source and destination. Blending itself
  // stays off until the asteroid is drawn.
  EXPECT_EQ(device.renderStates[D3DRENDERSTATE_SRCBLEND], DWORD{D3DBLEND_ONE});
  EXPECT_EQ(device.renderStates[D3DRENDERSTATE_DESTBLEND], DWORD{D3DBLEND_ONE});
  EXPECT_EQ(device.renderStates[D3DRENDERSTATE_CULLMODE], DWORD{D3DCULL_CCW});
  EXPECT_EQ(device.stageStates[D3DTSS_COLORARG1], DWORD{D3DTA_TEXTURE});
  EXPECT_EQ(device.stageStates[D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});
  EXPECT_TRUE(device.lightsEnabled[0]);
  EXPECT_EQ(device.lights[0].dvPosition.y, 210.0f);
  EXPECT_EQ(device.lights[0].dvPosition.z, -300.0f);
  // The colour operation comes last, after its argument.
  const RecordedCall argument{"SetTextureStageState", D3DTSS_COLORARG1, D3DTA_TEXTURE};
  const RecordedCall operation{"SetTextureStageState", D3DTSS_COLOROP, D3DTOP_SELECTARG1};
  const auto at = std::find(device.calls.begin(), device.calls.end(), argument);
  ASSERT_NE(at, device.calls.end());
  EXPECT_EQ(*(at + 1), operation);
}

TEST_F(AsteroidSceneTest, DrawsThePictureFlatThenTheAsteroidAddedOnTop) {
  MeshVertex vertices[3] = {};
  WORD triangle[3] = {0, 1, 2};
  // A local triangle replaces the scene's mesh, so the pointer comparisons below show that the
  // draw uses these very arrays. It must be in place before Update, which writes texture
  // coordinates into the vertices.
  scene.asteroidVertices = vertices;
  scene.asteroidVertexCount = 3;
  scene.asteroidIndices = triangle;
  scene.asteroidIndexCount = 3;
  scene.Update(9.0f);
  device.calls.clear();
  scene.Render();

  ASSERT_EQ(device.draws.size(), 2u);
  // A recorded draw keeps the render states in force when it was issued, so both draws can be
  // checked after Render has returned.
  const RecordedDraw& backdrop = device.draws[0];
  EXPECT_EQ(backdrop.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(backdrop.vertexFormat, SCREEN_VERTEX_FORMAT);
  EXPECT_EQ(backdrop.vertices, static_cast<const void*>(AsteroidBackdrop));
  EXPECT_EQ(backdrop.vertexCount, 4u);
  EXPECT_EQ(backdrop.renderStates[D3DRENDERSTATE_CULLMODE], DWORD{D3DCULL_NONE});
  // With depth buffering off the backdrop neither tests nor writes depth, so it cannot hide the
  // asteroid drawn after it.
  EXPECT_EQ(backdrop.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_FALSE});
  EXPECT_EQ(backdrop.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE], DWORD{FALSE});

  const RecordedDraw& asteroid = device.draws[1];
  EXPECT_EQ(asteroid.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(asteroid.vertexFormat, MESH_VERTEX_FORMAT);
  EXPECT_EQ(asteroid.vertices, static_cast<const void*>(vertices));
  EXPECT_EQ(asteroid.indices, triangle);
  EXPECT_EQ(asteroid.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_TRUE});
  EXPECT_EQ(asteroid.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE], DWORD{TRUE});
  EXPECT_EQ(asteroid.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE], DWORD{TRUE});
  EXPECT_EQ(asteroid.renderStates[D3DRENDERSTATE_CULLMODE], DWORD{D3DCULL_CCW});
  EXPECT_EQ(asteroid.renderStates[D3DRENDERSTATE_NORMALIZENORMALS], DWORD{TRUE});
  EXPECT_TRUE(SameMatrix(asteroid.world, scene.asteroidWorld));
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
}

// The reflection is seen through what the device holds before the new view: last frame's.
TEST_F(AsteroidSceneTest, TheReflectionUsesTheViewOfThePreviousFrame) {
  // The normal is (0, 0, -1), and the coordinates start at 7 so that a result of 0.5 must have
  // been written by Update.
  MeshVertex vertex = {0, 0, 0, 0, 0, -1, 7, 7};
  scene.asteroidVertices = &vertex;
  scene.asteroidVertexCount = 1;
  SetIdentity(device.transforms[D3DTRANSFORMSTATE_VIEW]);
  SetIdentity(device.transforms[D3DTRANSFORMSTATE_WORLD]);
  scene.Update(0.0f);
  EXPECT_EQ(vertex.tu, 0.5f);
  EXPECT_EQ(vertex.tv, 0.5f);
}

}  // namespace

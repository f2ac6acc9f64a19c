#include "scenes/opening_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "support/matrix_checks.h"
#include "support/recording_device.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Opens the scene's arrays and matrices to the tests, which hand it small vertex arrays in
// place of the embedded meshes.
class SceneProbe : public OpeningScene {
 public:
  using OpeningScene::backdropMesh;
  using OpeningScene::backdropShapeA;
  using OpeningScene::backdropShapeB;
  using OpeningScene::backdropShapeC;
  using OpeningScene::backdropVertexCount;
  using OpeningScene::backdropVertices;
  using OpeningScene::backdropWorld;
  using OpeningScene::torusIndexCount;
  using OpeningScene::torusIndices;
  using OpeningScene::torusVertexCount;
  using OpeningScene::torusVertices;
  using OpeningScene::torusWorld;
};

Matrix4 Identity() {
  Matrix4 m;
  SetIdentity(m);
  return m;
}

void ExpectPoint(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

class OpeningSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpeningClock = 0.0f;
    scene.Activate(&device);
    device.calls.clear();
  }
  void TearDown() override { OpeningClock = 0.0f; }

  RecordingDevice device;
  SceneProbe scene;
};

TEST_F(OpeningSceneTest, TheClockCountsUpdatesNotTime) {
  const std::vector<float> times = {0.0f, 1000.0f, -5.0f, 3.25f, 1e7f};
  float expected = 0.0f;
  for (int update = 1; update <= 2000; ++update) {
    scene.Update(times[update % times.size()]);
    expected += 0.003f;
    ASSERT_EQ(OpeningClock, expected) << "after " << update << " updates";
  }
}

// One backdrop vertex and its three shapes. The shape that must play no part holds NaN, which
// would spread into the result if it were blended in with weight 0.
TEST_F(OpeningSceneTest, TheBackdropLeansTowardsTheShapeTheSineChooses) {
  struct Case {
    float clockBefore;  // the update adds 0.003
    float weight;       // sin(3.5 × clock)
    bool towardsA;      // else towards C
  };
  const Case cases[] = {
      {0.0f, 0.0104998f, true},      // the first frame: barely off the rest shape
      {-0.003f, 0.0f, true},         // sine exactly 0: the rest shape itself
      {1.2f, 0.8766755f, false},     // sine negative: towards "Patch03" with weight −s
      {0.4f, 0.9871800f, true},      // sine positive and large
  };
  for (const Case& c : cases) {
    const MeshVertex rest = {10, 20, 30, 40, 50, 60, 0, 0};
    const MeshVertex lean = {1, 2, 3, 4, 5, 6, 0, 0};
    const MeshVertex unused = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0, 0};
    MeshVertex shapeA = c.towardsA ? lean : unused, shapeB = rest, shapeC = c.towardsA ? unused : lean;
    MeshVertex drawn = {0, 0, 0, 0, 0, 0, 0.25f, 0.75f};
    scene.backdropVertices = &drawn;
    scene.backdropShapeA = &shapeA;
    scene.backdropShapeB = &shapeB;
    scene.backdropShapeC = &shapeC;
    scene.backdropVertexCount = 1;
    OpeningClock = c.clockBefore;

    scene.Update(0.0f);

    const float* result = &drawn.x;
    for (int k = 0; k < 6; ++k) {
      const float expected = c.weight * (&lean.x)[k] + (1.0f - c.weight) * (&rest.x)[k];
      EXPECT_NEAR(result[k], expected, 2e-5f * std::fabs(expected)) << "clock " << OpeningClock << ", float " << k;
    }
    EXPECT_EQ(drawn.tu, 0.25f) << "clock " << OpeningClock;
    EXPECT_EQ(drawn.tv, 0.75f) << "clock " << OpeningClock;
  }
}

TEST_F(OpeningSceneTest, TheRingAndTheBackdropTurnWithTheTime) {
  struct Case {
    float time;
    float ringAngle;
    float backdropAngle;
  };
  const Case cases[] = {
      {0.0f, -kPi / 4, -kPi / 4},
      {6 * kPi, kPi - kPi / 4, 6 * kPi / 7 - kPi / 4},
  };
  for (const Case& c : cases) {
    scene.Update(c.time);

    // The ring: scaled by 1.8, turned about its vertical axis, moved to (−50, −50, −130).
    const Matrix4& ring = scene.torusWorld;
    const float cr = std::cos(c.ringAngle), sr = std::sin(c.ringAngle);
    ExpectPoint(TransformPoint(ring, Vec3(0, 0, 0)), Vec3(-50, -50, -130), "ring centre");
    ExpectPoint(TransformPoint(ring, Vec3(1, 0, 0)), Vec3(-50 + 1.8f * cr, -50, -130 - 1.8f * sr), "ring x axis");
    ExpectPoint(TransformPoint(ring, Vec3(0, 1, 0)), Vec3(-50, -50 + 1.8f, -130), "ring y axis");
    EXPECT_EQ(ring._44, 1.0f);

    // The backdrop: stretched by 4 and 5.5, turned about the viewing axis, pushed back to 430.
    const Matrix4& backdrop = scene.backdropWorld;
    const float cb = std::cos(c.backdropAngle), sb = std::sin(c.backdropAngle);
    ExpectPoint(TransformPoint(backdrop, Vec3(0, 0, 0)), Vec3(0, 0, 430), "backdrop centre");
    ExpectPoint(TransformPoint(backdrop, Vec3(1, 0, 0)), Vec3(4 * cb, 4 * sb, 430), "backdrop x axis");
    ExpectPoint(TransformPoint(backdrop, Vec3(0, 1, 0)), Vec3(-5.5f * sb, 5.5f * cb, 430), "backdrop y axis");
    ExpectPoint(TransformPoint(backdrop, Vec3(0, 0, 1)), Vec3(0, 0, 431), "backdrop z axis");
    EXPECT_EQ(backdrop._44, 1.0f);
  }
}

// The reflection is computed through what the device holds when Update starts: last frame's
// view and the world matrix the last Render left, the ring's own.
TEST_F(OpeningSceneTest, TheReflectionFollowsTheMatricesOfThePreviousFrame) {
  const MeshVertex facing = {0, 0, 0, 0, 0, -1, 9, 9};
  MeshVertex ring[1] = {facing};
  WORD triangle[3] = {0, 0, 0};
  scene.torusVertices = ring;
  scene.torusVertexCount = 1;
  scene.torusIndices = triangle;
  scene.torusIndexCount = 3;

  device.transforms[D3DTRANSFORMSTATE_WORLD] = Identity();
  device.transforms[D3DTRANSFORMSTATE_VIEW] = Identity();
  scene.Update(0.0f);
  EXPECT_EQ(ring[0].tu, 0.5f);  // the new view looks slightly down and would move tv
  EXPECT_EQ(ring[0].tv, 0.5f);

  const Matrix4 previousView = device.transforms[D3DTRANSFORMSTATE_VIEW];
  ASSERT_FALSE(SameMatrix(previousView, Identity()));
  scene.Render();
  ASSERT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_WORLD], scene.torusWorld));
  const Matrix4 previousRing = scene.torusWorld;
  scene.Update(12.0f);

  Matrix4 m;
  MultiplyMatrix(m, previousRing, previousView);
  ASSERT_LE(-m._33, 0.0f);  // the normal faces the camera
  EXPECT_FLOAT_EQ(ring[0].tu, (1.0f - m._31) * 0.5f);
  EXPECT_FLOAT_EQ(ring[0].tv, (1.0f + m._32) * 0.5f);
}

// The camera is fixed, and already in place when the scene is activated, so that the first
// frame's reflection is seen from it too.
TEST_F(OpeningSceneTest, ActivationAlreadyLooksFromTheSceneCamera) {
  const Matrix4 activated = device.transforms[D3DTRANSFORMSTATE_VIEW];
  Matrix4 expected;
  ASSERT_EQ(BuildLookAt(expected, Vec3(0, 10, -290), Vec3(0, 0, 0), Vec3(0, 1, 0)), S_OK);
  EXPECT_TRUE(SameMatrix(activated, expected));
  for (const float time : {0.0f, 7.5f}) {
    scene.Update(time);
    EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_VIEW], expected)) << time;
  }
}

// Which cull mode was set when each indexed draw was made.
std::vector<DWORD> CullModesOfDraws(const std::vector<RecordedCall>& calls) {
  std::vector<DWORD> modes;
  DWORD mode = 0;
  for (const RecordedCall& call : calls) {
    if (call.operation == "SetRenderState" && call.first == D3DRENDERSTATE_CULLMODE) mode = call.second;
    if (call.operation == "DrawIndexedPrimitive") modes.push_back(mode);
  }
  return modes;
}

TEST_F(OpeningSceneTest, DrawsTheBackdropThenTheRingAddedOntoBlack) {
  MeshVertex ring[3] = {};
  WORD ringTriangle[3] = {0, 1, 2};
  scene.torusVertices = ring;
  scene.torusVertexCount = 3;
  scene.torusIndices = ringTriangle;
  scene.torusIndexCount = 3;

  // A one-triangle backdrop, opaque and untextured.
  auto backdrop = std::make_unique<MeshFile>();
  backdrop->root = std::make_unique<MeshObject>();
  MeshObject& patch = *backdrop->root;
  patch.hasMesh = 1;
  patch.vertexCount = 3;
  patch.vertices = std::make_unique<MeshVertex[]>(3);
  patch.indexCount = 3;
  patch.indices = std::make_unique<WORD[]>(3);
  patch.materialCount = 1;
  patch.materials[0].material.dcvDiffuse.a = 1.0f;
  patch.materials[0].indexCount = 3;
  const MeshVertex* backdropArray = patch.vertices.get();
  scene.backdropMesh = std::move(backdrop);

  device.renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  device.renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ONE;
  scene.Update(1.0f);
  device.calls.clear();
  scene.Render();

  ASSERT_GE(device.calls.size(), 2u);
  EXPECT_EQ(device.calls.front(), (RecordedCall{"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0}));
  EXPECT_EQ(device.calls[1], (RecordedCall{"BeginScene"}));
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));

  ASSERT_EQ(device.draws.size(), 2u);
  const RecordedDraw& back = device.draws[0];
  EXPECT_EQ(back.vertices, backdropArray);
  EXPECT_TRUE(SameMatrix(back.world, scene.backdropWorld));
  const RecordedDraw& front = device.draws[1];
  EXPECT_EQ(front.vertices, ring);
  EXPECT_EQ(front.vertexCount, 3u);
  EXPECT_EQ(front.indices, ringTriangle);
  EXPECT_EQ(front.indexCount, 3u);
  EXPECT_TRUE(SameMatrix(front.world, scene.torusWorld));
  for (const RecordedDraw& draw : device.draws) {
    EXPECT_EQ(draw.alphaBlendEnable, 1u);
    EXPECT_EQ(draw.sourceBlend, DWORD{D3DBLEND_ONE});
    EXPECT_EQ(draw.destinationBlend, DWORD{D3DBLEND_ONE});
  }
  EXPECT_EQ(CullModesOfDraws(device.calls), (std::vector<DWORD>{D3DCULL_NONE, D3DCULL_CCW}));
}

// Before its meshes are loaded, or with a mesh the loader left empty, the scene has no arrays;
// it still runs its frames.
TEST_F(OpeningSceneTest, RunsWithoutMeshes) {
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(scene.Update(0.5f * frame), 0);
    EXPECT_EQ(scene.Render(), 0);
  }
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
}

}  // namespace

/*
 * Runs DevilRingScene against a device that records calls instead of drawing, and compares the
 * calls, draws and matrices with worked-out values. Activate sets up the view, light and states.
 * Update then advances the global DevilRingClock, moves the camera, blends the ring, refreshes its
 * reflection coordinates and builds both world matrices, which Render hands to the device. The
 * order matters across frames: Update reads transforms the device still holds from earlier calls,
 * and Render relies on blend factors that only Activate sets. The clock is shared by all scene
 * objects, so the fixture zeroes it around every test.
 */
#include "scenes/devil_ring_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/matrix_checks.h"
#include "support/recording_device.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Opens the scene's arrays and matrices to the tests, which hand it small vertex arrays in
// place of the embedded meshes.
class SceneProbe : public DevilRingScene {
 public:
  using DevilRingScene::cameraDistance;
  using DevilRingScene::devilIndexCount;
  using DevilRingScene::devilIndices;
  using DevilRingScene::devilVertexCount;
  using DevilRingScene::devilVertices;
  using DevilRingScene::devilWorld;
  using DevilRingScene::morphRingA;
  using DevilRingScene::morphRingB;
  using DevilRingScene::morphRingBase;
  using DevilRingScene::morphVertexCount;
  using DevilRingScene::ringIndexCount;
  using DevilRingScene::ringIndices;
  using DevilRingScene::ringVertexCount;
  using DevilRingScene::ringVertices;
  using DevilRingScene::ringWorld;
};

class DevilRingSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DevilRingClock = 0.0f;
    // The scene draws through this device from here on. Clearing the calls afterwards leaves only
    // those made by the test itself, while the states, light and transforms set by Activate stay
    // in force.
    scene.Activate(&device);
    device.calls.clear();
  }
  void TearDown() override { DevilRingClock = 0.0f; }

  // Declared before the scene so that it is destroyed after it: the scene keeps using the pointer
  // given to Activate.
  RecordingDevice device;
  SceneProbe scene;
};

TEST_F(DevilRingSceneTest, ActivationLightsTheSceneAndCoversTheViewportWithThePicture) {
  RecordingDevice fresh;
  fresh.viewport = D3DVIEWPORT7{16, 8, 1024, 768, 0.0f, 1.0f};
  SceneProbe activated;
  // Neither starting value is what a fresh scene would hold, so the checks can tell a value
  // Activate writes (the distance, back to -10) from one it leaves alone (the clock).
  activated.cameraDistance = 123.0f;
  DevilRingClock = 1.0f;
  EXPECT_EQ(activated.Activate(&fresh), 1);
  EXPECT_EQ(activated.cameraDistance, -10.0f);
  EXPECT_EQ(DevilRingClock, 1.0f) << "the clock is never reset";

  const std::vector<RecordedCall> expected = {
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
      {"SetLight", 0},
      {"LightEnable", 0, TRUE},
      {"SetRenderState", D3DRENDERSTATE_LIGHTING, TRUE},
      {"SetRenderState", D3DRENDERSTATE_AMBIENT, 0x20202020},
      {"SetRenderState", D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {"SetRenderState", D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
      {"SetRenderState", D3DRENDERSTATE_ZWRITEENABLE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_SPECULARENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {"SetRenderState", D3DRENDERSTATE_STENCILENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_DITHERENABLE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_FOGENABLE, FALSE},
      {"SetRenderState", D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
      {"SetRenderState", D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
      {"SetTextureStageState", D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {"SetTextureStageState", D3DTSS_COLOROP, D3DTOP_SELECTARG1},
  };
  // The whole list is compared, so an extra, missing or reordered call fails as much as a wrong
  // value does.
  EXPECT_EQ(fresh.calls, expected);

  const D3DLIGHT7& light = fresh.lights[0];
  EXPECT_EQ(light.dltType, D3DLIGHT_POINT);
  EXPECT_EQ(light.dvPosition.x, 0.0f);
  EXPECT_EQ(light.dvPosition.y, 210.0f);
  EXPECT_EQ(light.dvPosition.z, -300.0f);
  EXPECT_EQ(std::memcmp(&light, &DevilRingLight, sizeof light), 0);
  // For a left-handed projection _33 is far / (far - near), so this value fixes the far plane at
  // 5000 times the near distance.
  EXPECT_FLOAT_EQ(fresh.transforms[D3DTRANSFORMSTATE_PROJECTION]._33, 5000.0f / 4999.0f);

  // The viewport, offsets included: a picture between bars begins where they end.
  EXPECT_EQ(DevilRingBackdrop[0].y, 776.0f);
  // Right edge 16 + 1024 = 1040 and bottom edge 8 + 768 = 776; using the size alone would give
  // 1024 and 768.
  EXPECT_EQ(DevilRingBackdrop[3].x, 1040.0f);
  EXPECT_EQ(DevilRingBackdrop[1].x, 16.0f);
  EXPECT_EQ(DevilRingBackdrop[1].y, 8.0f);
  DevilRingClock = 0.0f;
}

// The camera backs away by 0.6 a frame while the clock is at most 2.5, then comes forward by 0.8,
// passing the cut-out's plane after 1471 frames and looking back from then on.
TEST_F(DevilRingSceneTest, TheCameraBacksAwayThenRushesInAndTurnsRoundPastThePicture) {
  struct Checkpoint {
    int update;
    float distance;
    float viewDirection;  // view _33: +1 looking along +z
  };
  // The clock gains 0.003 before it is compared with 2.5: update 833 brings it to about 2.499 and
  // still backs away, update 834 to about 2.502 and comes forward. Exact arithmetic would give -10
  // - 833 × 0.6 = -509.8; the literal -509.80365 includes the rounding of repeated float
  // additions, so computing the distance by one multiplication would fail here.
  const Checkpoint checkpoints[] = {
      {1, -10.6f, 1.0f},          {833, -509.80365f, 1.0f},  {834, -509.00366f, 1.0f},
      {1000, -376.20569f, 1.0f},  {1470, -0.2068302f, 1.0f}, {1471, 0.59316981f, -1.0f},
  };
  int update = 0;
  for (const Checkpoint& c : checkpoints) {
    // The count carries on from one checkpoint to the next, so the checkpoints must be listed in
    // ascending order.
    while (update < c.update) {
      // The time stays at 0 throughout: the camera moves by a fixed step per call, not by elapsed
      // time.
      scene.Update(0.0f);
      ++update;
    }
    EXPECT_FLOAT_EQ(scene.cameraDistance, c.distance) << "after " << update << " updates";
    const Matrix4& view = device.transforms[D3DTRANSFORMSTATE_VIEW];
    // Turning round reverses the camera's right axis as well, so _11 becomes -1 and _41 goes from
    // -35 to 35, while up stays +y and _42 keeps its value.
    EXPECT_EQ(view._33, c.viewDirection) << "after " << update << " updates";
    // The camera stays on the line through (35, 17) along z.
    EXPECT_NEAR(view._41, -35.0f * view._11, 1e-4f);
    EXPECT_NEAR(view._42, -17.0f, 1e-4f);
  }
}

// One drawn ring vertex and its three sources. The source that must play no part holds NaN,
// which would spread into the result if it were blended in, even with weight 0.
TEST_F(DevilRingSceneTest, TheRingOvershootsItsSourcesThreefold) {
  enum Source { A, B };
  struct Case {
    float clockBefore;  // the update adds 0.003
    Source source;
    float weight;
    const char* shows;
  };
  // The weight is 3 × |sin(2.5 × clock)|: a sine of zero or more picks A, a negative one picks B.
  // At π/5 the sine is 1 and at 3π/5 it is -1, both giving weight 3; at 1.5, sin(3.75) is about
  // -0.5716, giving 1.7147 towards B.
  const Case cases[] = {
      {kPi / 5 - 0.003f, A, 3.0f, "3 × Torus01 − 2 × Torus02"},
      {3 * kPi / 5 - 0.003f, B, 3.0f, "3 × Torus03 − 2 × Torus02"},
      {-0.003f, A, 0.0f, "the base ring, by the first branch: the sine is exactly 0"},
      {1.5f - 0.003f, B, 1.7146839f, "past Torus03"},
      {0.0f, A, 0.0224998f, "the first frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    const MeshVertex base = {10, 20, 30, 40, 50, 60, 0, 0};
    const MeshVertex source = {1, 2, 3, 4, 5, 6, 0, 0};
    const MeshVertex unused = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0, 0};
    MeshVertex a = c.source == A ? source : unused;
    MeshVertex b = c.source == B ? source : unused;
    MeshVertex rest = base;
    MeshVertex drawn = {0, 0, 0, 0, 0, 0, 0.25f, 0.75f};
    // These pointers lead to locals that end with this pass of the loop, so every pass sets them
    // all again before it calls Update.
    scene.ringVertices = &drawn;
    scene.ringVertexCount = 0;  // no sphere map: the coordinates must stay as they were
    scene.morphRingA = &a;
    scene.morphRingBase = &rest;
    scene.morphRingB = &b;
    // This count alone bounds the blend, which runs here although ringVertexCount is 0. It must
    // not exceed the length of any of the four arrays.
    scene.morphVertexCount = 1;
    DevilRingClock = c.clockBefore;

    scene.Update(0.0f);

    // Walks x to nz as six consecutive floats, so it depends on the field order of MeshVertex.
    // Normals are blended like positions and not brought back to unit length: with weight 3 the
    // first float becomes 3 × 1 - 2 × 10 = -17.
    const float* result = &drawn.x;
    for (int k = 0; k < 6; ++k) {
      const float expected = c.weight * (&source.x)[k] + (1.0f - c.weight) * (&base.x)[k];
      // The relative part allows for rounding in large results; the absolute part keeps a usable
      // margin when the expected value is near zero.
      EXPECT_NEAR(result[k], expected, 2e-5f * std::fabs(expected) + 1e-4f) << "float " << k;
    }
    EXPECT_EQ(drawn.tu, 0.25f);
    EXPECT_EQ(drawn.tv, 0.75f);
  }
}

TEST_F(DevilRingSceneTest, TheCutOutTurnsInItsPlaneAndTheRingTumblesBehindIt) {
  struct Case {
    float time;
    float angle;
  };
  // The angle is the time less π/2 and is not wrapped, so 20 seconds gives about 18.43 radians.
  const Case cases[] = {{kPi / 2, 0.0f}, {kPi / 2 + 0.75f, 0.75f}, {20.0f, 20.0f - kPi / 2}};
  for (const Case& c : cases) {
    // The times jump about freely because both matrices are rebuilt from the time passed in;
    // nothing accumulates between calls.
    scene.Update(c.time);
    const float cs = std::cos(c.angle), sn = std::sin(c.angle);
    Matrix4 devil = IDENTITY_MATRIX;
    // Vectors are rows here, so the x axis turns into (cs, sn, 0). With no translation the cut-out
    // stays in the plane z = 0.
    devil._11 = cs;
    devil._12 = sn;
    devil._21 = -sn;
    devil._22 = cs;
    ExpectMatrixNear(scene.devilWorld, devil, 2e-5f, "cut-out");

    // Scaled by 2.6, turned about x, then moved 100 along z: the move is not scaled.
    Matrix4 ring = {};
    ring._11 = 2.6f;
    ring._22 = 2.6f * cs;
    ring._23 = 2.6f * sn;
    ring._32 = -2.6f * sn;
    ring._33 = 2.6f * cs;
    // Had the move come before the scaling, this would be 260 at angle 0.
    ring._43 = 100.0f;
    ring._44 = 1.0f;
    ExpectMatrixNear(scene.ringWorld, ring, 1e-4f, "ring");
  }
}

// The reflection is computed through the transforms the device holds when Update starts: last
// frame's view and the cut-out's world matrix, the last one the previous Render set.
TEST_F(DevilRingSceneTest, TheRingsReflectionFollowsTheCutOutsMatrixOfThePreviousFrame) {
  // A unit normal, with 9 as texture coordinates that a reflection cannot produce. No blend
  // sources are given, so the normal reaches the reflection unchanged.
  MeshVertex ring[1] = {{0, 0, 0, 0, 0.6f, -0.8f, 9, 9}};
  scene.ringVertices = ring;
  scene.ringVertexCount = 1;

  scene.Update(2.0f);
  // Both matrices are copied because the second Update replaces the view on the device and the
  // scene's devilWorld.
  const Matrix4 previousView = device.transforms[D3DTRANSFORMSTATE_VIEW];
  scene.Render();
  ASSERT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_WORLD], scene.devilWorld));
  const Matrix4 previousDevil = scene.devilWorld;
  // A different time makes a stale matrix distinguishable from a current one: the cut-out's matrix
  // for time 2 gives tv of about 0.227, the one for time 3 about 0.458.
  scene.Update(3.0f);

  Matrix4 m;
  MultiplyMatrix(m, previousDevil, previousView);
  const float nx = 0.0f, ny = 0.6f, nz = -0.8f;
  ASSERT_LE(nx * m._13 + ny * m._23 + nz * m._33, 0.0f);  // faces the camera
  // Maps each component from -1..1 to 0..1, with v flipped because view y points up and texture v
  // down. At time 2 the normal becomes about (-0.250, 0.546, -0.8), hence tu 0.375 and tv 0.227.
  EXPECT_FLOAT_EQ(ring[0].tu, (nx * m._11 + ny * m._21 + nz * m._31 + 1.0f) * 0.5f);
  EXPECT_FLOAT_EQ(ring[0].tv, (1.0f - (nx * m._12 + ny * m._22 + nz * m._32)) * 0.5f);
  // The ring's own matrix would have given another answer.
  MultiplyMatrix(m, scene.ringWorld, previousView);
  EXPECT_GT(std::fabs(ring[0].tv - (1.0f - (nx * m._12 + ny * m._22 + nz * m._32)) * 0.5f), 0.01f);
}

TEST_F(DevilRingSceneTest, DrawsThePictureThenTheRingThenTheCutOutAdded) {
  MeshVertex ring[3] = {}, devil[3] = {};
  WORD ringTriangle[3] = {0, 1, 2}, devilTriangle[3] = {2, 1, 0};
  scene.ringVertices = ring;
  scene.ringVertexCount = 3;
  scene.ringIndices = ringTriangle;
  scene.ringIndexCount = 3;
  scene.devilVertices = devil;
  scene.devilVertexCount = 3;
  scene.devilIndices = devilTriangle;
  scene.devilIndexCount = 3;
  // Starts as FALSE so that the TRUE recorded with the cut-out's draw can only come from Render.
  device.renderStates[D3DRENDERSTATE_NORMALIZENORMALS] = FALSE;
  scene.Update(1.0f);
  // Drops the calls made by Update, leaving exactly one Render to compare.
  device.calls.clear();
  scene.Render();

  const std::vector<RecordedCall> expected = {
      {"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0},
      {"BeginScene"},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
      {"SetRenderState", D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
      {"SetRenderState", D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE},
      {"SetTexture", 0},
      {"DrawPrimitive", D3DPT_TRIANGLESTRIP, 4},
      {"SetRenderState", D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {"SetRenderState", D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
      {"SetTexture", 0},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 3},
      {"SetTexture", 0},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetRenderState", D3DRENDERSTATE_NORMALIZENORMALS, TRUE},
      {"DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 3},
      {"EndScene"},
  };
  EXPECT_EQ(device.calls, expected);

  ASSERT_EQ(device.draws.size(), 3u);
  const RecordedDraw& picture = device.draws[0];
  EXPECT_EQ(picture.vertices, DevilRingBackdrop);
  EXPECT_EQ(picture.vertexFormat, SCREEN_VERTEX_FORMAT);
  EXPECT_EQ(picture.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_FALSE});

  const RecordedDraw& ringDraw = device.draws[1];
  EXPECT_EQ(ringDraw.vertices, ring);
  EXPECT_EQ(ringDraw.indices, ringTriangle);
  // Both meshes go through the same world transform slot, so each draw is checked against the
  // matrix recorded with it, not the one the device ends up holding.
  EXPECT_TRUE(SameMatrix(ringDraw.world, scene.ringWorld));
  const RecordedDraw& devilDraw = device.draws[2];
  EXPECT_EQ(devilDraw.vertices, devil);
  EXPECT_EQ(devilDraw.indices, devilTriangle);
  EXPECT_TRUE(SameMatrix(devilDraw.world, scene.devilWorld));
  EXPECT_EQ(devilDraw.renderStates[D3DRENDERSTATE_NORMALIZENORMALS], DWORD{TRUE});
  for (const RecordedDraw* draw : {&ringDraw, &devilDraw}) {
    EXPECT_EQ(draw->vertexFormat, MESH_VERTEX_FORMAT);
    EXPECT_EQ(draw->alphaBlendEnable, 1u);
    // Render switches blending on but never sets the factors; these are the ones left by Activate.
    EXPECT_EQ(draw->sourceBlend, DWORD{D3DBLEND_ONE});
    EXPECT_EQ(draw->destinationBlend, DWORD{D3DBLEND_ONE});
    EXPECT_EQ(draw->renderStates[D3DRENDERSTATE_CULLMODE], DWORD{D3DCULL_CCW});
    EXPECT_EQ(draw->renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_TRUE});
  }
}

// The drawn ring and the sources come from two files: the blend stops at the shorter, the draw
// covers the drawn ring's own vertices.
TEST_F(DevilRingSceneTest, TheBlendStopsAtTheShortestArrayAndTheDrawTakesTheDrawnCount) {
  MeshVertex drawn[3] = {{}, {}, {7, 7, 7, 0, 0, 1, 9, 9}};
  // One array serves as all three sources, so whatever the weight w, each result is w × 1 + (1 -
  // w) × 1 = 1 and the test does not depend on the clock.
  MeshVertex source[2] = {{1, 1, 1, 0, 0, 1, 0, 0}, {1, 1, 1, 0, 0, 1, 0, 0}};
  WORD triangle[3] = {0, 1, 2};
  scene.ringVertices = drawn;
  scene.ringVertexCount = 3;
  scene.ringIndices = triangle;
  scene.ringIndexCount = 3;
  scene.morphRingA = source;
  scene.morphRingBase = source;
  scene.morphRingB = source;
  scene.morphVertexCount = 2;

  scene.Update(0.0f);
  EXPECT_EQ(drawn[1].x, 1.0f);
  // Keeping its 7 shows that the third vertex was not blended, which would have read past the two
  // source vertices.
  EXPECT_EQ(drawn[2].x, 7.0f);
  scene.Render();
  ASSERT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(device.draws[1].vertexCount, 3u);
}

TEST_F(DevilRingSceneTest, RunsWithoutMeshes) {
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(scene.Update(0.5f * frame), 0);
    EXPECT_EQ(scene.Render(), 0);
  }
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
  // Three draws in each of three frames: a missing mesh still gets its draw call, with zero
  // counts, instead of being skipped. The list is not cleared between frames, so indices 1 and 2
  // below are the ring and cut-out of the first.
  ASSERT_EQ(device.draws.size(), 9u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(device.draws[i].vertexCount, 0u);
    EXPECT_EQ(device.draws[i].indexCount, 0u);
  }
}

}  // namespace

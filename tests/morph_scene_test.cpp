#include "scenes/morph_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "assets/texture_registry.h"
#include "support/matrix_checks.h"
#include "support/recording_device.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Opens the scene's arrays and matrices to the tests, which hand it small vertex arrays in
// place of the embedded meshes.
class SceneProbe : public MorphScene {
 public:
  using MorphScene::morphCube;
  using MorphScene::morphSphere;
  using MorphScene::morphSpindle;
  using MorphScene::morphVertexCount;
  using MorphScene::roomVertices;
  using MorphScene::roomWorld;
  using MorphScene::shapeIndexCount;
  using MorphScene::shapeIndices;
  using MorphScene::shapeVertexCount;
  using MorphScene::shapeVertices;
  using MorphScene::shapeWorld;
};

class MorphSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MorphClock = 0.0f;
    scene.Activate(&device);
    device.calls.clear();
  }
  void TearDown() override { MorphClock = 0.0f; }

  RecordingDevice device;
  SceneProbe scene;
};

TEST_F(MorphSceneTest, ActivationSetsTheUnlitAdditiveReadyStatesAndTheNearFarPlane) {
  RecordingDevice fresh;
  SceneProbe activated;
  EXPECT_EQ(activated.Activate(&fresh), 1);

  const std::vector<RecordedCall> expected = {
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
      {"LightEnable", 0, FALSE},
      {"SetRenderState", D3DRENDERSTATE_LIGHTING, FALSE},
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
  EXPECT_EQ(fresh.calls, expected);
  // The far plane lies at 2000, not at the 5000 of the other scenes.
  EXPECT_FLOAT_EQ(fresh.transforms[D3DTRANSFORMSTATE_PROJECTION]._33, 2000.0f / 1999.0f);
  EXPECT_FLOAT_EQ(fresh.transforms[D3DTRANSFORMSTATE_PROJECTION]._43, -2000.0f / 1999.0f);
}

// One drawn vertex and its three sources. A source that must play no part holds NaN, which
// would spread into the result if it were blended in, even with weight 0.
TEST_F(MorphSceneTest, TheSineOfTheClockChoosesTheShapeAndItsWeight) {
  enum Source { Cube, Spindle, Either };
  struct Case {
    float clockBefore;  // the update adds 0.003
    Source source;
    float weight;
    const char* shows;
  };
  const Case cases[] = {
      {kPi / 5 - 0.003f, Cube, 1.0f, "the cube"},
      {2 * kPi / 5 - 0.003f, Either, 0.0f, "the sphere (the sine's sign is rounding here)"},
      {3 * kPi / 5 - 0.003f, Spindle, 1.0f, "the spindle"},
      {-0.003f, Cube, 0.0f, "the sphere, by the cube branch: the sine is exactly 0"},
      {0.0f, Cube, 0.0074999f, "the first frame: barely off the sphere towards the cube"},
      {1.5f - 0.003f, Spindle, 0.5715613f, "half way to the spindle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    const MeshVertex sphere = {10, 20, 30, 40, 50, 60, 0, 0};
    const MeshVertex source = {1, 2, 3, 4, 5, 6, 0, 0};
    const MeshVertex unused = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0, 0};
    MeshVertex cube = c.source != Spindle ? source : unused;
    MeshVertex spindle = c.source != Cube ? source : unused;
    MeshVertex rest = sphere;
    MeshVertex drawn = {0, 0, 0, 0, 0, 0, 0.25f, 0.75f};
    scene.shapeVertices = &drawn;
    scene.shapeVertexCount = 0;  // no sphere map: the coordinates must stay as they were
    scene.morphCube = &cube;
    scene.morphSphere = &rest;
    scene.morphSpindle = &spindle;
    scene.morphVertexCount = 1;
    MorphClock = c.clockBefore;

    scene.Update(0.0f);

    const float* result = &drawn.x;
    for (int k = 0; k < 6; ++k) {
      const float expected = c.weight * (&source.x)[k] + (1.0f - c.weight) * (&sphere.x)[k];
      EXPECT_NEAR(result[k], expected, 5e-6f * std::fabs(expected) + 1e-5f) << "clock " << MorphClock << ", float " << k;
    }
    EXPECT_EQ(drawn.tu, 0.25f);
    EXPECT_EQ(drawn.tv, 0.75f);
  }
}

// The drawn shape and the sources come from two files: the blend stops at the shorter, the draw
// and the reflection cover the drawn shape's own vertices.
TEST_F(MorphSceneTest, TheBlendStopsAtTheShortestArrayAndTheDrawTakesTheDrawnCount) {
  MeshVertex drawn[3] = {{}, {}, {7, 7, 7, 0, 0, -1, 9, 9}};
  MeshVertex cube[2] = {{1, 1, 1, 0, 0, -1, 0, 0}, {1, 1, 1, 0, 0, -1, 0, 0}};
  MeshVertex sphere[2] = {cube[0], cube[1]};
  WORD triangle[3] = {0, 1, 2};
  scene.shapeVertices = drawn;
  scene.shapeVertexCount = 3;
  scene.shapeIndices = triangle;
  scene.shapeIndexCount = 3;
  scene.morphCube = cube;
  scene.morphSphere = sphere;
  scene.morphSpindle = cube;
  scene.morphVertexCount = 2;
  device.transforms[D3DTRANSFORMSTATE_WORLD] = IDENTITY_MATRIX;
  device.transforms[D3DTRANSFORMSTATE_VIEW] = IDENTITY_MATRIX;

  scene.Update(0.0f);
  EXPECT_EQ(drawn[1].x, 1.0f);
  EXPECT_EQ(drawn[2].x, 7.0f);  // past the sources: untouched by the blend
  EXPECT_EQ(drawn[2].tu, 0.5f);  // but reflected like the rest
  EXPECT_EQ(drawn[2].tv, 0.5f);

  scene.Render();
  ASSERT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(device.draws[2].vertices, drawn);
  EXPECT_EQ(device.draws[2].vertexCount, 3u);
  EXPECT_EQ(device.draws[2].indexCount, 3u);
}

TEST_F(MorphSceneTest, TheGlassSlidesAlongXByAFixedStepPerFrame) {
  float clock = 0.0f;
  for (int update = 1; update <= 700; ++update) {
    scene.Update(update % 2 ? 1000.0f : -3.0f);  // the time plays no part
    clock += 0.003f;
    const float h = clock * 0.5f;
    ASSERT_EQ(MorphClock, clock) << update;
    for (const int i : {0, 1, 4, 5}) ASSERT_EQ(scene.roomVertices[i].tu, -h) << "vertex " << i << ", update " << update;
    for (const int i : {2, 3, 6, 7})
      ASSERT_EQ(scene.roomVertices[i].tu, 1.0f - h) << "vertex " << i << ", update " << update;
  }
  const float tv[8] = {1, 0, 1, 0, 1, 0, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(scene.roomVertices[i].tv, tv[i]) << i;

  // The clock goes on, but activation lays the glass back where it started.
  scene.Activate(&device);
  EXPECT_EQ(scene.roomVertices[0].tu, 0.0f);
  EXPECT_EQ(scene.roomVertices[2].tu, 1.0f);
  EXPECT_EQ(MorphClock, clock);
}

TEST_F(MorphSceneTest, TheRoomIsAFloorAndACeilingOfTheSameSquare) {
  for (int i = 0; i < 8; ++i) {
    const MeshVertex& v = scene.roomVertices[i];
    EXPECT_EQ(std::fabs(v.x), 1600.0f) << i;
    EXPECT_EQ(std::fabs(v.z), 1600.0f) << i;
    EXPECT_EQ(v.y, i < 4 ? -120.0f : 120.0f) << i;
    EXPECT_EQ(v.ny, 1.0f) << i;
    // tu 0 on the −x side, tv 1 on the −z side.
    EXPECT_EQ(v.tu, v.x < 0 ? 0.0f : 1.0f) << i;
    EXPECT_EQ(v.tv, v.z < 0 ? 1.0f : 0.0f) << i;
  }
  EXPECT_EQ(scene.roomVertices[1].z, 1600.0f);
  EXPECT_EQ(scene.roomVertices[2].x, 1600.0f);
}

TEST_F(MorphSceneTest, TheShapeTumblesAboutXWithTheTimeAndTheRoomStays) {
  struct Case {
    float time;
    float angle;
  };
  const Case cases[] = {{kPi / 2, 0.0f}, {kPi / 2 + 0.5f, 0.5f}, {0.0f, -kPi / 2}, {100.0f, 100.0f - kPi / 2}};
  for (const Case& c : cases) {
    scene.Update(c.time);
    Matrix4 expected = IDENTITY_MATRIX;
    expected._22 = std::cos(c.angle);
    expected._23 = std::sin(c.angle);
    expected._32 = -std::sin(c.angle);
    expected._33 = std::cos(c.angle);
    ExpectMatrixNear(scene.shapeWorld, expected, 2e-5f, "shape");
    EXPECT_TRUE(SameMatrix(scene.roomWorld, IDENTITY_MATRIX));
  }
}

// The reflection is computed through the transforms the device holds when Update starts, before
// the new view is handed over.
TEST_F(MorphSceneTest, TheReflectionIsComputedBeforeTheNewView) {
  MeshVertex shape[1] = {{0, 0, 0, 0, 0, -1, 0, 0}};
  scene.shapeVertices = shape;
  scene.shapeVertexCount = 1;
  scene.Update(1.0f);
  std::vector<std::string> order;
  for (const RecordedCall& call : device.calls)
    if (call.operation == "GetTransform" || call.operation == "SetTransform") order.push_back(call.operation);
  EXPECT_EQ(order, (std::vector<std::string>{"GetTransform", "GetTransform", "SetTransform"}));
}

TEST_F(MorphSceneTest, DrawsFloorAndCeilingUnculledThenTheShapeCulled) {
  ASSERT_EQ(RegisterTexture("Devil.bmp", 0, 0), S_OK);
  auto* devilSurface = reinterpret_cast<IDirectDrawSurface7*>(&device);  // never called: a marker
  FindTexture("Devil.bmp")->surface = devilSurface;

  MeshVertex shape[3] = {};
  WORD triangle[3] = {0, 1, 2};
  scene.shapeVertices = shape;
  scene.shapeVertexCount = 3;
  scene.shapeIndices = triangle;
  scene.shapeIndexCount = 3;
  scene.Update(2.0f);
  device.calls.clear();
  scene.Render();

  FindTexture("Devil.bmp")->surface = nullptr;
  RemoveTexture("Devil.bmp");

  const std::vector<RecordedCall> expected = {
      {"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0},
      {"BeginScene"},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTexture", 0},
      {"DrawPrimitive", D3DPT_TRIANGLESTRIP, 4},
      {"DrawPrimitive", D3DPT_TRIANGLESTRIP, 4},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {"SetTexture", 0},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 3},
      {"EndScene"},
  };
  EXPECT_EQ(device.calls, expected);

  ASSERT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(device.draws[0].vertices, scene.roomVertices);
  EXPECT_EQ(device.draws[1].vertices, scene.roomVertices + 4);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(device.draws[i].vertexFormat, MESH_VERTEX_FORMAT);
    EXPECT_NE(device.draws[i].texture, devilSurface) << "the room is glass";
    EXPECT_TRUE(SameMatrix(device.draws[i].world, scene.roomWorld));
  }
  const RecordedDraw& shapeDraw = device.draws[2];
  EXPECT_EQ(shapeDraw.vertices, shape);
  EXPECT_EQ(shapeDraw.indices, triangle);
  EXPECT_EQ(shapeDraw.texture, devilSurface);
  EXPECT_TRUE(SameMatrix(shapeDraw.world, scene.shapeWorld));
  // What it inherits from activation: unlit, depth-tested, opaque, texture colour alone.
  for (const RecordedDraw& draw : device.draws) {
    EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_LIGHTING], 0u);
    EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_TRUE});
    EXPECT_EQ(draw.alphaBlendEnable, 0u);
    EXPECT_EQ(draw.stageStates[D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});
  }
}

// Before its meshes and tracks are loaded, or with a mesh the loader left empty, the scene has
// no arrays and no tracks; it still runs its frames and draws only the room.
TEST_F(MorphSceneTest, RunsWithoutMeshesOrTracks) {
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(scene.Update(0.5f * frame), 0);
    EXPECT_EQ(scene.Render(), 0);
  }
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
  ASSERT_EQ(device.draws.size(), 9u);
  EXPECT_EQ(device.draws.back().vertexCount, 0u);
  EXPECT_EQ(device.draws.back().indexCount, 0u);
}

}  // namespace

/*
 * Runs the scene against a device that records calls, draws and states instead of drawing, and
 * compares the record with expected values. Two sources of motion are kept apart: Update adds a
 * fixed step to the global HengeClock, which drives the camera and the sliding glass, while the
 * time passed in turns the canopy and the figure. Render then draws with the matrices and vertices
 * Update left behind, so Update comes first in a frame. HengeClock and HengeLight outlive a scene
 * and are reset around the tests.
 */
#include "scenes/henge_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "support/named_textures.h"
#include "support/matrix_checks.h"
#include "support/recording_device.h"
#include "support/track_text.h"

namespace {

constexpr float kPi = 3.14159265f;

// Adds no state or behaviour. The using-declarations make inherited members public, so tests can
// plug in their own tracks and vertex arrays and read the matrices.
class SceneProbe : public HengeScene {
 public:
  using HengeScene::canopyIndexCount;
  using HengeScene::canopyIndices;
  using HengeScene::canopyVertexCount;
  using HengeScene::canopyVertices;
  using HengeScene::canopyWorld;
  using HengeScene::eye;
  using HengeScene::figureIndexCount;
  using HengeScene::figureIndices;
  using HengeScene::figureVertexCount;
  using HengeScene::figureVertices;
  using HengeScene::figureWorld;
  using HengeScene::floorVertices;
  using HengeScene::frontLight;
  using HengeScene::groundWorld;
  using HengeScene::hengeMesh;
  using HengeScene::posSpline;
  using HengeScene::projection;
  using HengeScene::target;
  using HengeScene::targetSpline;
  using HengeScene::up;
  using HengeScene::upSpline;
};

void ExpectPoint(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
  // A tolerance of 0 demands exact equality, which callers use where the expected value comes from
  // the same arithmetic.
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// One opaque, untextured triangle standing in for the stones.
std::unique_ptr<MeshFile> OneTriangleMesh() {
  auto file = std::make_unique<MeshFile>();
  file->root = std::make_unique<MeshObject>();
  MeshObject& node = *file->root;
  node.hasMesh = 1;
  node.vertexCount = 3;
  // The array form of make_unique zeroes its elements, so the three corners coincide. That is
  // enough for a device that records the draw.
  node.vertices = std::make_unique<MeshVertex[]>(3);
  node.indexCount = 3;
  node.indices = std::make_unique<WORD[]>(3);
  node.materialCount = 1;
  // Full alpha marks the material as opaque, and the drawing test counts on a single, unblended
  // draw for the stones.
  node.materials[0].material.dcvDiffuse.a = 1.0f;
  node.materials[0].indexCount = 3;
  return file;
}

class HengeSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is global and must be zero before Activate, which already sends a view transform.
    // The record is emptied last so that a test sees only calls it caused itself.
    HengeClock = 0.0f;
    scene.Activate(&device);
    textures.MakeSurfaces();
    device.calls.clear();
  }
  void TearDown() override {
    HengeClock = 0.0f;
    HengeLight = D3DLIGHT7{};
  }

  // Members are destroyed in reverse order, so the scene goes first, while the device and the
  // textures still exist.
  RecordingDevice device;
  NamedTextures textures{"Wall2.bmp", "Glass.bmp", "Surface.bmp"};
  SceneProbe scene;
};

TEST_F(HengeSceneTest, ActivationSetsStatesLightsAndTransformsInOrder) {
  // This is the second activation, after the one in SetUp. The full list has to appear again, so a
  // scene can be re-entered and nothing is skipped as already set.
  EXPECT_EQ(scene.Activate(&device), 1);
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
      {"SetTextureStageState", D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {"SetTextureStageState", D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {"SetTextureStageState", D3DTSS_COLOROP, D3DTOP_MODULATE},
      {"LightEnable", 0, TRUE},
      {"LightEnable", 1, TRUE},
      {"SetRenderState", D3DRENDERSTATE_LIGHTING, TRUE},
      {"SetRenderState", D3DRENDERSTATE_AMBIENT, 0x20202020},
      {"SetLight", 0},
      {"SetLight", 1},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
  };
  EXPECT_EQ(device.calls, expected);

  struct LightCase {
    const D3DLIGHT7& light;
    Vec3 position;
  };
  const LightCase lights[] = {{HengeLight, Vec3(120, 0, 10)}, {scene.frontLight, Vec3(0, 0, 110)}};
  for (int index = 0; index < 2; ++index) {
    const D3DLIGHT7& light = lights[index].light;
    EXPECT_EQ(light.dltType, D3DLIGHT_POINT) << index;
    ExpectPoint(light.dvPosition, lights[index].position, 0.0f, "light position");
    // The record above holds just the light's number. Comparing the whole structure shows that the
    // device received the same light the scene keeps, down to its last field.
    EXPECT_EQ(std::memcmp(&device.lights[index], &light, sizeof light), 0) << index;
  }

  Matrix4 projection;
  ASSERT_EQ(BuildProjection(projection, kPi * 0.25f, 1.0f, 1.0f, 5000.0f), S_OK);
  EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_PROJECTION], projection));
  EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_WORLD], IDENTITY_MATRIX));

  // x, z, tu and tv of one square in strip order. Twelve vertices make three such squares, with i
  // / 4 as both layer and height: vertex 6 is corner 2 of layer 1, at (300, 1, -300).
  const float corners[4][4] = {{-300, -300, 0, 1}, {-300, 300, 0, 0}, {300, -300, 1, 1}, {300, 300, 1, 0}};
  for (int i = 0; i < 12; ++i) {
    const float* c = corners[i % 4];
    const MeshVertex expectedVertex = {c[0], static_cast<float>(i / 4), c[1], 0, 1, 0, c[2], c[3]};
    EXPECT_EQ(std::memcmp(&scene.floorVertices[i], &expectedVertex, sizeof expectedVertex), 0) << "vertex " << i;
  }
}

// The clock counts frames: the time handed to Update plays no part in the slide.
TEST_F(HengeSceneTest, TheGlassLayersSlideApartByTheFrame) {
  // The times jump about, go negative and grow huge, so any use of them in the slide would show at
  // once.
  const float times[] = {0.0f, 250.0f, -3.0f, 1e6f};
  float clock = 0.0f;
  for (int frame = 1; frame <= 9000; ++frame) {
    scene.Update(times[frame % 4]);
    // Adds up the step in float just as the scene has to. Computing frame * 0.005f would round
    // differently and break the exact comparison. After 9000 frames the clock is near 45 and the
    // slide near 22.5, with no wrapping back.
    clock += 0.005f;
    ASSERT_EQ(HengeClock, clock) << "frame " << frame;
    const float slide = clock * 0.5f;
    // The wall layer stands still. At a clock of 0.1 the slide is 0.05: the first glass layer runs
    // from -0.05 to 0.95 and the second from 0.95 to -0.05. The second is thus mirrored, and the
    // same shift moves its picture the other way.
    const float expectedTu[12] = {0, 0, 1, 1, -slide, -slide, 1 - slide, 1 - slide, 1 - slide, 1 - slide, -slide, -slide};
    for (int i = 0; i < 12; ++i) ASSERT_EQ(scene.floorVertices[i].tu, expectedTu[i]) << "frame " << frame << ", vertex " << i;
  }
  const float corners[4][3] = {{-300, -300, 1}, {-300, 300, 0}, {300, -300, 1}};
  for (int i = 0; i < 12; ++i) {
    if (i % 4 == 3) continue;
    EXPECT_EQ(scene.floorVertices[i].x, corners[i % 4][0]) << i;
    EXPECT_EQ(scene.floorVertices[i].z, corners[i % 4][1]) << i;
    EXPECT_EQ(scene.floorVertices[i].tv, corners[i % 4][2]) << i;
  }
}

TEST_F(HengeSceneTest, TheCameraFollowsTheClockNotTheTime) {
  // The last key repeats the first, which makes the path a closed loop. The up vector leans over
  // on the way, so the test also covers a rolling camera.
  scene.posSpline = TrackFromText("5\n4.001\n0 10 35 0\n1 60 15 -8\n2 30 15 -70\n3 60 15 50\n4 10 35 0\n");
  scene.targetSpline = TrackFromText("5\n4.001\n0 0 5 0\n1 0 15 0\n2 0 15 0\n3 0 100 0\n4 0 5 0\n");
  scene.upSpline = TrackFromText("5\n4.001\n0 0 1 0\n1 0 1 0.4\n2 0 1 1\n3 0 1 0.4\n4 0 1 0\n");
  const float times[] = {500.0f, 0.0f, 12.0f};
  // 300 steps of 0.005 bring the clock to about 1.5, past the second key, so more than one stretch
  // of the curves is sampled.
  for (int frame = 1; frame <= 300; ++frame) {
    scene.Update(times[frame % 3]);
    if (frame % 50 != 0) continue;
    Vec3 eye, target, up;
    // The clock is read after Update and the results must match exactly, so Update has to advance
    // the clock before it places the camera. The other order would lag by one step.
    EvaluateSpline(*scene.posSpline, HengeClock, eye);
    EvaluateSpline(*scene.targetSpline, HengeClock, target);
    EvaluateSpline(*scene.upSpline, HengeClock, up);
    ExpectPoint(scene.eye, eye, 0.0f, "eye");
    ExpectPoint(scene.target, target, 0.0f, "target");
    ExpectPoint(scene.up, up, 0.0f, "up");
    Matrix4 view;
    ASSERT_EQ(BuildLookAt(view, eye, target, up), S_OK);
    EXPECT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_VIEW], view)) << "frame " << frame;
  }
}

// Canopy: scale 11.8, turn by time/6 − π/4 about y, lowered by 40. Figure: scale 0.5, turn by
// −(time/3 − π/4). Ground: nothing at all.
TEST_F(HengeSceneTest, CanopyAndFigureTurnOppositeWaysWithTheTime) {
  struct Case {
    float time;
    float canopyAngle;
    float figureAngle;
  };
  // At 2.3561945, which is 3π/4, the canopy has turned by π/8 - π/4 = -π/8 and the figure by -(π/4
  // - π/4) = 0. The last row takes a longer time, past several full turns of the figure.
  const Case cases[] = {
      {0.0f, -kPi / 4, kPi / 4},
      {2.3561945f, -kPi / 8, 0.0f},  // 3π/4: the figure faces as built
      {6 * kPi, kPi - kPi / 4, -(2 * kPi - kPi / 4)},
      {190.0f, 190.0f / 6 - kPi / 4, -(190.0f / 3 - kPi / 4)},
  };
  for (const Case& c : cases) {
    scene.Update(c.time);
    const float cc = std::cos(c.canopyAngle), sc = std::sin(c.canopyAngle);
    const Matrix4& canopy = scene.canopyWorld;
    // The images of the origin and the three unit vectors fix the transform completely. The y axis
    // is lengthened but not turned, ending at 11.8 - 40 = -28.2.
    ExpectPoint(TransformPoint(canopy, Vec3(0, 0, 0)), Vec3(0, -40, 0), 1e-4f, "canopy centre");
    ExpectPoint(TransformPoint(canopy, Vec3(1, 0, 0)), Vec3(11.8f * cc, -40, -11.8f * sc), 2e-4f, "canopy x axis");
    ExpectPoint(TransformPoint(canopy, Vec3(0, 1, 0)), Vec3(0, 11.8f - 40, 0), 1e-4f, "canopy y axis");
    ExpectPoint(TransformPoint(canopy, Vec3(0, 0, 1)), Vec3(11.8f * sc, -40, 11.8f * cc), 2e-4f, "canopy z axis");
    EXPECT_EQ(canopy._44, 1.0f);

    const float cf = std::cos(c.figureAngle), sf = std::sin(c.figureAngle);
    const Matrix4& figure = scene.figureWorld;
    ExpectPoint(TransformPoint(figure, Vec3(0, 0, 0)), Vec3(0, 0, 0), 0.0f, "figure centre");
    ExpectPoint(TransformPoint(figure, Vec3(1, 0, 0)), Vec3(0.5f * cf, 0, -0.5f * sf), 2e-5f, "figure x axis");
    ExpectPoint(TransformPoint(figure, Vec3(0, 1, 0)), Vec3(0, 0.5f, 0), 0.0f, "figure y axis");
    EXPECT_EQ(figure._44, 1.0f);

    for (int entry = 0; entry < 16; ++entry)
      EXPECT_EQ(scene.groundWorld.At(entry / 4, entry % 4), IDENTITY_MATRIX.At(entry / 4, entry % 4)) << entry;
  }

  scene.Update(2.3561945f);
  for (int entry = 0; entry < 16; ++entry) {
    // In a 4 by 4 matrix counted row by row the diagonal entries are 0, 5, 10 and 15, the
    // multiples of 5. The last of them stays 1, because the scale does not touch it.
    const float expected = entry == 15 ? 1.0f : (entry % 5 == 0 ? 0.5f : 0.0f);
    EXPECT_NEAR(scene.figureWorld.At(entry / 4, entry % 4), expected, 1e-7f) << "a pure scale, entry " << entry;
  }
}

// The figure's reflection is seen through this frame's view and the world the last Render left.
TEST_F(HengeSceneTest, TheFigureReflectsThroughTheNewViewAndLastFramesFigure) {
  scene.posSpline = TrackFromText("5\n4.001\n0 10 35 -60\n1 60 15 -8\n2 30 15 -70\n3 -60 15 50\n4 10 35 -60\n");
  scene.targetSpline = TrackFromText("5\n4.001\n0 0 15 0\n1 0 15 0\n2 0 15 0\n3 0 15 0\n4 0 15 0\n");
  scene.upSpline = TrackFromText("5\n4.001\n0 0 1 0\n1 0 1 0\n2 0 1 0\n3 0 1 0\n4 0 1 0\n");
  // The texture coordinates start at 9, far outside the 0 to 1 of a reflection, so a vertex that
  // was passed over is easy to tell.
  MeshVertex figure[1] = {{0, 0, 0, 0, 0, 0, 9, 9}};
  WORD triangle[3] = {0, 0, 0};
  // The scene is lent pointers to arrays on the test's stack. They must stay alive through the
  // last Update and Render, and the scene must not free them.
  scene.figureVertices = figure;
  scene.figureVertexCount = 1;
  scene.figureIndices = triangle;
  scene.figureIndexCount = 3;

  scene.Update(1.0f);
  scene.Render();
  const Matrix4 lastFigure = scene.figureWorld;
  // The figure is drawn last, so its matrix is the world transform that Render leaves on the
  // device for the next Update.
  ASSERT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_WORLD], lastFigure));
  for (int frame = 0; frame < 60; ++frame) scene.Update(1.0f);  // moves the camera on
  scene.Render();

  // Aimed against the view axis of the next frame, so it is sure to be processed.
  Matrix4 nextView;
  {
    Vec3 eye, target, up;
    // Predicts the clock of the coming Update, which moves on by one step before the camera is
    // evaluated.
    const float clock = HengeClock + 0.005f;
    EvaluateSpline(*scene.posSpline, clock, eye);
    EvaluateSpline(*scene.targetSpline, clock, target);
    EvaluateSpline(*scene.upSpline, clock, up);
    ASSERT_EQ(BuildLookAt(nextView, eye, target, up), S_OK);
  }
  Matrix4 m;
  // World first, then view, as row vectors require. The figure's world is still the one from the
  // last Render.
  MultiplyMatrix(m, scene.figureWorld, nextView);
  // The third column gives depth in view space as a function of the model's normal. Its negated
  // unit vector is the normal that faces the viewer most directly.
  const float length = std::sqrt(m._13 * m._13 + m._23 * m._23 + m._33 * m._33);
  figure[0].nx = -m._13 / length;
  figure[0].ny = -m._23 / length;
  figure[0].nz = -m._33 / length;
  const Matrix4 previousView = device.transforms[D3DTRANSFORMSTATE_VIEW];
  scene.Update(4.0f);  // changes figureWorld, which the reflection must not use yet

  ASSERT_TRUE(SameMatrix(device.transforms[D3DTRANSFORMSTATE_VIEW], nextView));
  // If both views were equal, the test could not tell whether the new one or the old one was used.
  ASSERT_FALSE(SameMatrix(nextView, previousView));
  // The matrix is a rotation with a uniform scale and the normal lies along its depth axis, so x
  // and y come out near 0 and both coordinates near 0.5. A different view or a later figure matrix
  // would push them off centre. The y term is subtracted because v grows downwards.
  const float x = figure[0].nx * m._11 + figure[0].ny * m._21 + figure[0].nz * m._31;
  const float y = figure[0].nx * m._12 + figure[0].ny * m._22 + figure[0].nz * m._32;
  EXPECT_FLOAT_EQ(figure[0].tu, (x + 1.0f) * 0.5f);
  EXPECT_FLOAT_EQ(figure[0].tv, (1.0f - y) * 0.5f);
}

// Which of the render states each draw was made with.
struct DrawStates {
  DWORD lighting, ambient, cull, blend;
};

TEST_F(HengeSceneTest, DrawsStonesLitThenFloorGlassCanopyAndFigureUnlit) {
  scene.hengeMesh = OneTriangleMesh();
  const MeshVertex* stones = scene.hengeMesh->root->vertices.get();
  MeshVertex canopy[3] = {}, figure[3] = {};
  // The two index lists differ in order, so a mix-up of canopy and figure would not go unnoticed.
  WORD canopyTriangle[3] = {0, 1, 2}, figureTriangle[3] = {2, 1, 0};
  scene.canopyVertices = canopy;
  scene.canopyVertexCount = 3;
  scene.canopyIndices = canopyTriangle;
  scene.canopyIndexCount = 3;
  scene.figureVertices = figure;
  scene.figureVertexCount = 3;
  scene.figureIndices = figureTriangle;
  scene.figureIndexCount = 3;
  // Activation sets no blend factors, as its list of calls above shows, so the test supplies them.
  // The draws must then find them unchanged.
  device.renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  device.renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ONE;

  // The second pass starts from the states the first one left, which shows whether blending and
  // culling are put back for the stones.
  for (int frame = 0; frame < 2; ++frame) {
    // Whatever the frame before left, the stones are lit and the rest is not.
    device.renderStates[D3DRENDERSTATE_LIGHTING] = frame == 0 ? FALSE : TRUE;
    device.renderStates[D3DRENDERSTATE_AMBIENT] = 0xFFFFFFFF;
    scene.Update(10.0f + frame);
    // Cleared after Update, which sends the view transform; otherwise Clear would not be the first
    // call on record.
    device.calls.clear();
    device.draws.clear();
    EXPECT_EQ(scene.Render(), 0);

    EXPECT_EQ(device.calls[0], (RecordedCall{"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0}));
    EXPECT_EQ(device.calls[1], (RecordedCall{"BeginScene"}));
    ASSERT_GE(device.calls.size(), 4u);
    // Glass, canopy and figure are drawn with culling off. It is switched back on at the end
    // because the next frame's stones are drawn with it.
    EXPECT_EQ(device.calls[device.calls.size() - 2], (RecordedCall{"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}));
    EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));

    ASSERT_EQ(device.draws.size(), 6u) << "frame " << frame;
    struct Expected {
      const void* vertices;
      D3DPRIMITIVETYPE type;
      IDirectDrawSurface7* texture;
      const Matrix4* world;
      DrawStates states;
    };
    const DWORD ambient = 0x20202020;
    // Opaque stones and wall go first and fill the depth buffer, so the blended layers mix with
    // what lies behind them. The figure comes after the glass, with blending off again.
    const Expected expected[6] = {
        {stones, D3DPT_TRIANGLELIST, nullptr, &scene.groundWorld, {TRUE, ambient, D3DCULL_CCW, FALSE}},
        {&scene.floorVertices[0], D3DPT_TRIANGLESTRIP, textures["Wall2.bmp"], &scene.groundWorld,
         {FALSE, ambient, D3DCULL_CCW, FALSE}},
        {&scene.floorVertices[4], D3DPT_TRIANGLESTRIP, textures["Glass.bmp"], &scene.groundWorld,
         {FALSE, ambient, D3DCULL_NONE, TRUE}},
        {&scene.floorVertices[8], D3DPT_TRIANGLESTRIP, textures["Glass.bmp"], &scene.groundWorld,
         {FALSE, ambient, D3DCULL_NONE, TRUE}},
        {canopy, D3DPT_TRIANGLELIST, textures["Glass.bmp"], &scene.canopyWorld, {FALSE, ambient, D3DCULL_NONE, TRUE}},
        {figure, D3DPT_TRIANGLELIST, textures["Surface.bmp"], &scene.figureWorld,
         {FALSE, ambient, D3DCULL_NONE, FALSE}},
    };
    for (int i = 0; i < 6; ++i) {
      const RecordedDraw& draw = device.draws[i];
      const Expected& e = expected[i];
      EXPECT_EQ(draw.vertices, e.vertices) << "draw " << i;
      EXPECT_EQ(draw.type, e.type) << "draw " << i;
      EXPECT_EQ(draw.vertexFormat, MESH_VERTEX_FORMAT) << "draw " << i;
      // The texture of the stones' draw is left out of the comparison, because their triangle
      // names none.
      if (i > 0) {
        EXPECT_EQ(draw.texture, e.texture) << "draw " << i;
      }
      EXPECT_TRUE(SameMatrix(draw.world, *e.world)) << "draw " << i;
      EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_LIGHTING], e.states.lighting) << "draw " << i;
      EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_AMBIENT], e.states.ambient) << "draw " << i;
      EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_CULLMODE], e.states.cull) << "draw " << i;
      EXPECT_EQ(draw.alphaBlendEnable, e.states.blend) << "draw " << i;
      EXPECT_EQ(draw.sourceBlend, DWORD{D3DBLEND_ONE}) << "draw " << i;
      EXPECT_EQ(draw.destinationBlend, DWORD{D3DBLEND_ONE}) << "draw " << i;
    }
    for (int i = 1; i < 4; ++i) EXPECT_EQ(device.draws[i].vertexCount, 4u) << "floor layer " << i;
    EXPECT_EQ(device.draws[4].indices, canopyTriangle);
    EXPECT_EQ(device.draws[5].indices, figureTriangle);
  }
}

// Before loading, or with a mesh or track missing, the scene still runs its frames: the floor
// is drawn, and canopy and figure come to nothing.
TEST(HengeSceneWithoutAssets, RunsAndDrawsOnlyTheFloor) {
  // This test does without the fixture: no tracks, no meshes and no texture surfaces are set up.
  // It therefore resets the two globals itself at the end.
  RecordingDevice device;
  SceneProbe scene;
  EXPECT_EQ(scene.Activate(&device), 1);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(scene.Update(0.5f * frame), 0);
    EXPECT_EQ(scene.Render(), 0);
  }
  // A look-at whose eye sits on its target can divide by zero, so missing tracks must still lead
  // to a view without NaN or infinity.
  for (int entry = 0; entry < 16; ++entry)
    EXPECT_TRUE(std::isfinite(device.transforms[D3DTRANSFORMSTATE_VIEW].At(entry / 4, entry % 4))) << entry;
  // Three frames of five draws: three floor layers, then canopy and figure with no indices. The
  // stones add nothing, so in the last frame the empty draws are numbers 13 and 14.
  ASSERT_EQ(device.draws.size(), 15u);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(device.draws[frame * 5 + 3].indexCount, 0u);
    EXPECT_EQ(device.draws[frame * 5 + 4].indexCount, 0u);
  }
  EXPECT_EQ(device.calls.back(), (RecordedCall{"EndScene"}));
  HengeClock = 0.0f;
  HengeLight = D3DLIGHT7{};
}

}  // namespace

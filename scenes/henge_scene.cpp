/*
 * Draws a stone circle under two moving light systems of motion: the camera and the sliding glass
 * follow HengeClock, which counts updates, while the canopy and figure turn by the time passed in.
 * A slower frame rate therefore slows the walk but not the turning. Activate lays out the floor
 * strips and device states, Update moves the camera, texture coordinates and world matrices, and
 * Render draws from them. Update's reflection step also reads the world matrix Render left on the
 * device, so the two must alternate.
 */
#include "scenes/henge_scene.h"

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

// Activate does not reset this, so a second activation carries on along the path from where it
// stopped.
float HengeClock = 0.0f;
D3DLIGHT7 HengeLight = {};

namespace {

// Starting angle of the two turning objects. It is tied to the field of view, so changing that
// constant also shifts their starting positions.
constexpr float kQuarterPi = SCENE_FIELD_OF_VIEW;
constexpr float kClockStep = 0.005f;
constexpr float kSlideRate = 0.5f;  // texture widths per clock unit: 0.0025 per frame
// A full turn takes about 37.7 seconds, against 18.8 for the figure.
constexpr float kCanopyTurnRate = 0.16666667f;  // radians per second
constexpr float kFigureTurnRate = 0.33333334f;  // radians per second, the other way
constexpr float kCanopyScale = 11.8f;           // 200 units across become about 2360
constexpr Vec3 kCanopyOffset(0.0f, -40.0f, 0.0f);
constexpr float kFigureScale = 0.5f;
constexpr DWORD kAmbient = 0x20202020;
constexpr float kFloorHalfSize = 300.0f;

}  // namespace

// The empty name finds each file's first unnamed node: its one mesh.
int HengeScene::LoadMeshes() {
  hengeMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Henge1", *hengeMesh);

  canopyMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Nebula1", *canopyMesh);
  // The arrays belong to canopyMesh, which has to outlive these raw pointers.
  GetMeshVertices(*canopyMesh, "", &canopyVertices, &canopyVertexCount);
  GetMeshIndices(*canopyMesh, "", &canopyIndices, &canopyIndexCount);

  figureMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Flygrl", *figureMesh);
  GetMeshVertices(*figureMesh, "", &figureVertices, &figureVertexCount);
  GetMeshIndices(*figureMesh, "", &figureIndices, &figureIndexCount);
  return 0;
}

int HengeScene::LoadSplines() {
  LoadCameraTracks("POS5", "TARGET5", "UPVEC5", posSpline, targetSpline, upSpline);
  return 0;
}

// The blend factors are left as they are: the scenes before this one leave ONE/ONE, so the
// glass adds its colour onto what lies behind it.
int HengeScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  SetLinearFiltering(device);
  SetDepthTestedStates(device, D3DCULL_CCW);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The vertices carry no diffuse colour, so with lighting off Direct3D supplies white and the
  // product is the plain texture; on the lit stones it is texture times light.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  InitLight(HengeLight, D3DLIGHT_POINT, 120.0f, 0.0f, 10.0f);
  InitLight(frontLight, D3DLIGHT_POINT, 0.0f, 0.0f, 110.0f);
  device->LightEnable(0, TRUE);
  device->LightEnable(1, TRUE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, kAmbient);
  device->SetLight(0, &HengeLight);
  device->SetLight(1, &frontLight);

  SetStartTransforms(5000.0f);

  const float corners[4][4] = {
      // x, z, tu, tv
      {-kFloorHalfSize, -kFloorHalfSize, 0.0f, 1.0f},
      {-kFloorHalfSize, kFloorHalfSize, 0.0f, 0.0f},
      {kFloorHalfSize, -kFloorHalfSize, 1.0f, 1.0f},
      {kFloorHalfSize, kFloorHalfSize, 1.0f, 0.0f},
  };
  for (int layer = 0; layer < 3; ++layer) {
    for (int corner = 0; corner < 4; ++corner) {
      const float* c = corners[corner];
      // Layer 2, corner 1 becomes vertex 9 at (-300, 2, 300). The one-unit gaps keep the layers
      // from competing at equal depth. Update overwrites tu for vertices 4 to 11, so only the
      // floor keeps the values from the table.
      floorVertices[layer * 4 + corner] =
          MeshVertex{c[0], static_cast<float>(layer), c[1], 0.0f, 1.0f, 0.0f, c[2], c[3]};
    }
  }
  return 1;
}

int HengeScene::Update(float time) {
  HengeClock += kClockStep;
  eye = EvaluateTrack(posSpline, HengeClock);
  target = EvaluateTrack(targetSpline, HengeClock);
  up = EvaluateTrack(upSpline, HengeClock);
  SetViewFromCamera();

  // The middle layer slides one way; the top one, mirrored in u, the other.
  const float slide = HengeClock * kSlideRate;
  // After 200 updates from zero the clock is 1 and slide is 0.5: this layer runs from -0.5 to 0.5
  // across x, the top one from 0.5 to -0.5. Values outside 0 to 1 rely on wrapping texture
  // addressing.
  floorVertices[4].tu = floorVertices[5].tu = -slide;
  floorVertices[6].tu = floorVertices[7].tu = 1.0f - slide;
  floorVertices[8].tu = floorVertices[9].tu = 1.0f - slide;
  floorVertices[10].tu = floorVertices[11].tu = -slide;

  Matrix4 rotation;
  SetRotationY(rotation, time * kCanopyTurnRate - kQuarterPi);
  ComposeWorld(canopyWorld, Vec3(kCanopyScale, kCanopyScale, kCanopyScale), rotation, kCanopyOffset);
  SetRotationY(rotation, 0.0f);
  ComposeWorld(groundWorld, Vec3(1.0f, 1.0f, 1.0f), rotation, Vec3(0.0f, 0.0f, 0.0f));
  // The whole angle is negated, offset included, so at time 0 the figure stands a half-turn's
  // quarter, +π/4, where the canopy stands at -π/4.
  SetRotationY(rotation, -(time * kFigureTurnRate - kQuarterPi));
  ComposeWorld(figureWorld, Vec3(kFigureScale, kFigureScale, kFigureScale), rotation, Vec3(0.0f, 0.0f, 0.0f));

  // Through this frame's view and the world the last Render left: last frame's figure.
  ApplySphereMap(figureVertices, figureVertexCount);
  return 0;
}

// Only the stones are lit; floor, glass and figure show their texture as it is.
int HengeScene::Render() {
  if (!BeginFrame()) return 0;

  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &groundWorld);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, kAmbient);
  // The pointer is null until LoadMeshes has run, and no zero count guards this draw.
  if (hengeMesh) DrawMeshFile(*hengeMesh, device);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, kAmbient);

  device->SetTexture(0, GetTextureSurface("Wall2.bmp"));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, &floorVertices[0], 4, 0);

  // The glass has to show from below as well as above, and the canopy from inside.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, GetTextureSurface("Glass.bmp"));
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, &floorVertices[4], 4, 0);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, &floorVertices[8], 4, 0);

  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &canopyWorld);
  device->SetTexture(0, GetTextureSurface("Glass.bmp"));
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, canopyVertices, canopyVertexCount,
                               canopyIndices, canopyIndexCount, 0);

  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &figureWorld);
  device->SetTexture(0, GetTextureSurface("Surface.bmp"));
  // Ends the additive drawing for the opaque figure, and for the stones and floor of the next
  // frame, which do not set this state themselves.
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, figureVertices, figureVertexCount,
                               figureIndices, figureIndexCount, 0);

  // The next frame's stones and floor rely on this, as Render sets no cull mode before drawing
  // them.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->EndScene();
  return 0;
}

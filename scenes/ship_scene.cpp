#include "scenes/ship_scene.h"

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

ScreenVertex ShipBackdrop[4] = {};

namespace {

// The camera runs on seconds, not frames: a lap of the position track (4.001) takes 12.003 s,
// a swing of the up track (10.001) 20.002 s.
constexpr float kPathRate = 0.33333334f;
constexpr float kRollRate = 0.5f;
constexpr float kFarPlane = 700.0f;

}  // namespace

// The empty name finds the file's first unnamed node: its one mesh.
int ShipScene::LoadMeshes() {
  shipMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Ship", *shipMesh);
  GetMeshVertices(*shipMesh, "", &shipVertices, &shipVertexCount);
  GetMeshIndices(*shipMesh, "", &shipIndices, &shipIndexCount);
  return 0;
}

int ShipScene::LoadSplines() {
  LoadCameraTracks("POS8", "TARGET8", "UPVEC8", posSpline, targetSpline, upSpline);
  return 0;
}

// Lighting, ambient level and the stage's operation and filters stay as the scenes before
// left them: the ship shows the reflection picture as it is.
int ShipScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  FillBackdropQuad(device, ShipBackdrop, NEBULA_BACKDROP);
  SetStartTransforms(kFarPlane);
  device->LightEnable(0, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
  device->SetTexture(0, GetTextureSurface("Envi.bmp"));
  CreateTextureSurfaces(device);
  return 1;
}

int ShipScene::Reattach(IDirect3DDevice7* newDevice) {
  Scene::Reattach(newDevice);
  FillBackdropQuad(device, ShipBackdrop, NEBULA_BACKDROP);
  return 1;
}

int ShipScene::Update(float time) {
  const float pathTime = (time + 1.0f) * kPathRate;
  const float rollTime = (time + 1.0f) * kRollRate;
  eye = EvaluateTrack(posSpline, pathTime);
  target = EvaluateTrack(targetSpline, pathTime);
  up = EvaluateTrack(upSpline, rollTime);
  SetViewFromCamera();
  // Through this frame's view and the identity world that Activate set.
  ApplySphereMap(shipVertices, shipVertexCount);
  return 0;
}

// Culling stays off after the backdrop: both faces of every triangle of the ship are drawn.
int ShipScene::Render() {
  if (!BeginFrame()) return 0;

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  DrawBackdropQuad(device, ShipBackdrop, NEBULA_BACKDROP);

  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  device->SetTexture(0, GetTextureSurface("Envi.bmp"));
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, shipVertices, shipVertexCount, shipIndices,
                               shipIndexCount, 0);

  device->EndScene();
  return 0;
}

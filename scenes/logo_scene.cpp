#include "scenes/logo_scene.h"

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

float LogoClock = 0.0f;
ScreenVertex LogoBackdrop[4] = {};

namespace {

constexpr float kClockStep = 0.011f;

}  // namespace

// The empty name finds each file's first unnamed node: its one mesh.
int LogoScene::LoadMeshes() {
  behindMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Behind", *behindMesh);
  GetMeshVertices(*behindMesh, "", &behindVertices, &behindVertexCount);
  GetMeshIndices(*behindMesh, "", &behindIndices, &behindIndexCount);

  logoMesh = std::make_unique<MeshFile>();
  LoadMeshResource("KestLicht", *logoMesh);
  GetMeshVertices(*logoMesh, "", &logoVertices, &logoVertexCount);
  GetMeshIndices(*logoMesh, "", &logoIndices, &logoIndexCount);
  return 0;
}

int LogoScene::LoadSplines() {
  LoadCameraTracks("POS9", "TARGET9", "UPVEC9", posSpline, targetSpline, upSpline);
  return 0;
}

// Neither the colour operation nor the blend factors are set here: the scene before this one
// leaves the texture colour alone and additive blending, so the glass adds onto the metal.
// It draws with the texture surfaces that scene made on this device.
int LogoScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  FillBackdropQuad(device, LogoBackdrop, GLASS_BACKDROP);
  SetLinearFiltering(device);
  SetDepthTestedStates(device, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
  SetStartTransforms(1500.0f);
  return 1;
}

int LogoScene::Reattach(IDirect3DDevice7* newDevice) {
  Scene::Reattach(newDevice);
  FillBackdropQuad(device, LogoBackdrop, GLASS_BACKDROP);
  return 1;
}

int LogoScene::Update(float) {
  LogoClock += kClockStep;
  eye = EvaluateTrack(posSpline, LogoClock);
  target = EvaluateTrack(targetSpline, LogoClock);
  up = EvaluateTrack(upSpline, LogoClock);
  SetViewFromCamera();
  return 0;
}

int LogoScene::Render() {
  if (!BeginFrame()) return 0;

  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  DrawBackdropQuad(device, LogoBackdrop, GLASS_BACKDROP);

  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  device->SetTexture(0, GetTextureSurface("Metal1.bmp"));
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, behindVertices, behindVertexCount,
                               behindIndices, behindIndexCount, 0);

  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetTexture(0, GetTextureSurface("Glass.bmp"));
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, logoVertices, logoVertexCount, logoIndices,
                               logoIndexCount, 0);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);

  device->EndScene();
  return 0;
}

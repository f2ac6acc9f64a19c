#include "scenes/opening_scene.h"

#include <cmath>

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

float OpeningClock = 0.0f;

namespace {

constexpr float kQuarterPi = SCENE_FIELD_OF_VIEW;
constexpr float kClockStep = 0.003f;
constexpr float kWobbleRate = 3.5f;  // one full wobble in about 598 frames
constexpr float kRingTurnRate = 1.0f / 6.0f;      // radians per second
constexpr float kBackdropTurnRate = 1.0f / 7.0f;  // radians per second
constexpr Vec3 kEye(0.0f, 10.0f, -290.0f);
constexpr Vec3 kTarget(0.0f, 0.0f, 0.0f);
constexpr Vec3 kUp(0.0f, 1.0f, 0.0f);

}  // namespace

// The camera starts where Update keeps it: the first frame's reflection is computed through
// the view that Activate builds from it, before Update has set the camera.
OpeningScene::OpeningScene() {
  eye = kEye;
  target = kTarget;
  up = kUp;
}

int OpeningScene::LoadMeshes() {
  backdropGroupMesh = std::make_unique<MeshFile>();
  backdropMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Back_Grp", *backdropGroupMesh);
  LoadMeshResource("Back", *backdropMesh);
  DWORD drawnCount = 0, countA = 0, countB = 0, countC = 0;
  GetMeshVertices(*backdropMesh, "Patch02", &backdropVertices, &drawnCount);
  GetMeshVertices(*backdropGroupMesh, "Patch01", &backdropShapeA, &countA);
  GetMeshVertices(*backdropGroupMesh, "Patch02", &backdropShapeB, &countB);
  GetMeshVertices(*backdropGroupMesh, "Patch03", &backdropShapeC, &countC);
  // The blend writes into the drawn mesh and reads the three shapes: it covers what all four hold.
  backdropVertexCount = SmallestCount({drawnCount, countA, countB, countC});
  wideBackdropMesh = std::make_unique<MeshFile>();
  LoadMeshResource("BackWide", *wideBackdropMesh);
  DWORD wideCount = 0;
  GetMeshVertices(*wideBackdropMesh, "Wide02", &wideBackdropVertices, &wideCount);
  if (wideCount < backdropVertexCount) wideBackdropVertices = nullptr;

  torusMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Star", *torusMesh);
  GetMeshVertices(*torusMesh, "Torus01", &torusVertices, &torusVertexCount);
  GetMeshIndices(*torusMesh, "Torus01", &torusIndices, &torusIndexCount);
  return 0;
}

int OpeningScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  SetStartTransforms(5000.0f);
  CreateTextureSurfaces(device);
  return 1;
}

bool OpeningScene::WideBackdropShown() const {
  return wideBackdropVertices && device && ViewportWidening(device) > 1.0f;
}

int OpeningScene::Update(float time) {
  OpeningClock += kClockStep;

  eye = kEye;
  target = kTarget;
  up = kUp;

  // The ring: scaled, turned about its own vertical axis, then moved below left of centre.
  Matrix4 rotation;
  SetRotationY(rotation, time * kRingTurnRate - kQuarterPi);
  ComposeWorld(torusWorld, Vec3(1.8f, 1.8f, 1.8f), rotation, Vec3(-50.0f, -50.0f, -130.0f));

  // The backdrop: stretched to fill the picture, turned about the viewing axis, pushed back.
  SetRotationZ(rotation, time * kBackdropTurnRate - kQuarterPi);
  ComposeWorld(backdropWorld, Vec3(4.0f, 5.5f, 1.0f), rotation, Vec3(0.0f, 0.0f, 430.0f));

  // From the rest shape towards the first distortion while the sine is positive, towards the
  // third while it is negative.
  const float s = std::sin(OpeningClock * kWobbleRate);
  const MeshVertex* towards = s >= 0.0f ? backdropShapeA : backdropShapeC;
  MeshVertex* drawn = WideBackdropShown() ? wideBackdropVertices : backdropVertices;
  MorphVertices(drawn, towards, backdropShapeB, backdropVertexCount, std::fabs(s));

  // Before the new view is set: the reflection is seen through last frame's ring and camera.
  ApplySphereMap(torusVertices, torusVertexCount);

  SetViewFromCamera();
  return 0;
}

int OpeningScene::Render() {
  if (!BeginFrame()) return 0;

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &backdropWorld);
  if (WideBackdropShown())
    DrawMeshFile(*wideBackdropMesh, device);
  else if (backdropMesh)
    DrawMeshFile(*backdropMesh, device);

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, GetTextureSurface("Envi.bmp"));
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &torusWorld);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, torusVertices, torusVertexCount, torusIndices,
                               torusIndexCount, 0);

  device->EndScene();
  return 0;
}

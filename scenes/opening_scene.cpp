#include "scenes/opening_scene.h"

#include <cmath>

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"

float OpeningClock = 0.0f;

namespace {

constexpr float kQuarterPi = 3.14159265f * 0.25f;  // 0.7853982 in single precision
constexpr float kClockStep = 0.003f;
constexpr float kWobbleRate = 3.5f;  // one full wobble in about 598 frames
constexpr float kRingTurnRate = 1.0f / 6.0f;      // radians per second
constexpr float kBackdropTurnRate = 1.0f / 7.0f;  // radians per second
constexpr Vec3 kEye(0.0f, 10.0f, -290.0f);
constexpr Vec3 kTarget(0.0f, 0.0f, 0.0f);
constexpr Vec3 kUp(0.0f, 1.0f, 0.0f);

void SetScale(Matrix4& m, float x, float y, float z) {
  SetIdentity(m);
  m._11 = x;
  m._22 = y;
  m._33 = z;
}

void SetTranslation(Matrix4& m, float x, float y, float z) {
  SetIdentity(m);
  m._41 = x;
  m._42 = y;
  m._43 = z;
}

}  // namespace

// The camera starts where Update keeps it: the first frame's reflection is computed through
// the view that Activate builds from it, before Update has set the camera.
OpeningScene::OpeningScene() {
  world = view = projection = Matrix4{};
  eye = kEye;
  target = kTarget;
  up = kUp;
}

int OpeningScene::LoadMeshes() {
  backdropGroupMesh = std::make_unique<MeshFile>();
  backdropMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Back_Grp", *backdropGroupMesh);
  LoadMeshResource("Back", *backdropMesh);
  GetMeshVertices(*backdropMesh, "Patch02", &backdropVertices, &backdropVertexCount);
  GetMeshVertices(*backdropGroupMesh, "Patch01", &backdropShapeA, &backdropVertexCount);
  GetMeshVertices(*backdropGroupMesh, "Patch02", &backdropShapeB, &backdropVertexCount);
  GetMeshVertices(*backdropGroupMesh, "Patch03", &backdropShapeC, &backdropVertexCount);

  torusMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Star", *torusMesh);
  GetMeshVertices(*torusMesh, "Torus01", &torusVertices, &torusVertexCount);
  GetMeshIndices(*torusMesh, "Torus01", &torusIndices, &torusIndexCount);
  return 0;
}

int OpeningScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  SetIdentity(world);
  BuildLookAt(view, eye, target, up);
  BuildProjection(projection, kQuarterPi, 1.0f, 1.0f, 5000.0f);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  CreateTextureSurfaces(device);
  return 1;
}

int OpeningScene::Update(float time) {
  OpeningClock += kClockStep;

  eye = kEye;
  target = kTarget;
  up = kUp;

  // The ring: scaled, turned about its own vertical axis, then moved below left of centre.
  Matrix4 rotation, scale, translation;
  SetRotationY(rotation, time * kRingTurnRate - kQuarterPi);
  SetScale(scale, 1.8f, 1.8f, 1.8f);
  SetTranslation(translation, -50.0f, -50.0f, -130.0f);
  MultiplyMatrix(torusWorld, rotation, translation);
  MultiplyMatrix(torusWorld, scale, torusWorld);

  // The backdrop: stretched to fill the picture, turned about the viewing axis, pushed back.
  SetRotationZ(rotation, time * kBackdropTurnRate - kQuarterPi);
  SetScale(scale, 4.0f, 5.5f, 1.0f);
  SetTranslation(translation, 0.0f, 0.0f, 430.0f);
  MultiplyMatrix(backdropWorld, rotation, translation);
  MultiplyMatrix(backdropWorld, scale, backdropWorld);

  // From the rest shape towards the first distortion while the sine is positive, towards the
  // third while it is negative.
  const float s = std::sin(OpeningClock * kWobbleRate);
  if (s >= 0.0f)
    MorphVertices(backdropVertices, backdropShapeA, backdropShapeB, backdropVertexCount, s);
  else
    MorphVertices(backdropVertices, backdropShapeC, backdropShapeB, backdropVertexCount, -s);

  // Before the new view is set: the reflection is seen through last frame's ring and camera.
  ApplySphereMap(torusVertices, torusVertexCount);

  BuildLookAt(view, eye, target, up);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  return 0;
}

int OpeningScene::Render() {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (FAILED(device->BeginScene())) return 0;

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &backdropWorld);
  if (backdropMesh) DrawMeshFile(*backdropMesh, device);

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, GetTextureSurface("Envi.bmp"));
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &torusWorld);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, torusVertices, torusVertexCount, torusIndices,
                               torusIndexCount, 0);

  device->EndScene();
  return 0;
}

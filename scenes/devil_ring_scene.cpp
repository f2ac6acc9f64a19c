#include "scenes/devil_ring_scene.h"

#include <cmath>

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

float DevilRingClock = 0.0f;
D3DLIGHT7 DevilRingLight = {};
ScreenVertex DevilRingBackdrop[4] = {};

namespace {

constexpr float kClockStep = 0.003f;
constexpr float kRushAfter = 2.5f;  // clock value after which the camera comes forward
constexpr float kStartDistance = -10.0f;
constexpr float kBackStep = 0.6f;
constexpr float kRushStep = 0.8f;
constexpr Vec3 kLookAt(35.0f, 17.0f, 0.0f);
constexpr float kTurnOffset = 3.14159265f * 0.5f;
constexpr float kRingScale = 2.6f;
constexpr float kRingBehind = 100.0f;
constexpr float kMorphRate = 2.5f;
constexpr float kOvershoot = 3.0f;  // the ring swings three times as far as its source shapes

}  // namespace

// The empty name finds the cut-out file's one unnamed mesh.
int DevilRingScene::LoadMeshes() {
  devilMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Devil1", *devilMesh);
  GetMeshVertices(*devilMesh, "", &devilVertices, &devilVertexCount);
  GetMeshIndices(*devilMesh, "", &devilIndices, &devilIndexCount);

  ringGroupMesh = std::make_unique<MeshFile>();
  ringMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Rg_Grp", *ringGroupMesh);
  LoadMeshResource("Rg", *ringMesh);
  GetMeshVertices(*ringMesh, "Torus02", &ringVertices, &ringVertexCount);
  GetMeshIndices(*ringMesh, "Torus02", &ringIndices, &ringIndexCount);
  DWORD countA = 0, countBase = 0, countB = 0;
  GetMeshVertices(*ringGroupMesh, "Torus01", &morphRingA, &countA);
  GetMeshVertices(*ringGroupMesh, "Torus02", &morphRingBase, &countBase);
  GetMeshVertices(*ringGroupMesh, "Torus03", &morphRingB, &countB);
  // The blend writes into the drawn ring and reads the three sources: it covers what all four
  // hold, while the draw keeps the drawn ring's own count, which its indices refer to.
  morphVertexCount = SmallestCount({ringVertexCount, countA, countBase, countB});
  return 0;
}

int DevilRingScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  FillBackdropQuad(device, DevilRingBackdrop, ECLIPSE_BACKDROP);
  SetStartTransforms(5000.0f);
  InitLight(DevilRingLight, D3DLIGHT_POINT, 0.0f, 210.0f, -300.0f);
  device->SetLight(0, &DevilRingLight);
  device->LightEnable(0, TRUE);
  SetAdditiveReadyStates(device, TRUE);
  SetTextureColourOnly(device);
  cameraDistance = kStartDistance;
  CreateTextureSurfaces(device);
  return 1;
}

int DevilRingScene::Reattach(IDirect3DDevice7* newDevice) {
  Scene::Reattach(newDevice);
  FillBackdropQuad(device, DevilRingBackdrop, ECLIPSE_BACKDROP);
  return 1;
}

int DevilRingScene::Update(float time) {
  DevilRingClock += kClockStep;
  if (DevilRingClock > kRushAfter)
    cameraDistance += kRushStep;
  else
    cameraDistance -= kBackStep;
  // Looking straight along z, a null up vector lets BuildLookAt take +y.
  eye = Vec3(kLookAt.x, kLookAt.y, cameraDistance);
  target = kLookAt;
  up = Vec3(0.0f, 0.0f, 0.0f);

  const float angle = time - kTurnOffset;
  Matrix4 rotation;
  SetRotationZ(rotation, angle);
  ComposeWorld(devilWorld, Vec3(1.0f, 1.0f, 1.0f), rotation, Vec3(0.0f, 0.0f, 0.0f));
  SetRotationX(rotation, angle);
  ComposeWorld(ringWorld, Vec3(kRingScale, kRingScale, kRingScale), rotation, Vec3(0.0f, 0.0f, kRingBehind));

  // Past the first source while the sine is positive, past the third while it is negative; a
  // sine of exactly 0 is the base ring itself.
  const float s = static_cast<float>(kOvershoot * std::sin(static_cast<double>(DevilRingClock * kMorphRate)));
  if (s >= 0.0f)
    MorphVertices(ringVertices, morphRingA, morphRingBase, morphVertexCount, s);
  else
    MorphVertices(ringVertices, morphRingB, morphRingBase, morphVertexCount, -s);

  // Before the new view is set: seen through last frame's camera and the cut-out's world
  // matrix, the last one the previous Render set.
  ApplySphereMap(ringVertices, ringVertexCount);

  SetViewFromCamera();
  return 0;
}

int DevilRingScene::Render() {
  if (!BeginFrame()) return 0;

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  DrawBackdropQuad(device, DevilRingBackdrop, ECLIPSE_BACKDROP);

  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);

  device->SetTexture(0, GetTextureSurface("Surface.bmp"));
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &ringWorld);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, ringVertices, ringVertexCount, ringIndices,
                               ringIndexCount, 0);

  device->SetTexture(0, GetTextureSurface("Devil1.bmp"));
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &devilWorld);
  device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, devilVertices, devilVertexCount, devilIndices,
                               devilIndexCount, 0);

  device->EndScene();
  return 0;
}

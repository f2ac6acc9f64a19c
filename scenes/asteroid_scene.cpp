/*
 * Draws a sphere-mapped asteroid over a backdrop picture while the camera follows a fixed script.
 * Activate must come before the first Update, since it supplies the device and the starting
 * height. Each Update prepares the camera, the spin and the texture coordinates that Render then
 * draws with. The camera advances by a set amount per Update, while the spin follows the time
 * passed in, so the frame rate changes the pace of the camera alone.
 */
#include "scenes/asteroid_scene.h"

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

float AsteroidClock = 0.0f;
D3DLIGHT7 AsteroidLight = {};
ScreenVertex AsteroidBackdrop[4] = {};

namespace {

constexpr float kClockStep = 0.003f;
// Reached after about 834 updates, as 834 × 0.003 = 2.502.
constexpr float kRiseAfter = 2.5f;  // clock value after which the camera rises
constexpr float kStartHeight = 360.0f;
constexpr float kLowestHeight = 13.0f;  // the descent stops at the first height below it
constexpr float kSinkStep = 0.9f;
constexpr float kCameraDistance = -300.0f;
// A full turn and a quarter, which leaves the asteroid facing as a quarter turn alone would.
constexpr float kSpinOffset = 3.14159265f * 2.5f;  // 7.8539819

}  // namespace

int AsteroidScene::LoadMeshes() {
  astroMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Astro", *astroMesh);
  GetMeshVertices(*astroMesh, "Asteroid", &asteroidVertices, &asteroidVertexCount);
  GetMeshIndices(*astroMesh, "Asteroid", &asteroidIndices, &asteroidIndexCount);
  return 0;
}

int AsteroidScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  FillBackdropQuad(device, AsteroidBackdrop, ECLIPSE_BACKDROP);
  SetStartTransforms(5000.0f);
  InitLight(AsteroidLight, D3DLIGHT_POINT, 0.0f, 210.0f, -300.0f);
  device->SetLight(0, &AsteroidLight);
  device->LightEnable(0, TRUE);
  SetAdditiveReadyStates(device, TRUE);
  // From here on every pixel takes the texture's colour alone.
  SetTextureColourOnly(device);
  cameraHeight = kStartHeight;
  CreateTextureSurfaces(device);
  return 1;
}

int AsteroidScene::Reattach(IDirect3DDevice7* newDevice) {
  Scene::Reattach(newDevice);
  // Filled after the base class has taken the new device, because the quad must fit that device's
  // viewport.
  FillBackdropQuad(device, AsteroidBackdrop, ECLIPSE_BACKDROP);
  return 1;
}

int AsteroidScene::Update(float time) {
  AsteroidClock += kClockStep;
  if (AsteroidClock > kRiseAfter) {
    cameraHeight += 1.0f;
    // The height serves as x too, so the camera leaves diagonally; eye and target share x and y,
    // which keeps the view along +z.
    eye = Vec3(cameraHeight, cameraHeight, kCameraDistance);
    target = Vec3(cameraHeight, cameraHeight, 0.0f);
  } else {
    // From 360, 386 steps lead to about 12.6, where the camera waits for the clock to pass
    // kRiseAfter.
    if (!(cameraHeight < kLowestHeight)) cameraHeight -= kSinkStep;
    eye = Vec3(0.0f, cameraHeight, kCameraDistance);
    target = Vec3(0.0f, cameraHeight, 0.0f);
  }
  // Looking straight along +z, a null up vector lets BuildLookAt take +y.
  up = Vec3(0.0f, 0.0f, 0.0f);

  Matrix4 spin;
  SetRotationY(spin, time - kSpinOffset);
  ComposeWorld(asteroidWorld, Vec3(1.0f, 1.0f, 1.0f), spin, Vec3(0.0f, 0.0f, 0.0f));

  // Seen through last frame's view and world, which the device still holds.
  ApplySphereMap(asteroidVertices, asteroidVertexCount);
  SetViewFromCamera();
  return 0;
}

int AsteroidScene::Render() {
  // EndScene is called only when BeginFrame has succeeded.
  if (!BeginFrame()) return 0;

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // With depth off the quad neither tests nor writes it, so the backdrop can't hide the asteroid.
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  DrawBackdropQuad(device, AsteroidBackdrop, ECLIPSE_BACKDROP);

  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, GetTextureSurface("Envi.bmp"));
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &asteroidWorld);
  device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, asteroidVertices, asteroidVertexCount,
                               asteroidIndices, asteroidIndexCount, 0);

  device->EndScene();
  return 0;
}

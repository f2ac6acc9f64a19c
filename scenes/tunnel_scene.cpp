/*
 * Flies a lit camera through one mesh. Each Update moves TunnelClock on, reads eye, target and up
 * at that time, and only then places the light that follows the eye and sends the view. Activate
 * must come first, because Update and Render use the device it stores.
 */
#include "scenes/tunnel_scene.h"

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "scenes/scene_steps.h"

float TunnelClock = 0.0f;
D3DLIGHT7 TunnelCameraLight = {};

namespace {

constexpr float kClockStep = 0.015f;
constexpr Vec3 kRedLightPosition(0.0f, 50.0f, 6100.0f);  // where the run along the tunnel ends

}  // namespace

int TunnelScene::LoadMeshes() {
  tunnelMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Tunnel1", *tunnelMesh);
  return 0;
}

int TunnelScene::LoadSplines() {
  LoadCameraTracks("POS3", "TARGET3", "UPVEC3", posSpline, targetSpline, upSpline);
  return 0;
}

int TunnelScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  SetLinearFiltering(device);
  SetDepthTestedStates(device, D3DCULL_CCW);
  // Update places both lights before the first frame is drawn.
  device->LightEnable(0, TRUE);
  device->LightEnable(1, TRUE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x20202020);
  SetStartTransforms(5000.0f);
  return 1;
}

int TunnelScene::Update(float) {
  // The time passed in is ignored, so speed follows the frame rate: 60 updates advance the tracks
  // by 0.9. Activate does not reset the clock, so a second activation continues from here.
  TunnelClock += kClockStep;
  eye = EvaluateTrack(posSpline, TunnelClock);
  target = EvaluateTrack(targetSpline, TunnelClock);
  up = EvaluateTrack(upSpline, TunnelClock);

  InitLight(TunnelCameraLight, D3DLIGHT_POINT, eye.x, eye.y + 10.0f, eye.z + 30.0f);
  device->SetLight(0, &TunnelCameraLight);
  // A local is enough, because SetLight copies the structure into the device.
  D3DLIGHT7 farLight;
  InitRedLight(farLight, D3DLIGHT_POINT, kRedLightPosition.x, kRedLightPosition.y, kRedLightPosition.z);
  device->SetLight(1, &farLight);

  SetViewFromCamera();
  return 0;
}

int TunnelScene::Render() {
  if (!BeginFrame()) return 0;
  if (tunnelMesh) DrawMeshFile(*tunnelMesh, device);
  device->EndScene();
  return 0;
}

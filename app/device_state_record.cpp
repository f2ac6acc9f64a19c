/*
 * Copies the states of a Direct3D 7 device into arrays and replays them on another device. Take
 * and Give walk the same ranges, so a state added to one must be added to the other. Textures are
 * kept as registry entries, because the surfaces themselves are replaced between the two calls.
 */
#include "app/device_state_record.h"

#include "platform/ddraw/ddraw.h"

void DeviceStateRecord::Take(IDirect3DDevice7* device) {
  if (!device) return;
  // Each number below the count is tried, whether or not it names a state, and no result is
  // checked.
  for (DWORD state = 0; state < D3DRENDERSTATE_COUNT; ++state)
    device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &renderStates[state]);
  for (DWORD stage = 0; stage < kStages; ++stage) {
    for (DWORD state = 0; state < D3DTSS_COUNT; ++state)
      device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), &stageStates[stage][state]);
    // Starts as null so that a stage without a texture skips the Release below.
    IDirectDrawSurface7* surface = nullptr;
    device->GetTexture(stage, &surface);
    textures[stage] = FindTextureOfSurface(surface);
    // GetTexture adds a reference; without this release the old surface would outlive the display.
    if (surface) surface->Release();
  }
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  for (DWORD light = 0; light < kLights; ++light) {
    device->GetLight(light, &lights[light]);
    device->GetLightEnable(light, &lightOn[light]);
  }
  device->GetMaterial(&material);
  taken = true;
}

void DeviceStateRecord::Give(IDirect3DDevice7* device) const {
  if (!device || !taken) return;
  for (DWORD state = 0; state < D3DRENDERSTATE_COUNT; ++state)
    device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), renderStates[state]);
  for (DWORD stage = 0; stage < kStages; ++stage) {
    for (DWORD state = 0; state < D3DTSS_COUNT; ++state)
      device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), stageStates[stage][state]);
    // A stage that had no registered texture is cleared explicitly.
    device->SetTexture(stage, textures[stage] ? textures[stage]->surface : nullptr);
  }
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  // What the device does not have (a stage or light beyond its own) it refuses, as it did when
  // the states were read; a light never set has no type and is refused too, staying unset.
  for (DWORD light = 0; light < kLights; ++light) {
    device->SetLight(light, &lights[light]);
    device->LightEnable(light, lightOn[light]);
  }
  device->SetMaterial(&material);
}

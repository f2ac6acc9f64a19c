#pragma once
// What the program has set on the device: render states, texture stage states, transforms,
// material, lights and viewport. Kept apart from the stages that draw with it.

#include <array>
#include <cstdint>

#include "platform/d3d/d3d_types.h"

class Surface;

constexpr DWORD kMaxLights = 8;
constexpr DWORD kMaxTextureStages = 8;

struct DeviceState {
  std::array<DWORD, D3DRENDERSTATE_COUNT> renderStates{};
  std::array<std::array<DWORD, D3DTSS_COUNT>, kMaxTextureStages> stageStates{};
  D3DMATRIX world{}, view{}, projection{};
  D3DMATERIAL7 material{};
  std::array<D3DLIGHT7, kMaxLights> lights{};
  std::array<bool, kMaxLights> lightEnabled{};
  D3DVIEWPORT7 viewport{};
  // Moves on whenever a device changes one of the values above, for devices that send them on.
  std::uint64_t version = 0;

  DWORD Render(D3DRENDERSTATETYPE state) const { return renderStates[state]; }
  DWORD Stage0(D3DTEXTURESTAGESTATETYPE state) const { return stageStates[0][state]; }
};

// The states of a new device: identity transforms, a white material, lights off, depth test on
// when the target has a depth buffer, culling of counter-clockwise triangles, no blending.
void ResetDeviceState(DeviceState& state, bool hasDepthBuffer, int targetWidth, int targetHeight);

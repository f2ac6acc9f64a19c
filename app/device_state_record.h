#pragma once
// The states a device holds, kept across a reopening of the display: the scenes inherit every
// state they do not set from the scenes drawn before them, and a new device starts from its
// defaults. What is carried over: render states, texture stage states, the three transforms,
// the lights and whether each is on, the material, and the stage textures by their registered
// names (a new device has new texture surfaces). The viewport is not: it follows the new
// display's size.

#include <array>

#include "assets/texture_registry.h"
#include "platform/d3d/d3d_device.h"

class DeviceStateRecord {
 public:
  // Reads the states from the device about to be released.
  void Take(IDirect3DDevice7* device);
  // Sets them on a new device whose texture surfaces have been made; nothing before the first Take.
  void Give(IDirect3DDevice7* device) const;

 private:
  // As many as a device may have.
  static constexpr DWORD kStages = 8;
  static constexpr DWORD kLights = 8;

  bool taken = false;
  std::array<DWORD, D3DRENDERSTATE_COUNT> renderStates{};
  std::array<std::array<DWORD, D3DTSS_COUNT>, kStages> stageStates{};
  std::array<const TextureEntry*, kStages> textures{};
  D3DMATRIX world{}, view{}, projection{};
  std::array<D3DLIGHT7, kLights> lights{};
  std::array<BOOL, kLights> lightOn{};
  D3DMATERIAL7 material{};
};

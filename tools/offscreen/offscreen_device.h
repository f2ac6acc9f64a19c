#pragma once
// An off-screen render target with a depth buffer and a software device drawing into it, made
// through the DirectDraw and Direct3D objects as the program makes them, for the tools that draw
// pictures without a window.

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/pixel_format.h"

class OffscreenDevice {
 public:
  OffscreenDevice() = default;
  OffscreenDevice(const OffscreenDevice&) = delete;
  OffscreenDevice& operator=(const OffscreenDevice&) = delete;
  ~OffscreenDevice();

  // The target and depth buffer of width × height, the device, and a viewport over all of it.
  HRESULT Create(int width, int height, PixelFormat colour, PixelFormat depthFormat);
  // A further surface (a texture, say) from the same DirectDraw object.
  HRESULT CreateSurface(DWORD caps, int width, int height, PixelFormat format, IDirectDrawSurface7** surface) const;

  IDirectDrawSurface7* Target() const { return target; }
  IDirect3DDevice7* Device() const { return device; }

 private:
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* depth = nullptr;
  IDirect3DDevice7* device = nullptr;
};

// Releases object, if any, and forgets it.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

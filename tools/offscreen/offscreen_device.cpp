/*
 * Sets up DirectDraw, Direct3D, a colour target, its depth buffer and a software device, each step
 * needing the ones before it. The object owns all five interfaces until its destructor.
 */
#include "tools/offscreen/offscreen_device.h"

OffscreenDevice::~OffscreenDevice() {
  // Released in reverse order of creation; null pointers are skipped, so this also cleans up after
  // a Create that stopped halfway.
  ReleaseAndClear(device);
  ReleaseAndClear(depth);
  ReleaseAndClear(target);
  ReleaseAndClear(direct3D);
  ReleaseAndClear(directDraw);
}

HRESULT OffscreenDevice::Create(int width, int height, PixelFormat colour, PixelFormat depthFormat) {
  HRESULT status = DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr);
  if (FAILED(status)) return status;
  status = directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D));
  if (FAILED(status)) return status;
  status = CreateSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, width, height, colour, &target);
  if (FAILED(status)) return status;
  status = CreateSurface(DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, width, height, depthFormat, &depth);
  if (FAILED(status)) return status;
  // The depth buffer is attached before the device is made, so that the device finds it on its
  // target.
  status = target->AddAttachedSurface(depth);
  if (FAILED(status)) return status;
  status = direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device);
  if (FAILED(status)) return status;
  const D3DVIEWPORT7 viewport{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
  return device->SetViewport(&viewport);
}

HRESULT OffscreenDevice::CreateSurface(DWORD caps, int width, int height, PixelFormat format,
                                       IDirectDrawSurface7** surface) const {
  // Fails until Create has made the DirectDraw object. Surfaces requested from outside belong to
  // the caller, as the destructor does not track them.
  if (!directDraw) return DDERR_NOTINITIALIZED;
  DDSURFACEDESC2 description = SurfaceDescription(caps, width, height, format);
  return directDraw->CreateSurface(&description, surface, nullptr);
}

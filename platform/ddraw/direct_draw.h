#pragma once
// The DirectDraw object: makes surfaces, and hands out the Direct3D interface it aggregates.

#include "platform/ddraw/ddraw.h"

class IDirect3D7;

class DirectDraw final : public IDirectDraw7 {
 public:
  DirectDraw();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) override;

  // The format of the display, taken by surfaces created without a pixel format of their own.
  DDPIXELFORMAT displayFormat;

 private:
  ~DirectDraw() override;

  ULONG references = 1;
  IDirect3D7* direct3D = nullptr;  // aggregated: its references are this object's
};

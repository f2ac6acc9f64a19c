#pragma once
// The 2D display interface: the DirectDraw object and its surfaces.

#include "platform/ddraw/ddraw_types.h"

class IDirectDrawSurface7 : public IUnknown {
 public:
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* description) = 0;
  // Locks the whole surface or a rectangle of it; description receives lpSurface and lPitch.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, void* event) = 0;
  virtual HRESULT Unlock(RECT* rect) = 0;
  // Copies source (null rectangles: whole surfaces), scaling when the sizes differ and converting
  // between colour formats. DDBLT_COLORFILL fills the destination with fx->dwFillColor instead.
  virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
  // The attached surface holds a reference until it is detached or this surface is destroyed.
  virtual HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) = 0;
  virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) = 0;
  // Finds an attached surface with all the given caps; adds a reference to it.
  virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) = 0;
  // The DirectDraw object that made this surface, as IDirectDraw7, with a reference added.
  virtual HRESULT GetDDInterface(void** directDraw) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Restore() = 0;
};

class IDirectDraw7 : public IUnknown {
 public:
  virtual HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) = 0;
};

// Interface identifiers (the values are this platform's own).
inline constexpr GUID IID_IDirectDraw7 = {0x5E0A1D70, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x4D, 0x52, 0x01}};
inline constexpr GUID IID_IDirect3D7 = {0x5E0A1D70, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x4D, 0x52, 0x02}};
inline constexpr GUID IID_IUnknown = {0x5E0A1D70, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x4D, 0x52, 0x00}};

// driverGuid null: the primary display driver, the only one this machine offers.
HRESULT DirectDrawCreateEx(GUID* driverGuid, void** directDraw, REFIID iid, IUnknown* outer);

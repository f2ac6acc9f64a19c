#pragma once
// The 2D display interface: the DirectDraw object and its surfaces.

#include "platform/ddraw/ddraw_types.h"
#include "platform/win32/gdi.h"

// Keeps blits onto the primary surface inside a window's client area.
class IDirectDrawClipper : public IUnknown {
 public:
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
  virtual HRESULT GetHWnd(HWND* window) = 0;
};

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
  // Shows the back buffer of a flipping chain (on its front surface).
  virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  // A GDI context drawing into the surface; the surface stays locked until ReleaseDC.
  virtual HRESULT GetDC(HDC* context) = 0;
  virtual HRESULT ReleaseDC(HDC context) = 0;
};

class IDirectDraw7 : public IUnknown {
 public:
  virtual HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                                   LPDDENUMMODESCALLBACK2 callback) = 0;
  virtual HRESULT GetDisplayMode(DDSURFACEDESC2* description) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT RestoreAllSurfaces() = 0;
  virtual HRESULT FlipToGDISurface() = 0;
};

// Interface identifiers (the values are this platform's own).
inline constexpr GUID IID_IDirectDraw7 = {0x5E0A1D70, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x4D, 0x52, 0x01}};
inline constexpr GUID IID_IDirect3D7 = {0x5E0A1D70, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x4D, 0x52, 0x02}};
inline constexpr GUID IID_IUnknown = {0x5E0A1D70, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x4D, 0x52, 0x00}};

// driverGuid null: the primary display driver.
HRESULT DirectDrawCreateEx(GUID* driverGuid, void** directDraw, REFIID iid, IUnknown* outer);
// Calls back once per display driver of the machine; the primary one has no GUID.
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);

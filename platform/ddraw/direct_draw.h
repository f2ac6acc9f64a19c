#pragma once
// The DirectDraw object: makes surfaces, and hands out the Direct3D interface it aggregates.

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/display_drivers.h"

class IDirect3D7;

class DirectDraw final : public IDirectDraw7 {
 public:
  explicit DirectDraw(const DisplayDriverEntry& driver);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) override;
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;
  HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context, LPDDENUMMODESCALLBACK2 callback) override;
  HRESULT GetDisplayMode(DDSURFACEDESC2* description) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) override;
  HRESULT RestoreDisplayMode() override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT TestCooperativeLevel() override { return S_OK; }
  HRESULT RestoreAllSurfaces() override { return S_OK; }
  HRESULT FlipToGDISurface() override { return S_OK; }

  // The driver this object was made for.
  const DisplayDriverEntry& Driver() const { return driver; }

  // The format of the display, taken by surfaces created without a pixel format of their own.
  DDPIXELFORMAT displayFormat;

 private:
  ~DirectDraw() override;

  HRESULT CreateFlippingChain(const DDSURFACEDESC2& description, IDirectDrawSurface7** surface);
  HRESULT CreatePrimary(const DDSCAPS2& caps, IDirectDrawSurface7** surface);

  DisplayDriverEntry driver;
  HWND cooperativeWindow = nullptr;
  bool exclusive = false;
  bool modeSet = false;
  DWORD modeWidth = 0, modeHeight = 0;
  ULONG references = 1;
  IDirect3D7* direct3D = nullptr;  // aggregated: its references are this object's
};

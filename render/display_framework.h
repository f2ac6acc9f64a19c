#pragma once
// The holder of every display object the demo renders with, opened for one window either full
// screen (a flipping chain) or windowed (a clipped primary and an off-screen render target).

#include "platform/d3d/d3d_device.h"
#include "platform/d3d/direct3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win32/window_system.h"
#include "setup/device_catalog.h"

constexpr DWORD DISPLAY_FULL_SCREEN = 1;
constexpr DWORD DISPLAY_STEREO = 2;
constexpr DWORD DISPLAY_DEPTH_BUFFER = 4;

class DisplayFramework {
 public:
  DisplayFramework() = default;
  ~DisplayFramework();
  DisplayFramework(const DisplayFramework&) = delete;
  DisplayFramework& operator=(const DisplayFramework&) = delete;

  HRESULT Open(HWND window, GUID* driverGuid, GUID* deviceGuid, ModeInfo* mode, DWORD flags);
  // S_OK, or DISPLAY_REFERENCES_LEFT when the device or the DirectDraw object outlived it.
  HRESULT Close();
  HRESULT Present();
  HRESULT RestoreLostSurfaces();
  void TrackWindowPosition(int x, int y);
  HRESULT ShowDesktopSurface(BOOL redrawFrame);

  DWORD fullScreen = 0;
  DWORD stereo = 0;
  int width = 0;
  int height = 0;
  RECT screenRect{};
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirect3DDevice7* device = nullptr;
  IDirectDrawSurface7* frontBuffer = nullptr;
  IDirectDrawSurface7* backBuffer = nullptr;
  IDirectDrawSurface7* backBufferLeft = nullptr;
  IDirectDrawSurface7* zBuffer = nullptr;
  DWORD zBufferMemory = 0;
  HWND window = nullptr;

 private:
  HRESULT OpenDirectDraw(GUID* driverGuid);
  HRESULT BuildFullScreenChain(const ModeInfo& mode);
  HRESULT BuildWindowedSurfaces();
  HRESULT OpenDevice(GUID* deviceGuid);
  HRESULT AttachDepthBuffer(GUID* deviceGuid);
};

#pragma once
// The application base: the hooks through which the framework and the demo meet.

#include "app/error_report.h"
#include "platform/d3d/d3d_device.h"
#include "platform/win32/window_system.h"

struct D3DDEVICEDESC7;
struct DDCAPS;

// Shown each device while the catalogue is built; a negative status rejects it.
using DeviceConfirmCallback = HRESULT (*)(DDCAPS* driverCaps, D3DDEVICEDESC7* deviceDescription);

class AppFramework {
 public:
  AppFramework();
  virtual ~AppFramework() = default;

  AppFramework(const AppFramework&) = delete;
  AppFramework& operator=(const AppFramework&) = delete;

  virtual HRESULT Start();
  virtual HRESULT SetupDeviceResources();
  virtual HRESULT ReleaseDeviceResources();
  virtual HRESULT Shutdown();
  virtual HRESULT LoadAllSplines();
  virtual HRESULT LoadAllMeshes();
  virtual HRESULT LoadAllTextures();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual HRESULT DrawScene();
  virtual HRESULT AdvanceScene(float time);
  virtual HRESULT AfterSurfacesRestored();

  // Shows a failure in a message box captioned with the title.
  void ReportError(HRESULT status, ErrorKind kind);

  HWND window = nullptr;
  IDirect3DDevice7* device = nullptr;  // the display holder's, not owned

 protected:
  const char* title = nullptr;
  bool useDepthBuffer = false;
  DeviceConfirmCallback deviceFilter = nullptr;
};

// The one application object, reached by the window procedure.
extern AppFramework* CurrentApp;

LRESULT AppWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#pragma once
// The application base: the main window, the message loop, frame pacing, the application
// clock and the display objects, and the hooks through which the demo takes part.

#include <cstdint>
#include <memory>

#include "app/error_report.h"
#include "platform/d3d/d3d_device.h"
#include "platform/win32/window_system.h"

struct D3DDEVICEDESC7;
struct DDCAPS;
struct DeviceInfo;
class DisplayFramework;
class IDirectDraw7;

// Shown each device while the catalogue is built; a negative status rejects it.
using DeviceConfirmCallback = HRESULT (*)(DDCAPS* driverCaps, D3DDEVICEDESC7* deviceDescription);

// Nesting count of SetPaused; frames are drawn only at 0.
extern std::int32_t PauseCount;
extern bool UsePerformanceCounter;
// Least distance between the starts of two frames, in counter ticks.
extern std::uint32_t FrameInterval;
// A frame may start once the counter has passed this.
extern std::int64_t NextFrameTime;

class AppFramework {
 public:
  AppFramework();
  virtual ~AppFramework();

  AppFramework(const AppFramework&) = delete;
  AppFramework& operator=(const AppFramework&) = delete;

  virtual HRESULT Start();
  virtual HRESULT SetupDeviceResources();
  virtual HRESULT ReleaseDeviceResources();
  virtual HRESULT Shutdown();
  virtual HRESULT LoadAllSplines();
  virtual HRESULT LoadAllMeshes();
  virtual HRESULT LoadAllTextures();
  virtual LRESULT OnSuspendQuery(LPARAM lParam);
  virtual LRESULT OnSuspendResume(LPARAM lParam);
  virtual HRESULT CreateApplication(HINSTANCE instance);
  virtual int RunMessageLoop();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void SetPaused(bool pause);
  virtual HRESULT OpenDisplay();
  virtual HRESULT DrawScene();
  virtual HRESULT AdvanceScene(float time);
  virtual HRESULT AfterSurfacesRestored();

  HRESULT RenderFrame();
  HRESULT ReopenDisplay();
  void CloseApplication();
  // Shows a failure in a message box captioned with the title.
  void ReportError(HRESULT status, ErrorKind kind);

  std::unique_ptr<DisplayFramework> display;
  DWORD timeBase = 0;
  DWORD stopTime = 0;
  HWND window = nullptr;
  IDirect3DDevice7* device = nullptr;  // the display holder's, not owned
  bool windowShown = false;
  bool renderEnabled = false;
  DeviceInfo* currentDevice = nullptr;
  IDirectDraw7* directDraw = nullptr;  // the display holder's, not owned

 protected:
  const char* title = nullptr;
  bool useDepthBuffer = false;
  DeviceConfirmCallback deviceFilter = nullptr;
};

// The one application object, reached by the window procedure.
extern AppFramework* CurrentApp;

LRESULT AppWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

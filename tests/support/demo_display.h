#pragma once
// The demo as it stands once loading is done: its display open full screen at 16 bits (by default
// 1024 × 768 on the software device), every texture, track and mesh loaded. Needs the program's
// real resources linked in.

#include "app/demo_app.h"
#include "assets/texture_registry.h"
#include "platform/d3d/direct3d.h"
#include "render/display_framework.h"

class DemoDisplay {
 public:
  explicit DemoDisplay(GUID device = IID_IDirect3DRGBDevice, DWORD width = 1024, DWORD height = 768) {
    static const bool registered = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = DefWindowProcA;
      windowClass.lpszClassName = "VelmoraDemoDisplay";
      return RegisterClassA(&windowClass) != 0;
    }();
    (void)registered;
    window = CreateWindowExA(0, "VelmoraDemoDisplay", "demo", WS_DLGFRAME, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
    demo.window = window;
    ModeInfo mode{};
    mode.dwSize = sizeof mode;
    mode.dwWidth = width;
    mode.dwHeight = height;
    mode.ddpfPixelFormat.dwRGBBitCount = 16;
    open = SUCCEEDED(display.Open(window, nullptr, &device, &mode, DISPLAY_FULL_SCREEN | DISPLAY_DEPTH_BUFFER));
    if (!open) return;
    demo.device = display.device;
    demo.SetupDeviceResources();
    demo.LoadAllTextures();
    demo.LoadAllSplines();
    demo.LoadAllMeshes();
  }
  ~DemoDisplay() {
    ActiveSceneIndex = NO_ACTIVE_SCENE;
    if (open) {
      ReleaseTextureSurfaces();
      display.Close();
    }
    DestroyWindow(window);
  }
  DemoDisplay(const DemoDisplay&) = delete;
  DemoDisplay& operator=(const DemoDisplay&) = delete;

  bool Ready() const { return open; }

  HWND window = nullptr;
  DemoApp demo;
  DisplayFramework display;

 private:
  bool open = false;
};

// Each scene of the demo, drawn frame after frame at 1024 × 768 × 16 through the software
// device, as the demo draws it full screen: with the states and texture surfaces that the
// scenes shown before it leave on the device.

#include <benchmark/benchmark.h>

#include "app/demo_app.h"
#include "assets/texture_registry.h"
#include "platform/d3d/direct3d.h"
#include "render/display_framework.h"
#include "tests/support/schedule_replay.h"

namespace {

void SceneFrames(benchmark::State& state) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "VelmoraBenchmark";
    RegisterClassA(&windowClass);
    registered = true;
  }
  HWND window = CreateWindowExA(0, "VelmoraBenchmark", "benchmark", WS_DLGFRAME, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
  DemoApp demo;
  demo.window = window;
  DisplayFramework display;
  GUID software = IID_IDirect3DRGBDevice;
  ModeInfo mode{};
  mode.dwSize = sizeof mode;
  mode.dwWidth = 1024;
  mode.dwHeight = 768;
  mode.ddpfPixelFormat.dwRGBBitCount = 16;
  if (FAILED(display.Open(window, nullptr, &software, &mode, DISPLAY_FULL_SCREEN | DISPLAY_DEPTH_BUFFER))) {
    state.SkipWithError("the display did not open");
    return;
  }
  demo.device = display.device;
  demo.SetupDeviceResources();
  demo.LoadAllTextures();
  demo.LoadAllSplines();
  demo.LoadAllMeshes();

  const int index = static_cast<int>(state.range(0));
  float time = 20.0f;
  ReplayScheduleBefore(demo, index, time);
  demo.SceneAt(index).Activate(display.device);
  ActiveSceneIndex = index;
  for (auto _ : state) {
    demo.AdvanceScene(time);
    demo.DrawScene();
    time += 1.0f / 60.0f;
  }
  state.SetItemsProcessed(state.iterations());

  ActiveSceneIndex = NO_ACTIVE_SCENE;
  ReleaseTextureSurfaces();
  display.Close();
  DestroyWindow(window);
}

BENCHMARK(SceneFrames)->DenseRange(0, SCENE_COUNT - 1)->Unit(benchmark::kMillisecond);

}  // namespace

// The scene benchmark's stretches on the hardware device: an OpenGL ES context without a display
// (EGL's surfaceless platform), at 1024 × 768 and at 3840 × 2160 × 16, each frame flipped to the
// screen as the demo does. The host shows a frame by waiting for the GL to finish it (glFinish),
// so that every timed frame is a finished one and none is read back to memory.
//
// Under GALLIUM_NOOP=1 Mesa draws nothing: the time is the processor's, for the program and the
// GL's front end. Without it llvmpipe draws, on as many threads as LP_NUM_THREADS says.
//
// The counters are the device's, per frame over the timed frames: draw calls, GL state changes,
// vertex and index bytes sent, texels sent (the first frame of a stretch sends the textures its
// scene is the first to draw with: first_texture_bytes is what that frame sent, later_texture_bytes
// what each frame after it sent) and worst_ms, the slowest frame. Where VELMORA_BENCH_PICTURES
// names a folder, each stretch's last frame is written there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/picture_path.h"
#include "bench/scene_stretches.h"
#include "platform/ddraw/display_drivers.h"
#include "platform/gles/egl_context.h"
#include "platform/gles/gl_api.h"
#include "platform/gles/hardware_device.h"
#include "platform/host/headless_host.h"
#include "platform/host/png_file.h"

namespace {

// A context whose screen is the GL finishing the frame, as a window's swap would wait for it.
class FinishingContext final : public GpuContext {
 public:
  explicit FinishingContext(std::unique_ptr<GpuContext> context) : context(std::move(context)) {}
  bool MakeCurrent() override { return context->MakeCurrent(); }
  bool ShowFramebuffer(unsigned, int, int) override {
    glFinish();
    return true;
  }

 private:
  std::unique_ptr<GpuContext> context;
};

class FinishingHost final : public HeadlessHost {
 public:
  GpuContext* Gpu() override {
    if (!tried) {
      tried = true;
      if (std::unique_ptr<GpuContext> context = CreateSurfacelessContext(&why))
        gpu = std::make_unique<FinishingContext>(std::move(context));
    }
    return gpu.get();
  }
  bool WantsFramePixels() override { return false; }

  std::string why;

 private:
  std::unique_ptr<GpuContext> gpu;
  bool tried = false;
};

FinishingHost& BenchHost() {
  static FinishingHost host;
  return host;
}

double PerFrame(std::uint64_t later, std::uint64_t earlier, benchmark::IterationCount frames) {
  return static_cast<double>(later - earlier) / static_cast<double>(std::max<benchmark::IterationCount>(frames, 1));
}

void HardwareSceneFrames(benchmark::State& state) {
  if (!BenchHost().Gpu()) {
    state.SkipWithError(("no OpenGL ES context: " + BenchHost().why).c_str());
    return;
  }
  DemoDisplay loaded(IID_IDirect3DTnLHalDevice, static_cast<DWORD>(state.range(2)), static_cast<DWORD>(state.range(3)));
  auto* device = loaded.Ready() ? dynamic_cast<HardwareDevice*>(loaded.display.device) : nullptr;
  if (!device) {
    state.SkipWithError("the display did not open on the hardware device");
    return;
  }
  DemoApp& demo = loaded.demo;

  float time = BeginStretch(demo, SceneStretch{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0});
  // The stretch starts on a finished frame, as the ones before it in the demo are.
  loaded.display.Present();
  const HardwareDeviceCounters before = device->Counters();
  std::uint64_t firstTextureBytes = 0;
  bool first = true;
  double worst = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    demo.AdvanceScene(time);
    demo.DrawScene();
    loaded.display.Present();
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (first) firstTextureBytes = device->Counters().textureBytes - before.textureBytes;
    first = false;
    time += 1.0f / 60.0f;
  }
  const HardwareDeviceCounters& after = device->Counters();
  const benchmark::IterationCount frames = state.iterations();
  state.SetItemsProcessed(frames);
  state.counters["worst_ms"] = worst;
  state.counters["draws"] = PerFrame(after.drawCalls, before.drawCalls, frames);
  state.counters["states"] = PerFrame(after.stateChanges, before.stateChanges, frames);
  state.counters["vertex_bytes"] = PerFrame(after.vertexBytes, before.vertexBytes, frames);
  state.counters["texture_bytes"] = PerFrame(after.textureBytes, before.textureBytes, frames);
  state.counters["first_texture_bytes"] = static_cast<double>(firstTextureBytes);
  state.counters["later_texture_bytes"] =
      PerFrame(after.textureBytes - firstTextureBytes, before.textureBytes, std::max<benchmark::IterationCount>(frames - 1, 1));
  state.counters["read_back_bytes"] = PerFrame(after.readBackBytes, before.readBackBytes, frames);
  if (PicturesFolder()) {
    const std::string name = "hardware-scene-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)) +
                             "-" + std::to_string(state.range(2)) + "x" + std::to_string(state.range(3)) + ".png";
    if (FAILED(WriteSurfacePng(PicturePath(name).c_str(), loaded.display.backBuffer)))
      state.SkipWithError(("the picture could not be written: " + name).c_str());
  }
}

constexpr int kSizes[][2] = {{1024, 768}, {3840, 2160}};

const bool kRegistered = [] {
  InstallHost(&BenchHost());
  ResetDisplayDrivers();
  // The device the catalogue lists first, named after the GL's renderer.
  benchmark::AddCustomContext("hardware_device", BenchHost().Gpu() ? DeviceNameFor("hardware") : "none");
  const char* noop = std::getenv("GALLIUM_NOOP");
  benchmark::AddCustomContext("gallium_noop", noop ? noop : "unset");
  const char* threads = std::getenv("LP_NUM_THREADS");
  benchmark::AddCustomContext("lp_num_threads", threads ? threads : "unset");
  for (const auto& size : kSizes)
    for (const SceneStretch& stretch : SceneStretches())
      benchmark::RegisterBenchmark("HardwareSceneFrames", HardwareSceneFrames)
          ->Args({stretch.rosterIndex, stretch.firstTick, size[0], size[1]})
          ->Iterations(stretch.frames)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return true;
}();

}  // namespace

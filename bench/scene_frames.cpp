// Each scene of the demo, drawn frame after frame at 1024 × 768 × 16 through the software
// device, as the demo draws it full screen: with the states and texture surfaces that the
// scenes shown before it leave on the device, and for as many frames as the schedule shows it
// at 60 a second, so that the figure is the scene's whole stretch rather than its first moment.
// One thread draws, as on a single core, or as many as VELMORA_THREADS says, with the span kernels
// VELMORA_KERNELS names (by default the processor's), named in the context printed before the
// table.
// worst_ms is the slowest of those frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/scene_stretches.h"
#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/kernel_family.h"

namespace {

void SceneFrames(benchmark::State& state) {
  SetDrawingThreadCount(std::getenv("VELMORA_THREADS") ? 0 : 1);
  DemoDisplay loaded;
  if (!loaded.Ready()) {
    state.SkipWithError("the display did not open");
    return;
  }
  DemoApp& demo = loaded.demo;

  float time = BeginStretch(demo, SceneStretch{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0});
  double worst = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    demo.AdvanceScene(time);
    demo.DrawScene();
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    time += 1.0f / 60.0f;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["worst_ms"] = worst;
}

// Each scene with the tick the schedule shows it at and its number of frames.
const bool kRegistered = [] {
  benchmark::AddCustomContext("span_kernels", KernelFamilyName(ChosenKernelFamily()));
  benchmark::AddCustomContext("drawing_threads", std::to_string(std::getenv("VELMORA_THREADS") ? DrawingThreadCount() : 1));
  for (const SceneStretch& stretch : SceneStretches())
    benchmark::RegisterBenchmark("SceneFrames", SceneFrames)
        ->Args({stretch.rosterIndex, stretch.firstTick})
        ->Iterations(stretch.frames)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

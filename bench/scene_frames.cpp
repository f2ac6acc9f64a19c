// Each scene of the demo, drawn frame after frame at 1024 × 768 × 16 through the software
// device, as the demo draws it full screen: with the states and texture surfaces that the
// scenes shown before it leave on the device, and for as many frames as the schedule shows it
// at 60 a second, so that the figure is the scene's whole stretch rather than its first moment.
// One thread draws, as on a single core, with the span kernels VELMORA_KERNELS names (by default the
// fastest the processor runs), named in the context printed before the table.
// worst_ms is the slowest of those frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/kernel_family.h"
#include "tests/support/demo_display.h"
#include "tests/support/schedule_replay.h"

namespace {

constexpr float kLoadingSeconds = 3.0f;

void SceneFrames(benchmark::State& state) {
  SetDrawingThreadCount(1);
  DemoDisplay loaded;
  if (!loaded.Ready()) {
    state.SkipWithError("the display did not open");
    return;
  }
  DemoApp& demo = loaded.demo;

  const int index = static_cast<int>(state.range(0));
  // Application time as the demo hands it over: the schedule's seconds plus the loading time.
  float time = static_cast<float>(state.range(1)) / 10.0f + kLoadingSeconds;
  ReplayScheduleBefore(demo, index, time);
  demo.SceneAt(index).Activate(demo.device);
  ActiveSceneIndex = index;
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

// The last scene stays to the end; the scene the schedule never shows gets as long.
constexpr int kLastSceneTicks = 100;

// Each scene with the tick the schedule shows it at and its number of frames.
const bool kRegistered = [] {
  benchmark::AddCustomContext("span_kernels", KernelFamilyName(ChosenKernelFamily()));
  auto add = [](int rosterIndex, int firstTick, int ticks) {
    benchmark::RegisterBenchmark("SceneFrames", SceneFrames)
        ->Args({rosterIndex, firstTick})
        ->Iterations(ticks * 6)
        ->Unit(benchmark::kMillisecond);
  };
  add(0, 0, static_cast<int>(DemoSchedule[0].tick));
  for (int i = 0; i < SCHEDULE_LENGTH; ++i) {
    const int first = static_cast<int>(DemoSchedule[i].tick);
    const int next = i + 1 < SCHEDULE_LENGTH ? static_cast<int>(DemoSchedule[i + 1].tick) : first + kLastSceneTicks;
    add(DemoSchedule[i].rosterIndex, first, next - first);
  }
  add(1, 0, kLastSceneTicks);
  return true;
}();

}  // namespace

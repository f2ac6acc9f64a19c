// Time to clear and draw the reference frame through the software device, in milliseconds, by 1,
// 2, 4, 8 and every thread, and the time of each of its steps on its own.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/thread_counts.h"
#include "platform/d3d/drawing_threads.h"
#include "tools/devicecheck/reference_frame.h"

namespace {

using Step = void (ReferenceFrame::*)();

// Steps are timed on one thread, each after the whole frame it belongs to, which is not timed:
// a fixed number of times, as a step takes a small part of a frame and timing it until it has
// run for the benchmark's usual time would draw thousands of whole frames.
constexpr int kStepRuns = 200;

void TimeStep(benchmark::State& state, Step step) {
  SetDrawingThreadCount(1);
  class ReferenceFrame frame;
  if (FAILED(frame.Create()) || FAILED(frame.Draw())) {
    state.SkipWithError("the reference frame could not be set up");
    return;
  }
  for (auto _ : state) {
    // Each step sees the depth buffer the steps before it left.
    frame.Draw();
    frame.Clear();
    if (step != &ReferenceFrame::DrawBackdrop) frame.DrawBackdrop();
    if (step == &ReferenceFrame::DrawAdditiveTorus) frame.DrawLitTorus();
    const auto start = std::chrono::steady_clock::now();
    (frame.*step)();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void DrawFrames(benchmark::State& state, int threads) {
  SetDrawingThreadCount(threads);
  class ReferenceFrame frame;
  if (FAILED(frame.Create())) {
    state.SkipWithError("the reference frame could not be set up");
    return;
  }
  for (auto _ : state) frame.Draw();
  state.counters["threads"] = DrawingThreadCount();
}

}  // namespace

// One thread draws every pixel, as on a single core; more share them.
static void ReferenceFrame(benchmark::State& state) { DrawFrames(state, static_cast<int>(state.range(0))); }
BENCHMARK(ReferenceFrame)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
      for (int threads : BenchmarkThreadCounts()) benchmark->Arg(threads);
    })
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void ReferenceFrameClear(benchmark::State& state) { TimeStep(state, &ReferenceFrame::Clear); }
static void ReferenceFrameBackdrop(benchmark::State& state) { TimeStep(state, &ReferenceFrame::DrawBackdrop); }
static void ReferenceFrameLitTorus(benchmark::State& state) { TimeStep(state, &ReferenceFrame::DrawLitTorus); }
static void ReferenceFrameAdditiveTorus(benchmark::State& state) {
  TimeStep(state, &ReferenceFrame::DrawAdditiveTorus);
}
BENCHMARK(ReferenceFrameClear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStepRuns);
BENCHMARK(ReferenceFrameBackdrop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStepRuns);
BENCHMARK(ReferenceFrameLitTorus)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStepRuns);
BENCHMARK(ReferenceFrameAdditiveTorus)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStepRuns);

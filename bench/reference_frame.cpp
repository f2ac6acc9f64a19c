// Time to clear and draw the reference frame through the software device, in milliseconds, and
// the time of each of its steps on its own.

#include <benchmark/benchmark.h>

#include "platform/d3d/drawing_threads.h"
#include "tools/devicecheck/reference_frame.h"

namespace {

using Step = void (ReferenceFrame::*)();

// Steps are timed on one thread.
void TimeStep(benchmark::State& state, Step step) {
  SetDrawingThreadCount(1);
  class ReferenceFrame frame;
  if (FAILED(frame.Create()) || FAILED(frame.Draw())) {
    state.SkipWithError("the reference frame could not be set up");
    return;
  }
  for (auto _ : state) {
    // Each step sees the depth buffer the steps before it left.
    state.PauseTiming();
    frame.Draw();
    frame.Clear();
    if (step != &ReferenceFrame::DrawBackdrop) frame.DrawBackdrop();
    if (step == &ReferenceFrame::DrawAdditiveTorus) frame.DrawLitTorus();
    state.ResumeTiming();
    (frame.*step)();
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

// One thread draws every pixel, as on a single core.
static void ReferenceFrame(benchmark::State& state) { DrawFrames(state, 1); }
BENCHMARK(ReferenceFrame)->Unit(benchmark::kMillisecond);

// Every core this process may use shares the pixels.
static void ReferenceFrameAllCores(benchmark::State& state) { DrawFrames(state, 0); }
BENCHMARK(ReferenceFrameAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

static void ReferenceFrameClear(benchmark::State& state) { TimeStep(state, &ReferenceFrame::Clear); }
static void ReferenceFrameBackdrop(benchmark::State& state) { TimeStep(state, &ReferenceFrame::DrawBackdrop); }
static void ReferenceFrameLitTorus(benchmark::State& state) { TimeStep(state, &ReferenceFrame::DrawLitTorus); }
static void ReferenceFrameAdditiveTorus(benchmark::State& state) {
  TimeStep(state, &ReferenceFrame::DrawAdditiveTorus);
}
BENCHMARK(ReferenceFrameClear)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceFrameBackdrop)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceFrameLitTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceFrameAdditiveTorus)->Unit(benchmark::kMillisecond);

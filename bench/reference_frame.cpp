// Time to clear and draw the reference frame through the software device, in milliseconds, and
// the time of each of its steps on its own.

#include <benchmark/benchmark.h>

#include "tools/devicecheck/reference_frame.h"

namespace {

using Step = void (ReferenceFrame::*)();

void TimeStep(benchmark::State& state, Step step) {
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

}  // namespace

static void ReferenceFrame(benchmark::State& state) {
  class ReferenceFrame frame;
  if (FAILED(frame.Create())) {
    state.SkipWithError("the reference frame could not be set up");
    return;
  }
  for (auto _ : state) frame.Draw();
}
BENCHMARK(ReferenceFrame)->Unit(benchmark::kMillisecond);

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

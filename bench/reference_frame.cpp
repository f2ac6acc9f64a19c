// Time to clear and draw the reference frame through the software device, in milliseconds.

#include <benchmark/benchmark.h>

#include "tools/devicecheck/reference_frame.h"

static void ReferenceFrame(benchmark::State& state) {
  class ReferenceFrame frame;  // the class, not this function
  if (FAILED(frame.Create())) {
    state.SkipWithError("the reference frame could not be set up");
    return;
  }
  for (auto _ : state) frame.Draw();
}
BENCHMARK(ReferenceFrame)->Unit(benchmark::kMillisecond);

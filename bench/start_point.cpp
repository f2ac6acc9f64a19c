// How long a person waits for a run shown from a later moment: the program started as a person
// starts it, headless, with --start, timed from its start until it has shown the first frames
// from that moment and ended. Everything before the start is computed unseen, so this is the
// setup, the loading and the demo's bookkeeping up to the start, not the drawing of its frames.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

void RunShownFrom(benchmark::State& state) {
  const std::string start = std::to_string(state.range(0));
  // Ended a few frames after the start, so that the first frames from it are drawn and shown.
  const std::string until = start + ".05";
  std::vector<std::string> words = {VELMORA_PROGRAM, "--headless", "--start", start, "--until", until};
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);

  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, VELMORA_PROGRAM, nullptr, nullptr, arguments.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not run to its end");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
}

// A moment in the last scene, with every scene before it computed unseen, one early on, and the
// latest start the program takes, ten minutes in.
BENCHMARK(RunShownFrom)->Arg(190)->Arg(20)->Arg(600)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

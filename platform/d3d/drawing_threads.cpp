#include "platform/d3d/drawing_threads.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> chosenCount{0};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

int CoresWeMayUse() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int DefaultCount() {
  static const int count = [] {
    if (const char* text = std::getenv("VELMORA_THREADS")) {
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (end != text && *end == '\0' && value >= 1) return static_cast<int>(std::min(value, 64L));
    }
    return std::min(CoresWeMayUse(), 64);
  }();
  return count;
}

// How long an idle worker spins before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(200);

}  // namespace

int DrawingThreadCount() {
  const int chosen = chosenCount.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : DefaultCount();
}

void SetDrawingThreadCount(int count) { chosenCount.store(std::clamp(count, 0, 64), std::memory_order_relaxed); }

DrawingThreads::~DrawingThreads() {
  stopping.store(true);
  generation.fetch_add(1);
  generation.notify_all();
  for (int i = 0; i < workerCount; ++i) workers[i].join();
}

bool DrawingThreads::EnsureWorkers(int count) {
  count = std::min(count, kMaxWorkers);
  while (workerCount < count) {
    try {
      workers[workerCount] = std::thread(&DrawingThreads::WorkerLoop, this, workerCount);
    } catch (const std::system_error&) {
      return false;
    }
    ++workerCount;
  }
  return true;
}

std::uint32_t DrawingThreads::AwaitJob(std::uint32_t seen) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (int spins = 0;; ++spins) {
    const std::uint32_t now = generation.load(std::memory_order_acquire);
    if (now != seen) return now;
    Pause();
    if ((spins & 255) == 255 && std::chrono::steady_clock::now() > until) break;
  }
  // Counted as asleep before the last look, so that Run either sees the count or the worker
  // sees the new job.
  sleepers.fetch_add(1);
  std::uint32_t now;
  while ((now = generation.load()) == seen) generation.wait(seen);
  sleepers.fetch_sub(1);
  return now;
}

void DrawingThreads::WorkerLoop(int index) {
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitJob(seen);
    if (stopping.load()) return;
    if (index + 1 < jobThreads) job(context, index + 1, jobThreads);
    // Every worker answers every job, taking part or not, so that none is still reading this
    // job's values when the next one is set.
    unfinished.fetch_sub(1, std::memory_order_release);
  }
}

void DrawingThreads::Run(int threads, DrawingJob newJob, void* newContext) {
  if (threads > 1 && !EnsureWorkers(threads - 1)) threads = workerCount + 1;
  if (threads <= 1) {
    newJob(newContext, 0, 1);
    return;
  }
  job = newJob;
  context = newContext;
  jobThreads = threads;
  unfinished.store(workerCount, std::memory_order_relaxed);
  generation.fetch_add(1);
  if (sleepers.load() > 0) generation.notify_all();
  newJob(newContext, 0, threads);
  for (int spins = 0; unfinished.load(std::memory_order_acquire) != 0; ++spins) {
    Pause();
    // A worker the system has not scheduled gets the core.
    if (spins > 4096) std::this_thread::yield();
  }
}

DrawingThreads& SharedDrawingThreads() {
  static DrawingThreads threads;
  return threads;
}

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

constexpr std::uint64_t Pack(std::uint32_t job, int threads, int next, int count) {
  return std::uint64_t{job} << 32 | std::uint64_t(threads) << 24 | std::uint64_t(next) << 12 | std::uint64_t(count);
}
constexpr int Threads(std::uint64_t claims) { return static_cast<int>(claims >> 24 & 0xFF); }
constexpr int Next(std::uint64_t claims) { return static_cast<int>(claims >> 12 & 0xFFF); }
constexpr int Count(std::uint64_t claims) { return static_cast<int>(claims & 0xFFF); }

}  // namespace

int DrawingThreadCount() {
  const int chosen = chosenCount.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : DefaultCount();
}

void SetDrawingThreadCount(int count) { chosenCount.store(std::clamp(count, 0, 64), std::memory_order_relaxed); }

DrawingThreads::~DrawingThreads() {
  stopping.store(true);
  wake.fetch_add(1);
  wake.notify_all();
  for (int i = 0; i < workerCount; ++i) workers[i].join();
}

bool DrawingThreads::EnsureWorkers(int count) {
  count = std::min(count, kMaxWorkers);
  while (workerCount < count) {
    try {
      workers[workerCount] = std::thread(&DrawingThreads::WorkerLoop, this, workerCount + 1);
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
    const std::uint32_t now = wake.load(std::memory_order_acquire);
    if (now != seen) return now;
    Pause();
    if ((spins & 255) == 255 && std::chrono::steady_clock::now() > until) break;
  }
  // Counted as asleep before the last look, so that Run either sees the count or the worker
  // sees the new job.
  sleepers.fetch_add(1);
  std::uint32_t now;
  while ((now = wake.load()) == seen) wake.wait(seen);
  sleepers.fetch_sub(1);
  return now;
}

void DrawingThreads::ClaimTasks(int thread) {
  std::uint64_t current = claims.load(std::memory_order_acquire);
  while (thread < Threads(current) && Next(current) < Count(current)) {
    if (!claims.compare_exchange_weak(current, current + (1u << 12), std::memory_order_acq_rel)) continue;
    // The job's task and context stay as they are until every claimed task is done.
    task(context, Next(current));
    tasksDone.fetch_add(1, std::memory_order_release);
    current = claims.load(std::memory_order_acquire);
  }
}

void DrawingThreads::WorkerLoop(int thread) {
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitJob(seen);
    if (stopping.load()) return;
    ClaimTasks(thread);
  }
}

void DrawingThreads::Run(int threads, int count, DrawingTask newTask, void* newContext) {
  count = std::min(count, kMaxTasks);
  if (threads > 1 && count > 1 && !EnsureWorkers(threads - 1)) threads = workerCount + 1;
  if (threads <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) newTask(newContext, i);
    return;
  }
  task = newTask;
  context = newContext;
  tasksDone.store(0, std::memory_order_relaxed);
  claims.store(Pack(++jobNumber, std::min(threads, 255), 0, count), std::memory_order_release);
  wake.fetch_add(1);
  if (sleepers.load() > 0) wake.notify_all();
  ClaimTasks(0);
  for (int spins = 0; tasksDone.load(std::memory_order_acquire) != count; ++spins) {
    Pause();
    // A worker the system has stopped in the middle of a task gets the core.
    if (spins > 4096) std::this_thread::yield();
  }
}

DrawingThreads& SharedDrawingThreads() {
  static DrawingThreads threads;
  return threads;
}

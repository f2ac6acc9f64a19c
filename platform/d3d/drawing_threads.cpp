/*
 * Shares the numbered tasks of one job between the calling thread and a pool of workers. Run fills
 * in the task and the claim lists, publishes the packed job word and then moves wake on; workers
 * leave AwaitJob and, like the caller, go through TakePart and ClaimFrom until nothing is left to
 * claim. Run returns once tasksDone reaches the count. The job's fields are shared by the whole
 * pool, so calls to Run on one object must not overlap.
 */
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

}  // namespace

int CoresWeMayUse() {
#if defined(__EMSCRIPTEN__)
  return 1;  // a web page's program has its one thread
#else
  cpu_set_t set;
  // The fallback may report 0 cores when the number is unknown, hence the lower bound of 1 there
  // too.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

namespace {

int DefaultCount() {
  static const int count = [] {
    if (const char* text = std::getenv("VELMORA_THREADS")) {
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      // The whole text must be a number: "8" gives 8 and "200" gives 64, while "8x", "0" and an
      // empty value fall through to the core count.
      if (end != text && *end == '\0' && value >= 1) return static_cast<int>(std::min(value, 64L));
    }
    return std::min(CoresWeMayUse(), 64);
  }();
  return count;
}

// How long an idle worker spins before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(50);

// PackJob(3, 4, 68) is 0x0000000300040044. Threads and count must each fit 16 bits or they would
// spill into the field above.
constexpr std::uint64_t PackJob(std::uint32_t number, int threads, int count) {
  return std::uint64_t{number} << 32 | std::uint64_t(threads) << 16 | std::uint64_t(count);
}
constexpr std::uint32_t JobNumber(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }
constexpr int JobThreads(std::uint64_t word) { return static_cast<int>(word >> 16 & 0xFFFF); }
constexpr int JobCount(std::uint64_t word) { return static_cast<int>(word & 0xFFFF); }

}  // namespace

int DrawingThreadCount() {
  const int chosen = chosenCount.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : DefaultCount();
}

void SetDrawingThreadCount(int count) { chosenCount.store(std::clamp(count, 0, 64), std::memory_order_relaxed); }

DrawingThreads::~DrawingThreads() {
  // Set before wake moves, so that a worker that sees the new number also sees the order to stop.
  // Without the new number a sleeper would go back to waiting.
  stopping.store(true);
  wake.fetch_add(1);
  wake.notify_all();
  for (int i = 0; i < workerCount; ++i) workers[i].join();
}

bool DrawingThreads::EnsureWorkers(int count) {
  count = std::min(count, kMaxWorkers);
  while (workerCount < count) {
    try {
      // Workers are numbered from 1 because the caller of Run takes part as thread 0. If a start
      // fails, those already running are kept.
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
    // The clock is read only once in 256 rounds, to keep the spin itself cheap.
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

bool DrawingThreads::ClaimFrom(int list, std::uint32_t number, int threads, int count) {
  std::atomic<std::uint64_t>& claimed = lists[list].claimed;
  std::uint64_t current = claimed.load(std::memory_order_acquire);
  for (;;) {
    if (JobNumber(current) != number) return false;  // a later job: this one is done
    // With 4 threads and 10 tasks, list 1 holds 1, 5 and 9: after two claims the next is 1 + 2 * 4
    // = 9, and after three it is 13, past the end.
    const int taskNumber = list + static_cast<int>(current & 0xFFFFFFFF) * threads;
    if (taskNumber >= count) return false;
    // The exchange covers the job number as well as the claim count, so a late worker cannot take
    // a task from a newer job. On failure current is reloaded and checked again.
    if (claimed.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel)) {
      // The job's task and context stay as they are until every claimed task is done.
      task(context, taskNumber);
      tasksDone.fetch_add(1, std::memory_order_release);
      return true;
    }
  }
}

void DrawingThreads::TakePart(int thread) {
  const std::uint64_t word = job.load(std::memory_order_acquire);
  const std::uint32_t number = JobNumber(word);
  const int threads = JobThreads(word), count = JobCount(word);
  // Workers left over from a job with more threads sit this one out.
  if (thread >= threads) return;
  for (int i = 0; i < threads; ++i) {
    // Own list first, then the others in a ring: thread 2 of 4 visits 2, 3, 0, 1.
    const int list = (thread + i) % threads;
    while (ClaimFrom(list, number, threads, count)) {
    }
  }
}

void DrawingThreads::WorkerLoop(int thread) {
  // A worker started after wake has moved passes AwaitJob at once; a finished job then offers it
  // nothing to claim.
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitJob(seen);
    if (stopping.load()) return;
    TakePart(thread);
  }
}

void DrawingThreads::Run(int threads, int count, DrawingTask newTask, void* newContext) {
  count = std::min(count, kMaxTasks);
  // If only 3 workers could be started, the job goes ahead with 4 threads, the caller included.
  if (threads > 1 && count > 1 && !EnsureWorkers(threads - 1)) threads = workerCount + 1;
  if (threads <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) newTask(newContext, i);
    return;
  }
  // Plain fields, written before the release store of job; a worker reads them only after claiming
  // a task of this job.
  task = newTask;
  context = newContext;
  tasksDone.store(0, std::memory_order_relaxed);
  ++jobNumber;
  for (int list = 0; list < threads; ++list)
    lists[list].claimed.store(std::uint64_t{jobNumber} << 32, std::memory_order_relaxed);
  job.store(PackJob(jobNumber, threads, count), std::memory_order_release);
  // This and the load of sleepers must keep their sequentially consistent order; with weaker ones
  // Run could miss a sleeper that has missed the new number.
  wake.fetch_add(1);
  if (sleepers.load() > 0) wake.notify_all();
  TakePart(0);
  // Waits for the tasks, not the workers: one may still be looking through the lists after Run
  // returns. The acquire makes the tasks' writes visible to the caller.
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

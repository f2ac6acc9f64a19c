#pragma once
// The threads that share a draw's pixels. The target's rows are cut into bands of kBandRows and
// dealt out in turn, so that each pixel belongs to exactly one thread and every thread draws its
// pixels in the order of the draw: the picture is the same whatever the number of threads.

#include <atomic>
#include <cstdint>
#include <thread>

// Band b goes to thread b % threads.
constexpr int kBandRows = 16;

// How many threads draw: the VELMORA_THREADS environment variable when it holds a number from
// 1 up (1 keeps every pixel on the calling thread), otherwise one per core this process may use.
int DrawingThreadCount();
// Overrides the count for the rest of the process (tests, benchmarks); 0 returns to the default.
void SetDrawingThreadCount(int count);

// A job run on several threads at once: `thread` is 0 for the caller, 1.. for the workers.
using DrawingJob = void (*)(void* context, int thread, int threads);

// Worker threads, started when first needed and kept for the process. Between jobs they spin
// for a moment, as the next draw usually follows within microseconds, and then sleep.
class DrawingThreads {
 public:
  DrawingThreads() = default;
  ~DrawingThreads();
  DrawingThreads(const DrawingThreads&) = delete;
  DrawingThreads& operator=(const DrawingThreads&) = delete;

  // Runs job on `threads` threads, the caller being one of them, and returns when all are done.
  // Falls back to the caller alone when workers cannot be started.
  void Run(int threads, DrawingJob job, void* context);

 private:
  bool EnsureWorkers(int count);
  void WorkerLoop(int index);
  std::uint32_t AwaitJob(std::uint32_t seen);

  static constexpr int kMaxWorkers = 63;
  std::thread workers[kMaxWorkers];
  int workerCount = 0;

  DrawingJob job = nullptr;
  void* context = nullptr;
  int jobThreads = 1;
  std::atomic<std::uint32_t> generation{0};
  std::atomic<int> sleepers{0};
  std::atomic<int> unfinished{0};
  std::atomic<bool> stopping{false};
};

// The process's drawing threads, shared by every device.
DrawingThreads& SharedDrawingThreads();

#pragma once
// The threads that share a draw's pixels. The target's rows are cut into bands of kBandRows; a
// band is one task, drawn by one thread with every triangle of the batch in the order of the
// draw, so each pixel has one owner at a time and the picture is the same whatever the number
// of threads. Each thread has its bands (every threads-th one), so that a band stays in one
// core's cache from draw to draw; a thread done with its own helps with the others', so one the
// system holds back only leaves its share to the rest.

#include <atomic>
#include <cstdint>
#include <thread>

constexpr int kBandRows = 16;

// The cores this process may run on (its affinity), at least 1.
int CoresWeMayUse();

// How many threads draw: the VELMORA_THREADS environment variable when it holds a number from
// 1 up (1 keeps every pixel on the calling thread), otherwise one per core this process may use.
int DrawingThreadCount();
// Overrides the count for the rest of the process (tests, benchmarks); 0 returns to the default.
void SetDrawingThreadCount(int count);

// One task of a job: called once for every task number from 0 to the job's count.
using DrawingTask = void (*)(void* context, int task);

// Worker threads, started when first needed and kept for the process. Between jobs they spin
// for a moment, as the next draw usually follows within microseconds, and then sleep.
class DrawingThreads {
 public:
  static constexpr int kMaxTasks = 0xFFFF;  // the task count's share of a job's word

  DrawingThreads() = default;
  ~DrawingThreads();
  DrawingThreads(const DrawingThreads&) = delete;
  DrawingThreads& operator=(const DrawingThreads&) = delete;

  // Runs tasks 0 .. count − 1 (at most kMaxTasks) on up to `threads` threads, the caller being
  // one of them, and returns when all are done.
  void Run(int threads, int count, DrawingTask task, void* context);

 private:
  bool EnsureWorkers(int count);
  void WorkerLoop(int thread);
  std::uint32_t AwaitJob(std::uint32_t seen);
  void TakePart(int thread);
  bool ClaimFrom(int list, std::uint32_t job, int threads, int count);

  static constexpr int kMaxWorkers = 63;
  std::thread workers[kMaxWorkers];
  int workerCount = 0;

  DrawingTask task = nullptr;
  void* context = nullptr;
  std::uint32_t jobNumber = 0;
  // The job being shared out: its number (upper 32 bits), how many threads take part and the
  // task count (16 bits each).
  std::atomic<std::uint64_t> job{0};
  // Thread t's tasks are t, t + threads, t + 2·threads, ...: per thread, the job's number (upper
  // 32 bits) and how many of its tasks have been claimed.
  struct alignas(64) TaskList {
    std::atomic<std::uint64_t> claimed{0};
  };
  TaskList lists[kMaxWorkers + 1];
  std::atomic<int> tasksDone{0};
  std::atomic<std::uint32_t> wake{0};
  std::atomic<int> sleepers{0};
  std::atomic<bool> stopping{false};
};

// The process's drawing threads, shared by every device.
DrawingThreads& SharedDrawingThreads();

// Sharing pixels between threads must not change a picture, and every task of a job runs once.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/d3d/drawing_threads.h"
#include "tools/devicecheck/reference_frame.h"

namespace {

class DrawingThreadCountFixture : public testing::Test {
 protected:
  void TearDown() override { SetDrawingThreadCount(0); }
};

std::vector<unsigned char> DrawReferenceFrame(int threads) {
  SetDrawingThreadCount(threads);
  ReferenceFrame frame;
  std::vector<unsigned char> bytes;
  if (FAILED(frame.Create()) || FAILED(frame.Draw())) return bytes;
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  if (FAILED(frame.Target()->Lock(nullptr, &description, DDLOCK_WAIT, nullptr))) return bytes;
  const std::size_t rowBytes = description.dwWidth * (description.ddpfPixelFormat.dwRGBBitCount / 8);
  for (DWORD y = 0; y < description.dwHeight; ++y) {
    const auto* row = static_cast<const unsigned char*>(description.lpSurface) + y * description.lPitch;
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  frame.Target()->Unlock(nullptr);
  return bytes;
}

using DrawingThreadsTest = DrawingThreadCountFixture;

// The reference frame has a full-screen backdrop and tori of thousands of small triangles, lit,
// depth-tested and added: bands meet inside triangles of every size and kernel.
TEST_F(DrawingThreadsTest, EveryThreadCountDrawsTheSamePicture) {
  const std::vector<unsigned char> oneThread = DrawReferenceFrame(1);
  ASSERT_EQ(oneThread.size(), 1024u * 768u * 2u);
  for (int threads : {2, 3, 5}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const std::vector<unsigned char> shared = DrawReferenceFrame(threads);
    ASSERT_EQ(shared.size(), oneThread.size());
    EXPECT_EQ(std::memcmp(shared.data(), oneThread.data(), oneThread.size()), 0);
  }
}

struct TaskRuns {
  std::array<std::atomic<int>, 64> byTask{};
};

void CountRun(void* context, int task) { static_cast<TaskRuns*>(context)->byTask[task].fetch_add(1); }

// Every task of a job runs exactly once, whatever jobs came before: workers started for a
// larger job and workers that wake late must not run a task twice or miss one.
TEST(DrawingThreads, EachTaskRunsOnce) {
  DrawingThreads threads;
  const struct {
    int threads, tasks;
  } jobs[] = {{3, 48}, {1, 5}, {2, 1}, {5, 64}, {2, 2}, {4, 17}, {1, 64}, {5, 3}};
  for (const auto& job : jobs) {
    SCOPED_TRACE(testing::Message() << job.threads << " threads, " << job.tasks << " tasks");
    for (int repeat = 0; repeat < 50; ++repeat) {
      TaskRuns runs;
      threads.Run(job.threads, job.tasks, CountRun, &runs);
      for (int task = 0; task < 64; ++task) ASSERT_EQ(runs.byTask[task].load(), task < job.tasks ? 1 : 0);
    }
  }
}

}  // namespace

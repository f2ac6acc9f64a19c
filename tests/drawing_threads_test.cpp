// Sharing pixels between threads must not change a picture, and every thread must run each job
// exactly once whatever the number of threads asked for before.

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

struct RunCounts {
  std::array<std::atomic<int>, 8> byThread{};
};

void CountRun(void* context, int thread, int threads) {
  auto* counts = static_cast<RunCounts*>(context);
  EXPECT_LT(thread, threads);
  counts->byThread[thread].fetch_add(1);
}

// Workers started for a larger job sit out smaller ones, and must not run a later job twice.
TEST(DrawingThreads, EachThreadRunsEachJobOnce) {
  DrawingThreads threads;
  for (int count : {3, 1, 2, 5, 2, 4, 1, 5}) {
    SCOPED_TRACE(testing::Message() << count << " threads");
    for (int repeat = 0; repeat < 50; ++repeat) {
      RunCounts counts;
      threads.Run(count, CountRun, &counts);
      for (int thread = 0; thread < 8; ++thread) ASSERT_EQ(counts.byThread[thread].load(), thread < count ? 1 : 0);
    }
  }
}

}  // namespace

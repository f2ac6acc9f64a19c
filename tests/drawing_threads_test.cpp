// Sharing pixels between threads must not change a picture, and every task of a job runs once.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/d3d/drawing_threads.h"
#include "render/math3d.h"
#include "support/software_target.h"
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

// Slivers that reach from behind the eye to far above and below the view, each clipped into a
// fan of several triangles, so that a thread's share of a draw makes more triangles than it has
// room for and the next round has to begin exactly where it stopped. Added one step of blue each,
// a triangle lost or drawn twice changes the count in its pixels.
std::vector<std::uint32_t> DrawClippedSlivers(int threads) {
  SetDrawingThreadCount(threads);
  SoftwareTarget fixture(256, 256);
  fixture.PlainStates();
  fixture.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  Matrix4 view, projection;
  BuildLookAt(view, Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0));
  BuildProjection(projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
  fixture.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  fixture.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  IDirectDrawSurface7* step = fixture.MakeTexture(1, 1, PixelFormat::Xrgb8888, {0xFF000001});
  fixture.device->SetTexture(0, step);
  fixture.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  fixture.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  fixture.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  fixture.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  fixture.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  std::vector<MeshVertex> slivers;
  for (int k = 0; k < 3000; ++k) {
    const float x = -3.0f + 0.002f * static_cast<float>(k);
    slivers.push_back(MeshVertex{x, 0.0f, -1.0f, 0, 0, -1, 0, 0});
    slivers.push_back(MeshVertex{x, 1e6f, 4.0f, 0, 0, -1, 0, 0});
    slivers.push_back(MeshVertex{x + 0.05f, -1e6f, 4.0f, 0, 0, -1, 0, 0});
  }
  EXPECT_EQ(fixture.device->DrawPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, slivers.data(),
                                          static_cast<DWORD>(slivers.size()), 0),
            S_OK);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) pixels.push_back(fixture.Pixel(x, y));
  return pixels;
}

TEST_F(DrawingThreadsTest, ClippedDrawsAreTheSameOnAnyNumberOfThreads) {
  const std::vector<std::uint32_t> oneThread = DrawClippedSlivers(1);
  int covered = 0, deepest = 0;
  for (std::uint32_t pixel : oneThread) {
    covered += (pixel & 0xFF) != 0;
    deepest = std::max(deepest, static_cast<int>(pixel & 0xFF));
  }
  ASSERT_GT(covered, 256 * 256 / 2);
  ASSERT_GT(deepest, 10);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    EXPECT_EQ(DrawClippedSlivers(threads), oneThread);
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

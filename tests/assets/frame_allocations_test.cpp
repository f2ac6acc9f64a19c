// Drawing frames allocates nothing: every scene, with the states the scenes before it leave on
// the device, draws frames while each allocation through operator new in this process is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/d3d/drawing_threads.h"
#include "tests/support/demo_display.h"
#include "tests/support/schedule_replay.h"

namespace {

// Both atomics are constant-initialised, so the operators below can use them even when another
// global's start-up code allocates before main.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// The count goes up before the memory is requested, so a failed request counts too. The plain
// forms of operator new pass alignment 0 and so take the malloc path.
void* Allocate(std::size_t size, std::size_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which AllocateOrThrow would report as out of memory, while operator
  // new must return a real pointer for size 0.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // The size is rounded up to a multiple of the alignment: 100 bytes at alignment 64 become 163 /
  // 64 * 64 = 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* memory = Allocate(size, alignment);
  if (!memory) throw std::bad_alloc();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
// Memory from malloc and from aligned_alloc both goes back through free, so each delete form can
// ignore the size and alignment it is given.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

constexpr float kLoadingSeconds = 3.0f;

TEST(FrameAllocations, NoSceneAllocatesWhileItDraws) {
  for (int threads : {1, 2}) {
    SetDrawingThreadCount(threads);
    DemoDisplay loaded;
    ASSERT_TRUE(loaded.Ready());
    DemoApp& demo = loaded.demo;
    for (int index = 0; index < SCENE_COUNT; ++index) {
      SCOPED_TRACE(testing::Message() << "scene " << index << ", " << threads << " threads");
      float time = kLoadingSeconds;
      // Ticks count tenths of a second here: entries at ticks 25 and 40 would give 3 + 2.5 + 4 =
      // 9.5.
      for (const ScheduleEntry& entry : DemoSchedule)
        if (entry.rosterIndex == index) time += entry.tick / 10.0f;
      ReplayScheduleBefore(demo, index, time);
      demo.SceneAt(index).Activate(demo.device);
      ActiveSceneIndex = index;
      // The first frames may start what lasts: drawing threads, texture copies.
      auto drawFrames = [&](int count) {
        for (int frame = 0; frame < count; ++frame, time += 1.0f / 60.0f) {
          demo.AdvanceScene(time);
          demo.DrawScene();
        }
      };
      drawFrames(3);
      // The counter is cleared before the gate opens, and the gate closes before EXPECT_EQ, so
      // work done by the test framework is not counted. The lambda holds time by reference, so the
      // 30 counted frames carry on from the three warm-up frames.
      allocations = 0;
      counting = true;
      drawFrames(30);
      counting = false;
      EXPECT_EQ(allocations.load(), 0);
    }
  }
  SetDrawingThreadCount(0);
}

}  // namespace

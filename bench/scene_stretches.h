#pragma once
// The stretches of the scene benchmark: each scene from the tick the schedule shows it at, for
// as many frames as the schedule shows it at 60 a second, with the device's states as the scenes
// shown before it leave them.

#include <vector>

#include "app/demo_app.h"
#include "tests/support/demo_display.h"
#include "tests/support/schedule_replay.h"

struct SceneStretch {
  int rosterIndex;
  int firstTick;
  int frames;
};

// The last scene stays to the end; the scene the schedule never shows gets as long.
constexpr int kLastSceneTicks = 100;
constexpr float kLoadingSeconds = 3.0f;

inline std::vector<SceneStretch> SceneStretches() {
  std::vector<SceneStretch> stretches;
  auto add = [&](int rosterIndex, int firstTick, int ticks) { stretches.push_back({rosterIndex, firstTick, ticks * 6}); };
  add(0, 0, static_cast<int>(DemoSchedule[0].tick));
  for (int i = 0; i < SCHEDULE_LENGTH; ++i) {
    const int first = static_cast<int>(DemoSchedule[i].tick);
    const int next = i + 1 < SCHEDULE_LENGTH ? static_cast<int>(DemoSchedule[i + 1].tick) : first + kLastSceneTicks;
    add(DemoSchedule[i].rosterIndex, first, next - first);
  }
  add(1, 0, kLastSceneTicks);
  return stretches;
}

// Application time of a stretch's first frame, as the demo hands it over: the schedule's seconds
// plus the loading time. The scene is activated on the device with its predecessors replayed.
inline float BeginStretch(DemoApp& demo, const SceneStretch& stretch) {
  const float time = static_cast<float>(stretch.firstTick) / 10.0f + kLoadingSeconds;
  ReplayScheduleBefore(demo, stretch.rosterIndex, time);
  demo.SceneAt(stretch.rosterIndex).Activate(demo.device);
  ActiveSceneIndex = stretch.rosterIndex;
  return time;
}

#pragma once
// Brings a device to the states a scene inherits in the demo: the opening scene and every
// scene the schedule shows before the given one are activated and draw one frame each, in
// schedule order. A scene the schedule never shows follows the whole schedule.

#include "app/demo_app.h"

inline void ReplayScheduleBefore(DemoApp& demo, int rosterIndex, float time) {
  auto showFrame = [&](int index) {
    demo.SceneAt(index).Activate(demo.device);
    ActiveSceneIndex = index;
    demo.AdvanceScene(time);
    demo.DrawScene();
  };
  if (rosterIndex == 0) return;
  showFrame(0);
  for (const ScheduleEntry& entry : DemoSchedule) {
    if (entry.rosterIndex == rosterIndex) return;
    showFrame(entry.rosterIndex);
  }
}

#pragma once
// Stands in for a scene whose pictures are not made yet: it takes its slot in the schedule and
// shows a black frame.

#include "scenes/scene.h"

class UnfinishedScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override {
    device = activeDevice;
    return 1;
  }
  int Update(float) override { return 0; }
  int Render() override {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (FAILED(device->BeginScene())) return 0;
    device->EndScene();
    return 0;
  }
};

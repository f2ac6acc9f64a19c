#pragma once
// The demo: ten scenes on a fixed schedule counted in ticks of a 100 ms window timer.

#include <array>

#include "app/app_framework.h"
#include "app/device_state_record.h"
#include "scenes/asteroid_scene.h"
#include "scenes/devil_ring_scene.h"
#include "scenes/henge_scene.h"
#include "scenes/logo_scene.h"
#include "scenes/morph_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/particle_scene.h"
#include "scenes/ring_scene.h"
#include "scenes/ship_scene.h"
#include "scenes/tunnel_scene.h"

constexpr int SCENE_COUNT = 10;
constexpr int TEXTURE_COUNT = 12;
// Registered at start-up in this order.
extern const char* const TextureList[TEXTURE_COUNT];
// Registered after them: the backdrops drawn wider, for viewports wider than 4:3.
constexpr int WIDE_BACKDROP_COUNT = 3;
extern const char* const WideBackdropList[WIDE_BACKDROP_COUNT];
constexpr int NO_ACTIVE_SCENE = 100;
constexpr UINT_PTR SCHEDULE_TIMER_ID = 1;
constexpr UINT SCHEDULE_TIMER_INTERVAL_MS = 100;

struct ScheduleEntry {
  float tick;
  int rosterIndex;
};
constexpr int SCHEDULE_LENGTH = 8;
// The scenes that follow the opening one, in the order the timer reaches them.
extern const ScheduleEntry DemoSchedule[SCHEDULE_LENGTH];

// Roster index of the scene that receives Update and Render; NO_ACTIVE_SCENE while loading.
extern int ActiveSceneIndex;
// Schedule timer messages received since the demo started.
extern float ScheduleTicks;

class DemoApp : public AppFramework {
 public:
  DemoApp();
  ~DemoApp() override = default;

  HRESULT Start() override;
  HRESULT SetupDeviceResources() override;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT DrawScene() override;
  HRESULT AdvanceScene(float time) override;
  HRESULT AfterSurfacesRestored() override;
  HRESULT LoadAllTextures() override;
  HRESULT LoadAllSplines() override;
  HRESULT LoadAllMeshes() override;
  HRESULT ReleaseDeviceResources() override;
  HRESULT Shutdown() override;

  Scene& SceneAt(int rosterIndex) { return *roster[rosterIndex]; }

 private:
  // Constructed in roster order (0 to 9), destroyed in reverse.
  OpeningScene opening;
  RingScene ring;
  ParticleScene particles;
  TunnelScene tunnel;
  MorphScene morph;
  HengeScene henge;
  AsteroidScene asteroid;
  DevilRingScene devilRing;
  ShipScene ship;
  LogoScene logo;
  std::array<Scene*, SCENE_COUNT> roster;
  // The device's states when the display was last closed, for a scene that goes on after it.
  DeviceStateRecord carriedStates;
};

/*
 * Runs the demo as a sequence of scenes held in one roster and picked by index. Start activates
 * the opening scene and sets a window timer; HandleMessage counts its messages and switches scenes
 * when the count meets a schedule entry. AdvanceScene and DrawScene pass each frame to the scene
 * that ActiveSceneIndex names. When the display is reopened, ReleaseDeviceResources saves the old
 * device's states and SetupDeviceResources puts them on the new one, so the running scene can go
 * on.
 */
#include "app/demo_app.h"

#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

int ActiveSceneIndex = NO_ACTIVE_SCENE;
float ScheduleTicks = 0.0f;

const char* const TextureList[TEXTURE_COUNT] = {
    "Image12.bmp", "Metal1.bmp", "Devil.bmp",   "Devil1.bmp", "Wall2.bmp", "Decke.bmp",
    "Boden2.bmp",  "Hengbod.bmp", "Envi.bmp", "Droid.bmp",  "Glass.bmp", "Surface.bmp",
};

const char* const WideBackdropList[WIDE_BACKDROP_COUNT] = {ECLIPSE_BACKDROP.wideName, NEBULA_BACKDROP.wideName,
                                                           "Devilw.bmp"};

// At 100 ms a tick, {160.0f, 3} brings in the tunnel about 16 seconds after Start.
const ScheduleEntry DemoSchedule[SCHEDULE_LENGTH] = {
    {160.0f, 3}, {700.0f, 6}, {850.0f, 9}, {1100.0f, 4}, {1350.0f, 2}, {1400.0f, 7}, {1600.0f, 8}, {1900.0f, 5},
};

namespace {

HRESULT AcceptEveryDevice(DDCAPS*, D3DDEVICEDESC7*) { return 0; }

// NO_ACTIVE_SCENE (100) lies outside 0 to 9, so frames drawn before Start reach no scene.
bool IsScene(int rosterIndex) { return rosterIndex >= 0 && rosterIndex < SCENE_COUNT; }

}  // namespace

// The order of this list fixes the indices DemoSchedule uses: 3 is the tunnel, 9 the logo.
DemoApp::DemoApp()
    : roster{&opening, &ring, &particles, &tunnel, &morph, &henge, &asteroid, &devilRing, &ship, &logo} {
  title = "Velmora";
  useDepthBuffer = true;
  deviceFilter = AcceptEveryDevice;
}

HRESULT DemoApp::Start() {
  opening.Activate(device);
  ActiveSceneIndex = 0;
  SetTimer(window, SCHEDULE_TIMER_ID, SCHEDULE_TIMER_INTERVAL_MS, nullptr);
  return 0;
}

HRESULT DemoApp::SetupDeviceResources() {
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  // The display was opened again under a running scene (a window restored from minimised, a new
  // mode): the scene still holds the device that was just released. The new one gets texture
  // surfaces and every state the old one had, and the scene goes on with it where it was.
  if (IsScene(ActiveSceneIndex)) {
    CreateTextureSurfaces(device);
    // Must follow the defaults set above, which would otherwise overwrite the carried states, and
    // the making of the surfaces, which the carried textures need.
    carriedStates.Give(device);
    roster[ActiveSceneIndex]->Reattach(device);
  }
  return 0;
}

LRESULT DemoApp::HandleMessage(HWND messageWindow, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && LOWORD(wParam) == SCHEDULE_TIMER_ID) {
    ScheduleTicks = ScheduleTicks + 1.0f;
    for (const ScheduleEntry& entry : DemoSchedule) {
      // Exact comparison works because whole floats of this size add without rounding; an entry
      // with a fractional tick would never match.
      if (ScheduleTicks == entry.tick) {
        roster[entry.rosterIndex]->Activate(device);
        ActiveSceneIndex = entry.rosterIndex;
      }
    }
  }
  return AppFramework::HandleMessage(messageWindow, message, wParam, lParam);
}

HRESULT DemoApp::DrawScene() {
  if (IsScene(ActiveSceneIndex)) roster[ActiveSceneIndex]->Render();
  return 0;
}

HRESULT DemoApp::AdvanceScene(float time) {
  if (IsScene(ActiveSceneIndex)) roster[ActiveSceneIndex]->Update(time);
  return 0;
}

HRESULT DemoApp::AfterSurfacesRestored() { return 0; }

HRESULT DemoApp::LoadAllTextures() {
  for (const char* name : TextureList) RegisterTexture(name, 0, 0);
  for (const char* name : WideBackdropList) RegisterTexture(name, 0, 0);
  return 0;
}

HRESULT DemoApp::LoadAllSplines() {
  for (Scene* scene : roster) scene->LoadSplines();
  return 0;
}

HRESULT DemoApp::LoadAllMeshes() {
  for (Scene* scene : roster) scene->LoadMeshes();
  return 0;
}

HRESULT DemoApp::ReleaseDeviceResources() {
  // Taken before the surfaces go, while the textures set on the device can still be matched to
  // their registry entries.
  carriedStates.Take(device);
  ReleaseTextureSurfaces();
  return 0;
}

HRESULT DemoApp::Shutdown() { return 0; }

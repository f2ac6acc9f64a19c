// The program's entry: setup dialog, loading screen, then the demo until the window closes.

#include <algorithm>
#include <cstdio>

#include "app/demo_app.h"
#include "app/velmora_main.h"
#include "platform/sound/fmod.h"
#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "render/display_framework.h"
#include "setup/setup_dialog.h"

HWND LoadingWindow = nullptr;
FMUSIC_MODULE* MusicSong = nullptr;

namespace {

constexpr int kLineX = 20;
constexpr char kRule[] =
    "------------------------------------------------------------------------------------------------";

// A null name makes SetUpSound leave the line out and close the gap.
const char* OutputName(int output) {
  switch (output) {
    case FSOUND_OUTPUT_WINMM: return "Windows Multimedia Waveout";
    case FSOUND_OUTPUT_DSOUND: return "Direct Sound";
    case FSOUND_OUTPUT_A3D: return "A3D";
    default: return nullptr;
  }
}

// Mixer values count from 1, so value 4 reads index 3, FSOUND_MIXER_QUALITY_AUTODETECT. The names
// must stay in the order of the values; 0 or anything above 8 gives null.
const char* MixerName(int mixer) {
  static const char* const kNames[] = {
      "FSOUND_MIXER_BLENDMODE",          "FSOUND_MIXER_MMXP5",          "FSOUND_MIXER_MMXP6",
      "FSOUND_MIXER_QUALITY_AUTODETECT", "FSOUND_MIXER_QUALITY_FPU",    "FSOUND_MIXER_QUALITY_MMXP5",
      "FSOUND_MIXER_QUALITY_MMXP6",      "FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP",
  };
  return mixer >= 1 && mixer <= 8 ? kNames[mixer - 1] : nullptr;
}

// Formats one line printf-style and draws it at (20, y).
template <typename... Values>
void DrawLine(HDC dc, int y, const char* format, Values... values) {
  char text[256];
  // snprintf answers with the length the whole line would have had; a longer line (a long
  // device name) is drawn as far as it was written.
  const int length = std::snprintf(text, sizeof text, format, values...);
  // A length of 300 is drawn as 255 characters, and a negative error result as none.
  const int written = std::clamp(length, 0, static_cast<int>(sizeof text) - 1);
  ExtTextOutA(dc, kLineX, y, 0, nullptr, text, static_cast<UINT>(written), nullptr);
}

// Reports and starts the sound system; returns the line below the report.
int SetUpSound(HDC dc) {
  int y = 80;
  DrawLine(dc, y, "Setting up selected Sound Settings...");
  y = 95;
  if (const char* name = OutputName(FSOUND_GetOutput())) {
    DrawLine(dc, y, "%s", name);
    y = 110;
  }
  DrawLine(dc, y, "%s", FSOUND_GetDriverName(0));
  y += 15;
  if (const char* name = MixerName(FSOUND_GetMixer())) {
    DrawLine(dc, y, "%s", name);
    y += 15;
  }
  FSOUND_DSP_SetActive(FSOUND_DSP_GetMusicUnit(), FALSE);
  // FMOD accepts a new buffer size only before FSOUND_Init, so this must stay above that call.
  FSOUND_SetBufferSize(200);
  DrawLine(dc, y, "Available Soundcard Channels: %d ", FSOUND_GetMaxChannels());
  y += 20;
  if (FSOUND_GetMaxChannels() < 1) DrawLine(dc, y, "No Hardware Soundcard Channels available...");
  // Moves on whether or not the warning was drawn, so the lines below keep their places.
  y += 20;
  DrawLine(dc, y, "Master Sound Volume %d", FSOUND_GetSFXMasterVolume());
  y += 20;
  UpdateWindow(LoadingWindow);
  // Leaves the report readable for three seconds; this thread handles no messages meanwhile.
  Sleep(3000);

  FSOUND_Init(OutputRate, 32, 0);
  // Whole kilohertz only: 44100 shows as 44.
  DrawLine(dc, y, "Frequency: %d khz", OutputRate / 1000);
  y += 20;
  UpdateWindow(LoadingWindow);
  DrawLine(dc, y, "Loading Sound....");
  y += 20;
  UpdateWindow(LoadingWindow);
  // Needs the sound system started by FSOUND_Init above.
  MusicSong = FMUSIC_LoadSong("Traumati.xm");
  return y;
}

}  // namespace

void ShowLoadingScreen(AppFramework& app) {
  // Relies on CreateApplication having just shown the main window and brought it to the front.
  LoadingWindow = GetActiveWindow();
  HFONT font = CreateFontA(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "ARIAL");
  HDC dc = GetDC(LoadingWindow);
  SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);

  DrawLine(dc, 0, "%s", kRule);
  DrawLine(dc, 15, "Velmora - a real-time demo by kestrane");
  DrawLine(dc, 30, "code, pictures and music made anew for Linux by the Velmora developers");
  DrawLine(dc, 45, "%s", kRule);
  DrawLine(dc, 65, "[] Sound");

  // Without sound output SetUpSound is skipped: MusicSong stays null, and the next text takes the
  // line at 80, just below the heading.
  const int top = FSOUND_GetOutput() == FSOUND_OUTPUT_NOSOUND ? 80 : SetUpSound(dc);
  DrawLine(dc, top, "preparing DirectX subsystem...");
  DrawLine(dc, top + 15, "setting up system enviroment:");
  DrawLine(dc, top + 35, "[] Loading Textures");
  app.LoadAllTextures();
  DrawLine(dc, top + 50, "[] Camera Splines");
  app.LoadAllSplines();
  DrawLine(dc, top + 65, "[] 3d Meshes");
  app.LoadAllMeshes();
  UpdateWindow(LoadingWindow);
  DrawLine(dc, top + 80, "Init done");

  // The context goes first, because a font must not be deleted while it is still selected into
  // one.
  ReleaseDC(LoadingWindow, dc);
  DeleteObject(font);
}

int WinMain(HINSTANCE instance, HINSTANCE, char*, int) {
  // Set before the display opens for the first time, so that SetupDeviceResources finds no scene
  // to reattach.
  ActiveSceneIndex = NO_ACTIVE_SCENE;
  DemoApp demo;
  if (FAILED(demo.CreateApplication(instance))) return 0;

  ShowLoadingScreen(demo);

  // The objects opened for the default device make way for those of the user's choice.
  demo.ReleaseDeviceResources();
  // Closing follows the release of resources, which still reads from the device.
  demo.display->Close();
  const HRESULT opened = demo.OpenDisplay();
  if (FAILED(opened)) {
    demo.ReportError(opened, ERROR_FATAL);
    // WM_DESTROY runs CloseApplication, so nothing more has to be released here.
    DestroyWindow(demo.window);
    return 1;
  }
  // Start waits for the final display: the opening scene is activated on the device it will draw
  // with, and the reopening above did not try to reattach a scene that had never been activated.
  demo.Start();
  FMUSIC_PlaySong(MusicSong);
  return demo.RunMessageLoop();
}

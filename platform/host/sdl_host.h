#pragma once
// A host on SDL2: a real window for the program's main window, keyboard and window events as
// window messages, frames scaled into the window or onto the whole screen with their aspect
// kept, and native message boxes. Where it can, the window carries an OpenGL ES 3 context for
// the hardware device, and every frame is shown through it. Where a present waits for the display's refresh, the program
// sees the refresh clock (refresh_clock.h), so that a frame due at a refresh is drawn there.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/refresh_clock.h"
#include "platform/host/start_point.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
class SdlGlContext;

class SdlHost : public Host {
 public:
  // startSeconds: demo time from which frames are shown; until then (from the host's start, so
  // the loading screen too) the host runs on a clock of its own that moves only when the program
  // would wait, as the headless host's does.
  explicit SdlHost(double startSeconds = 0);
  // False when no display can be opened (the caller then runs headless).
  bool Start();
  ~SdlHost() override;

  std::uint64_t Microseconds() override;
  void Sleep(std::uint32_t milliseconds) override;
  void Idle() override;
  void WaitUntil(std::uint64_t deadlineMicroseconds) override;
  void PumpEvents() override;

  void WindowShown(HWND window, const char* title, int width, int height, bool shown) override;
  void WindowDestroyed(HWND window) override;
  std::vector<HostDisplayMode> DisplayModes() override;
  HostDisplayMode DesktopSize() override;
  void SetFullScreen(bool fullScreen, int width, int height) override;
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override;
  int ShowMessageBox(const char* text, const char* caption, UINT style) override;
  void RunDialog(HWND dialog) override;
  void SongStarted() override;
  bool FramesSeen() override { return start.Drawn(Microseconds()); }
  // The main window's context. The program asks before it shows the window: the window is made
  // then, hidden, and shown later.
  GpuContext* Gpu() override;

 private:
  std::uint64_t RealMicroseconds();
  // The real clock moved on to the start (from there on the clock the program runs on).
  std::uint64_t UnwoundMicroseconds();
  // The display's refresh rate where SDL knows it, for the refresh clock.
  void ReadRefreshRate();
  // Moves the clock of the frames before the start; at the start the real clock takes over.
  void Wind(std::uint64_t microseconds);
  void Handle(const SDL_Event& event);
  void EnsureTexture(int width, int height, std::uint32_t format);
  void SetIcon();
  // The main window with a GL context, hidden, where both can be had; tried once.
  void MakeGlWindow();
  // The hardware device's frame, shown as PresentFrame shows one from memory.
  bool ShowGpuFrame(unsigned framebuffer, int width, int height);
  // A frame is on the screen: where that waited for the refresh, the next frame is due there.
  void Presented();
  class WindowGpu;

  StartPoint start;
  bool winding = false;
  std::uint64_t windClock = 0;
  std::int64_t clockOffset = 0;  // added to the real clock once the start is reached
  RefreshClock pace;
  bool presentWaits = false;  // for the display's refresh
  std::uint64_t lastWindingPoll = 0;  // real time of the last look for events while winding
  std::uint64_t startCounter = 0;
  std::uint64_t counterFrequency = 1;
  HWND mainWindow = nullptr;
  bool windowClaimed = false;  // by the first window shown: the program's main window
  SDL_Window* sdlWindow = nullptr;
  std::unique_ptr<SdlGlContext> gl;  // null: frames go through the renderer
  std::unique_ptr<GpuContext> gpu;
  bool glTried = false;
  SDL_Renderer* renderer = nullptr;  // where the window has no GL context
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  std::uint32_t textureFormat = 0;
  std::vector<std::uint32_t> converted;  // frames in formats SDL has no texture for
  bool fullScreen = false;
  bool minimised = false;
};

/*
 * Gives the program its window, clock, input and frames through SDL. While winding is set, Sleep,
 * Idle and a WaitUntil with a deadline move a counter on instead of waiting, and frames are not
 * shown; once start.Shown is true, the clock carries on from the same value in real time.
 * PumpEvents and WaitUntil pass SDL's events to Handle, which turns them into messages for
 * mainWindow. Frames come by PresentFrame from memory or by ShowGpuFrame from a framebuffer, and
 * go out through gl or, without it, through renderer.
 */
#include "platform/host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

#include "platform/gles/gpu_context.h"
#include "platform/host/headless_host.h"
#include "platform/host/sdl_gpu_context.h"
#include "platform/host/sdl_keys.h"
#include "platform/host/window_icon.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_system.h"

namespace {

// How long an empty poll gives the processor back: far below a frame, so pacing stays exact.
constexpr auto kIdlePause = std::chrono::microseconds(300);
constexpr std::uint64_t kWindingPollMicroseconds = 10000;

// The masks keep a negative coordinate from spilling into the other half: -8 and 30 give
// 0x001EFFF8.
LPARAM PackedPair(int low, int high) { return static_cast<LPARAM>((high & 0xFFFF) << 16 | (low & 0xFFFF)); }

}  // namespace

// MakeGlWindow creates this only once gl exists, and the host's destructor drops it before gl, so
// host.gl is used without a check.
class SdlHost::WindowGpu final : public GpuContext {
 public:
  explicit WindowGpu(SdlHost& host) : host(host) {}
  bool MakeCurrent() override { return host.gl->MakeCurrent(); }
  bool ShowFramebuffer(unsigned framebuffer, int width, int height) override {
    return host.ShowGpuFrame(framebuffer, width, height);
  }

 private:
  SdlHost& host;
};

SdlHost::SdlHost(double startSeconds) : start(startSeconds) {}

bool SdlHost::Start() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
  startCounter = SDL_GetPerformanceCounter();
  counterFrequency = SDL_GetPerformanceFrequency();
  start.Prepare();
  // Everything before a later start, the loading screen's pauses included, runs on the wound clock.
  winding = start.Later();
  return true;
}

SdlHost::~SdlHost() {
  // Each goes before what it depends on: gpu uses gl, gl and the renderer use the window, and the
  // texture belongs to the renderer.
  gpu.reset();
  gl.reset();
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (sdlWindow) SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

std::uint64_t SdlHost::RealMicroseconds() {
  const std::uint64_t ticks = SDL_GetPerformanceCounter() - startCounter;
  // Whole seconds and the rest are scaled apart, because ticks * 1000000 would pass 64 bits after
  // about five hours of a 1 GHz counter. At that rate 2500000000 ticks give 2000000 + 500000.
  return ticks / counterFrequency * 1000000 + ticks % counterFrequency * 1000000 / counterFrequency;
}

std::uint64_t SdlHost::Microseconds() {
  if (winding) return windClock;
  return presentWaits ? pace.Now(UnwoundMicroseconds()) : UnwoundMicroseconds();
}

std::uint64_t SdlHost::UnwoundMicroseconds() {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(RealMicroseconds()) + clockOffset);
}

// Winding by 0 adds no time but asks start.Shown again, now that DemoBegan has been told when the
// song began.
void SdlHost::SongStarted() {
  if (!winding) return;
  start.DemoBegan(windClock);
  Wind(0);
}

void SdlHost::Wind(std::uint64_t microseconds) {
  windClock += microseconds;
  if (!start.Shown(windClock)) return;
  winding = false;
  // Chosen so that UnwoundMicroseconds continues from windClock without a jump: 60 s wound in 2 s
  // of real time give an offset of 58 s. It is negative when real time is ahead.
  clockOffset = static_cast<std::int64_t>(windClock) - static_cast<std::int64_t>(RealMicroseconds());
}

void SdlHost::Sleep(std::uint32_t milliseconds) {
  if (winding) {
    Wind(std::uint64_t{milliseconds} * 1000);
    return;
  }
  pace.RealWait();
  SDL_Delay(milliseconds);
}

void SdlHost::Idle() {
  if (winding) {
    // Each idle moves the clock by a fixed step, or a caller polling for a later moment would
    // never see it come.
    Wind(HeadlessHost::kIdleStepMicroseconds);
    return;
  }
  pace.FollowGrid();
  std::this_thread::sleep_for(kIdlePause);
}

void SdlHost::WaitUntil(std::uint64_t deadlineMicroseconds) {
  const std::uint64_t now = Microseconds();
  // UINT64_MAX means no deadline, so there is no time to wind to: even while winding, such a wait
  // is a real one for an event.
  if (winding && deadlineMicroseconds != UINT64_MAX) {
    if (deadlineMicroseconds > now) Wind(deadlineMicroseconds - now);
    return;
  }
  pace.RealWait();
  int timeout = 100;
  // Rounded up to whole milliseconds, so that a short remainder does not become a busy poll: 2500
  // microseconds wait 3 ms. The 100 ms limit or an event can end the wait before the deadline, so
  // callers must look at the clock again.
  if (deadlineMicroseconds != UINT64_MAX)
    timeout = deadlineMicroseconds <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((deadlineMicroseconds - now + 999) / 1000, 100));
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout)) Handle(event);
}

void SdlHost::PumpEvents() {
  // The frames before the start come thousands a second, and each poll asks the display server:
  // they ask it now and then, often enough for a key to end the run at once.
  if (winding) {
    const std::uint64_t now = RealMicroseconds();
    if (now - lastWindingPoll < kWindingPollMicroseconds) return;
    lastWindingPoll = now;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void SdlHost::Handle(const SDL_Event& event) {
  // Without a live main window, events are still taken from SDL's queue, but dropped.
  if (!mainWindow || !IsWindow(mainWindow)) return;
  switch (event.type) {
    case SDL_QUIT: SendMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const MSG key = KeyMessage(mainWindow, event.key);
      // Keys are posted and wait in the message queue, while closing, sizing, moving and
      // activation are sent and so handled before this returns. A message of 0 means there is
      // nothing to post for the key.
      if (key.message) PostMessageA(mainWindow, key.message, key.wParam, key.lParam);
      break;
    }
    case SDL_WINDOWEVENT: {
      if (event.window.windowID != SDL_GetWindowID(sdlWindow)) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: SendMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised = true;
          SendMessageA(mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
          break;
        case SDL_WINDOWEVENT_RESTORED: {
          // Only a return from the task bar is a change of size; showing the window was told already.
          if (!minimised) break;
          minimised = false;
          RECT client;
          GetClientRect(mainWindow, &client);
          SendMessageA(mainWindow, WM_SIZE, SIZE_RESTORED, PackedPair(client.right, client.bottom));
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          // The window may now be on a display with another refresh rate. In full screen the
          // position is not recorded, which keeps the windowed placement.
          ReadRefreshRate();
          if (!fullScreen) {
            RECT client;
            GetClientRect(mainWindow, &client);
            SetWindowPlacement(mainWindow, event.window.data1, event.window.data2, client.right, client.bottom);
            SendMessageA(mainWindow, WM_MOVE, 0, PackedPair(event.window.data1, event.window.data2));
          }
          break;
        case SDL_WINDOWEVENT_EXPOSED: RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: SendMessageA(mainWindow, WM_ACTIVATEAPP, TRUE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: SendMessageA(mainWindow, WM_ACTIVATEAPP, FALSE, 0); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

// May be called before any window is shown: it then makes a hidden one, which WindowShown takes
// over later. Null when there is no GL context.
GpuContext* SdlHost::Gpu() {
  MakeGlWindow();
  return gpu.get();
}

void SdlHost::MakeGlWindow() {
  // One attempt only: after a failure sdlWindow is null again, and glTried keeps WindowShown from
  // repeating it. A window that exists without GL is left alone.
  if (glTried || sdlWindow) return;
  glTried = true;
  const Uint32 flags = SDL_WINDOW_HIDDEN | SdlGlContext::RequestAttributes();
  sdlWindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
  if (sdlWindow) gl = SdlGlContext::Create(sdlWindow, nullptr);
  SDL_GL_ResetAttributes();
  if (!gl) {
    // The window is made again without GL and shown through a renderer.
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    sdlWindow = nullptr;
    return;
  }
  presentWaits = gl->Vsync();
  gpu = std::make_unique<WindowGpu>(*this);
}

void SdlHost::WindowShown(HWND window, const char* title, int width, int height, bool shown) {
  // The first window to come here becomes the main one and gets the SDL window; if SDL cannot
  // create it, windowClaimed stays false and the next call tries again.
  if (!windowClaimed) {
    mainWindow = window;
    MakeGlWindow();
    if (sdlWindow) {
      SDL_SetWindowTitle(sdlWindow, title);
      SDL_SetWindowSize(sdlWindow, width, height);
      SDL_SetWindowPosition(sdlWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
      sdlWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_HIDDEN);
    }
    if (!sdlWindow) return;
    windowClaimed = true;
    SetIcon();
    if (!gl) {
      renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_PRESENTVSYNC);
      if (!renderer) renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
      SDL_RendererInfo info;
      // Read back from the renderer, since asking for vsync does not ensure it, and the software
      // fallback does not ask.
      presentWaits = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }
    ReadRefreshRate();
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    SetWindowPlacement(window, x, y, width, height);
  }
  if (window != mainWindow) return;
  if (shown) {
    SDL_ShowWindow(sdlWindow);
    SDL_RaiseWindow(sdlWindow);
  } else {
    SDL_HideWindow(sdlWindow);
  }
}

void SdlHost::SetIcon() {
  constexpr WORD kIconResource = 101;
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(kIconResource), RT_ICON);
  IconPixels icon;
  if (!resource || !DecodeIcon(static_cast<const std::uint8_t*>(LockResource(LoadResource(module, resource))),
                               SizeofResource(module, resource), 64, icon))
    return;
  // The surface borrows icon's pixels, so icon must outlive it; SDL_SetWindowIcon takes its own
  // copy, so the surface can be freed straight after.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(sdlWindow, surface);
  SDL_FreeSurface(surface);
}

void SdlHost::WindowDestroyed(HWND window) {
  if (window != mainWindow || !sdlWindow) return;
  // Only hidden: the SDL window stays until the destructor, since gl or the renderer still depends
  // on it.
  SDL_HideWindow(sdlWindow);
  mainWindow = nullptr;
}

void SdlHost::SetFullScreen(bool wanted, int, int) {
  fullScreen = wanted;
  if (!sdlWindow) return;
  // The size asked for is ignored: desktop full screen keeps the display's mode, and frames are
  // scaled to it.
  SDL_SetWindowFullscreen(sdlWindow, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(wanted ? SDL_DISABLE : SDL_ENABLE);
  ReadRefreshRate();
}

void SdlHost::ReadRefreshRate() {
  const int display = sdlWindow ? SDL_GetWindowDisplayIndex(sdlWindow) : -1;
  SDL_DisplayMode mode;
  const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
  // 60 Hz gives 16666 microseconds; 0 stands for an unknown rate.
  pace.SetDisplayInterval(known ? static_cast<std::uint64_t>(1000000 / mode.refresh_rate) : 0);
}

void SdlHost::EnsureTexture(int width, int height, std::uint32_t format) {
  // A failed creation leaves texture null, so the next frame tries again even at the same size.
  if (texture && width == textureWidth && height == textureHeight && format == textureFormat) return;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureWidth = width;
  textureHeight = height;
  textureFormat = format;
}

void SdlHost::PresentFrame(const PixelTarget& frame, int, int) {
  // Frames before the start are computed, not shown: the window keeps the loading screen.
  if (winding || !frame.bits) return;
  if (gl) {
    if (!gl->MakeCurrent()) return;
    gl->ShowPixels(frame);
    Presented();
    return;
  }
  if (!renderer) return;
  const bool is565 = frame.bitsPerPixel == 16 && frame.greenMask == 0x07E0;
  const bool isXrgb = frame.bitsPerPixel == 32 && frame.redMask == 0x00FF0000 && frame.blueMask == 0x000000FF;
  const void* pixels = frame.bits;
  int pitch = static_cast<int>(frame.pitch);
  // 32-bit frames carry no alpha: the texture must not blend.
  std::uint32_t format = is565 ? SDL_PIXELFORMAT_RGB565 : isXrgb ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  if (!is565 && !isXrgb) {
    converted.resize(static_cast<size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const Rgb c = ReadPixel(frame, x, y);
        // Packed as one 32-bit value to match ARGB8888, with full alpha: 0x12, 0x34, 0x56 become
        // 0xFF123456.
        converted[static_cast<size_t>(y) * frame.width + x] = 0xFF000000u | c.red << 16 | c.green << 8 | c.blue;
      }
    pixels = converted.data();
    pitch = frame.width * 4;
  }
  EnsureTexture(frame.width, frame.height, format);
  if (!texture) return;
  SDL_UpdateTexture(texture, nullptr, pixels, pitch);

  // Scale to fit, keeping the aspect, on black.
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  const FittedRectangle fitted = FitKeepingAspect(frame.width, frame.height, outputWidth, outputHeight);
  const SDL_Rect destination{fitted.x, fitted.y, fitted.width, fitted.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &destination);
  SDL_RenderPresent(renderer);
  Presented();
}

bool SdlHost::ShowGpuFrame(unsigned framebuffer, int width, int height) {
  // Before the start the device draws nothing, and the window keeps the loading screen.
  if (winding) return true;
  // Show does not make the context current; the device must have done so through
  // WindowGpu::MakeCurrent.
  gl->Show(framebuffer, width, height);
  Presented();
  return true;
}

// pace gets the unwound reading, because Microseconds may already return a value from pace.Now.
void SdlHost::Presented() {
  // The present returns at a refresh: the next frame is due there, not a poll later.
  if (presentWaits) pace.Refresh(UnwoundMicroseconds());
}

int SdlHost::ShowMessageBox(const char* text, const char* caption, UINT style) {
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  // The whole icon field is compared, since MB_ICONWARNING (0x30) contains the bit of MB_ICONERROR
  // (0x10).
  if ((style & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((style & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", nullptr);
  return IDOK;
}

HostDisplayMode SdlHost::DesktopSize() {
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return HostDisplayMode{1024, 768};
  return HostDisplayMode{desktop.w, desktop.h};
}

std::vector<HostDisplayMode> SdlHost::DisplayModes() {
  // Each mode is rendered at its own size and scaled to the screen.
  std::vector<HostDisplayMode> reported;
  // A negative count, SDL's sign of failure, skips the loop, and an empty list goes on with the
  // desktop's size.
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0) reported.push_back(HostDisplayMode{mode.w, mode.h});
  }
  return ScreenDisplaySizes(DesktopSize(), reported);
}

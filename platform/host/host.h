#pragma once
// The machine the platform layer runs on: its clock, its events, its screen and its dialogs.
// The SDL2 host shows a real window; the headless host runs on a virtual clock and keeps the
// frames it is shown, so that a run is deterministic and can be written to files.

#include <cstdint>

#include "platform/win32/pixel_target.h"
#include "platform/win32/win32_types.h"

#include <vector>

class GpuContext;

struct HostDisplayMode {
  int width, height;
};

// The usual screen sizes a full-screen mode may have (4:3, 5:4, 16:9, 16:10 and 21:9), smallest
// first, from 640 × 480 up to 3840 × 2160; 1024 × 768 among them.
const std::vector<HostDisplayMode>& UsualDisplaySizes();

// The sizes full screen may use on a screen of the given size: its own size, the sizes its
// display reports, the usual sizes that fit it and 1024 × 768, each once, by width, then height.
std::vector<HostDisplayMode> ScreenDisplaySizes(HostDisplayMode screen, const std::vector<HostDisplayMode>& reported);

class Host {
 public:
  virtual ~Host() = default;

  // Microseconds since the host started.
  virtual std::uint64_t Microseconds() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // The program found no message waiting and goes on without waiting.
  virtual void Idle() = 0;
  // The program has nothing to do until the clock reaches the deadline (or forever when it
  // is UINT64_MAX) or an event arrives.
  virtual void WaitUntil(std::uint64_t deadlineMicroseconds) = 0;
  // Turns what happened on the machine into window messages.
  virtual void PumpEvents() = 0;

  virtual void WindowShown(HWND window, const char* title, int width, int height, bool shown) = 0;
  virtual void WindowDestroyed(HWND window) = 0;
  // Screen sizes full screen may use, smallest first; 1024 × 768 always among them.
  virtual std::vector<HostDisplayMode> DisplayModes() = 0;
  // The desktop's size.
  virtual HostDisplayMode DesktopSize() = 0;
  // Switches the host's picture between the window and the whole screen at a display mode.
  virtual void SetFullScreen(bool fullScreen, int width, int height) = 0;
  // A finished frame to show (or keep), width × height pixels at the given screen position.
  virtual void PresentFrame(const PixelTarget& frame, int screenX, int screenY) = 0;
  // Returns the button pressed (IDOK, ...).
  virtual int ShowMessageBox(const char* text, const char* caption, UINT style) = 0;
  // The program started its music: the demo itself begins.
  virtual void SongStarted() {}
  // Whether what is drawn now can be seen, on the screen or in a file. A run shown from a later
  // moment computes the frames before it without their pixels: the device keeps its states but
  // neither clears nor rasterises.
  virtual bool FramesSeen() { return true; }
  // The OpenGL ES 3 context the hardware device draws with, made when first asked for; null
  // where none can be made (or the host keeps to the software device).
  virtual GpuContext* Gpu() { return nullptr; }
  // Whether PresentFrame needs a frame's pixels; a device that keeps them elsewhere may leave
  // them there when not.
  virtual bool WantsFramePixels() { return true; }
  // Runs a modal dialog's loop until the dialog has ended (or, when nobody can answer it,
  // presses Cancel).
  virtual void RunDialog(HWND dialog) = 0;
};

// The host every platform call goes to. Until one is installed, a headless host serves.
Host& CurrentHost();
void InstallHost(Host* host);

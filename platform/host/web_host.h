#pragma once
// A host in a web browser (the WebAssembly build): the page's canvas shows the frames, the page's
// keys become key messages, the music plays in the page's audio worklet. The program runs on the
// page's one thread and gives the browser its turn (ASYNCIFY) wherever it would wait: an empty
// message queue, a sleep, a wait for a timer.
//
// Until the demo reaches its start the host runs on a clock of its own that moves only when the
// program would wait, as the headless host's does; from the start on the browser's clock takes
// over, held at one frame time from each animation frame to the next (refresh_clock.h). A shot
// run (for the page's tests) keeps the virtual clock to the end, and stops at the shot's demo time
// with the frame presented last on the canvas, exactly as the headless host would write it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/headless_host.h"
#include "platform/host/host_options.h"
#include "platform/host/refresh_clock.h"
#include "platform/host/start_point.h"
#include "platform/host/web_gpu_context.h"

// The sizes the page may draw at: the usual ones, and in device pixels the screen's own (for full
// screen) and the browser window's.
std::vector<HostDisplayMode> PageDisplaySizes();

class WebHost : public HeadlessHost {
 public:
  // shotSeconds < 0: an ordinary run shown on the browser's clock.
  WebHost(const HostOptions& options, double shotSeconds);

  std::uint64_t Microseconds() override;
  void Sleep(std::uint32_t milliseconds) override;
  void Idle() override;
  void WaitUntil(std::uint64_t deadlineMicroseconds) override;
  void PumpEvents() override;

  void WindowShown(HWND window, const char* title, int width, int height, bool shown) override;
  void WindowDestroyed(HWND window) override;
  std::vector<HostDisplayMode> DisplayModes() override { return PageDisplaySizes(); }
  void SetFullScreen(bool fullScreen, int width, int height) override;
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override;
  int ShowMessageBox(const char* text, const char* caption, UINT style) override;
  void SongStarted() override;
  // The setup dialog becomes the page's form (unless the address said ok).
  void RunDialog(HWND dialog) override;
  bool FramesSeen() override { return start.Drawn(Microseconds()); }
  // WebGL 2 on the page's second canvas, where the browser has it: the hardware device, the
  // catalogue's first, draws there unless the address asks for another.
  GpuContext* Gpu() override;

 protected:
  void ClockMoved() override;

 private:
  bool Virtual() const { return winding || shotRun; }
  // After the shot the program is held where it is, its last frame on the canvas.
  void HoldIfShot();
  std::uint64_t RealMicroseconds() const;
  // A time of the browser's clock (milliseconds) on the clock the program runs on in real time.
  std::uint64_t BrowserToHost(double browserMilliseconds) const;
  // While the clock is virtual the browser still gets its turn now and then.
  void YieldNowAndThen();

  HostOptions options;
  StartPoint start;
  bool winding;
  bool shotRun;
  std::uint64_t shotMicroseconds = 0;
  bool shotTaken = false;
  bool demoStarted = false;
  std::uint64_t demoStart = 0;
  std::int64_t clockOffset = 0;  // added to the real clock once the start is reached
  // The clock shown on the real clock: one frame time from each animation frame to the next.
  RefreshClock pace;
  double lastYield = 0;          // browser milliseconds
  HWND mainWindow = nullptr;
  std::vector<std::uint8_t> rgba;  // the frame as the canvas takes it; sized once per frame size
  // The music's state as last told to the page, so that only changes cross to it.
  int musicState = -1;
  int musicVolume = -1;
  void SyncMusic();
  double realStart = 0;  // browser milliseconds
  std::unique_ptr<WebGpuContext> gpu;
  bool gpuTried = false;
};

#pragma once
// A host without display or audio. Its clock moves only when the program would wait on a
// real machine: sleeping, waiting for messages, or polling an empty queue. So frame pacing
// and timers behave as on a fast machine, and two runs with the same input are identical.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gles/gpu_context.h"
#include "platform/host/host.h"

class HeadlessHost : public Host {
 public:
  // How far the clock moves on each poll of an empty message queue.
  static constexpr std::uint64_t kIdleStepMicroseconds = 100;

  std::uint64_t Microseconds() override { return clock; }
  void Sleep(std::uint32_t milliseconds) override { Advance(std::uint64_t{milliseconds} * 1000); }
  void Idle() override { Advance(kIdleStepMicroseconds); }
  void WaitUntil(std::uint64_t deadlineMicroseconds) override;
  void PumpEvents() override {}

  void WindowShown(HWND, const char*, int, int, bool) override {}
  void WindowDestroyed(HWND) override {}
  std::vector<HostDisplayMode> DisplayModes() override;
  HostDisplayMode DesktopSize() override { return HostDisplayMode{1920, 1080}; }
  void SetFullScreen(bool, int, int) override {}
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override;
  int ShowMessageBox(const char* text, const char* caption, UINT style) override;
  // Answers the dialog with answerDialog (by default: OK as it stands), then Cancel if that
  // did not end it.
  void RunDialog(HWND dialog) override;
  // A display-less GL context, where one can be made and offersGpu is set; none otherwise, so
  // that runs stay on the software device and draw the same pictures on every machine.
  GpuContext* Gpu() override;
  bool offersGpu = false;

  struct MessageBoxShown {
    std::string text;
    std::string caption;
    UINT style;
  };
  std::vector<MessageBoxShown> messageBoxes;

  // Drives a dialog's controls as a person would.
  std::function<void(HWND dialog)> answerDialog;

  // Called with every presented frame (for shots and captures).
  std::function<void(const PixelTarget& frame)> onFrame;
  int framesPresented = 0;

 protected:
  // Called whenever the clock has moved.
  virtual void ClockMoved() {}

 private:
  void Advance(std::uint64_t microseconds) {
    clock += microseconds;
    ClockMoved();
  }

  std::uint64_t clock = 0;
  std::unique_ptr<GpuContext> gpu;
  bool gpuTried = false;
};

#include "platform/host/headless_host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gles/egl_context.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/window_system.h"

void HeadlessHost::WaitUntil(std::uint64_t deadlineMicroseconds) {
  if (deadlineMicroseconds == UINT64_MAX) {
    // Without a display nothing else can ever arrive: end rather than wait for ever.
    std::fprintf(stderr, "velmora: waiting for a message that can never come; stopping\n");
    std::abort();
  }
  if (deadlineMicroseconds > clock) Advance(deadlineMicroseconds - clock);
}

GpuContext* HeadlessHost::Gpu() {
  if (!offersGpu) return nullptr;
  if (!gpuTried) {
    gpuTried = true;
    gpu = CreateSurfacelessContext(nullptr);
  }
  return gpu.get();
}

void HeadlessHost::PresentFrame(const PixelTarget& frame, int, int) {
  ++framesPresented;
  if (onFrame) onFrame(frame);
}

int HeadlessHost::ShowMessageBox(const char* text, const char* caption, UINT style) {
  messageBoxes.push_back(MessageBoxShown{text ? text : "", caption ? caption : "", style});
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  return IDOK;
}

void HeadlessHost::RunDialog(HWND dialog) {
  if (answerDialog)
    answerDialog(dialog);
  else
    ClickControl(GetDlgItem(dialog, IDOK));
  if (!DialogEnded(dialog)) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

std::vector<HostDisplayMode> HeadlessHost::DisplayModes() {
  // No screen to fit: every usual size, up to 3840 × 2160, can be rendered and captured.
  return UsualDisplaySizes();
}

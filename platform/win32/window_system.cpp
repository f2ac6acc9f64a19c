#include "platform/win32/window_system.h"

#include <vector>

namespace {

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT interval;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> timers;
  return timers;
}

}  // namespace

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC) {
  if (id == 0) return 0;
  for (Timer& timer : Timers()) {
    if (timer.window == window && timer.id == id) {
      timer.interval = interval;
      return id;
    }
  }
  Timers().push_back(Timer{window, id, interval});
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

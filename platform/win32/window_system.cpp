/*
 * Keeps windows, classes, posted messages and timers for one thread, and leaves input, time and
 * display to CurrentHost(). A program registers a class, creates windows from it and then loops:
 * PeekMessageA or GetMessageA pumps the host and asks NextMessage for work, and DispatchMessageA
 * hands it to the window's procedure through SendMessageA. Paint and timer messages are made on
 * demand from flags and due times instead of being queued. Procedures run inside these calls and
 * may call back in, so state is generally updated before a message about it is sent.
 */
#include "platform/win32/window_system.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32/clock.h"
#include "platform/win32/window_internals.h"

// What an HWND points to. Width and height serve as both the window size and the client size,
// since no frame is counted.
struct WindowObject {
  std::string title;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  // Separate from visible: minimising leaves visible as it was, and the host is shown a window
  // only when it is visible and not minimised.
  bool minimised = false;
  // A flag, so several redraw requests merge into one WM_PAINT. Only DefWindowProcA clears it; a
  // procedure that handles WM_PAINT without passing it on will be asked again.
  bool needsPaint = false;
  bool alive = true;
  bool enabled = true;
  bool isDialog = false;
  HWND parent = nullptr;
  // The control number, set for child windows only.
  int id = 0;
  void* extra = nullptr;
  std::vector<std::uint32_t> clientPixels;
};

namespace {

constexpr int kDefaultPosition = 64;

struct WindowClass {
  std::string name;
  WNDPROC procedure;
};

// Both times are in the host's microseconds, the due time on the clock that
// CurrentHost().Microseconds() reads.
struct Timer {
  HWND window;
  UINT_PTR id;
  std::uint64_t intervalMicroseconds;
  std::uint64_t dueMicroseconds;
};

// The one thread's windows, classes, queue and timers.
struct WindowSystem {
  std::vector<WindowClass> classes;
  // Keeping the object lets a procedure that destroys its own window finish running, and its
  // address cannot be reused for a new window while an old handle is about.
  std::vector<std::unique_ptr<WindowObject>> windows;  // destroyed ones stay, marked dead
  std::deque<MSG> posted;
  std::vector<Timer> timers;
  // Kept outside the queue, so destroying a window, which removes its posted messages, does not
  // lose the request to quit.
  bool quitPosted = false;
  int quitCode = 0;
  HWND activeWindow = nullptr;
  HWND focus = nullptr;
  std::array<bool, 256> keysDown{};
};

// Built at first use, so it is ready even for calls made while other statics are being set up.
WindowSystem& System() {
  static WindowSystem system;
  return system;
}

// A null window accepts messages for any window, and a range of 0 to 0 accepts any message number.
bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
  if (window && message.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG made{};
  made.hwnd = window;
  made.message = message;
  made.wParam = wParam;
  made.lParam = lParam;
  made.time = timeGetTime();
  return made;
}

// The message that would come next, if any; taken from the queue when remove is set.
bool NextMessage(MSG* out, HWND window, UINT first, UINT last, bool remove) {
  // Sources are tried in a fixed order: posted messages, quit, painting, timers. Painting and
  // timers therefore wait until no posted message matches the filter.
  WindowSystem& system = System();
  for (auto it = system.posted.begin(); it != system.posted.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *out = *it;
    if (remove) {
      system.posted.erase(it);
      // Key state changes when the message is taken, not when the key moves, so GetKeyState agrees
      // with the message being handled. Peeking without removal leaves it alone.
      NoteKeyMessage(*out);
    }
    return true;
  }
  // Quit belongs to no window, so a call that filters by window does not see it.
  if (system.quitPosted && !window && Matches(MakeMessage(nullptr, WM_QUIT, 0, 0), nullptr, first, last)) {
    *out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(system.quitCode), 0);
    if (remove) system.quitPosted = false;
    return true;
  }
  for (const auto& candidate : system.windows) {
    HWND handle = candidate.get();
    if (!candidate->alive || !candidate->needsPaint || !candidate->visible || (window && window != handle)) continue;
    const MSG paint = MakeMessage(handle, WM_PAINT, 0, 0);
    if (!Matches(paint, window, first, last)) continue;
    *out = paint;  // stays due until the window is painted
    return true;
  }
  // The first due timer in the list wins, even if a later one has been due for longer.
  const std::uint64_t now = CurrentHost().Microseconds();
  for (Timer& timer : system.timers) {
    if (timer.dueMicroseconds > now || (window && window != timer.window)) continue;
    const MSG tick = MakeMessage(timer.window, WM_TIMER, timer.id, 0);
    if (!Matches(tick, window, first, last)) continue;
    *out = tick;
    // The next one falls due a whole interval later: late timers do not pile up.
    if (remove) timer.dueMicroseconds = now + timer.intervalMicroseconds;
    return true;
  }
  return false;
}

// UINT64_MAX means there is no timer to wait for.
std::uint64_t NextTimerDue() {
  std::uint64_t due = UINT64_MAX;
  for (const Timer& timer : System().timers) due = std::min(due, timer.dueMicroseconds);
  return due;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
  auto& classes = System().classes;
  for (const WindowClass& existing : classes)
    if (strcasecmp(existing.name.c_str(), windowClass->lpszClassName) == 0) return 0;
  classes.push_back(WindowClass{windowClass->lpszClassName, windowClass->lpfnWndProc});
  // Each class gets its own nonzero number, 0xC001 for the first; 0 is kept for failure.
  return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, void*) {
  if (!className) return nullptr;
  WindowSystem& system = System();
  const auto windowClass = std::find_if(system.classes.begin(), system.classes.end(), [&](const WindowClass& c) {
    return strcasecmp(c.name.c_str(), className) == 0;
  });
  if (windowClass == system.classes.end()) return nullptr;

  auto window = std::make_unique<WindowObject>();
  window->title = title ? title : "";
  window->procedure = windowClass->procedure;
  window->style = style;
  window->x = x == CW_USEDEFAULT ? kDefaultPosition : x;
  window->y = y == CW_USEDEFAULT ? kDefaultPosition : y;
  window->width = width == CW_USEDEFAULT ? 640 : width;
  window->height = height == CW_USEDEFAULT ? 480 : height;
  // A parent that is null or already destroyed makes this a top-level window.
  window->parent = IsWindow(parent) ? parent : nullptr;
  // For a child, the menu argument carries the control number. Top-level windows start hidden and
  // enabled, whatever the style says, and are shown at the end.
  if (window->parent) {
    window->id = static_cast<int>(reinterpret_cast<std::intptr_t>(menu));
    window->visible = (style & WS_VISIBLE) != 0;
    window->enabled = (style & WS_DISABLED) == 0;
  }
  // Taken before the move below, which empties the unique_ptr.
  HWND handle = window.get();
  system.windows.push_back(std::move(window));
  // The window must already be in the list, because SendMessageA drops messages for handles that
  // IsWindow does not find.
  SendMessageA(handle, WM_CREATE, 0, 0);
  // The height goes in the upper 16 bits and the width in the lower: 640 by 480 is sent as
  // 0x01E00280.
  SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
               static_cast<LPARAM>((handle->height & 0xFFFF) << 16 | (handle->width & 0xFFFF)));
  // Comes last, so the procedure has handled WM_CREATE and WM_SIZE before the window is shown.
  if ((style & WS_VISIBLE) && !handle->parent) ShowWindow(handle, SW_SHOW);
  return handle;
}

// Only compares addresses and does not read through the handle, so a null or stale one is answered
// with FALSE.
BOOL IsWindow(HWND window) {
  for (const auto& candidate : System().windows)
    if (candidate.get() == window) return candidate->alive ? TRUE : FALSE;
  return FALSE;
}

BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  WindowSystem& system = System();
  // Children go first, while the parent is still alive. ChildWindows returns a separate list, so
  // destroying them does not disturb the loop.
  for (HWND child : ChildWindows(window)) DestroyWindow(child);
  // Sent before alive is cleared, otherwise SendMessageA would drop it.
  SendMessageA(window, WM_DESTROY, 0, 0);
  window->alive = false;
  window->visible = false;
  // Cleared after the procedure has run, so timers and messages it added during WM_DESTROY go as
  // well.
  std::erase_if(system.timers, [&](const Timer& timer) { return timer.window == window; });
  std::erase_if(system.posted, [&](const MSG& message) { return message.hwnd == window; });
  if (system.activeWindow == window) system.activeWindow = nullptr;
  if (system.focus == window) system.focus = nullptr;
  if (!window->parent && !window->isDialog) CurrentHost().WindowDestroyed(window);
  return TRUE;
}

// Returns whether the window was visible before, so FALSE can also follow a successful first
// showing.
BOOL ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) return FALSE;
  const bool wasVisible = window->visible;
  // Children and dialogs only change their flag; the host is told about other top-level windows
  // alone.
  if (window->parent || window->isDialog) {
    window->visible = command != SW_HIDE;
    return wasVisible ? TRUE : FALSE;
  }
  const LPARAM size = static_cast<LPARAM>((window->height & 0xFFFF) << 16 | (window->width & 0xFFFF));
  switch (command) {
    case SW_HIDE: window->visible = false; break;
    case SW_MINIMIZE:
      window->minimised = true;
      SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    // Any command other than hiding or minimising shows the window, requests a repaint and undoes
    // minimising. WM_SIZE is sent only if it really was minimised.
    default:
      window->visible = true;
      window->needsPaint = true;
      if (window->minimised) {
        window->minimised = false;
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, size);
      }
      break;
  }
  CurrentHost().WindowShown(window, window->title.c_str(), window->width, window->height,
                            window->visible && !window->minimised);
  return wasVisible ? TRUE : FALSE;
}

// Sends the paint message straight to the procedure, ahead of anything queued. Without a pending
// repaint it does nothing and still returns TRUE.
BOOL UpdateWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  if (window->needsPaint && window->visible) SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

// Marks the whole window whatever the rectangle or flags; the painting happens when the message
// loop or UpdateWindow gets to it.
BOOL RedrawWindow(HWND window, const RECT*, void*, UINT) {
  if (!IsWindow(window)) return FALSE;
  window->needsPaint = true;
  return TRUE;
}

BOOL DrawMenuBar(HWND window) { return IsWindow(window); }

// Only records the window; no activation message is sent from here.
BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  System().activeWindow = window;
  return TRUE;
}

HWND GetActiveWindow() { return System().activeWindow; }
HWND GetForegroundWindow() { return System().activeWindow; }

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!IsWindow(window) || !rect) return FALSE;
  *rect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!IsWindow(window) || !point) return FALSE;
  point->x += window->x;
  point->y += window->y;
  return TRUE;
}

// The new place is stored first, so handlers that ask for it get the new values. WM_MOVE is sent
// even when nothing changed, WM_SIZE only for a new size. Masking to 16 bits keeps a negative x
// from overwriting the y half: -10 is packed as 0xFFF6.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  if (!IsWindow(window)) return FALSE;
  const bool resized = width != window->width || height != window->height;
  SetWindowPlacement(window, x, y, width, height);
  SendMessageA(window, WM_MOVE, 0, static_cast<LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF)));
  if (resized) SendMessageA(window, WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>((height & 0xFFFF) << 16 | (width & 0xFFFF)));
  return TRUE;
}

// Changes the fields without sending messages; MoveWindow adds those.
void SetWindowPlacement(HWND window, int x, int y, int width, int height) {
  if (!IsWindow(window)) return;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
}

// Closing goes in steps: Alt+F4 becomes WM_SYSCOMMAND, that becomes WM_CLOSE, and that destroys
// the window. Each step is sent through the window's own procedure, so a program can stop it at
// any point.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT:
      if (IsWindow(window)) window->needsPaint = false;
      return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of its number, so 0xF063 is still
      // 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(window, SW_MINIMIZE);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_FLAG)) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default: return 0;
  }
}

// Calls the procedure at once, without the queue, and returns its result. A destroyed or null
// window gives 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window) || !window->procedure) return 0;
  return window->procedure(window, message, wParam, lParam);
}

// A null window is allowed: such a message can be fetched, but DispatchMessageA has nowhere to
// send it.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return FALSE;
  System().posted.push_back(MakeMessage(window, message, wParam, lParam));
  return TRUE;
}

// A second call before the quit is taken replaces the exit code; there is still just one WM_QUIT.
void PostQuitMessage(int exitCode) {
  System().quitPosted = true;
  System().quitCode = exitCode;
}

// The host is pumped before the search, so messages posted during the pump are found by the same
// call. Idle is called only when nothing matched.
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  CurrentHost().PumpEvents();
  if (NextMessage(message, window, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  CurrentHost().Idle();
  return FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
  for (;;) {
    CurrentHost().PumpEvents();
    if (NextMessage(message, window, first, last, true)) return message->message == WM_QUIT ? FALSE : TRUE;
    // The deadline is worked out anew on each pass, because timers may have been added or removed
    // since the last one.
    CurrentHost().WaitUntil(NextTimerDue());
  }
}

// Reports whether this was a key press, without posting a WM_CHAR.
BOOL TranslateMessage(const MSG* message) { return message && message->message == WM_KEYDOWN; }

LRESULT DispatchMessageA(const MSG* message) {
  if (!message || !message->hwnd) return 0;
  return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC) {
  // Timers belong to a window here; thread timers are not offered.
  if (id == 0 || !IsWindow(window)) return 0;
  // Intervals below 10 ms are raised to it, so 0 becomes 10000 microseconds. Widening to 64 bits
  // first keeps long intervals from overflowing.
  const std::uint64_t intervalMicroseconds = std::uint64_t{std::max<UINT>(interval, 10)} * 1000;
  const std::uint64_t due = CurrentHost().Microseconds() + intervalMicroseconds;
  // Setting a timer that already exists restarts it with the new interval instead of adding a
  // second one.
  for (Timer& timer : System().timers) {
    if (timer.window == window && timer.id == id) {
      timer.intervalMicroseconds = intervalMicroseconds;
      timer.dueMicroseconds = due;
      return id;
    }
  }
  System().timers.push_back(Timer{window, id, intervalMicroseconds, due});
  return id;
}

// Ticks are made only when asked for, so none is left in the queue after the timer is gone.
BOOL KillTimer(HWND window, UINT_PTR id) {
  const auto removed =
      std::erase_if(System().timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  return removed ? TRUE : FALSE;
}

// The handle is just the name pointer under another type; nothing is loaded, and it must not be
// read as an icon. Cursors work the same way.
HICON LoadIconA(HINSTANCE, const char* name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }

HCURSOR LoadCursorA(HINSTANCE, const char* name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }

HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  return previous;
}

// Adding one keeps stock brush 0 from looking like a null handle.
HBRUSH GetStockBrush(int which) { return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(which + 1)); }

int MessageBoxA(HWND, const char* text, const char* caption, UINT style) {
  return CurrentHost().ShowMessageBox(text, caption, style);
}

HWND GetParent(HWND window) { return IsWindow(window) ? window->parent : nullptr; }

int GetDlgCtrlID(HWND window) { return IsWindow(window) ? window->id : 0; }

// Looks at direct children only and returns the first with this number in creation order.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child : ChildWindows(dialog))
    if (child->id == id) return child;
  return nullptr;
}

// Returns whether the window was disabled before, not whether the call worked.
BOOL EnableWindow(HWND window, BOOL enable) {
  if (!IsWindow(window)) return FALSE;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable != FALSE;
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) { return IsWindow(window) && window->enabled ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) { return IsWindow(window) && window->visible ? TRUE : FALSE; }

BOOL SetWindowTextA(HWND window, const char* text) {
  if (!IsWindow(window)) return FALSE;
  window->title = text ? text : "";
  return TRUE;
}

HWND SetFocus(HWND window) {
  WindowSystem& system = System();
  if (window && !IsWindow(window)) return nullptr;
  HWND previous = system.focus;
  if (window == previous) return previous;
  // Recorded before either message goes out, so GetFocus already names the new window inside the
  // handlers.
  system.focus = window;
  if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus again; the check avoids telling a window it
  // has a focus it has lost.
  if (window && system.focus == window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return System().focus; }

// Sets the top bit for a held key, which makes the result negative. Key numbers outside the table
// count as up.
SHORT GetKeyState(int virtualKey) {
  const auto& keys = System().keysDown;
  const bool down = virtualKey >= 0 && virtualKey < static_cast<int>(keys.size()) && keys[virtualKey];
  return down ? static_cast<SHORT>(0x8000) : SHORT{0};
}

void NoteKeyMessage(const MSG& message) {
  const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  if (!down && message.message != WM_KEYUP && message.message != WM_SYSKEYUP) return;
  auto& keys = System().keysDown;
  if (message.wParam < keys.size()) keys[message.wParam] = down;
  // Alt is taken from the flag in every key message and written last, so it overrides the update
  // above when the key is Alt itself.
  keys[VK_MENU] = (message.lParam & KF_ALTDOWN_FLAG) != 0;
}

int GetWindowTextA(HWND window, char* buffer, int size) {
  if (!IsWindow(window) || !buffer || size <= 0) return 0;
  // One byte is kept for the terminator, which copy does not write: "Hello" into 4 bytes gives
  // "Hel" and returns 3.
  const int length = std::min<int>(static_cast<int>(window->title.size()), size - 1);
  window->title.copy(buffer, static_cast<size_t>(length));
  buffer[length] = '\0';
  return length;
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  // Without the test for a null parent, asking for the children of null would return all the
  // top-level windows.
  for (const auto& candidate : System().windows)
    if (candidate->alive && candidate->parent == parent && parent) children.push_back(candidate.get());
  return children;
}

void SetWindowExtra(HWND window, void* extra) {
  if (IsWindow(window)) window->extra = extra;
}

void* GetWindowExtra(HWND window) { return IsWindow(window) ? window->extra : nullptr; }

// Mark a window before showing it, since ShowWindow and DestroyWindow leave the host out only once
// this is set.
void MarkAsDialog(HWND window) {
  if (IsWindow(window)) window->isDialog = true;
}

bool IsDialogWindow(HWND window) { return IsWindow(window) && window->isDialog; }

RECT WindowBounds(HWND window) {
  if (!IsWindow(window)) return RECT{0, 0, 0, 0};
  return RECT{window->x, window->y, window->x + window->width, window->y + window->height};
}

// The pointer leads into the stored title, so it holds only until the title changes.
const char* WindowText(HWND window) { return IsWindow(window) ? window->title.c_str() : ""; }

DWORD WindowStyle(HWND window) { return IsWindow(window) ? window->style : 0; }

PixelTarget WindowClientPixels(HWND window) {
  PixelTarget target;
  // An empty target has null bits, so its Contains is false for every point.
  if (!IsWindow(window) || window->width <= 0 || window->height <= 0) return target;
  const size_t size = static_cast<size_t>(window->width) * window->height;
  // A change in the number of pixels discards the drawing and may move the memory, so targets
  // obtained earlier must not be used after a resize.
  if (window->clientPixels.size() != size) window->clientPixels.assign(size, 0x00FFFFFFu);
  target.bits = reinterpret_cast<std::uint8_t*>(window->clientPixels.data());
  target.width = window->width;
  target.height = window->height;
  target.pitch = window->width * 4;
  target.bitsPerPixel = 32;
  // The masks put blue in the lowest byte. alphaMask stays 0, so WritePixel leaves the top byte at
  // zero, as the white fill does.
  target.redMask = 0x00FF0000;
  target.greenMask = 0x0000FF00;
  target.blueMask = 0x000000FF;
  return target;
}

// Children, hidden windows and minimised windows are passed over. A window not drawn in yet is
// presented as plain white, because fetching its pixels creates them.
void ShowWindowClientPixels(HWND window) {
  if (!IsWindow(window) || window->parent || !window->visible || window->minimised) return;
  CurrentHost().PresentFrame(WindowClientPixels(window), window->x, window->y);
}

/*
 * Runs the main window, the display and the frame loop that a derived application draws through.
 * CreateApplication picks a device, creates the window and opens the display; RunMessageLoop then
 * dispatches messages and calls RenderFrame when the queue is empty. Window messages come back in
 * through CurrentApp and HandleMessage. The flags windowShown and renderEnabled, changed by
 * messages and by SetPaused, decide whether a frame may be drawn. Device resources are released
 * before the display closes and set up again after it opens.
 */
#include "app/app_framework.h"

#include "platform/win32/clock.h"
#include "platform/win32/resources.h"
#include "render/display_framework.h"
#include "setup/device_catalog.h"
#include "setup/setup_dialog.h"

AppFramework* CurrentApp = nullptr;
std::int32_t PauseCount = 0;
bool UsePerformanceCounter = false;
// The starting value suits the millisecond clock, about 60 frames a second; CreateApplication
// replaces it when the performance counter is used.
std::uint32_t FrameInterval = 16;
std::int64_t NextFrameTime = 0;

namespace {

constexpr WORD kIconResource = 101;
constexpr WORD kAcceleratorResource = 113;
constexpr WORD kCloseCommand = 40006;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr LONG kSmallestTrackingSize = 100;

bool IsWindowed(const DeviceInfo* device) { return device && device->windowed; }

// The unit follows UsePerformanceCounter: counter ticks or milliseconds. FrameInterval and
// NextFrameTime must be in the same unit, so the three change together in CreateApplication.
std::int64_t ReadFrameClock() {
  if (UsePerformanceCounter) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
  }
  return static_cast<std::int64_t>(timeGetTime());
}

}  // namespace

AppFramework::AppFramework() { CurrentApp = this; }

AppFramework::~AppFramework() = default;

// The default hooks succeed without doing anything, so a derived class overrides just those it
// needs.
HRESULT AppFramework::Start() { return 0; }
HRESULT AppFramework::SetupDeviceResources() { return 0; }
HRESULT AppFramework::ReleaseDeviceResources() { return 0; }
HRESULT AppFramework::Shutdown() { return 0; }
HRESULT AppFramework::LoadAllSplines() { return 0; }
HRESULT AppFramework::LoadAllMeshes() { return 0; }
HRESULT AppFramework::LoadAllTextures() { return 0; }
HRESULT AppFramework::DrawScene() { return 0; }
HRESULT AppFramework::AdvanceScene(float) { return 0; }
HRESULT AppFramework::AfterSurfacesRestored() { return 0; }

// TRUE grants the suspend request. The pause taken here is given back by OnSuspendResume, which
// keeps PauseCount balanced.
LRESULT AppFramework::OnSuspendQuery(LPARAM) {
  SetPaused(true);
  return TRUE;
}

LRESULT AppFramework::OnSuspendResume(LPARAM) {
  SetPaused(false);
  return TRUE;
}

HRESULT AppFramework::CreateApplication(HINSTANCE instance) {
  HRESULT status = BuildDeviceCatalog(deviceFilter);
  if (FAILED(status)) {
    ReportError(status, ERROR_FATAL);
    return status;
  }
  status = PickDefaultDevice(&currentDevice, 0);
  if (FAILED(status)) {
    ReportError(status, ERROR_FATAL);
    return status;
  }
  display = std::make_unique<DisplayFramework>();

  WNDCLASSA windowClass{};
  // CreateWindowExA sends messages to this procedure before it returns, so HandleMessage already
  // runs while the member window is still null.
  windowClass.lpfnWndProc = AppWindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetStockBrush(WHITE_BRUSH);
  windowClass.lpszClassName = "Velmora";
  RegisterClassA(&windowClass);
  window = CreateWindowExA(0, "Velmora", title, WS_DLGFRAME | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                           kWindowWidth, kWindowHeight, nullptr, nullptr, instance, nullptr);

  status = OpenDisplay();
  if (FAILED(status)) {
    ReportError(status, ERROR_FATAL);
    CloseApplication();
    return E_FAIL;
  }
  status = ShowSetupDialog(&currentDevice);
  if (FAILED(status)) return status;

  SetForegroundWindow(window);
  // A WM_SIZE that arrives here finds renderEnabled still false, so it marks the window as shown
  // without reopening the display.
  ShowWindow(window, SW_SHOW);

  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency)) {
    UsePerformanceCounter = true;
    // One sixtieth of a second in counter ticks: a frequency of 10,000,000 gives 166,666.
    FrameInterval = static_cast<std::uint32_t>(frequency.QuadPart / 60);
    NextFrameTime = ReadFrameClock();
  } else {
    NextFrameTime = static_cast<std::int64_t>(timeGetTime());
  }
  // Zero point of the scene time; RenderFrame measures from here.
  timeBase = timeGetTime();
  renderEnabled = true;
  return 0;
}

// Tries the current device until one opens or no choice is left. A failing hardware device is
// reported and replaced by a software one; a failing software device ends the loop with its
// status. The flags are worked out again on each pass because currentDevice may have changed.
HRESULT AppFramework::OpenDisplay() {
  for (;;) {
    DWORD flags = IsWindowed(currentDevice) ? 0 : DISPLAY_FULL_SCREEN;
    if (currentDevice->stereo) flags |= DISPLAY_STEREO;
    if (useDepthBuffer) flags |= DISPLAY_DEPTH_BUFFER;

    HRESULT status = display->Open(window, currentDevice->driverGuid, currentDevice->deviceGuid,
                                   &currentDevice->fullScreenMode, flags);
    if (SUCCEEDED(status)) {
      // Both pointers are copied before SetupDeviceResources, which works through them.
      directDraw = display->directDraw;
      device = display->device;
      status = SetupDeviceResources();
      if (SUCCEEDED(status)) return 0;
      // Resources go before the display closes, because an override may still read from the
      // device, as DemoApp's does.
      ReleaseDeviceResources();
      display->Close();
    }
    if (!currentDevice->isHardware) return status;
    ReportError(status, ERROR_FALLBACK);
    // Without a software device to fall back on, retrying would only fail the same way.
    if (FAILED(PickDefaultDevice(&currentDevice, PICK_SOFTWARE_ONLY))) return status;
  }
}

int AppFramework::RunMessageLoop() {
  const HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kAcceleratorResource));
  MSG message{};
  // Looks at the queue without removing anything, so that the first loop test has a message to
  // check. With an empty queue the zeroed message stands, which is not WM_QUIT.
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  while (message.message != WM_QUIT) {
    // A shown window polls, leaving idle time for frames; a hidden one blocks in GetMessageA and
    // uses no processor time. The comma expression counts the blocking call as a message taken,
    // and a WM_QUIT ends the loop at its next test.
    const bool taken = windowShown ? PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE
                                   : (GetMessageA(&message, nullptr, 0, 0), true);
    if (taken) {
      if (!TranslateAcceleratorA(window, accelerators, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    } else if (windowShown && renderEnabled && FAILED(RenderFrame())) {
      // Destroying the window leads through WM_DESTROY to CloseApplication and PostQuitMessage,
      // which ends this loop.
      DestroyWindow(window);
    }
  }
  return static_cast<int>(message.wParam);
}

HRESULT AppFramework::RenderFrame() {
  const std::int64_t now = ReadFrameClock();
  // Too early is no failure: returning 0 lets the loop poll again.
  if (now <= NextFrameTime) return 0;

  HRESULT status = directDraw->TestCooperativeLevel();
  // Another program holds the screen. The frame is skipped without an error, since drawing can go
  // on once exclusive mode is free.
  if (status == DDERR_NOEXCLUSIVEMODE || status == DDERR_EXCLUSIVEMODEALREADYSET) return 0;
  // The display mode has changed. A window can be reopened in the new mode; in full screen the
  // failure goes back to the loop, which closes the window.
  if (status == DDERR_WRONGMODE) return IsWindowed(currentDevice) ? ReopenDisplay() : status;
  if (FAILED(status)) return status;

  // Unsigned subtraction survives the wrap of timeGetTime: from 0xFFFFFF00 to 0x00000100 is 512
  // ms, or 0.512 seconds.
  const float time = static_cast<float>(static_cast<DWORD>(timeGetTime() - timeBase)) * 0.001f;
  status = AdvanceScene(time);
  if (FAILED(status)) return status;
  status = DrawScene();
  if (FAILED(status)) return status;
  status = display->Present();
  if (status == DDERR_SURFACELOST) {
    display->RestoreLostSurfaces();
    AfterSurfacesRestored();
  } else if (FAILED(status)) {
    return status;
  }
  // Counted from this frame's start and not from the previous target, so a late frame moves the
  // schedule on without a burst of frames to catch up.
  NextFrameTime = now + FrameInterval;
  return 0;
}

HRESULT AppFramework::ReopenDisplay() {
  ReleaseDeviceResources();
  HRESULT status = display->Close();
  if (SUCCEEDED(status)) status = OpenDisplay();
  if (FAILED(status)) {
    ReportError(status, ERROR_FATAL);
    // SendMessageA returns after the window is destroyed and CloseApplication has run, so a caller
    // that gets a failure must not use the display again.
    SendMessageA(window, WM_CLOSE, 0, 0);
    return status;
  }
  return 0;
}

void AppFramework::CloseApplication() {
  // Both flags drop first, so that no frame is drawn on a display being taken down. The test of
  // display keeps a second call, such as WM_DESTROY after a failed start, from releasing and
  // shutting down twice.
  windowShown = false;
  renderEnabled = false;
  if (display) {
    ReleaseDeviceResources();
    display.reset();
    directDraw = nullptr;
    device = nullptr;
    Shutdown();
  }
  ReleaseModeLists();
}

// Pauses nest, so each true needs its own false. Only the outermost pause records stopTime, and
// the last resume moves timeBase on by the length of the pause. With timeBase 1000, a pause at
// 5000 and a resume at 8000, timeBase becomes 4000 and the scene time is 4 seconds on both sides.
void AppFramework::SetPaused(bool pause) {
  PauseCount += pause ? 1 : -1;
  renderEnabled = PauseCount == 0;
  if (pause && PauseCount == 1) {
    if (display) display->ShowDesktopSurface(TRUE);
    stopTime = timeGetTime();
  }
  if (PauseCount == 0) timeBase += timeGetTime() - stopTime;
}

LRESULT AppFramework::HandleMessage(HWND messageWindow, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool windowed = IsWindowed(currentDevice);
  switch (message) {
    case WM_DESTROY:
      CloseApplication();
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      // The coordinates are signed 16-bit values; the casts keep a window left of the origin
      // negative, 0xFFF6 being -10.
      if (display && windowShown && renderEnabled && windowed)
        display->TrackWindowPosition(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
      break;
    case WM_SIZE:
      windowShown = !(wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE);
      if (windowShown && renderEnabled && windowed) {
        // Held off during the reopening, so that a WM_SIZE handled meanwhile does not start
        // another one. After a failure it stays off, as the window is already gone.
        renderEnabled = false;
        if (FAILED(ReopenDisplay())) return 0;
        renderEnabled = true;
      }
      break;
    case WM_PAINT:
      // While frames are running they repaint the window themselves; only a paused picture has to
      // be shown again here.
      if (display && !renderEnabled) {
        if (windowed)
          display->Present();
        else
          display->ShowDesktopSurface(TRUE);
      }
      break;
    case WM_CLOSE: DestroyWindow(messageWindow); return 0;
    case WM_SETCURSOR:
      if (windowShown && renderEnabled && !windowed) {
        SetCursor(nullptr);
        // TRUE stops the default handling, which would bring the cursor back.
        return TRUE;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      if (limits) limits->ptMinTrackSize = POINT{kSmallestTrackingSize, kSmallestTrackingSize};
      break;
    }
    case WM_NCHITTEST:
      // In full screen every point counts as client area, so no border or caption can be grabbed.
      if (!windowed) return HTCLIENT;
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kCloseCommand) {
        SendMessageA(messageWindow, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MAXIMIZE || wParam == SC_MONITORPOWER) && !windowed)
        return 1;
      break;
    case WM_ENTERMENULOOP: SetPaused(true); break;
    case WM_EXITMENULOOP: SetPaused(false); break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND) return OnSuspendQuery(lParam);
      if (wParam == PBT_APMRESUMESUSPEND) return OnSuspendResume(lParam);
      break;
    // Dragging runs a modal loop inside DefWindowProcA, which keeps RunMessageLoop from drawing.
    // The time spent there is added to timeBase so that the scene does not jump ahead.
    case WM_ENTERSIZEMOVE: stopTime = timeGetTime(); break;
    case WM_EXITSIZEMOVE: timeBase += timeGetTime() - stopTime; break;
    default: break;
  }
  return DefWindowProcA(messageWindow, message, wParam, lParam);
}

LRESULT AppWindowProcedure(HWND messageWindow, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CurrentApp) return CurrentApp->HandleMessage(messageWindow, message, wParam, lParam);
  return DefWindowProcA(messageWindow, message, wParam, lParam);
}

#pragma once
// Windows, messages and timers.

#include "platform/win32/win32_types.h"

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Asks for a WM_TIMER with this id every interval milliseconds; returns the id, 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

#pragma once
// SDL's keys as the window system's key messages.

#include <SDL.h>

#include "platform/win32/window_system.h"

// The virtual key of an SDL key, 0 for keys the program has no use for.
WORD VirtualKey(SDL_Keycode key);
// The key message for the window (WM_KEYDOWN, WM_KEYUP, or with Alt held WM_SYSKEYDOWN,
// WM_SYSKEYUP); its message is 0 for an unused key.
MSG KeyMessage(HWND window, const SDL_KeyboardEvent& event);

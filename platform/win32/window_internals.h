#pragma once
// What the platform's own pieces (controls, dialogs, hosts) know about windows beyond the
// window-system calls.

#include <vector>

#include "platform/win32/pixel_target.h"
#include "platform/win32/window_system.h"

// Child windows of parent, in creation order.
std::vector<HWND> ChildWindows(HWND parent);
// State a control class or the dialog manager keeps with a window (not owned by it).
void SetWindowExtra(HWND window, void* extra);
void* GetWindowExtra(HWND window);
// Dialog windows are run by the host's dialog loop, not shown as the program's window.
void MarkAsDialog(HWND window);
bool IsDialogWindow(HWND window);
// Keeps GetKeyState up to date with a key message taken for a window.
void NoteKeyMessage(const MSG& message);
// Position and size: relative to the parent for children, on the screen otherwise.
RECT WindowBounds(HWND window);
const char* WindowText(HWND window);
DWORD WindowStyle(HWND window);
// The client area's pixels (32-bit, cleared to white at first use) that GDI draws into.
PixelTarget WindowClientPixels(HWND window);
// Shows what GDI drew in a top-level window.
void ShowWindowClientPixels(HWND window);

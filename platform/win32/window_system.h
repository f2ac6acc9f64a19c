#pragma once
// Windows, the message queue, timers, keyboard accelerators and message boxes.

#include "platform/win32/win32_types.h"

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using ATOM = WORD;

struct IconObject;
struct CursorObject;
struct AcceleratorTable;
struct BrushObject;
using HICON = IconObject*;
using HCURSOR = CursorObject*;
using HACCEL = AcceleratorTable*;
using HBRUSH = BrushObject*;
using HMENU = void*;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXHIDE = 4;

constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;

constexpr LRESULT HTCLIENT = 1;
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_FRAME = 0x0400;

// Virtual keys and accelerator flags.
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_F4 = 0x73;
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FALT = 0x10;
// Bit 29 of a key message's lParam: Alt was held.
constexpr LPARAM KF_ALTDOWN_FLAG = LPARAM{1} << 29;

// Message-box styles and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
constexpr int WHITE_BRUSH = 0;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD extendedStyle, const char* className, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* area, void* region, UINT flags);
BOOL DrawMenuBar(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The window's own state as the host changes it (moved, minimised, ...), without messages.
void SetWindowPlacement(HWND window, int x, int y, int width, int height);

HWND GetParent(HWND window);
int GetDlgCtrlID(HWND window);
HWND GetDlgItem(HWND dialog, int id);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL SetWindowTextA(HWND window, const char* text);
// The one window that takes the keys; it is told by WM_SETFOCUS, the one before by WM_KILLFOCUS.
HWND SetFocus(HWND window);
HWND GetFocus();
// The high bit is set while the key is down, as far as the key messages taken so far tell.
SHORT GetKeyState(int virtualKey);
int GetWindowTextA(HWND window, char* buffer, int size);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// FALSE when the message taken is WM_QUIT.
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);

// Asks for a WM_TIMER with this id every interval milliseconds; returns the id, 0 on failure.
// Timer messages come only when the queue is otherwise empty, and never more than one at once.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HBRUSH GetStockBrush(int which);

// Tables from the module's RT_ACCELERATOR resources: lines "KEY [ALT] COMMAND", where KEY is a
// letter or a number (0x1B for Escape).
HACCEL LoadAcceleratorsA(HINSTANCE instance, const char* name);
// Sends WM_COMMAND for a key message that matches the table; TRUE when it did.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message);

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT style);

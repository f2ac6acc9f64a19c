#pragma once
// GDI: bitmaps (DIB sections) and the device contexts that draw into them.

#include "platform/win32/pixel_target.h"
#include "platform/win32/win32_types.h"
#include "platform/win32/window_system.h"

struct GdiObject;
struct DeviceContextObject;
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
using HFONT = GdiObject*;
using COLORREF = DWORD;
using HDC = DeviceContextObject*;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr DWORD SRCCOPY = 0x00CC0020;

// A bitmap from the module's RT_BITMAP resources (name, or a number made with
// MAKEINTRESOURCEA), or with LR_LOADFROMFILE from the .bmp file at name. Null on failure.
HBITMAP LoadImageA(HINSTANCE module, const char* name, UINT type, int width, int height, UINT flags);
int GetObjectA(HGDIOBJ object, int size, void* description);
BOOL DeleteObject(HGDIOBJ object);

HDC CreateCompatibleDC(HDC reference);
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
BOOL DeleteDC(HDC context);
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD operation);
UINT GetDIBColorTable(HDC context, UINT start, UINT count, RGBQUAD* colours);

// A context for drawing into a window's client area; what is drawn shows at once.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | g << 8 | b << 16; }

// A font of the face fontconfig finds for faceName. A positive height is the height of the
// character cell in pixels, a negative one that of the characters themselves.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);
COLORREF SetTextColor(HDC context, COLORREF colour);
int SetBkMode(HDC context, int mode);
// Draws count characters with the top of their cell at (x, y) in the selected font.
BOOL ExtTextOutA(HDC context, int x, int y, UINT options, const RECT* clip, const char* text, UINT count,
                 const int* spacing);

// For the display layer: a context that draws straight into pixels it does not own (a locked
// surface). The pixels must stay put until the context is deleted.
HDC CreatePixelContext(const PixelTarget& target);

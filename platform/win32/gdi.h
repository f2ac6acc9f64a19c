#pragma once
// GDI: bitmaps (DIB sections) and the device contexts that draw into them.

#include "platform/win32/pixel_target.h"
#include "platform/win32/win32_types.h"

struct GdiObject;
struct DeviceContextObject;
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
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

// For the display layer: a context that draws straight into pixels it does not own (a locked
// surface). The pixels must stay put until the context is deleted.
HDC CreatePixelContext(const PixelTarget& target);

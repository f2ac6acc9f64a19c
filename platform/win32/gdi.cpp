/*
 * Loads bitmaps, manages device contexts and copies pixels between them. LoadImageA decodes BMP
 * bytes into a GdiObject, SelectObject attaches it to a memory context, and BitBlt then reaches
 * its pixels through the context's PixelTarget. Contexts do not own what is selected into them:
 * they only raise the object's selections count, and DeleteObject refuses until that count is back
 * to 0. Replacing the selection or deleting the context lowers it.
 */
#include "platform/win32/gdi.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win32/bmp_image.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_internals.h"

namespace {

HBITMAP BitmapFromBytes(const std::uint8_t* data, std::size_t size) {
  auto bitmap = new GdiObject;
  if (!DecodeBmp(data, size, bitmap->image)) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

HBITMAP BitmapFromFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return BitmapFromBytes(bytes.data(), bytes.size());
}

}  // namespace

HBITMAP LoadImageA(HINSTANCE module, const char* name, UINT type, int, int, UINT flags) {
  if (type != IMAGE_BITMAP || !name) return nullptr;
  // A resource number is not a pointer to text, so it must be turned away before it is used as a
  // path.
  if (flags & LR_LOADFROMFILE) return IS_INTRESOURCE(name) ? nullptr : BitmapFromFile(name);
  const HRSRC resource = FindResourceA(module, name, RT_BITMAP);
  if (!resource) return nullptr;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, resource)));
  return BitmapFromBytes(data, SizeofResource(module, resource));
}

int GetObjectA(HGDIOBJ object, int size, void* description) {
  if (!object) return 0;
  // Without a buffer the call answers how large one has to be.
  if (!description) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP& out = *static_cast<BITMAP*>(description);
  out.bmType = 0;
  out.bmWidth = object->image.width;
  out.bmHeight = object->image.height;
  out.bmWidthBytes = static_cast<LONG>(object->image.pitch);
  out.bmPlanes = 1;
  out.bmBitsPixel = static_cast<WORD>(object->image.bitsPerPixel);
  // Points into the bitmap's own storage, so it is valid only while the object lives.
  out.bmBits = object->image.bits.data();
  return sizeof(BITMAP);
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!object || object->selections > 0) return FALSE;  // still in use by a context
  delete object;
  return TRUE;
}

HDC GetDC(HWND window) {
  if (!IsWindow(window)) return nullptr;
  auto context = new DeviceContextObject;
  context->window = window;
  // The window's pixels are looked up once, here; later drawing through this context uses that
  // same target.
  context->fixedPixels = WindowClientPixels(window);
  return context;
}

int ReleaseDC(HWND window, HDC context) {
  if (!context || context->window != window) return 0;
  DeleteDC(context);
  return 1;
}

// Starts with no bitmap, so Pixels() is empty and BitBlt returns FALSE until one is selected.
HDC CreateCompatibleDC(HDC) {
  auto context = new DeviceContextObject;
  context->isMemory = true;
  return context;
}

HDC CreatePixelContext(const PixelTarget& target) {
  auto context = new DeviceContextObject;
  context->fixedPixels = target;
  return context;
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
  if (!context || !object) return nullptr;
  // Fonts may go into any context and have their own slot, so selecting one leaves the bitmap
  // alone. Bitmaps are accepted by memory contexts only.
  if (object->font) {
    GdiObject* previous = context->font;
    if (previous) --previous->selections;
    context->font = object;
    ++object->selections;
    return previous ? previous : object;
  }
  if (!context->isMemory) return nullptr;
  GdiObject* previous = context->bitmap;
  // Releasing the old selection before counting the new one keeps the total right when both are
  // the same object: 1 goes to 0 and back to 1.
  if (previous) --previous->selections;
  context->bitmap = object;
  ++object->selections;
  // A fresh memory context holds a one-pixel stock bitmap; we have none to hand back.
  return previous ? previous : object;
}

BOOL DeleteDC(HDC context) {
  if (!context) return FALSE;
  // The selected objects survive the context; dropping their counts is what lets DeleteObject free
  // them afterwards.
  if (context->bitmap) --context->bitmap->selections;
  if (context->font) --context->font->selections;
  delete context;
  return TRUE;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD operation) {
  if (!destination || !source || operation != SRCCOPY) return FALSE;
  const PixelTarget to = destination->Pixels();
  const PixelTarget from = source->Pixels();
  if (!to.bits || !from.bits) return FALSE;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Clips pixel by pixel on both sides: with x = -2 and width 4, only columns 2 and 3 land. A
      // width or height of 0 or less copies nothing and still returns TRUE.
      if (!from.Contains(sourceX + column, sourceY + row) || !to.Contains(x + column, y + row)) continue;
      WritePixel(to, x + column, y + row, ReadPixel(from, sourceX + column, sourceY + row));
    }
  }
  return TRUE;
}

UINT GetDIBColorTable(HDC context, UINT start, UINT count, RGBQUAD* colours) {
  if (!context || !context->isMemory || !context->bitmap || !colours) return 0;
  const std::vector<PaletteColour>& palette = context->bitmap->image.palette;
  if (start >= palette.size()) return 0;
  // The check above keeps this subtraction from wrapping. For 16 entries, start 10 and count 256,
  // 6 are copied.
  const UINT copied = std::min<UINT>(count, static_cast<UINT>(palette.size()) - start);
  for (UINT i = 0; i < copied; ++i) {
    const PaletteColour& entry = palette[start + i];
    colours[i] = RGBQUAD{entry.blue, entry.green, entry.red, 0};
  }
  return copied;
}

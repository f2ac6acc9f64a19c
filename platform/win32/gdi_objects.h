#pragma once
// What GDI handles stand for, shared by the bitmap and the text halves of GDI.

#include <memory>

#include "platform/win32/bmp_image.h"
#include "platform/win32/gdi.h"

struct FontFace;
struct FontFaceDeleter {
  void operator()(FontFace* face) const;
};

struct GdiObject {
  BmpImage image;                                 // a bitmap
  std::unique_ptr<FontFace, FontFaceDeleter> font;  // or a font
  int selections = 0;                             // contexts it is selected into

  PixelTarget Pixels() {
    PixelTarget target;
    target.bits = image.bits.data();
    target.width = image.width;
    target.height = image.height;
    target.pitch = static_cast<std::ptrdiff_t>(image.pitch);
    target.bitsPerPixel = image.bitsPerPixel;
    target.redMask = image.redMask;
    target.greenMask = image.greenMask;
    target.blueMask = image.blueMask;
    target.palette = image.palette.data();
    target.paletteSize = static_cast<int>(image.palette.size());
    return target;
  }
};

struct DeviceContextObject {
  // A memory context draws into its selected bitmap; others into fixed pixels.
  GdiObject* bitmap = nullptr;
  PixelTarget fixedPixels;
  bool isMemory = false;
  HWND window = nullptr;  // for a window's context
  GdiObject* font = nullptr;
  COLORREF textColour = 0;
  int backgroundMode = OPAQUE;

  PixelTarget Pixels() const { return isMemory ? (bitmap ? bitmap->Pixels() : PixelTarget{}) : fixedPixels; }
};

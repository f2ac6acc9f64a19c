// The text state of a device context, the same whichever library draws the glyphs.

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"

COLORREF SetTextColor(HDC context, COLORREF colour) {
  if (!context) return 0xFFFFFFFF;
  const COLORREF previous = context->textColour;
  context->textColour = colour;
  return previous;
}

int SetBkMode(HDC context, int mode) {
  if (!context) return 0;
  const int previous = context->backgroundMode;
  context->backgroundMode = mode;
  return previous;
}

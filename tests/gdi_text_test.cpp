/*
 * Draws one line of bold text into a shown window through its device context, then scans the
 * client pixels for the box the ink covers. Position, width and darkness are checked as ranges,
 * which leaves room for differences in glyph rasterisation.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/gdi.h"
#include "platform/win32/window_internals.h"
#include "support/window_fixture.h"

namespace {

using GdiText = WindowFixture;

// Starts inside out, so the first ink pixel sets all four edges. With no ink, right stays at -1
// and the width checks fail.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int darkest = 255;
};

// Anything but pure white counts as ink, including faint anti-aliased edges.
InkBox FindInk(const PixelTarget& pixels) {
  InkBox box;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const Rgb c = ReadPixel(pixels, x, y);
      if (c.red == 255 && c.green == 255 && c.blue == 255) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      box.darkest = std::min<int>(box.darkest, c.red);
    }
  return box;
}

TEST_F(GdiText, BoldTextSitsInItsCellOnTheWhiteWindow) {
  HWND window = MakeWindow();
  ShowWindow(window, SW_SHOW);
  // Taken after ShowWindow, so a frame presented by showing the window is not mistaken for the
  // text's.
  const int framesBefore = host.framesPresented;

  HFONT font = CreateFontA(14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, VARIABLE_PITCH, "ARIAL");
  ASSERT_NE(font, nullptr);
  HDC dc = GetDC(window);
  SelectObject(dc, font);
  SetTextColor(dc, 0);
  SetBkMode(dc, TRANSPARENT);
  const char line[] = "[] 3d Meshes";
  // The length leaves out the terminating null: 12 characters.
  ASSERT_TRUE(ExtTextOutA(dc, 20, 65, 0, nullptr, line, sizeof line - 1, nullptr));
  ReleaseDC(window, dc);

  const InkBox ink = FindInk(WindowClientPixels(window));
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.left, 23);
  EXPECT_GE(ink.top, 65);
  EXPECT_LE(ink.bottom, 65 + 14);  // brackets reach a pixel below the descent
  EXPECT_GT(ink.right - ink.left, 60);  // a dozen bold characters
  EXPECT_LT(ink.right - ink.left, 110);
  EXPECT_LT(ink.darkest, 40);           // solid black strokes, anti-aliased edges
  EXPECT_GT(host.framesPresented, framesBefore);  // drawn straight onto the screen
  DeleteObject(font);
}

}  // namespace

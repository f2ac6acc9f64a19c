// GDI text in the browser: the page's own font drawing (Liberation Sans as a web font) lays out
// and draws the glyphs into a scratch canvas, whose coverage is put on the target in the text
// colour, as the FreeType glyphs are natively.

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/gdi_text_ink.h"
#include "platform/win32/window_internals.h"

struct FontFace {
  int id = 0;      // the page's font
  int ascent = 0;  // pixels from the top of the cell to the baseline
};

void FontFaceDeleter::operator()(FontFace* font) const { delete font; }

// A font of the page for a face name; cell > 0 asks for a cell height, otherwise -cell is the em.
// Returns its id, or 0; ascent is written to *ascent.
EM_JS(int, velmora_web_font, (const char* face, int cell, int bold, int* ascent), {
  return velmoraText.font(UTF8ToString(face), cell, bold != 0, HEAP32, ascent >> 2);
});

// Lays text out with a font; writes the box the glyphs cover (left, top from the pen at the
// baseline, width, height).
EM_JS(void, velmora_web_text_box, (int font, const char* text, int count, int* box), {
  velmoraText.box(font, UTF8ToString(text, count), HEAP32, box >> 2);
});

// Draws text into the box measured last and writes its coverage, a byte a pixel.
EM_JS(void, velmora_web_text_coverage, (int font, const char* text, int count, unsigned char* coverage), {
  velmoraText.coverage(font, UTF8ToString(text, count), HEAPU8, coverage);
});

HFONT CreateFontA(int height, int, int, int, int weight, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  const char* faceName) {
  const int cell = height == 0 ? 16 : height;
  int ascent = 0;
  const int id = velmora_web_font(faceName ? faceName : "", cell, weight >= FW_BOLD ? 1 : 0, &ascent);
  if (id == 0) return nullptr;
  auto* font = new GdiObject;
  font->font.reset(new FontFace{id, ascent});
  return font;
}

BOOL ExtTextOutA(HDC context, int x, int y, UINT, const RECT*, const char* text, UINT count, const int*) {
  if (!context || !text) return FALSE;
  const PixelTarget target = context->Pixels();
  if (!target.bits || !context->font || !context->font->font) return FALSE;
  const FontFace& face = *context->font->font;
  if (count == 0) return TRUE;

  int box[4] = {};
  velmora_web_text_box(face.id, text, static_cast<int>(count), box);
  const int width = box[2], height = box[3];
  if (width > 0 && height > 0) {
    std::vector<unsigned char> coverage(static_cast<size_t>(width) * height);
    velmora_web_text_coverage(face.id, text, static_cast<int>(count), coverage.data());
    const Rgb ink = TextInk(context->textColour);
    const int left = x + box[0], top = y + face.ascent + box[1];
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        InkPixel(target, left + column, top + row, ink, coverage[static_cast<size_t>(row) * width + column]);
  }
  if (context->window) ShowWindowClientPixels(context->window);
  return TRUE;
}

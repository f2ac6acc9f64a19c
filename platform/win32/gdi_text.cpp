/*
 * Creates fonts and draws text with FreeType. CreateFontA finds a font file, opens it at a fixed
 * pixel size and stores the face with its ascent in a GdiObject; once that is selected,
 * ExtTextOutA renders each glyph and blends its coverage into the context's pixels. All faces come
 * from the single library object that Library() makes.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/host/font_lookup.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/gdi_text_ink.h"
#include "platform/win32/window_internals.h"

struct FontFace {
  FT_Face face = nullptr;
  int ascent = 0;  // pixels from the top of the cell to the baseline
};

// gdi_objects.h only declares FontFace, so the deleter is defined here, where the type is
// complete. The FreeType face must be released before the struct that holds it.
void FontFaceDeleter::operator()(FontFace* font) const {
  if (font && font->face) FT_Done_Face(font->face);
  delete font;
}

namespace {

FT_Library Library() {
  // Initialised once, on first use. A failure is remembered too, and CreateFontA then returns null
  // every time.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

}  // namespace

HFONT CreateFontA(int height, int, int, int, int weight, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  const char* faceName) {
  if (!Library()) return nullptr;
  const std::string file = FindFontFile(faceName, weight >= FW_BOLD);
  FT_Face face = nullptr;
  if (file.empty() || FT_New_Face(Library(), file.c_str(), 0, &face) != 0) return nullptr;

  // A cell height covers ascent and descent; the em is smaller by the face's own ratio.
  const double cellPerEm = static_cast<double>(face->ascender - face->descender) / face->units_per_EM;
  const int cell = height == 0 ? 16 : std::abs(height);
  // With ascender 900, descender -300 and 1000 units per em, the ratio is 1.2: height 24 gives an
  // em of 20, while -24 gives 24. Height 0 takes the second path with an em of 16.
  const int em = height > 0 ? std::max(1, static_cast<int>(std::lround(cell / cellPerEm))) : cell;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));

  auto* font = new GdiObject;
  // FreeType gives the scaled ascender in 1/64 pixel, so 1152 becomes 18.
  font->font.reset(new FontFace{face, static_cast<int>(std::lround(face->size->metrics.ascender / 64.0))});
  return font;
}

BOOL ExtTextOutA(HDC context, int x, int y, UINT, const RECT*, const char* text, UINT count, const int*) {
  if (!context || !text) return FALSE;
  const PixelTarget target = context->Pixels();
  if (!target.bits || !context->font || !context->font->font) return FALSE;
  FT_Face face = context->font->font->face;
  const Rgb ink = TextInk(context->textColour);

  const int baseline = y + context->font->font->ascent;
  // The pen is kept in 1/64 pixel, the unit of kerning and advances, so fractions add up instead
  // of being lost at each glyph. From x = 10 it starts at 640; an advance of 454 brings it to
  // 1094, which draws at pixel 17.
  int penX = x * 64;
  FT_UInt previousGlyph = 0;
  for (UINT i = 0; i < count; ++i) {
    // Without the cast, a byte such as 0xE9 could turn negative where char is signed; it has to be
    // looked up as 233.
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
    // Index 0 means the face lacks the character, so no kerning is applied on either side of it.
    if (previousGlyph && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kerning;
      FT_Get_Kerning(face, previousGlyph, glyph, FT_KERNING_DEFAULT, &kerning);
      penX += static_cast<int>(kerning.x);
    }
    previousGlyph = glyph;
    // A glyph that cannot be rendered is left out and its advance is not added.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = (penX >> 6) + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while y grows downwards, hence the subtraction.
    const int top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column)
        InkPixel(target, left + static_cast<int>(column), top + static_cast<int>(row), ink,
                 bitmap.buffer[row * bitmap.pitch + column]);
    }
    penX += static_cast<int>(slot->advance.x);
  }
  // The window is refreshed once for the whole string, after the last glyph.
  if (context->window) ShowWindowClientPixels(context->window);
  return TRUE;
}

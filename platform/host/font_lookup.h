#pragma once
// Finds a font file for a face name the way the desktop does (fontconfig), so that "ARIAL"
// finds Liberation Sans and "MS Sans Serif" a similar sans face.

#include <string>

// The file of the best match, or "" when fontconfig knows no font at all.
std::string FindFontFile(const char* family, bool bold);

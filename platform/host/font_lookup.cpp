/*
 * Describes the wanted face as a fontconfig pattern, lets the configuration rewrite it, and
 * returns the path of the closest match, or an empty string on failure.
 */
#include "platform/host/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

std::string FindFontFile(const char* family, bool bold) {
  // Runs once, on the first call; a failed start is remembered and not tried again.
  static const bool initialised = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // hands fontconfig's own tables back when the program ends
    return true;
  }();
  if (!initialised) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family ? family : "sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Scalable outlines only: the text is drawn at any size.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Matching expects both substitutions first: configured aliases, then defaults for whatever is
  // unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  std::string path;
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    // The name belongs to the match, so it is copied before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

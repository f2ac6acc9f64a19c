/*
 * Ties each stored bitmap name to its size, its wrapping and the function that draws it; looking
 * up the table draws nothing until a caller runs a row's make.
 */
#include "tools/media/textures.h"

namespace media {

const std::vector<TextureRecipe>& TextureCatalogue() {
  // Built once, on the first call, so the returned reference stays valid afterwards. Rows are
  // positional, and swapping the two flags would still compile: GLASS.BMP, 64 wide and 128 high,
  // wraps across but not down.
  static const std::vector<TextureRecipe> catalogue = {
      {"IMAGE12.BMP", 256, 256, false, false, MakeNebula},
      {"METAL1.BMP", 256, 256, true, true, MakeMetalPanels},
      {"DEVIL.BMP", 512, 512, false, false, MakeDemonMask},
      {"DEVIL1.BMP", 512, 512, false, false, MakeEclipse},
      {"WALL2.BMP", 256, 256, true, true, MakeWeatheredWall},
      {"DECKE.BMP", 128, 128, true, true, MakeCeiling},
      {"BODEN2.BMP", 128, 128, true, true, MakeFloorTiles},
      {"HENGBOD.BMP", 256, 256, true, true, MakeHengeGround},
      {"ENVI.BMP", 128, 128, false, false, MakeChromeEnvironment},
      {"DROID.BMP", 128, 128, false, false, MakeGlowSprite},
      {"GLASS.BMP", 64, 128, true, false, MakeGlass},
      {"SURFACE.BMP", 128, 128, true, true, MakeLiquidSurface},
      {"DEVIL1W.BMP", 1024, 512, false, false, MakeWideEclipse},
      {"IMAGE12W.BMP", 512, 256, false, false, MakeWideNebula},
      {"DEVILW.BMP", 768, 768, false, false, MakeWideDemonMask},
  };
  return catalogue;
}

}  // namespace media

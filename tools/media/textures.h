#pragma once
// The demo's pictures: the twelve textures the demo registers by name, the About picture and the
// program icon. Every one is drawn from noise and shapes, the same on every run.

#include <string>
#include <vector>

#include "tools/media/image.h"

namespace media {

// Surfaces that repeat across meshes and floors (stone_textures.cpp, metal_texture.cpp).
Image MakeMetalPanels();   // Metal1: brushed steel plates, the tunnel and the structure behind the logo
Image MakeWeatheredWall(); // Wall2: the henge's stone blocks and its floor
Image MakeCeiling();       // Decke: coffered stone ceiling
Image MakeFloorTiles();    // Boden2: flagstones
Image MakeHengeGround();   // Hengbod: earth, moss and pebbles around the stones

// Pictures seen as reflections or laid over others (reflection_maps.cpp).
Image MakeChromeEnvironment();  // Envi: a chrome sphere map
Image MakeLiquidSurface();      // Surface: iridescent molten metal, tiling
Image MakeGlass();              // Glass: cool glassy streaks, tiling across

// Full-screen pictures (backdrops.cpp).
Image MakeDemonMask();     // Devil: horned face in fire
Image MakeEclipse();       // Devil1: black sun over a burning land
Image MakeNebula();        // Image12: space, nebula and a planet behind the ship
// The same twice as wide, the square picture in the middle, for screens wider than 4:3.
Image MakeWideEclipse();   // Devil1w
Image MakeWideNebula();    // Image12w
// Devil half as wide and high again on every side: the rim round the opening's backdrop.
Image MakeWideDemonMask(); // Devilw

Image MakeGlowSprite();    // Droid: the particle (glow_sprite.cpp)

// The maker's logo (logo.cpp).
Image MakeLogoPicture();                 // 120 x 100, the About box
std::vector<RgbaImage> MakeIconPictures();  // the program icon at several sizes
RgbaImage MakeIconPicture(int size);        // the program icon, size x size

struct TextureRecipe {
  std::string storedName;
  int width, height;
  bool tilesAcross, tilesDown;  // wraps when texture coordinates run past 0..1
  Image (*make)();
};
// In the order the demo registers them: the twelve, then the wide backdrops.
const std::vector<TextureRecipe>& TextureCatalogue();

}  // namespace media

/*
 * Builds a 256 by 256 picture of four steel plates. For each pixel it works out a height, from
 * bevel, brushing and rivets, and an unlit colour, and LightSurface combines the two fields at the
 * end. The noise periods match the factors on u and v, so the picture repeats without a seam.
 */
#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/noise.h"
#include "tools/media/random.h"
#include "tools/media/relief.h"
#include "tools/media/textures.h"

namespace media {

Image MakeMetalPanels() {
  // Four brushed steel plates, brushed across and along in turn, with bevelled seams and rivets.
  constexpr int kSize = 256, kPanel = 128;
  HeightField height(kSize, kSize);
  Image albedo(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      const int panelX = x / kPanel, panelY = y / kPanel;
      const double px = (x % kPanel) + 0.5, py = (y % kPanel) + 0.5;
      // Plates alternate like a chessboard: (0,0) and (1,1) are brushed across, the other two
      // along.
      const bool across = ((panelX + panelY) & 1) == 0;
      // The four plates get inputs 61, 68, 74 and 81, so they differ in brushing and tint.
      const uint32_t panelSeed = Hash(panelX * 7 + panelY * 13 + 61);
      // Brushing: noise stretched far along the stroke direction.
      const double brush = across ? Fbm(u * 2, v * 96, 2, 96, 4, 0.6, panelSeed)
                                  : Fbm(u * 96, v * 2, 96, 2, 4, 0.6, panelSeed);
      const double fine = across ? GradientNoise(u * 4, v * 256, 4, 256, panelSeed + 1)
                                 : GradientNoise(u * 256, v * 4, 256, 4, panelSeed + 1);
      const double blotch = Fbm(u * 6, v * 6, 6, 6, 4, 0.5, 62);
      // Pixels to the nearest plate side. The outermost pixel centres have 0.5, where the bevel is
      // still 0, so neighbouring plates meet in a groove.
      const double edge = std::min({px, kPanel - px, py, kPanel - py});
      const double bevel = SmoothStep(0.5, 4.0, edge);
      // Rivets every 32 pixels along the border, 7 pixels in.
      double rivet = 0.0;
      for (double along : {16.0, 48.0, 80.0, 112.0}) {
        const double points[4][2] = {{along, 7}, {along, kPanel - 7}, {7, along}, {kPanel - 7, along}};
        for (const auto& p : points) {
          const double d = std::sqrt((px - p[0]) * (px - p[0]) + (py - p[1]) * (py - p[1]));
          // A half-sphere profile of radius 3.2: 1 at the centre, about 0.87 at 1.6 pixels. The
          // inner max keeps the root's argument from going negative outside the rivet.
          rivet = std::max(rivet, std::sqrt(std::max(0.0, 1.0 - (d / 3.2) * (d / 3.2))));
        }
      }
      height.At(x, y) = bevel + 0.02 * brush + 0.9 * rivet;

      const double tint = HashUnit(panelSeed);
      Color steel = Lerp(Hex(0x8D949C), Hex(0x9E9A94), tint);
      steel = steel * (0.88 + 0.12 * brush + 0.05 * fine);
      steel = steel * (1.0 - 0.12 * SmoothStep(0.0, 0.6, blotch));           // handling marks
      // One full cosine spans the whole picture, so the sheen meets itself at the borders; tint
      // shifts it per plate.
      const double sheen = 0.5 + 0.5 * Cos(TwoPi * (across ? v : u) * 1.0 + 2.0 * tint);
      steel = steel * (0.92 + 0.14 * sheen);
      // Grime collects along the seams.
      steel = steel * (0.6 + 0.4 * SmoothStep(1.0, 9.0, edge));
      albedo.At(x, y) = Lerp(Hex(0x202326), steel, SmoothStep(0.3, 1.6, edge));
    }
  return LightSurface(albedo, height, 3.0, 0.45, 0.65);
}

}  // namespace media

/*
 * Turns the slopes of a height field into brightness and multiplies that into an albedo image;
 * neighbours wrap at the borders, so a tiling field is lit without a seam.
 */
#include "tools/media/relief.h"

#include <cmath>

namespace media {

double HeightField::Light(int x, int y, double depth) const {
  const double dx = (Wrapped(x + 1, y) - Wrapped(x - 1, y)) * 0.5 * depth;
  const double dy = (Wrapped(x, y + 1) - Wrapped(x, y - 1)) * 0.5 * depth;
  // Normal (-dx, -dy, 1); light from up-left and in front.
  const double lx = -0.55, ly = -0.55, lz = 0.63;
  const double n = std::sqrt(dx * dx + dy * dy + 1.0);
  const double diffuse = (-dx * lx - dy * ly + lz) / n;
  // Dividing by lz makes flat ground 1; slopes facing the light exceed it: dx = dy = 0.5 gives
  // 0.963 / 0.63, about 1.53.
  return diffuse > 0 ? diffuse / lz : 0.0;
}

Image LightSurface(const Image& albedo, const HeightField& height, double depth, double ambient, double diffuse) {
  Image out(albedo.Width(), albedo.Height());
  for (int y = 0; y < albedo.Height(); ++y)
    for (int x = 0; x < albedo.Width(); ++x)
      out.At(x, y) = albedo.At(x, y) * (ambient + diffuse * height.Light(x, y, depth));
  return out;
}

}  // namespace media

#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/textures.h"

namespace media {

Image MakeGlowSprite() {
  // A hot white core in a cyan halo with a faint ring and four soft rays. Everything fades to pure
  // black well inside the square, because the particles are added onto the picture.
  constexpr int kSize = 128;
  Image out(kSize, kSize);
  out.Fill([](double u, double v) {
    const double x = 2 * u - 1, y = 2 * v - 1;
    const double r = std::sqrt(x * x + y * y);
    const double core = Exp(-(r * r) / 0.006);
    const double halo = Exp(-r / 0.16);
    const double ring = Exp(-((r - 0.52) / 0.05) * ((r - 0.52) / 0.05));
    const double rays = Exp(-std::abs(x) * 40) * Exp(-std::abs(y) * 2.6) + Exp(-std::abs(y) * 40) * Exp(-std::abs(x) * 2.6);
    Color c = Hex(0xFFFFFF) * (1.2 * core) + Hex(0x40C8FF) * (0.9 * halo) + Hex(0x3060FF) * (0.22 * ring) +
              Hex(0xA0E8FF) * (0.5 * rays);
    const double fade = SmoothStep(0.98, 0.55, r);
    return c * fade;
  });
  return out;
}

}  // namespace media

/*
 * Converts packed hex values to floating-point colours, blends along ramps and between wrapped
 * neighbouring pixels, and rounds finished channels to bytes.
 */
#include "tools/media/image.h"

#include "tools/media/exact_math.h"

namespace media {

Color Hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

Color Ramp(const std::vector<Color>& stops, double t) {
  if (stops.size() == 1) return stops[0];
  const double position = Saturate(t) * double(stops.size() - 1);
  // At t = 1 this steps back to the last pair, so stops[i + 1] exists and the blend factor becomes
  // 1.
  const size_t i = position >= double(stops.size() - 1) ? stops.size() - 2 : size_t(position);
  return Lerp(stops[i], stops[i + 1], position - double(i));
}

Color Image::SampleWrapped(double x, double y) const {
  // Pixel centres lie at half coordinates, so x = 0.5 must return pixel 0 unblended.
  x -= 0.5;
  y -= 0.5;
  const double fx = Floor(x), fy = Floor(y);
  const double tx = x - fx, ty = y - fy;
  // The remainder keeps its sign in C++: -1 % 8 is -1, and adding n turns it into 7.
  auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  const int x0 = wrap(int(fx), width_), x1 = wrap(int(fx) + 1, width_);
  const int y0 = wrap(int(fy), height_), y1 = wrap(int(fy) + 1, height_);
  return Lerp(Lerp(At(x0, y0), At(x1, y0), tx), Lerp(At(x0, y1), At(x1, y1), tx), ty);
}

uint8_t ToByte(double channel) {
  return static_cast<uint8_t>(Saturate(channel) * 255.0 + 0.5);
}

}  // namespace media

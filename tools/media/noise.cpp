/*
 * Computes repeating noise from hashed lattice cells, with no stored tables of random values.
 * Lattice indices are wrapped to the period before hashing, while distances use the unwrapped
 * position, which is what makes opposite borders match. Fbm layers GradientNoise, and CellNoise
 * scatters one point per cell.
 */
#include "tools/media/noise.h"

#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/random.h"

namespace media {

namespace {

int Wrap(int i, int period) {
  // In C++ the remainder takes the dividend's sign: -1 % 4 is -1, which the next line turns into
  // 3.
  const int m = i % period;
  return m < 0 ? m + period : m;
}

// Slope and curvature are zero at 0 and 1, so no creases show along cell borders.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double Gradient(int ix, int iy, double dx, double dy, uint32_t seed) {
  // Eight directions; unit length, so the noise stays in [-1, 1].
  static constexpr double kDirections[8][2] = {
      {1, 0}, {-1, 0}, {0, 1}, {0, -1},
      {0.70710678118654752, 0.70710678118654752}, {-0.70710678118654752, 0.70710678118654752},
      {0.70710678118654752, -0.70710678118654752}, {-0.70710678118654752, -0.70710678118654752}};
  const double* g = kDirections[Hash(ix, iy, seed) & 7];
  return g[0] * dx + g[1] * dy;
}

}  // namespace

double GradientNoise(double x, double y, int periodX, int periodY, uint32_t seed) {
  const double fx = Floor(x), fy = Floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const double dx = x - fx, dy = y - fy;
  // With period 4 and x = 3.5, the right corner 4 wraps to 0 and shares the gradient used at x =
  // 0.
  const int ax = Wrap(x0, periodX), bx = Wrap(x0 + 1, periodX);
  const int ay = Wrap(y0, periodY), by = Wrap(y0 + 1, periodY);
  const double n00 = Gradient(ax, ay, dx, dy, seed);
  const double n10 = Gradient(bx, ay, dx - 1, dy, seed);
  const double n01 = Gradient(ax, by, dx, dy - 1, seed);
  const double n11 = Gradient(bx, by, dx - 1, dy - 1, seed);
  const double u = Fade(dx), v = Fade(dy);
  // At a cell's centre each corner contributes at most about 0.707, so the factor √2 stretches the
  // range to about 1.
  return 1.41421356 * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

double Fbm(double x, double y, int periodX, int periodY, int octaves, double gain, uint32_t seed) {
  double sum = 0.0, amplitude = 1.0, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    // A new seed per octave keeps the layers from lining up. Periods double along with the
    // coordinates, so every octave repeats over the same distance. At least one octave is needed,
    // or norm stays 0.
    sum += amplitude * GradientNoise(x, y, periodX, periodY, seed + 101u * static_cast<uint32_t>(i));
    norm += amplitude;
    amplitude *= gain;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
  }
  return sum / norm;
}

CellSample CellNoise(double x, double y, int periodX, int periodY, uint32_t seed, double jitter) {
  const int cx = static_cast<int>(Floor(x)), cy = static_cast<int>(Floor(y));
  CellSample best{1e9, 1e9, 0, 0, 0};
  // Two cells each way, because the second nearest point can lie beyond the adjacent cells.
  for (int oy = -2; oy <= 2; ++oy) {
    for (int ox = -2; ox <= 2; ++ox) {
      const int ix = cx + ox, iy = cy + oy;
      const uint32_t h = Hash(Wrap(ix, periodX), Wrap(iy, periodY), seed);
      // With jitter 0.8 a point stays between 0.1 and 0.9 of its cell.
      const double px = ix + 0.5 + jitter * (HashUnit(h) - 0.5);
      const double py = iy + 0.5 + jitter * (HashUnit(Hash(h)) - 0.5);
      const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best.nearest) {
        // The old nearest must move down before it is overwritten.
        best.second = best.nearest;
        best.nearest = d;
        best.id = h;
        best.centerX = px;
        best.centerY = py;
      } else if (d < best.second) {
        best.second = d;
      }
    }
  }
  return best;
}

}  // namespace media

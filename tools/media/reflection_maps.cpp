#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/noise.h"
#include "tools/media/random.h"
#include "tools/media/textures.h"

namespace media {

namespace {

// What a chrome object reflects: a bright sky over a hard horizon, a dark plain with a grid,
// a low sun and two studio light panels.
Color ChromeWorld(double rx, double ry, double rz) {
  const double azimuth = Atan2(rx, rz);
  const double a = azimuth / TwoPi + 0.5;  // 0..1 around
  if (ry >= 0) {
    const double e = ry;
    Color sky = Ramp({Hex(0xF4FAFF), Hex(0xA9D4F5), Hex(0x3F7CC4), Hex(0x0E2A66)}, std::sqrt(e));
    const double clouds = Fbm(a * 8, e * 6, 8, 64, 5, 0.55, 71);
    sky = Lerp(sky, Hex(0xFFFFFF), 0.45 * SmoothStep(0.05, 0.5, clouds) * SmoothStep(0.0, 0.15, e) * (1.0 - e));
    // Sun behind the viewer, high on the left.
    const double sx = -0.45, sy = 0.55, sz = -0.70;
    const double sunDot = (rx * sx + ry * sy + rz * sz) / std::sqrt(sx * sx + sy * sy + sz * sz);
    const double sun = Pow(std::max(0.0, sunDot), 400.0) * 2.0 + Pow(std::max(0.0, sunDot), 18.0) * 0.35;
    sky = sky + Hex(0xFFF2D0) * sun;
    // Light panels to the right and behind: sharp-edged bright rectangles.
    const double panelA = SmoothStep(0.02, 0.0, std::abs(a - 0.30) - 0.05) * SmoothStep(0.02, 0.0, std::abs(e - 0.35) - 0.12);
    const double panelB = SmoothStep(0.02, 0.0, std::abs(a - 0.86) - 0.035) * SmoothStep(0.02, 0.0, std::abs(e - 0.25) - 0.18);
    return sky + Hex(0xFFFFFF) * (0.8 * panelA + 0.7 * panelB);
  }
  // Ground: dark, brightest just below the horizon, with a receding grid.
  const double e = -ry;
  Color ground = Ramp({Hex(0x5A4A3C), Hex(0x241C18), Hex(0x0C0A0A), Hex(0x040405)}, Pow(e, 0.6));
  const double gx = rx / e, gz = rz / e;  // where the ray meets the plane one unit down
  const double lineX = std::abs(gx * 2.0 - Floor(gx * 2.0 + 0.5));
  const double lineZ = std::abs(gz * 2.0 - Floor(gz * 2.0 + 0.5));
  const double width = 0.03 + 0.02 / (e + 0.05);
  const double grid = std::max(1.0 - SmoothStep(0.0, width, lineX), 1.0 - SmoothStep(0.0, width, lineZ));
  ground = ground + Hex(0x2FA8D8) * (0.55 * grid * SmoothStep(0.0, 0.08, e) * (1.0 - 0.6 * e));
  // A thin glowing haze line exactly at the horizon.
  ground = ground + Hex(0xFF9A50) * (0.6 * (1.0 - SmoothStep(0.0, 0.05, e)));
  return ground;
}

}  // namespace

Image MakeChromeEnvironment() {
  constexpr int kSize = 128;
  Image out(kSize, kSize);
  out.Fill([](double u, double v) {
    double nx = 2 * u - 1, ny = 1 - 2 * v;
    const double r2 = nx * nx + ny * ny;
    if (r2 > 0.998) {  // beyond the sphere's rim: keep the rim's reflection
      const double s = std::sqrt(0.998 / r2);
      nx *= s;
      ny *= s;
    }
    const double nz = -std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    // Reflect the view ray (0, 0, 1) on the normal.
    return ChromeWorld(-2 * nz * nx, -2 * nz * ny, 1 - 2 * nz * nz);
  });
  return out;
}

Image MakeLiquidSurface() {
  // Warped noise folded into itself, coloured like oil on molten metal.
  constexpr int kSize = 128;
  Image out(kSize, kSize);
  out.Fill([](double u, double v) {
    const double px = u * 3, py = v * 3;
    const double qx = Fbm(px, py, 3, 3, 4, 0.5, 81), qy = Fbm(px + 5.2, py + 1.3, 3, 3, 4, 0.5, 82);
    const double rx = Fbm(px + 1.2 * qx, py + 1.2 * qy, 3, 3, 4, 0.5, 83);
    const double ry = Fbm(px + 1.2 * qx + 1.7, py + 1.2 * qy + 9.2, 3, 3, 4, 0.5, 84);
    const double f = Fbm(px + 1.5 * rx, py + 1.5 * ry, 3, 3, 5, 0.5, 85);
    const double t = 0.5 + 0.9 * f + 0.3 * qx;
    // Thin-film colours: phase-shifted cosines.
    Color film{0.55 + 0.45 * Cos(TwoPi * (t + 0.00)), 0.50 + 0.45 * Cos(TwoPi * (t + 0.15)),
               0.55 + 0.45 * Cos(TwoPi * (t + 0.35))};
    const Color gold = Hex(0xE0B050);
    Color c = Lerp(gold, film, 0.6);
    const double ridge = 1.0 - std::abs(rx * 2.0);
    c = c * (0.25 + 0.9 * SmoothStep(0.2, 1.0, ridge));
    c = c + Hex(0xFFF4E0) * (0.6 * Pow(SmoothStep(0.75, 1.0, ridge), 3.0));
    return c;
  });
  return out;
}

Image MakeGlass() {
  // Panes of cool blue glass: deep at the bottom, lit at the top, crossed by slanted light streaks.
  constexpr int kWidth = 64, kHeight = 128;
  Image out(kWidth, kHeight);
  out.Fill([](double u, double v) {
    Color base = Ramp({Hex(0x4FA6D8), Hex(0x1E5E94), Hex(0x0C2A52), Hex(0x050E24)}, v);
    const double ripple = Fbm(u * 4, v * 6, 4, 6, 4, 0.5, 91);
    // Streaks lean across the picture; a whole number of them fits the width, so it repeats.
    const double phase = TwoPi * (2.0 * u + 0.9 * v) + 1.3 * ripple;
    const double streak = Pow(0.5 + 0.5 * Sin(phase), 12.0);
    const double thin = Pow(0.5 + 0.5 * Sin(TwoPi * (5.0 * u - 1.4 * v) + 0.8 * ripple), 40.0);
    base = base * (0.85 + 0.3 * ripple);
    base = base + Hex(0xBFEFFF) * (0.45 * streak * (1.0 - 0.5 * v) + 0.25 * thin);
    // A bright rim along the top edge of the pane.
    base = base + Hex(0xE0F8FF) * (0.5 * (1.0 - SmoothStep(0.0, 0.06, v)));
    return base;
  });
  return out;
}

}  // namespace media

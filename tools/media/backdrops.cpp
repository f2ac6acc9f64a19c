#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/noise.h"
#include "tools/media/random.h"
#include "tools/media/shapes.h"
#include "tools/media/textures.h"

namespace media {

namespace {

// Six stops lie 0.2 apart, so t = 0.5 falls halfway between the third and fourth. Ramp saturates
// t, so callers may overshoot.
Color Fire(double t) {
  return Ramp({Hex(0x000000), Hex(0x3A0302), Hex(0x9A1402), Hex(0xF05A08), Hex(0xFFC060), Hex(0xFFF4D0)}, t);
}

// The demon's face as a height field seen from the front, x to the right, y up, mirrored in x.
struct DemonFace {
  // Horn and ear are curves in the right half only. Callers measure distance from (|x|, y), which
  // draws the left one as well.
  std::vector<Point> horn = Bezier({0.27, 0.40}, {0.66, 0.44}, {0.60, 0.97}, 48);
  std::vector<Point> ear = Bezier({0.36, -0.02}, {0.50, 0.02}, {0.62, 0.24}, 24);

  // The second SmoothStep has its edges reversed, so it rises as y falls. Width is 0.44 from y =
  // 0.3 upwards, 0.40 * 0.45 = 0.18 at the chin. Reversed edges work throughout this code, but
  // equal ones would divide by zero.
  static double HeadWidth(double y) {
    return 0.40 * (1.0 + 0.10 * SmoothStep(-0.2, 0.3, y)) * (1.0 - 0.55 * SmoothStep(0.05, -0.62, y));
  }
  // An ellipse equation whose horizontal half-axis changes with y. The result is a squared radius,
  // which is why Height takes the root of 1 - q for its dome.
  static double HeadShape(double ax, double y) {  // below 1 inside
    const double w = HeadWidth(y);
    return (ax / w) * (ax / w) + (y / 0.62) * (y / 0.62);
  }
  // Mouth: open between the two lip curves, closing at the corners.
  static double UpperLip(double ax) { return -0.31 + 0.55 * ax * ax; }
  // The lips are 0.14 apart at ax = 0 and cross near ax = 0.261, so the 0.26 limit in InMouth
  // stops just short of the corner.
  static double LowerLip(double ax) { return -0.45 + 2.6 * ax * ax; }
  static bool InMouth(double ax, double y) { return ax < 0.26 && y < UpperLip(ax) && y > LowerLip(ax); }
  // Each fang is a triangle whose half-width shrinks to zero at the tip. The result is the
  // half-width left over at this point: on the axis of an upper fang, halfway down, 0.022 * 0.5 =
  // 0.011. The caller uses it both as an inside test and to shade the edges.
  static double Fang(double ax, double y) {  // above 0 inside a fang
    double best = -1;
    for (const double fx : {0.085, 0.16}) {
      const double top = UpperLip(fx), length = fx < 0.1 ? 0.11 : 0.06;
      const double t = (top - y) / length;  // 0 at the lip, 1 at the tip
      if (t < 0 || t > 1) continue;
      best = std::max(best, 0.022 * (1 - t) - std::abs(ax - fx));
    }
    // The single lower fang grows upwards from the lower lip, so t is measured the other way
    // round.
    const double bx = 0.12, bottom = LowerLip(bx), t = (y - bottom) / 0.05;
    if (t >= 0 && t <= 1) best = std::max(best, 0.016 * (1 - t) - std::abs(ax - bx));
    return best;
  }
  // Moves the origin to the eye's centre and turns the axes by 0.38 radians, so the eye's long
  // axis climbs towards the outer corner.
  static void EyeFrame(double ax, double y, double* along, double* across) {
    const double ex = ax - 0.175, ey = y - 0.05, c = Cos(0.38), s = Sin(0.38);
    *along = ex * c + ey * s;
    *across = -ex * s + ey * c;
  }
  // Half the eye's height at this place on its long axis. The last factor makes the inner half
  // taller: about 0.043 at t = -0.5 against 0.030 at t = 0.5. Past the corners it returns 0, which
  // also keeps the root real.
  static double EyeOpening(double along) {
    const double t = along / 0.105;
    return t * t >= 1 ? 0.0 : 0.042 * std::sqrt(1 - t * t) * (1 - 0.35 * t);
  }

  // A dome with Gaussian bumps added for brow, cheek, nose and chin and a hollow taken out for the
  // eye. Only its slopes and rough depth matter to the shading, so the units are arbitrary.
  double Height(double x, double y) const {
    const double ax = std::abs(x);
    const double q = HeadShape(ax, y);
    double h = q < 1 ? std::sqrt(1 - q) : 0.0;
    const double browDistance = SegmentDistance({ax, y}, {0.03, 0.11}, {0.34, 0.25});
    h += 0.30 * Exp(-(browDistance / 0.045) * (browDistance / 0.045)) * (q < 1);
    const double eyeDx = ax - 0.175, eyeDy = y - 0.04;
    h -= 0.25 * Exp(-(eyeDx * eyeDx + eyeDy * eyeDy) / 0.008);
    const double cheekDx = ax - 0.25, cheekDy = y + 0.10;
    h += 0.15 * Exp(-(cheekDx * cheekDx + cheekDy * cheekDy) / 0.01);
    // The nose ridge grows downwards to full height at y = -0.12 and stops dead at -0.24; that
    // step gives the nose its lower edge.
    if (y < 0.06 && y > -0.24) h += 0.14 * Exp(-(ax / 0.045) * (ax / 0.045)) * SmoothStep(0.06, -0.12, y);
    const double chinDy = y + 0.56;
    h += 0.1 * Exp(-(ax * ax + chinDy * chinDy) / 0.006);
    // This sudden drop makes steep slopes along the lips. MakeDemonMask turns a step of 0.35 into
    // 0.35 * 256 * 0.06, about 5.4, so normals there lie almost flat.
    if (InMouth(ax, y)) h -= 0.35;
    return h;
  }
};

}  // namespace

// The demon's picture, the square picture in the middle of one spread times as wide and high.
Image DrawDemonMask(double spread) {
  constexpr int kSize = 512;
  const DemonFace face;
  const int size = static_cast<int>(kSize * spread);
  Image out(size, size);
  out.FillAround(kSize, kSize, [&](double u, double v) {
    const double x = 2 * u - 1, y = 1 - 2 * v, ax = std::abs(x);
    const double r = std::sqrt(x * x + y * y);

    // Hellfire behind: warped noise rising, strongest below and around the head.
    const double warp = Fbm(u * 4, v * 4, 64, 64, 3, 0.5, 101);
    const double flame = Fbm(u * 5 + 0.6 * warp, v * 2.2 + 0.8 * warp, 64, 64, 5, 0.55, 102);
    const double rise = 0.35 + 0.5 * SmoothStep(0.4, -1.0, y) + 0.25 * SmoothStep(1.1, 0.5, DemonFace::HeadShape(ax * 0.85, y * 0.9));
    Color c = Fire(Saturate(rise + 0.75 * flame - 0.35) * 0.9) * 0.85;

    // Horns and ears lie behind the head.
    double along = 0;
    const double hornDistance = PolylineDistance({ax, y}, face.horn, &along);
    const double hornRadius = 0.09 * Pow(1 - along, 0.85) + 0.004;
    if (hornDistance < hornRadius) {
      const double across = hornDistance / hornRadius;
      const double roundness = std::sqrt(1 - across * across);
      const double rings = 0.75 + 0.25 * Cos(along * 70.0);
      Color horn = Lerp(Hex(0x3A0A06), Hex(0xE8D4B0), Pow(along, 1.3)) * rings;
      // Fire light from below and a hard highlight along the horn's ridge.
      horn = horn * (0.25 + 0.8 * roundness) + Hex(0xFF7A30) * (0.25 * roundness * (1 - along));
      horn = horn + Hex(0xFFE8C0) * (0.5 * Pow(roundness, 30.0) * rings);
      c = Lerp(horn, c, SmoothStep(0.85, 1.0, across));
    }
    const double earDistance = PolylineDistance({ax, y}, face.ear, &along);
    const double earRadius = 0.07 * (1 - along) + 0.004;
    if (earDistance < earRadius) {
      const double across = earDistance / earRadius;
      const Color ear = Lerp(Hex(0x5A0808), Hex(0x1A0202), across) + Hex(0xFF5020) * (0.2 * (1 - across));
      c = Lerp(ear, c, SmoothStep(0.8, 1.0, across));
    }

    const double q = DemonFace::HeadShape(ax, y);
    if (q < 1.05) {
      const double e = 1.0 / kSize;
      const double h = face.Height(x, y);
      const double dx = (face.Height(x + e, y) - face.Height(x - e, y)) / (2 * e) * 0.06;
      const double dy = (face.Height(x, y + e) - face.Height(x, y - e)) / (2 * e) * 0.06;
      const double n = std::sqrt(dx * dx + dy * dy + 1);
      const double nx = -dx / n, ny = -dy / n, nz = 1 / n;
      // Key light from the fire below, a red rim from above, a glint for wet skin.
      const double key = std::max(0.0, (0.15 * nx - 0.55 * ny + 0.82 * nz));
      const double rim = std::max(0.0, (-0.35 * nx + 0.75 * ny + 0.55 * nz));
      const double hx = 0.15 * 0.5, hy = -0.55 * 0.5, hz = (0.82 + 1.0) * 0.5;
      const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
      const double glint = Pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 60.0);
      const double mottle = Fbm(u * 10, v * 10, 64, 64, 5, 0.55, 103);
      Color skin = Lerp(Hex(0x5A0606), Hex(0xA8180E), 0.5 + 0.5 * mottle);
      Color lit = Color{skin.r * (0.12 + 1.3 * key), skin.g * (0.10 + 1.0 * key), skin.b * (0.10 + 0.8 * key)};
      lit = lit + Hex(0xC01030) * (0.35 * rim) + Hex(0xFFD0A0) * (0.45 * glint);
      // Glowing cracks in the lower face, like embers under the skin.
      const double vein = 1 - SmoothStep(0.0, 0.025, std::abs(Fbm(u * 7, v * 7, 64, 64, 4, 0.5, 104)));
      lit = lit + Hex(0xFF6A10) * (0.5 * vein * SmoothStep(0.1, -0.5, y));
      lit = lit * (0.6 + 0.4 * Saturate(h * 2));

      double eyeAlong = 0, eyeAcross = 0;
      DemonFace::EyeFrame(ax, y, &eyeAlong, &eyeAcross);
      const double opening = DemonFace::EyeOpening(eyeAlong);
      if (opening > 0 && std::abs(eyeAcross) < opening) {
        const double centre = 1 - std::abs(eyeAcross) / opening;
        Color eye = Lerp(Hex(0xFF8A00), Hex(0xFFF6A0), Pow(centre, 0.7));
        const double slit = 0.012 * (1 - (eyeAlong / 0.105) * (eyeAlong / 0.105));
        if (std::abs(eyeAlong + 0.005) < slit) eye = Hex(0x200000);
        lit = eye;
      } else if (DemonFace::InMouth(ax, y)) {
        const double throat = SmoothStep(0.3, 0.0, ax) * SmoothStep(DemonFace::LowerLip(ax), DemonFace::UpperLip(ax), y + 0.02);
        lit = Lerp(Hex(0x140000), Hex(0xFF5A00), 0.8 * throat);
      }
      const double fang = DemonFace::Fang(ax, y);
      if (fang > 0) lit = Lerp(Hex(0x9A8A70), Hex(0xFFF2D8), SmoothStep(0.0, 0.015, fang));
      c = Lerp(c, lit, SmoothStep(1.02, 0.97, q));
    }

    // Glow around the eyes spills over everything.
    for (const double side : {-1.0, 1.0}) {
      const double ex = x - side * 0.175, ey = y - 0.05;
      const double d2 = ex * ex + ey * ey * 2.0;
      c = c + Hex(0xFF7A10) * (0.55 * Exp(-d2 / 0.012));
    }
    return c * SmoothStep(1.5, 0.75, r);
  });
  return out;
}

// The eclipse picture, widths times as wide as it is high, the square picture in its middle.
Image DrawEclipse(int widths) {
  constexpr int kSize = 512;
  Random random(0xEC11);
  struct Spire {
    double x, height, width;
  };
  std::vector<Spire> spires;
  for (int i = 0; i < 9; ++i) spires.push_back({random.Range(-1.0, 1.0), random.Range(0.08, 0.42), random.Range(0.025, 0.06)});
  // More spires on the land to the sides, none reaching into the middle.
  for (int i = 0; i < 5 * (widths - 1); ++i)
    for (const double side : {-1.0, 1.0})
      spires.push_back({side * random.Range(1.1, widths - 0.1), random.Range(0.08, 0.42), random.Range(0.025, 0.06)});

  Image out(widths * kSize, kSize);
  out.FillAround(kSize, kSize, [&](double u, double v) {
    const double x = 2 * u - 1, y = 1 - 2 * v;
    const double sunX = 0.0, sunY = 0.3, sunRadius = 0.2;
    const double dx = x - sunX, dy = y - sunY;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double angle = Atan2(dy, dx);

    // A flat horizon; ridges and black spires stand on it as silhouettes against the sky.
    const double horizon = -0.42;
    double ridge = horizon + 0.04 + 0.10 * std::abs(Fbm(u * 3, 0.5, 64, 64, 5, 0.5, 111)) +
                   0.03 * Fbm(u * 14, 0.3, 64, 64, 3, 0.5, 112);
    for (const Spire& s : spires) ridge = std::max(ridge, horizon + s.height * Pow(Saturate(1 - std::abs(x - s.x) / s.width), 1.6));

    Color c;
    if (y > ridge) {
      // Sky: crimson glow round the sun fading to near black; wisps of lit cloud.
      const double glow = Exp(-std::max(0.0, r - sunRadius) / 0.45);
      c = Ramp({Hex(0x050006), Hex(0x2A0410), Hex(0x8A1208), Hex(0xE04A10)}, glow);
      const double cloud = Fbm(u * 3 + 0.3 * Fbm(u * 6, v * 6, 64, 64, 3, 0.5, 113), v * 9, 64, 64, 5, 0.55, 114);
      const double density = SmoothStep(0.0, 0.5, cloud) * SmoothStep(0.9, 0.2, y);
      c = Lerp(c, Hex(0x100206) + Hex(0xFF6020) * (0.6 * glow * glow), 0.7 * density);
      // Corona with streamers, a thin white ring, and the black disc.
      const double streamers = 0.55 + 0.8 * std::max(0.0, Fbm(angle / TwoPi * 12 + 0.5, r * 3, 12, 64, 4, 0.5, 115));
      if (r > sunRadius) {
        const double out = r - sunRadius;
        c = c + Hex(0xFFB040) * (1.1 * Exp(-out / 0.035) + 0.6 * streamers * Exp(-out / 0.16));
        c = c + Hex(0xFFF8E0) * (1.2 * Exp(-(out / 0.007) * (out / 0.007)));
        // Embers drifting up.
        const uint32_t h = Hash(int(Floor(u * kSize)), int(v * kSize), 116);
        if (HashUnit(h) < 0.0018) c = c + Hex(0xFFA040) * (0.5 + 0.5 * HashUnit(Hash(h)));
      } else {
        c = Hex(0x060000) + Hex(0x300400) * SmoothStep(sunRadius * 0.6, sunRadius, r);
      }
    } else if (y > horizon) {
      // Silhouettes, their upper edges caught by the corona's light.
      const double edge = ridge - y;
      c = Hex(0x070203) + Hex(0xFF6020) * (0.9 * Exp(-edge / 0.005)) + Hex(0x801008) * (0.25 * Exp(-edge / 0.05));
    } else {
      // A lava plain in perspective, cut by glowing cracks.
      const double depth = horizon - y;
      const double plane = 1.0 / (depth + 0.03);
      const CellSample crack = CellNoise(x * plane * 0.6 + 10, plane * 0.9, 64, 64, 117, 0.9);
      const double gap = crack.second - crack.nearest;
      const double glow = (1 - SmoothStep(0.0, 0.06 + 0.02 * depth, gap)) * SmoothStep(0.0, 0.1, depth);
      c = Hex(0x0C0505) * (0.5 + 0.5 * Fbm(u * 20, v * 20, 64, 64, 3, 0.5, 118)) + Fire(0.5 + 0.35 * glow) * (0.9 * glow);
      // The eclipse mirrored on the molten ground, and haze along the horizon.
      const double shimmer = 0.6 + 0.4 * Sin(depth * 140 + 6 * Fbm(u * 30, v * 4, 64, 64, 2, 0.5, 119));
      c = c + Hex(0xFF9030) * (0.45 * Exp(-std::abs(x) / 0.05) * shimmer * SmoothStep(0.5, 0.0, depth));
      c = c + Hex(0xA02008) * (0.5 * Exp(-depth / 0.04));
    }
    // Beyond the square picture's sides the darkening goes on more slowly, over the wider screen.
    const double vx = std::abs(x) <= 1 ? x : 1 + 0.3 * (std::abs(x) - 1);
    const double vignette = SmoothStep(1.6, 0.7, std::sqrt(vx * vx + y * y));
    return c * vignette;
  });
  return out;
}

// The nebula picture, widths times as wide as it is high, the square picture in its middle.
Image DrawNebula(int widths) {
  constexpr int kSize = 256;
  Random random(0x5EA5);
  struct Star {
    double x, y, brightness;
    Color tint;
  };
  std::vector<Star> bright;
  for (int i = 0; i < 14; ++i)
    bright.push_back({random.Uniform(), random.Uniform(), random.Range(0.4, 1.0),
                      Lerp(Hex(0xA0C0FF), Hex(0xFFE0B0), random.Uniform())});
  // As many again on each side, far enough out that their spikes leave the middle as it was.
  const double side = (widths - 1) / 2.0;
  for (int i = 0; i < 14 * (widths - 1); ++i) {
    const double along = random.Range(0.2, std::max(0.2, side - 0.05));
    bright.push_back({i % 2 ? 1 + along : -along, random.Uniform(), random.Range(0.4, 1.0),
                      Lerp(Hex(0xA0C0FF), Hex(0xFFE0B0), random.Uniform())});
  }

  Image out(widths * kSize, kSize);
  out.FillAround(kSize, kSize, [&](double u, double v) {
    Color c = Lerp(Hex(0x02030A), Hex(0x080418), v);
    // Nebula: warped noise, coloured by a second field, cut by dust lanes.
    const double wx = Fbm(u * 3, v * 3, 64, 64, 4, 0.5, 121), wy = Fbm(u * 3 + 3.1, v * 3 + 1.7, 64, 64, 4, 0.5, 122);
    const double gas = Fbm(u * 2.5 + 0.9 * wx, v * 2.5 + 0.9 * wy, 64, 64, 6, 0.55, 123);
    const double band = SmoothStep(0.55, 0.0, std::abs((u - 0.15) * 0.8 - (v - 0.2) * 1.0 + 0.15 * wx));
    const double density = SmoothStep(-0.15, 0.55, gas) * (0.3 + 0.7 * band);
    const double hue = 0.5 + 0.5 * Fbm(u * 2, v * 2, 64, 64, 3, 0.5, 124);
    const Color gasColor = Ramp({Hex(0x2040B0), Hex(0x8030A0), Hex(0xD04080), Hex(0x40B0B0)}, hue);
    const double dust = SmoothStep(0.05, 0.35, Fbm(u * 5 + wy, v * 5, 64, 64, 5, 0.5, 125));
    c = c + gasColor * (0.65 * density * (1 - 0.75 * dust));
    c = c + Hex(0xFFE0F0) * (0.25 * Pow(density, 3.0) * (1 - dust));

    // Faint stars everywhere, a few bright ones with spikes.
    const uint32_t h = Hash(int(Floor(u * kSize)), int(v * kSize), 126);
    if (HashUnit(h) < 0.012) c = c + Hex(0xDDE6FF) * (0.2 + 0.6 * Pow(HashUnit(Hash(h)), 3.0));
    for (const Star& s : bright) {
      const double dx = (u - s.x) * kSize, dy = (v - s.y) * kSize;
      const double d2 = dx * dx + dy * dy;
      const double spikes = Exp(-std::abs(dx) * 0.9) * Exp(-std::abs(dy) * 0.08) + Exp(-std::abs(dy) * 0.9) * Exp(-std::abs(dx) * 0.08);
      c = c + s.tint * (s.brightness * (1.2 * Exp(-d2 / 1.5) + 0.25 * Exp(-d2 / 30.0) + 0.35 * spikes));
    }

    // A banded gas giant in the lower right corner, lit from the upper left, with a thin blue rim.
    const double px = u - 0.86, py = v - 0.9, radius = 0.42;
    const double pr = std::sqrt(px * px + py * py) / radius;
    if (pr < 1.0) {
      const double nx = px / radius, ny = py / radius, nz = std::sqrt(1 - pr * pr);
      const double light = std::max(0.0, -0.62 * nx - 0.55 * ny + 0.56 * nz);
      const double latitude = ny + 0.25 * nx;
      const double bands = Fbm(latitude * 6 + 0.15 * Fbm(u * 12, v * 12, 64, 64, 3, 0.5, 127), nx * 0.4, 64, 64, 4, 0.5, 128);
      Color surface = Ramp({Hex(0x6A3A20), Hex(0xC08850), Hex(0xE8D0A0), Hex(0x9A5A30)}, 0.5 + 0.8 * bands);
      surface = surface * (0.02 + 1.05 * Pow(light, 0.8));
      const double atmosphere = Pow(1 - nz, 3.0) * light;
      c = surface + Hex(0x60A0FF) * (0.8 * atmosphere);
    } else {
      const double outside = (pr - 1.0) * radius * kSize;
      const double litSide = SmoothStep(0.3, -0.6, (px + py) / (std::sqrt(px * px + py * py)));
      c = c + Hex(0x5090FF) * (0.6 * Exp(-outside / 2.5) * litSide);
    }
    return c;
  });
  return out;
}

Image MakeDemonMask() { return DrawDemonMask(1.0); }
Image MakeWideDemonMask() { return DrawDemonMask(1.5); }
Image MakeEclipse() { return DrawEclipse(1); }
Image MakeWideEclipse() { return DrawEclipse(2); }
Image MakeNebula() { return DrawNebula(1); }
Image MakeWideNebula() { return DrawNebula(2); }

}  // namespace media

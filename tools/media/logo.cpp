/*
 * Draws the 120 by 100 logo picture and the icon at a list of sizes, entirely from distances to
 * strokes and circles. Both pictures take 4 by 4 samples per pixel and ask EmblemAt for a colour
 * and coverage, which they blend over their own background. The logo also lays out a word from
 * Glyph outlines once, then measures each sample's distance to it. SmoothStep turns those
 * distances into soft edges.
 */
#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/noise.h"
#include "tools/media/shapes.h"
#include "tools/media/textures.h"

namespace media {

namespace {

// The emblem: a chrome V in a glowing ring. Coordinates from -1 to 1, y down.
struct Emblem {
  // Not multiplied by coverage: both callers pass the pair to Lerp, so scaling it here too would
  // darken soft edges.
  Color color;
  double coverage;  // 0 outside, 1 on the emblem
};

Color Chrome(double t) {
  // The classic chrome ramp: sky above a sharp horizon, warm ground below.
  return Ramp({Hex(0x2A5FA8), Hex(0x9CCBF0), Hex(0xFFFFFF), Hex(0x40362E), Hex(0xB87838), Hex(0xFFE0A0)}, t);
}

// Paints back to front: ring, dark outline, chrome body, sparkle. Each layer blends over the
// colour so far, while coverage takes the maximum, so a later layer can't make an earlier one more
// transparent.
Emblem EmblemAt(double x, double y) {
  const Point p{x, y};
  double along = 0;
  const double left = SegmentDistance(p, {-0.56, -0.58}, {0.0, 0.62}, &along);
  const double right = SegmentDistance(p, {0.56, -0.58}, {0.0, 0.62});
  const double stroke = std::min(left, right);
  const double width = 0.17;
  const double ringRadius = std::sqrt(x * x + y * y);
  const double ringDistance = std::abs(ringRadius - 0.86);

  Emblem e{{0, 0, 0}, 0};
  // The ring glows cyan and is broken where the V crosses it.
  const double ring = 1 - SmoothStep(0.04, 0.07, ringDistance);
  if (ring > 0) {
    e.color = Lerp(Hex(0x1C6CC0), Hex(0x9CF0FF), 0.5 - 0.5 * y);
    e.coverage = ring;
  }
  // The outline ends 0.25 from the stroke's centre line and the body at 0.17, which leaves a dark
  // rim around the V and cuts the gaps in the ring.
  const double outline = 1 - SmoothStep(width + 0.05, width + 0.08, stroke);
  e.color = Lerp(e.color, Hex(0x06080E), outline);
  e.coverage = std::max(e.coverage, outline);
  const double body = 1 - SmoothStep(width - 0.025, width, stroke);
  if (body > 0) {
    // Bevel: the edge catches light on one side.
    const double bevel = SmoothStep(width * 0.55, width, stroke);
    Color chrome = Chrome(Saturate(0.5 + 0.55 * y));
    chrome = Lerp(chrome, x < 0 ? Hex(0xFFFFFF) : Hex(0x303848), 0.5 * bevel);
    e.color = Lerp(e.color, chrome, body);
    e.coverage = std::max(e.coverage, body);
  }
  // A sparkle on the left arm.
  const double sx = x + 0.34, sy = y + 0.2;
  // Two crossed streaks, one narrow in x and long in y, the other turned. At the centre both terms
  // are 1 and sum to 2, hence the Saturate on the coverage.
  const double sparkle = Exp(-std::abs(sx) * 30) * Exp(-std::abs(sy) * 5) + Exp(-std::abs(sy) * 30) * Exp(-std::abs(sx) * 5);
  e.color = e.color + Hex(0xFFFFFF) * (0.9 * sparkle);
  e.coverage = std::max(e.coverage, Saturate(sparkle));
  return e;
}

// Strokes of the letters the logo needs, in a box 0.8 wide and 1 high, y down.
std::vector<std::vector<Point>> Glyph(char letter) {
  // Each inner list is one pen path. A letter without a case draws nothing, yet Advance still
  // gives it room.
  switch (letter) {
    case 'V': return {{{0, 0}, {0.4, 1}, {0.8, 0}}};
    case 'E': return {{{0.72, 0}, {0, 0}, {0, 1}, {0.72, 1}}, {{0, 0.5}, {0.55, 0.5}}};
    case 'L': return {{{0, 0}, {0, 1}, {0.68, 1}}};
    case 'M': return {{{0, 1}, {0, 0}, {0.42, 0.62}, {0.84, 0}, {0.84, 1}}};
    case 'O': {
      std::vector<Point> ring;
      // Running to 32 inclusive repeats the first point, which closes the ring.
      for (int i = 0; i <= 32; ++i) ring.push_back({0.4 + 0.4 * Cos(TwoPi * i / 32), 0.5 + 0.5 * Sin(TwoPi * i / 32)});
      return {ring};
    }
    case 'R': {
      std::vector<Point> bowl = {{0, 1}, {0, 0}, {0.42, 0}};
      // Steps 0 and 12 are left out because the arc's ends, (0.42, 0) and (0.42, 0.52), are pushed
      // by hand. Step 6 gives the rightmost point, (0.68, 0.26).
      for (int i = 1; i < 12; ++i) {
        const double a = -Pi / 2 + Pi * i / 12;
        bowl.push_back({0.42 + 0.26 * Cos(a), 0.26 + 0.26 * Sin(a)});
      }
      bowl.push_back({0.42, 0.52});
      bowl.push_back({0, 0.52});
      return {bowl, {{0.36, 0.52}, {0.74, 1}}};
    }
    case 'A': return {{{0, 1}, {0.42, 0}, {0.84, 1}}, {{0.17, 0.64}, {0.67, 0.64}}};
    default: return {};
  }
}

// Excludes the gap between letters. The constructor of Word and Word::Width both step by this,
// which keeps a centred word centred.
double Advance(char letter, double height) {
  return (letter == 'M' || letter == 'A' ? 0.84 : (letter == 'E' || letter == 'L' ? 0.72 : 0.8)) * height;
}

// A word's strokes placed once, letters `height` high, from (left, top).
class Word {
 public:
  Word(const char* text, double left, double top, double height, double spacing) {
    double x = left;
    for (const char* c = text; *c; ++c) {
      for (const auto& stroke : Glyph(*c)) {
        std::vector<Point> placed;
        for (Point q : stroke) placed.push_back({x + q.x * height, top + q.y * height});
        strokes_.push_back(std::move(placed));
      }
      x += Advance(*c, height) + spacing;
    }
  }
  // A word without strokes stays at 1e9, far enough away to leave neither ink nor shadow.
  double Distance(Point p) const {
    double best = 1e9;
    for (const auto& stroke : strokes_) best = std::min(best, PolylineDistance(p, stroke));
    return best;
  }
  static double Width(const char* text, double height, double spacing) {
    // Starting at minus one gap cancels the one added after the last letter. VELMORA at height 12
    // and spacing 3.2 is 66.24 of letters plus 6 gaps, 85.44, so it starts at x = 17.28.
    double width = -spacing;
    for (const char* c = text; *c; ++c) width += Advance(*c, height) + spacing;
    return width;
  }

 private:
  std::vector<std::vector<Point>> strokes_;
};

// Samples per pixel side, so the cost grows with its square: 4 means 16 samples.
constexpr int kSupersample = 4;

}  // namespace

Image MakeLogoPicture() {
  constexpr int kWidth = 120, kHeight = 100;
  Image out(kWidth, kHeight);
  const double letterHeight = 12.0, spacing = 3.2, wordTop = 79;
  const double wordLeft = (kWidth - Word::Width("VELMORA", letterHeight, spacing)) / 2;
  const Word word("VELMORA", wordLeft, wordTop, letterHeight, spacing);

  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Color sum;
      for (int sy = 0; sy < kSupersample; ++sy)
        for (int sx = 0; sx < kSupersample; ++sx) {
          const double px = x + (sx + 0.5) / kSupersample, py = y + (sy + 0.5) / kSupersample;
          // Night-blue background with a soft light behind the emblem.
          const double gx = (px - 60) / 60, gy = (py - 38) / 50;
          Color c = Lerp(Hex(0x0A1430), Hex(0x020308), Saturate(py / kHeight));
          c = c + Hex(0x2050A0) * (0.35 * Exp(-(gx * gx + gy * gy) * 3));
          // The emblem is centred on (60, 38) at 34 pixels per unit. Its ring fades out by 0.93,
          // about y = 70, which keeps it clear of the word at 79.
          const Emblem e = EmblemAt((px - 60) / 34, (py - 38) / 34);
          c = Lerp(c, e.color, e.coverage);
          const double d = word.Distance({px, py});
          // Measuring from a point 0.8 up and left moves the shadow down and right. It must be
          // blended before the ink, or it would darken the letters.
          const double shadow = 1 - SmoothStep(1.2, 2.4, word.Distance({px - 0.8, py - 0.8}));
          c = Lerp(c, Hex(0x000000), 0.7 * shadow);
          const double ink = 1 - SmoothStep(0.9, 1.5, d);
          c = Lerp(c, Chrome(Saturate((py - wordTop) / letterHeight * 0.9 + 0.08)), ink);
          sum = sum + c;
        }
      out.At(x, y) = sum * (1.0 / (kSupersample * kSupersample));
    }
  return out;
}

RgbaImage MakeIconPicture(int size) {
  RgbaImage image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color color;
      double alpha = 0;
      for (int sy = 0; sy < kSupersample; ++sy)
        for (int sx = 0; sx < kSupersample; ++sx) {
          const double px = (x + (sx + 0.5) / kSupersample) / size * 2 - 1;
          const double py = (y + (sy + 0.5) / kSupersample) / size * 2 - 1;
          // A dark rounded square badge carries the emblem.
          const double qx = std::max(std::abs(px) - 0.62, 0.0), qy = std::max(std::abs(py) - 0.62, 0.0);
          // Signed distance to the rounded square, negative inside: straight sides lie at 0.62 +
          // 0.34 = 0.96, and the corners have radius 0.34.
          const double corner = std::sqrt(qx * qx + qy * qy) - 0.34;
          const double badge = 1 - SmoothStep(-0.03, 0.0, corner);
          Color c = Lerp(Hex(0x142850), Hex(0x03050C), Saturate(0.5 + 0.5 * py));
          // Scaling the coordinates up by 1.08 shrinks the emblem to fit the badge, and the 0.03
          // raises it slightly.
          const Emblem e = EmblemAt(px * 1.08, py * 1.08 + 0.03);
          c = Lerp(c, e.color, e.coverage);
          color = color + c * badge;
          alpha += badge;
        }
      const double n = kSupersample * kSupersample;
      Rgba& p = image.At(x, y);
      p.a = alpha / n;
      // Colours were summed weighted by badge, so dividing by the summed weight gives the plain
      // colour of the covered samples. With 4 of 16 fully covered, alpha is 0.25 and the colour is
      // the mean of those 4, with no dark fringe. Pixels wholly outside would divide by zero,
      // hence the test.
      const Color c = alpha > 0 ? color * (1.0 / alpha) : Color{};
      p.r = c.r;
      p.g = c.g;
      p.b = c.b;
    }
  return image;
}

std::vector<RgbaImage> MakeIconPictures() {
  std::vector<RgbaImage> sizes;
  // Every size is drawn afresh instead of being scaled down from the largest.
  for (const int size : {16, 24, 32, 48, 64, 128}) sizes.push_back(MakeIconPicture(size));
  return sizes;
}

}  // namespace media

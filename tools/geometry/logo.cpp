// "KestLicht": the maker's name, "kestrane", in thick glass letters. Each letter is a few swept
// strokes (straight bars and arcs); every face has its own corners. The word curves towards
// the viewer at both ends, so that the camera's sweep finds letters on either side.
#include <algorithm>
#include <array>

#include "tools/geometry/det_math.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr long long kQuads = 1513, kSplitQuads = 161;  // 7018 corners, 3348 triangles
constexpr double kStroke = 46, kDepth = 60, kBaseline = -118, kStretch = 1.25;
constexpr double kWordLeft = -1298, kWordRight = 985, kBend = 600;

struct Stroke {
  bool arc;
  Vec from, to;        // bar: the ends of its centre line
  Vec centre;          // arc: centre, radius and the angles it runs between (degrees)
  double radius = 0, start = 0, end = 0;
  double width = kStroke;
};

Stroke Bar(double x0, double y0, double x1, double y1, double width = kStroke) { return {false, {x0, y0, 0}, {x1, y1, 0}, {}, 0, 0, 0, width}; }
Stroke Arc(double cx, double cy, double r, double a0, double a1) { return {true, {}, {}, {cx, cy, 0}, r, a0, a1, kStroke}; }

double StrokeLength(const Stroke& s) {
  return s.arc ? std::fabs(s.end - s.start) * kPi / 180 * s.radius : Length(s.to - s.from);
}

struct Glyph {
  double advance;
  std::vector<Stroke> strokes;
};

// Lower-case letters on a baseline at 0, x-height 200, ascenders to 301.
std::vector<Glyph> Word() {
  const double h = kStroke / 2;
  const Glyph e{210, {Arc(105, 100, 100 - h, 0, 318), Bar(5 + h, 100, 205 - h, 100, 38)}};
  return {
      {205, {Bar(h, 0, h, 301), Bar(kStroke, 88, 178, 200 - h), Bar(92, 124, 192, h)}},
      e,
      {170, {Arc(85, 139, 39 + h / 2, 25, 270), Arc(85, 61, 39 + h / 2, 90, -155)}},
      {160, {Bar(62, 0, 62, 280), Bar(0, 176, 62 - h, 176, 40), Bar(62 + h, 176, 150, 176, 40)}},
      {185, {Bar(h, 0, h, 200), Arc(118, 118, 70 - h, 180, 35)}},
      {210, {Arc(95, 100, 95 - h, 28, 332), Bar(190 - h, 0, 190 - h, 200)}},
      {205, {Bar(h, 0, h, 200), Arc(112, 112, 88 - h, 180, 0), Bar(200 - h, 0, 200 - h, 112)}},
      e,
  };
}

// How far the word bends towards the viewer at a given x.
double BendAt(double x) {
  const double middle = (kWordLeft + kWordRight) / 2, half = (kWordRight - kWordLeft) / 2;
  const double t = std::max(0.0, (std::fabs(x - middle) - 450.0) / (half - 450.0));
  return -(kBend - kDepth) * t * Sqrt(t);
}

struct Placed {
  Vec origin;  // where the glyph's baseline starts
  double scale;
};

void AddQuadFace(Mesh& mesh, const Vec (&corners)[4], Vec outward, bool split) {
  auto uv = [](Vec p) { return Uv{p.x / 180.0 + p.z / 400.0, -p.y / 180.0 + p.z / 400.0}; };
  if (!split) {
    std::vector<std::uint32_t> ids;
    for (const Vec& c : corners) ids.push_back(mesh.AddVertex(c, {}, uv(c)));
    mesh.AddFacing(ids, outward);
    return;
  }
  for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
    std::vector<std::uint32_t> ids;
    for (int i : tri) ids.push_back(mesh.AddVertex(corners[i], {}, uv(corners[i])));
    mesh.AddFacing(ids, outward);
  }
}

}  // namespace

Mesh BuildLogo() {
  const std::vector<Glyph> word = Word();
  std::vector<const Stroke*> strokes;
  std::vector<double> offsets;
  double pen = 0;
  for (const Glyph& g : word) {
    for (const Stroke& s : g.strokes) {
      strokes.push_back(&s);
      offsets.push_back(pen);
    }
    pen += g.advance + 40;
  }
  const double width = (pen - 40) * kStretch, left = kWordLeft + ((kWordRight - kWordLeft) - width) / 2;

  // A stroke of n steps has 4n + 2 faces; share the steps out by length.
  const auto pieces = static_cast<long long>(strokes.size());
  const long long steps = (kQuads + kSplitQuads - 2 * pieces) / 4;
  double total = 0;
  for (const Stroke* s : strokes) total += StrokeLength(*s);
  std::vector<long long> given(strokes.size(), 1);
  long long left_over = steps - pieces;
  std::vector<std::pair<double, std::size_t>> remainders;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const double share = static_cast<double>(steps - pieces) * StrokeLength(*strokes[i]) / total;
    given[i] += static_cast<long long>(share);
    left_over -= static_cast<long long>(share);
    remainders.push_back({share - std::floor(share), i});
  }
  std::stable_sort(remainders.begin(), remainders.end(), [](auto a, auto b) { return a.first > b.first; });
  for (long long k = 0; k < left_over; ++k) ++given[remainders[static_cast<std::size_t>(k)].second];

  Mesh mesh;
  // Every ninth face is cut into two triangles until enough are: the glass looks cut, not cast.
  long long faceIndex = 0, splitsMade = 0;
  auto face = [&](const Vec (&c)[4], Vec outward) {
    const bool cut = faceIndex++ % 9 == 4 && splitsMade < kSplitQuads;
    if (cut) ++splitsMade;
    AddQuadFace(mesh, c, outward, cut);
  };
  auto place = [&](Vec p, double pen0, double z) {
    const double x = left + (pen0 + p.x) * kStretch;
    return Vec{x, kBaseline + p.y, BendAt(x) + z};
  };
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const Stroke& s = *strokes[i];
    const auto n = static_cast<int>(given[i]);
    // The centre line and its left and right edges, in the glyph's plane.
    std::vector<Vec> inner, outer;
    for (int k = 0; k <= n; ++k) {
      const double t = static_cast<double>(k) / n;
      Vec c, normal;
      if (s.arc) {
        double sn, cs;
        SinCos((s.start + (s.end - s.start) * t) * kPi / 180, sn, cs);
        c = s.centre + Vec{cs, sn, 0} * s.radius;
        normal = {cs, sn, 0};
      } else {
        c = s.from + (s.to - s.from) * t;
        const Vec d = Normalized(s.to - s.from);
        normal = {-d.y, d.x, 0};
      }
      inner.push_back(c - normal * (s.width / 2));
      outer.push_back(c + normal * (s.width / 2));
    }
    const double pen0 = offsets[i];
    auto front = [&](Vec p) { return place(p, pen0, -kDepth); };
    auto back = [&](Vec p) { return place(p, pen0, 0); };
    for (int k = 0; k < n; ++k) {
      const Vec a0 = inner[static_cast<std::size_t>(k)], a1 = inner[static_cast<std::size_t>(k + 1)];
      const Vec b0 = outer[static_cast<std::size_t>(k)], b1 = outer[static_cast<std::size_t>(k + 1)];
      const Vec mid = (front(a0) + front(b1)) * 0.5, midBack = (back(a0) + back(b1)) * 0.5;
      face({front(a0), front(a1), front(b1), front(b0)}, front(a0) - back(a0));
      face({back(a0), back(a1), back(b1), back(b0)}, back(a0) - front(a0));
      face({front(b0), front(b1), back(b1), back(b0)}, (front(b0) + back(b1)) * 0.5 - (mid + midBack) * 0.5);
      face({front(a0), front(a1), back(a1), back(a0)}, (front(a0) + back(a1)) * 0.5 - (mid + midBack) * 0.5);
    }
    const Vec startOut = inner[0] - inner[1], endOut = inner[static_cast<std::size_t>(n)] - inner[static_cast<std::size_t>(n - 1)];
    face({front(inner[0]), front(outer[0]), back(outer[0]), back(inner[0])}, place(inner[0] + startOut, pen0, 0) - place(inner[0], pen0, 0));
    face({front(inner.back()), front(outer.back()), back(outer.back()), back(inner.back())},
         place(inner.back() + endOut, pen0, 0) - place(inner.back(), pen0, 0));
  }
  mesh.ComputeSmoothNormals();
  mesh.fileNormalCount = 7060;
  Material glass;
  glass.texture = "glass.bmp";
  mesh.materials.push_back(glass);
  return mesh;
}

}  // namespace geometry

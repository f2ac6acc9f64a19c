// "Ship": a twin-engined fighter, nose towards +z. Every face has its own corners (polygons of
// 3, 4, 5, 6 and 8 corners); its normals are smoothed across edges flatter than 35 degrees, so
// the hull reads curved while its edges stay crisp.
#include <algorithm>

#include "tools/geometry/det_math.h"
#include "tools/geometry/random.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr std::size_t kFaces = 4423, kTriangles = 8686;
enum ShipMaterial : std::uint32_t { kHull, kTrim, kCanopy, kEngine, kGlow };

void Polygon(Mesh& mesh, const std::vector<Vec>& corners, Vec outward, std::uint32_t material) {
  std::vector<std::uint32_t> ids;
  for (const Vec& c : corners) ids.push_back(mesh.AddVertex(c, {}, {c.x / 14.0 + 0.5, 0.5 - c.z / 20.0}));
  mesh.AddFacing(ids, outward, material);
}

Vec Centre(const std::vector<Vec>& points) {
  Vec c;
  for (const Vec& p : points) c = c + p;
  return c * (1.0 / points.size());
}

// Quads between consecutive rings of the same number of points (closed round when `closed`).
void Skin(Mesh& mesh, const std::vector<std::vector<Vec>>& rings, bool closed, std::uint32_t material) {
  for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
    const Vec axis = (Centre(rings[r]) + Centre(rings[r + 1])) * 0.5;
    const std::size_t k = rings[r].size();
    for (std::size_t i = 0; i < (closed ? k : k - 1); ++i) {
      const std::size_t j = (i + 1) % k;
      const std::vector<Vec> quad{rings[r][i], rings[r][j], rings[r + 1][j], rings[r + 1][i]};
      Polygon(mesh, quad, Centre(quad) - axis, material);
    }
  }
}

std::vector<Vec> Octagon(Vec centre, double rx, double ry) {
  std::vector<Vec> ring;
  for (int i = 0; i < 8; ++i) {
    double s, c;
    SinCos(kPi / 8 + i * kPi / 4, s, c);
    ring.push_back(centre + Vec{c * rx, s * ry, 0});
  }
  return ring;
}

double Profile(double z) {  // fuselage width along its length
  if (z > 8.6) return 0;
  const double t = (z + 8.0) / 16.6;
  return 2.25 * Sin(kPi * Clamp(0.12 + 0.88 * t, 0.0, 1.0)) * (0.8 + 0.2 * t) + 0.05;
}

void Fuselage(Mesh& mesh, int rings) {
  std::vector<std::vector<Vec>> skin;
  for (int r = 0; r < rings; ++r) {
    const double z = -8.0 + 16.4 * r / (rings - 1);
    const double w = Profile(z);
    skin.push_back(Octagon({0, 0.15 * (z > 3 ? (z - 3) * 0.12 : 0), z}, w, w * 0.82));
  }
  Skin(mesh, skin, true, kHull);
  const Vec tip{0, 0.55, 9.0};
  for (int i = 0; i < 8; ++i) Polygon(mesh, {skin.back()[static_cast<std::size_t>(i)], skin.back()[static_cast<std::size_t>((i + 1) % 8)], tip}, {0, 0, 1}, kHull);
  Polygon(mesh, skin.front(), {0, 0, -1}, kTrim);
}

void Canopy(Mesh& mesh, int rings) {
  std::vector<std::vector<Vec>> skin;
  for (int r = 0; r < rings; ++r) {
    const double t = static_cast<double>(r) / (rings - 1);
    const double z = 0.8 + 5.0 * t;
    const double w = Profile(z) * 0.55 * Sin(kPi * (0.08 + 0.84 * t)), h = 1.35 * Sin(kPi * (0.1 + 0.8 * t));
    const double base = Profile(z) * 0.72;
    std::vector<Vec> arc;
    for (int i = 0; i <= 4; ++i) {
      double s, c;
      SinCos(kPi * i / 4, s, c);
      arc.push_back({c * w, base + s * h, z});
    }
    skin.push_back(arc);
  }
  Skin(mesh, skin, false, kCanopy);
  Polygon(mesh, skin.front(), {0, 0, -1}, kCanopy);
  Polygon(mesh, skin.back(), {0, 0, 1}, kCanopy);
}

// A wing or fin: a pentagonal section swept from its root to its tip.
void Blade(Mesh& mesh, Vec rootFront, Vec rootBack, Vec tipFront, Vec tipBack, Vec up, double rootThickness,
           double tipThickness, int steps, std::uint32_t material) {
  std::vector<std::vector<Vec>> skin;
  for (int s = 0; s <= steps; ++s) {
    const double t = static_cast<double>(s) / steps;
    const Vec front = rootFront + (tipFront - rootFront) * t, back = rootBack + (tipBack - rootBack) * t;
    const double thick = rootThickness + (tipThickness - rootThickness) * t;
    const Vec chord = back - front;
    skin.push_back({front, front + chord * 0.3 + up * thick, front + chord * 0.75 + up * (thick * 0.6), back,
                    front + chord * 0.45 - up * (thick * 0.45)});
  }
  Skin(mesh, skin, true, material);
  Polygon(mesh, skin.front(), Centre(skin.front()) - Centre(skin.back()), material);
  Polygon(mesh, skin.back(), Centre(skin.back()) - Centre(skin.front()), kTrim);
}

void Engine(Mesh& mesh, double x, int rings) {
  std::vector<std::vector<Vec>> skin;
  for (int r = 0; r < rings; ++r) {
    const double t = static_cast<double>(r) / (rings - 1);
    const double z = -10.8 + 8.4 * t;
    const double radius = 1.15 + 0.25 * Sin(kPi * Clamp(t * 1.3, 0.0, 1.0)) - (t > 0.92 ? (t - 0.92) * 3.0 : 0.0);
    skin.push_back(Octagon({x, -0.9, z}, radius, radius));
  }
  Skin(mesh, skin, true, kEngine);
  Polygon(mesh, skin.back(), {0, 0, 1}, kTrim);  // intake cover
  // The exhaust: a bright disc set into the nozzle.
  std::vector<Vec> glow = Octagon({x, -0.9, -10.55}, 0.85, 0.85);
  std::vector<std::vector<Vec>> lip{skin.front(), glow};
  Skin(mesh, lip, true, kEngine);
  Polygon(mesh, glow, {0, 0, -1}, kGlow);
}

// Raised hexagonal plates on the upper hull.
void Plate(Mesh& mesh, double z, double angle, double size) {
  const double w = Profile(z);
  double s, c;
  SinCos(angle, s, c);
  const Vec centre{c * w * 1.03, s * w * 0.82 * 1.03, z};
  const Vec normal = Normalized({c / w, s / (w * 0.82), 0});
  const Vec along{0, 0, 1}, across = Normalized(Cross(normal, along));
  std::vector<Vec> hex;
  for (int i = 0; i < 6; ++i) {
    double hs, hc;
    SinCos(kPi / 3 * i, hs, hc);
    hex.push_back(centre + across * (hc * size) + along * (hs * size));
  }
  Polygon(mesh, hex, normal, kTrim);
}

// Small angular studs: quads, or triangles for the spikes.
void Stud(Mesh& mesh, Vec at, Vec normal, double size, bool quad, std::uint32_t material) {
  const Vec a = Normalized(Cross(normal, Vec{0.3, 0.2, 1.0})), b = Normalized(Cross(normal, a));
  if (quad) Polygon(mesh, {at + a * size, at + b * size, at - a * size, at - b * size}, normal, material);
  else Polygon(mesh, {at + a * size, at + b * size + normal * size, at - a * size}, normal, material);
}

struct Tally {
  long long faces = 0, extra = 0;  // extra: corners beyond three, summed
};
Tally Count(const Mesh& mesh) {
  Tally t;
  for (const Face& f : mesh.faces) {
    ++t.faces;
    t.extra += static_cast<long long>(f.corners.size()) - 3;
  }
  return t;
}

}  // namespace

Mesh BuildShip() {
  Mesh mesh;
  Fuselage(mesh, 120);
  Canopy(mesh, 36);
  for (double side : {-1.0, 1.0}) {
    Blade(mesh, {side * 1.1, -0.35, 3.0}, {side * 1.1, -0.35, -5.5}, {side * 7.0, -0.7, -3.4}, {side * 7.0, -0.7, -6.6},
          {0, 1, 0}, 0.45, 0.14, 110, kHull);
    Blade(mesh, {side * 0.9, 0.9, -4.6}, {side * 0.9, 0.9, -8.0}, {side * 2.6, 5.2, -7.2}, {side * 2.6, 5.2, -8.6},
          Normalized({1, -0.35 * side, 0}), 0.28, 0.1, 50, kTrim);
    Engine(mesh, side * 4.0, 72);
  }
  for (int i = 0; i < 12; ++i) Plate(mesh, -6.0 + i * 0.95, kPi / 2 + (i % 2 ? 0.55 : -0.55), 0.32);

  // The rest of the count, in studs along the flanks: quads and spikes as the totals need. They
  // take places on a lattice over both flanks, rows and columns far enough apart that no two
  // studs touch: overlapping studs lie in almost one plane and would fight for the same pixels.
  const Tally have = Count(mesh);
  const long long needFaces = static_cast<long long>(kFaces) - have.faces;
  const long long needExtra = static_cast<long long>(kTriangles - 2 * kFaces + kFaces) - have.extra;  // sum of (corners - 3)
  const long long quads = needExtra, spikes = needFaces - needExtra;
  constexpr double kStudSize = 0.1, kStudSpacing = 0.25, kStudAngle = 0.7;
  struct Place {
    double z, angle;
  };
  std::vector<Place> places;
  for (int row = 0; -7.5 + row * kStudSpacing <= 6.5; ++row) {
    const double z = -7.5 + row * kStudSpacing;
    // Across the flank the hull curves at least 0.82 w per radian, so this step keeps the spacing.
    const double step = kStudSpacing / (0.82 * Profile(z));
    const int columns = static_cast<int>(kStudAngle / step);
    for (double side : {0.0, kPi})
      for (int c = -columns; c <= columns; ++c) places.push_back({z, side + c * step});
  }
  Random random(0x5819);
  for (std::size_t i = places.size(); i > 1; --i) std::swap(places[i - 1], places[static_cast<std::size_t>(random.Int(0, static_cast<int>(i - 1)))]);
  if (quads >= 0 && spikes >= 0 && static_cast<std::size_t>(quads + spikes) <= places.size()) {
    for (long long k = 0; k < quads + spikes; ++k) {
      const Place& place = places[static_cast<std::size_t>(k)];
      const double w = Profile(place.z);
      double s, c;
      SinCos(place.angle, s, c);
      const Vec normal = Normalized({c / w, s / (w * 0.82), 0});
      Stud(mesh, Vec{c * w, s * w * 0.82, place.z} + normal * 0.04, normal, kStudSize, k < quads, k % 5 == 0 ? kGlow : kTrim);
    }
  }
  mesh.ComputeWeldedNormals(35.0);

  Material hull, trim, canopy, engine, glow;
  hull.r = hull.g = hull.b = 0.78, hull.power = 30, hull.sr = hull.sg = hull.sb = 0.9;
  trim.r = 0.35, trim.g = 0.37, trim.b = 0.42, trim.power = 10, trim.sr = trim.sg = trim.sb = 0.4;
  canopy.r = 0.15, canopy.g = 0.3, canopy.b = 0.55, canopy.power = 60, canopy.sr = canopy.sg = canopy.sb = 1.0;
  engine.r = engine.g = engine.b = 0.25, engine.power = 15, engine.sr = engine.sg = engine.sb = 0.5;
  glow.r = 1.0, glow.g = 0.55, glow.b = 0.15, glow.er = 0.9, glow.eg = 0.45, glow.eb = 0.1;
  for (Material* m : {&hull, &trim, &canopy, &engine, &glow}) {
    m->texture = "tex1.ppm";
    mesh.materials.push_back(*m);
  }
  return mesh;
}

}  // namespace geometry

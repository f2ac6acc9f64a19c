// "Flygrl": a slim winged figure on tiptoe, arms raised together over her head, with wings of
// loose feathers and long strands of hair. The body is smooth lofted tubes; every feather and
// strand is a flat piece with corners of its own, so the reflection glitters across them.
#include <algorithm>
#include <cmath>

#include "tools/geometry/det_math.h"
#include "tools/geometry/random.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr std::size_t kVertices = 6368, kTriangles = 4410;
constexpr double kHeight = 91;

struct Section {
  Vec centre;
  double rx, rz;  // radii across the section's own side and front axes
};

Vec CatmullRom(Vec p0, Vec p1, Vec p2, Vec p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 + (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) * 0.5;
}

// Sections interpolated smoothly between the given ones, `steps` per span.
std::vector<Section> Smooth(const std::vector<Section>& keys, int steps) {
  std::vector<Section> out;
  const auto n = keys.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Section& a = keys[i > 0 ? i - 1 : 0];
    const Section& b = keys[i];
    const Section& c = keys[i + 1];
    const Section& d = keys[std::min(i + 2, n - 1)];
    for (int s = 0; s < steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const Vec radii = CatmullRom({a.rx, a.rz, 0}, {b.rx, b.rz, 0}, {c.rx, c.rz, 0}, {d.rx, d.rz, 0}, t);
      out.push_back({CatmullRom(a.centre, b.centre, c.centre, d.centre, t), std::max(0.2, radii.x), std::max(0.2, radii.y)});
    }
  }
  out.push_back(keys.back());
  return out;
}

// A closed tube through the sections, `around` vertices per ring, with a pole at each end.
void Loft(Mesh& mesh, const std::vector<Section>& sections, int around, Vec side = {1, 0, 0}) {
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  const auto rings = static_cast<int>(sections.size());
  for (int r = 0; r < rings; ++r) {
    const Vec tangent = Normalized(sections[static_cast<std::size_t>(std::min(r + 1, rings - 1))].centre -
                                   sections[static_cast<std::size_t>(std::max(r - 1, 0))].centre);
    const Vec front = Normalized(Cross(tangent, side));
    const Vec across = Normalized(Cross(front, tangent));
    const Section& s = sections[static_cast<std::size_t>(r)];
    for (int i = 0; i < around; ++i) {
      double sn, cs;
      SinCos(2 * kPi * i / around, sn, cs);
      mesh.AddVertex(s.centre + across * (cs * s.rx) + front * (sn * s.rz), {},
                     {static_cast<double>(i) / around, static_cast<double>(r) / rings});
    }
  }
  const Vec first = sections.front().centre, last = sections.back().centre;
  const Vec startDir = Normalized(first - sections[1].centre), endDir = Normalized(last - sections[sections.size() - 2].centre);
  const auto bottom = mesh.AddVertex(first + startDir * (0.35 * std::min(sections.front().rx, sections.front().rz)), {}, {0.5, 0});
  const auto top = mesh.AddVertex(last + endDir * (0.35 * std::min(sections.back().rx, sections.back().rz)), {}, {0.5, 1});
  auto id = [&](int r, int i) { return base + static_cast<std::uint32_t>(r * around + (i % around)); };
  for (int r = 0; r + 1 < rings; ++r) {
    const Vec axis = sections[static_cast<std::size_t>(r)].centre;
    for (int i = 0; i < around; ++i) {
      const Vec out = mesh.positions[id(r, i)] - axis;
      mesh.AddFacing({id(r, i), id(r, i + 1), id(r + 1, i + 1)}, out);
      mesh.AddFacing({id(r, i), id(r + 1, i + 1), id(r + 1, i)}, out);
    }
  }
  for (int i = 0; i < around; ++i) {
    mesh.AddFacing({bottom, id(0, i), id(0, i + 1)}, startDir);
    mesh.AddFacing({top, id(rings - 1, i), id(rings - 1, i + 1)}, endDir);
  }
}

void Body(Mesh& mesh) {
  for (double side : {-1.0, 1.0}) {
    const double bend = side < 0 ? 0.0 : 1.0;  // one knee a little forward
    Loft(mesh, Smooth({{{side * 1.4, 0.0, -0.6}, 0.45, 0.45},
                       {{side * 1.7, 3.5, 0.2}, 1.1, 1.3},
                       {{side * 2.0, 6.5, 0.5}, 1.4, 1.5},
                       {{side * 2.3, 12.0, 0.7 - bend}, 2.3, 2.5},
                       {{side * 2.7, 18.5, -0.2 - 1.4 * bend}, 2.0, 2.1},
                       {{side * 3.2, 25.0, -0.4 - bend}, 3.0, 3.1},
                       {{side * 3.7, 31.0, 0.0}, 3.7, 3.8},
                       {{side * 3.8, 35.5, 0.3}, 4.0, 3.9}},
                      2),
         12);
  }
  Loft(mesh, Smooth({{{0, 32.5, 0.3}, 4.5, 3.0},
                     {{0, 35.5, 0.4}, 7.6, 4.4},
                     {{0, 39.5, 0.5}, 6.9, 4.1},
                     {{0, 44.0, 0.3}, 5.2, 3.5},
                     {{0, 48.0, 0.0}, 5.8, 3.8},
                     {{0, 51.0, -0.3}, 6.6, 4.6},
                     {{0, 54.0, -0.1}, 7.3, 4.2},
                     {{0, 56.8, 0.2}, 7.4, 3.3},
                     {{0, 59.0, 0.2}, 3.0, 2.4},
                     {{0, 61.5, 0.0}, 1.9, 1.9},
                     {{0, 64.0, -0.1}, 1.8, 1.8}},
                    2),
       16);
  // The head: an egg, turned slightly up towards the raised hands.
  std::vector<Section> head;
  for (int i = 0; i <= 10; ++i) {
    const double a = kPi * i / 10.0;
    const double radius = Sin(a);
    head.push_back({{0, 67.2 - 4.7 * Cos(a), -0.4 + 0.5 * Cos(a)}, std::max(0.3, 3.5 * radius), std::max(0.3, 4.0 * radius * (1 - 0.08 * Cos(a)))});
  }
  Loft(mesh, head, 16);
  for (double side : {-1.0, 1.0}) {
    Loft(mesh, Smooth({{{side * 6.0, 55.8, 0.2}, 2.1, 2.0},
                       {{side * 7.4, 61.0, 0.3}, 1.8, 1.7},
                       {{side * 7.6, 67.0, 0.5}, 1.4, 1.3},
                       {{side * 5.8, 74.0, 0.2}, 1.2, 1.1},
                       {{side * 3.4, 80.0, 0.0}, 0.9, 0.8},
                       {{side * 1.8, 84.0, -0.1}, 1.1, 0.6},
                       {{side * 0.9, 87.5, -0.1}, 0.5, 0.35}},
                      2),
         10);
  }
  // Her hair, gathered into a tail that falls down her back.
  Loft(mesh, Smooth({{{0, 70.5, 2.6}, 2.2, 1.8}, {{0, 67.5, 4.3}, 2.0, 1.6}, {{0, 62.0, 5.0}, 1.6, 1.3}, {{0.6, 55.0, 5.6}, 1.1, 0.9}, {{1.2, 49.0, 5.4}, 0.4, 0.4}}, 2), 10);
}

// A flat feather: a kite (four corners) or a spike (three), tilted out of the wing a little.
// Wings are laid out spread and then folded in towards the back, to stay about 34 across.
void Feather(Mesh& mesh, Vec root, Vec direction, Vec plane, double length, double width, bool kite, bool wing) {
  const Vec side = Normalized(Cross(direction, plane)) * (width / 2);
  std::vector<Vec> corners;
  if (kite) corners = {root, root + direction * (0.35 * length) + side, root + direction * length, root + direction * (0.35 * length) - side};
  else corners = {root + side, root + direction * length, root - side};
  if (wing)
    for (Vec& c : corners) c = {c.x * 0.47, c.y, 5.0 + (c.z - 5.0) * 0.55};
  const Vec normal = Normalized(Cross(corners[1] - corners[0], corners[2] - corners[0]));
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < corners.size(); ++i)
    ids.push_back(mesh.AddVertex(corners[i], normal, {i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0}));
  if (kite) {
    mesh.AddFace({ids[0], ids[1], ids[2]});
    mesh.AddFace({ids[0], ids[2], ids[3]});
  } else {
    mesh.AddFace(ids);
  }
}

struct Plume {
  Vec root, direction, plane;
  double length, width;
  bool wing;
};

// Feather places on both wings and strands of hair, largest first; `count` of them in all.
std::vector<Plume> Plumage(std::size_t count, Random& random) {
  std::vector<Plume> plumes;
  const std::size_t hair = count / 6, perWing = (count - hair) / 2;
  struct Row {
    double from, to, share, length, spread, lift;
  };
  // Primaries along the outer wing, secondaries along the inner, then rows of coverts.
  const Row rows[] = {{0.30, 1.00, 0.24, 22, 1.0, 0.9},  {0.00, 0.55, 0.16, 15, 0.2, 0.6},
                      {0.05, 0.95, 0.22, 9, 0.6, 0.4},   {0.05, 0.95, 0.20, 5.5, 0.6, 0.2},
                      {0.00, 0.90, 0.18, 3.2, 0.5, 0.0}};
  for (const Row& row : rows) {
    const auto n = static_cast<std::size_t>(perWing * row.share);
    for (double side : {-1.0, 1.0}) {
      for (std::size_t k = 0; k < n; ++k) {
        const double t = row.from + (row.to - row.from) * (k + random.Range(0.2, 0.8)) / n;
        const Vec bone = CatmullRom({side * 0.0, 48.0, 4.0}, {side * 2.5, 53.0, 4.6}, {side * 9.0, 64.0, 5.6},
                                    {side * 13.5, 80.0, 6.0}, t < 0.5 ? t * 2 : 1.0);
        const Vec boneTip = CatmullRom({side * 2.5, 53.0, 4.6}, {side * 9.0, 64.0, 5.6}, {side * 13.5, 80.0, 6.0},
                                       {side * 15.5, 92.0, 6.2}, t < 0.5 ? 0.0 : (t - 0.5) * 2);
        const Vec at = t < 0.5 ? bone : boneTip;
        // Hanging down at the shoulder, sweeping out and up towards the tip.
        const double sweep = row.spread * t;
        Vec direction = Normalized({side * (0.25 + 0.9 * sweep), -1.0 + 1.35 * sweep * row.spread + row.lift * 0.2, 0.05});
        direction = Normalized(direction + Vec{random.Range(-0.08, 0.08), random.Range(-0.08, 0.08), 0});
        const double tilt = random.Range(-0.45, 0.45);
        const Vec plane = Normalized({side * tilt * 0.6, tilt * 0.3, 1.0});
        const double length = row.length * (0.55 + 0.45 * t) * random.Range(0.85, 1.1);
        plumes.push_back({at + Vec{0, 0, 0.25 * static_cast<double>(4 - (&row - rows))}, direction, plane, length, std::max(0.9, length * 0.16), true});
      }
    }
  }
  // Loose strands of hair over the back of the head and down the tail.
  while (plumes.size() < count) {
    const double a = random.Range(-1.2, 1.2), up = random.Range(0.2, 1.0);
    const Vec root{3.4 * Sin(a) * up, 67.0 + 4.6 * up, 3.7 * Cos(a) * (0.6 + 0.4 * up) - 0.4};
    const Vec direction = Normalized({Sin(a) * 0.25 + random.Range(-0.1, 0.1), -1.0, 0.12 + random.Range(0, 0.12)});
    const Vec plane = Normalized(Vec{Sin(a), 0.1, Cos(a)});
    plumes.push_back({root, direction, plane, random.Range(6, 15), random.Range(0.5, 0.9), false});
  }
  return plumes;
}

}  // namespace

Mesh BuildFigure() {
  Mesh mesh;
  Body(mesh);
  mesh.ComputeSmoothNormals();

  // The loose pieces take what the body leaves: kites (4 corners, 2 triangles) and spikes
  // (3 corners, 1 triangle). A pendant on her chest (5 corners, 6 triangles) evens the count.
  auto room = [&] {
    return std::make_pair(static_cast<long long>(kVertices) - static_cast<long long>(mesh.VertexCount()),
                          static_cast<long long>(kTriangles) - static_cast<long long>(mesh.TriangleCount()));
  };
  if ((3 * room().second - room().first) % 2 != 0) {
    const Vec c{0, 50.6, -4.9};
    const auto top = mesh.AddVertex(c + Vec{0, 1.3, 0}), bottom = mesh.AddVertex(c - Vec{0, 1.6, 0});
    std::uint32_t ring[3];
    for (int i = 0; i < 3; ++i) {
      double s, co;
      SinCos(2 * kPi * i / 3 + 0.4, s, co);
      ring[i] = mesh.AddVertex(c + Vec{co * 0.9, 0, s * 0.5});
    }
    for (int i = 0; i < 3; ++i) {
      mesh.AddFacing({top, ring[i], ring[(i + 1) % 3]}, mesh.positions[ring[i]] - c);
      mesh.AddFacing({bottom, ring[i], ring[(i + 1) % 3]}, mesh.positions[ring[i]] - c);
    }
    for (std::size_t v = mesh.VertexCount() - 5; v < mesh.VertexCount(); ++v) mesh.normals[v] = Normalized(mesh.positions[v] - c);
  }
  const auto [vertexRoom, triangleRoom] = room();
  const long long kites = (3 * triangleRoom - vertexRoom) / 2, spikes = triangleRoom - 2 * kites;
  Random random(0xF1A7E);
  if (kites >= 0 && spikes >= 0) {
    const std::vector<Plume> plumes = Plumage(static_cast<std::size_t>(kites + spikes), random);
    for (std::size_t i = 0; i < plumes.size(); ++i)
      Feather(mesh, plumes[i].root, plumes[i].direction, plumes[i].plane, plumes[i].length, plumes[i].width,
              static_cast<long long>(i) < kites, plumes[i].wing);
  }

  // Stand her 91 tall.
  const Bounds b = MeshBounds(mesh);
  const double scale = kHeight / (b.max.y - b.min.y);
  for (Vec& p : mesh.positions) p = Vec{p.x, p.y - b.min.y, p.z} * scale;
  mesh.fileNormalCount = 5816;
  Material m;
  m.texture = "glass.bmp";
  mesh.materials.push_back(m);
  return mesh;
}

}  // namespace geometry

// "Behind": the metal hall behind the logo. A lattice wall stands just behind the letters and
// rib frames run from it towards the viewer, round the camera's sweep. Drawn unlit, so its
// texture is laid on with coordinates that stay sensible on every face of its beams.
#include <algorithm>

#include "tools/geometry/det_math.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr long long kVertices = 1087, kTriangles = 1160;
constexpr double kLeft = -511, kRight = 517, kBottom = -420, kTop = 384, kBack = 5, kFront = -1019;

struct Beam {
  Vec from, to;
  double width, depth;
};

Uv MetalUv(Vec p) { return {(p.x + p.z) / 160.0, (p.y + p.z) / 160.0}; }

// A square beam in `segments` lengths: rings of four shared corners, two triangles per cap.
void AddBeam(Mesh& mesh, const Beam& beam, int segments) {
  const Vec axis = Normalized(beam.to - beam.from);
  const Vec helper = std::fabs(axis.y) > 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
  const Vec a = Normalized(Cross(axis, helper)) * (beam.width / 2), b = Normalized(Cross(axis, a)) * (beam.depth / 2);
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  for (int s = 0; s <= segments; ++s) {
    const Vec c = beam.from + (beam.to - beam.from) * (static_cast<double>(s) / segments);
    for (const Vec& corner : {a + b, a * -1.0 + b, a * -1.0 - b, a - b}) {
      const Vec p = c + corner;
      mesh.AddVertex(p, Normalized(corner), MetalUv(p));
    }
  }
  for (int s = 0; s < segments; ++s)
    for (std::uint32_t i = 0; i < 4; ++i) {
      const std::uint32_t r0 = base + static_cast<std::uint32_t>(s) * 4, r1 = r0 + 4, j = (i + 1) % 4;
      const Vec out = (mesh.positions[r0 + i] + mesh.positions[r0 + j]) * 0.5 - (beam.from + (beam.to - beam.from) * ((s + 0.5) / segments));
      mesh.AddFacing({r0 + i, r0 + j, r1 + j}, out);
      mesh.AddFacing({r0 + i, r1 + j, r1 + i}, out);
    }
  const std::uint32_t last = base + static_cast<std::uint32_t>(segments) * 4;
  mesh.AddFacing({base, base + 1, base + 2}, axis * -1.0);
  mesh.AddFacing({base, base + 2, base + 3}, axis * -1.0);
  mesh.AddFacing({last, last + 1, last + 2}, axis);
  mesh.AddFacing({last, last + 2, last + 3}, axis);
}

void Plate(Mesh& mesh, Vec centre, Vec u, Vec v, Vec facing) {
  std::vector<std::uint32_t> ids;
  for (const Vec& c : {centre - u - v, centre + u - v, centre + u + v, centre - u + v}) ids.push_back(mesh.AddVertex(c, facing, MetalUv(c)));
  mesh.AddFacing(ids, facing);
}

void Gusset(Mesh& mesh, Vec corner, Vec u, Vec v, Vec facing) {
  std::vector<std::uint32_t> ids;
  for (const Vec& c : {corner, corner + u, corner + v}) ids.push_back(mesh.AddVertex(c, facing, MetalUv(c)));
  mesh.AddFacing(ids, facing);
}

std::vector<Beam> Beams() {
  std::vector<Beam> beams;
  const double z = 0;  // the lattice wall, just behind the letters
  for (double x : {kLeft, -254.0, 3.0, 260.0, kRight}) beams.push_back({{x, kBottom, z}, {x, kTop, z}, 26, 10});
  for (double y : {kBottom, -152.0, 116.0, kTop}) beams.push_back({{kLeft, y, z - 1}, {kRight, y, z - 1}, 22, 8});
  beams.push_back({{kLeft, kBottom, z + 2}, {3, kTop, z + 2}, 14, 6});
  beams.push_back({{kRight, kBottom, z + 2}, {3, kTop, z + 2}, 14, 6});
  beams.push_back({{kLeft, kTop, z + 3}, {3, kBottom, z + 3}, 10, 5});
  beams.push_back({{kRight, kTop, z + 3}, {3, kBottom, z + 3}, 10, 5});
  // Rib frames towards the viewer, and the rails joining their corners.
  for (double rz : {-250.0, -500.0, -750.0, kFront + 12}) {
    beams.push_back({{kLeft + 12, kBottom, rz}, {kLeft + 12, kTop, rz}, 24, 24});
    beams.push_back({{kRight - 12, kBottom, rz}, {kRight - 12, kTop, rz}, 24, 24});
    beams.push_back({{kLeft, kTop - 12, rz}, {kRight, kTop - 12, rz}, 24, 24});
    beams.push_back({{kLeft, kBottom + 12, rz}, {kRight, kBottom + 12, rz}, 24, 24});
  }
  for (double x : {kLeft + 12, kRight - 12})
    for (double y : {kBottom + 12, kTop - 12, -18.0}) beams.push_back({{x, y, kBack - 2}, {x, y, kFront}, 16, 16});
  return beams;
}

double BeamLength(const Beam& b) { return Length(b.to - b.from); }

}  // namespace

Mesh BuildStructure() {
  const std::vector<Beam> beams = Beams();
  const auto count = static_cast<long long>(beams.size());
  // Beams of s segments add 4s + 4 vertices and 8s + 4 triangles; plates add (4, 2), gussets
  // (3, 1) and the boss in the middle (7, 6). Find the total of segments that lets them fit.
  long long segments = -1, plates = 0, gussets = 0;
  for (long long s = count; s <= 400; ++s) {
    const long long twicePlates = 3 * kTriangles - kVertices - 20 * s - 8 * count - 11;
    if (twicePlates < 0 || twicePlates % 2 != 0) continue;
    const long long p = twicePlates / 2, g = kTriangles - 8 * s - 4 * count - 2 * p - 6;
    if (g >= 0 && g <= p) {
      segments = s, plates = p, gussets = g;
      break;
    }
  }
  Mesh mesh;
  if (segments < 0) return mesh;
  double total = 0;
  for (const Beam& b : beams) total += BeamLength(b);
  // Segments by length, largest remainders first, at least one each.
  std::vector<long long> given(beams.size(), 1);
  long long left = segments - count;
  std::vector<std::pair<double, std::size_t>> remainders;
  for (std::size_t i = 0; i < beams.size(); ++i) {
    const double share = static_cast<double>(segments - count) * BeamLength(beams[i]) / total;
    given[i] += static_cast<long long>(share);
    left -= static_cast<long long>(share);
    remainders.push_back({share - std::floor(share), i});
  }
  std::stable_sort(remainders.begin(), remainders.end(), [](auto a, auto b) { return a.first > b.first; });
  for (long long k = 0; k < left; ++k) ++given[remainders[static_cast<std::size_t>(k)].second];
  for (std::size_t i = 0; i < beams.size(); ++i) AddBeam(mesh, beams[i], static_cast<int>(given[i]));

  // Rivet plates along the wall's crossings and the ribs, gussets in the rib corners.
  const Vec facing{0, 0, -1};
  const long long perColumn = (plates + 4) / 5;
  for (long long k = 0; k < plates; ++k) {
    const double columns[] = {kLeft, -254.0, 3.0, 260.0, kRight};
    const double y = kBottom + (static_cast<double>(k / 5) + 0.5) * (kTop - kBottom) / static_cast<double>(perColumn);
    Plate(mesh, {columns[k % 5], y, -7.0}, {11, 0, 0}, {0, 7, 0}, facing);
  }
  for (long long k = 0; k < gussets; ++k) {
    const double rz = -250.0 * static_cast<double>(1 + (k / 4) % 4) - 13;
    const double sx = (k % 2) ? -1.0 : 1.0, sy = (k / 2 % 2) ? -1.0 : 1.0;
    const Vec corner{sx > 0 ? kLeft + 24 : kRight - 24, sy > 0 ? kBottom + 24 : kTop - 24, rz - static_cast<double>(k / 16) * 2.0};
    Gusset(mesh, corner, {sx * 60, 0, 0}, {0, sy * 60, 0}, facing);
  }
  // The boss where the braces cross.
  const auto hub = mesh.AddVertex({3, -18, -9}, facing, MetalUv({3, -18, -9}));
  std::vector<std::uint32_t> rim;
  for (int i = 0; i < 6; ++i) {
    double s, c;
    SinCos(kPi / 3 * i, s, c);
    const Vec p{3 + 30 * c, -18 + 30 * s, -6};
    rim.push_back(mesh.AddVertex(p, facing, MetalUv(p)));
  }
  for (int i = 0; i < 6; ++i) mesh.AddFacing({hub, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>((i + 1) % 6)]}, facing);

  Material metal;
  metal.power = 20;
  metal.sr = metal.sg = metal.sb = 0.898;
  metal.texture = "metal1.bmp";
  mesh.materials.push_back(metal);
  return mesh;
}

}  // namespace geometry

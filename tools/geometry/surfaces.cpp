// Grid surfaces: the backdrop patches, the rings and the canopy.
#include <algorithm>

#include "tools/geometry/det_math.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr int kPatchSize = 13;

Material White(const char* texture) {
  Material m;
  m.power = 0;
  m.texture = texture;
  return m;
}

// Triangles of a grid of `rows` x `columns` vertices, indexed row * columns + column; wraps
// the columns (and rows) round when asked, so closed rings need no seam vertices.
void AddGridTriangles(Mesh& mesh, int rows, int columns, bool wrapRows, bool wrapColumns,
                      const std::vector<Vec>& outward) {
  const int rowCells = wrapRows ? rows : rows - 1, columnCells = wrapColumns ? columns : columns - 1;
  for (int r = 0; r < rowCells; ++r) {
    for (int c = 0; c < columnCells; ++c) {
      auto id = [&](int rr, int cc) { return static_cast<std::uint32_t>((rr % rows) * columns + (cc % columns)); };
      const auto a = id(r, c), b = id(r, c + 1), cc = id(r + 1, c + 1), d = id(r + 1, c);
      const Vec out = outward[a] + outward[cc];
      mesh.AddFacing({a, b, cc}, out);
      mesh.AddFacing({a, cc, d}, out);
    }
  }
}

}  // namespace

Mesh BuildBackdropPatch(PatchShape shape, const char* name, const char* texture) {
  Mesh mesh;
  mesh.name = name;
  // Two distortion fields of the rest grid, zero on the border and gentle enough never to fold
  // a triangle over: a swirl round the middle and a pinch with a wave through it. Scaled so that they move an inner vertex by at most 24 and 28 units.
  std::vector<Vec> offsets;
  double largest = 0;
  for (int iz = 0; iz < kPatchSize; ++iz) {
    for (int ix = 0; ix < kPatchSize; ++ix) {
      const double xn = (ix - 6) / 6.0, zn = (iz - 6) / 6.0;
      const double w = Sin(kPi * ix / 12.0) * Sin(kPi * iz / 12.0);
      Vec d;
      if (shape == PatchShape::Swirled) {
        d = Vec{-zn * 90.0, 0, xn * 120.0} * (w * w);
      } else if (shape == PatchShape::Rippled) {
        // Drawn in towards the middle, with a sideways wave through it.
        d = (Vec{-xn * 120.0, 0, -zn * 90.0} + Vec{45.0 * Sin(kPi * zn), 0, 0}) * w;
      }
      largest = std::max(largest, Length(d));
      offsets.push_back(d);
    }
  }
  const double limit = shape == PatchShape::Swirled ? 24.0 : 28.0;
  std::vector<Vec> up(offsets.size(), Vec{0, 1, 0});
  for (int iz = 0; iz < kPatchSize; ++iz)
    for (int ix = 0; ix < kPatchSize; ++ix) mesh.AddVertex({-120.0 + 20.0 * ix, 0, -90.0 + 15.0 * iz}, {0, 1, 0}, {ix / 12.0, 1.0 - iz / 12.0});
  // Triangles are laid on the rest grid, so that all three patches share them.
  AddGridTriangles(mesh, kPatchSize, kPatchSize, false, false, up);
  if (largest > 0)
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) mesh.positions[v] = mesh.positions[v] + offsets[v] * (limit / largest);
  mesh.materials.push_back(White(texture));
  return mesh;
}

Mesh BuildWideBackdrop(const char* name, const char* texture) {
  Mesh mesh;
  mesh.name = name;
  // The rest patch's grid carried on kRimCells cells past each edge. Its first vertices are the
  // patch's own, in the patch's order, so that the patch's morph applies to them unchanged; the
  // texture holds the patch's picture in its middle and more of it all round.
  constexpr int kRimCells = 3, kFirst = -kRimCells, kLast = kPatchSize - 1 + kRimCells, kSide = kLast - kFirst + 1;
  constexpr double kPictureSpan = 1.0 + 2.0 * kRimCells / (kPatchSize - 1);
  std::vector<std::int32_t> index(kSide * kSide, -1);
  auto vertex = [&](int ix, int iz) {
    std::int32_t& slot = index[(iz - kFirst) * kSide + (ix - kFirst)];
    if (slot < 0) {
      const double u = ix / 12.0, v = 1.0 - iz / 12.0, margin = kRimCells / 12.0;
      slot = static_cast<std::int32_t>(mesh.AddVertex({-120.0 + 20.0 * ix, 0, -90.0 + 15.0 * iz}, {0, 1, 0},
                                                      {(u + margin) / kPictureSpan, (v + margin) / kPictureSpan}));
    }
    return static_cast<std::uint32_t>(slot);
  };
  for (int iz = 0; iz < kPatchSize; ++iz)
    for (int ix = 0; ix < kPatchSize; ++ix) vertex(ix, iz);
  for (int cz = kFirst; cz < kLast; ++cz)
    for (int cx = kFirst; cx < kLast; ++cx) {
      const std::uint32_t a = vertex(cx, cz), b = vertex(cx + 1, cz), c = vertex(cx + 1, cz + 1), d = vertex(cx, cz + 1);
      mesh.AddFacing({a, b, c}, {0, 1, 0});
      mesh.AddFacing({a, c, d}, {0, 1, 0});
    }
  mesh.materials.push_back(White(texture));
  return mesh;
}

void StoreUprightTransform(double m[16]) {
  // Loaded with z mirrored this maps (x, y, z) to (x, z, -y): the patch's +y side faces -z,
  // towards the camera, and its far edge (z = 90) becomes the top.
  const double stored[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  std::copy(stored, stored + 16, m);
}

namespace {

// A torus in the x-z plane: `around` steps round the y axis (closed), `tube` steps round the
// tube, with a doubled seam vertex when `tubeSeam` is set.
Mesh Torus(const char* name, int around, int tube, bool tubeSeam, double radius, double thickness) {
  Mesh mesh;
  mesh.name = name;
  const int tubeVertices = tubeSeam ? tube + 1 : tube;
  std::vector<Vec> outward;
  for (int i = 0; i < around; ++i) {
    double st, ct;
    SinCos(2 * kPi * i / around, st, ct);
    for (int j = 0; j < tubeVertices; ++j) {
      double sp, cp;
      SinCos(2 * kPi * j / tube, sp, cp);
      const Vec n{cp * ct, sp, cp * st};
      mesh.AddVertex({(radius + thickness * cp) * ct, thickness * sp, (radius + thickness * cp) * st}, n,
                     {static_cast<double>(i) / around, static_cast<double>(j) / tube});
      outward.push_back(n);
    }
  }
  AddGridTriangles(mesh, around, tubeVertices, true, !tubeSeam, outward);
  return mesh;
}

}  // namespace

Mesh BuildStarTorus() {
  Mesh mesh = Torus("Torus01", 36, 8, true, 60.0, 9.5);
  mesh.materials.push_back(White("ENVI.BMP"));
  return mesh;
}

Mesh BuildRingOne() {
  Mesh mesh = Torus("", 24, 12, false, 40.0, 12.0);
  mesh.materials.push_back(White("image11.bmp"));
  return mesh;
}

Mesh BuildMorphRing(RingShape shape, const char* name) {
  constexpr int kAround = 40, kTube = 14;
  Mesh mesh;
  mesh.name = name;
  std::vector<Vec> outward, shaped;
  for (int i = 0; i < kAround; ++i) {
    double st, ct;
    SinCos(2 * kPi * i / kAround, st, ct);
    const double angle = 2 * kPi * i / kAround;
    for (int j = 0; j < kTube; ++j) {
      double sp, cp;
      SinCos(2 * kPi * j / kTube, sp, cp);
      Vec p, flat{(41 + 22 * cp) * ct, 22 * sp, (41 + 22 * cp) * st};
      switch (shape) {
        case RingShape::Flat:  // about 126 across, 44 thick
          p = {(41 + 22 * cp) * ct, 22 * sp, (41 + 22 * cp) * st};
          break;
        case RingShape::Large: {  // a saddle, stretched along z: about 170 x 145 x 195
          p = {(62 + 23 * cp) * ct, 23 * sp + 49.5 * Cos(2 * angle), (62 + 23 * cp) * st * (97.5 / 85.0)};
          break;
        }
        case RingShape::Tall: {  // a crown: a narrow ring of tall, wavy tube, about 91 x 132 x 91
          const double height = 66 * (0.82 + 0.18 * Cos(3 * angle));
          p = {(27 + 18.5 * cp) * ct, height * sp, (27 + 18.5 * cp) * st};
          break;
        }
      }
      mesh.AddVertex(flat, {}, {static_cast<double>(i) / kAround, static_cast<double>(j) / kTube});
      outward.push_back({cp * ct, sp, cp * st});
      shaped.push_back(p);
    }
  }
  // Triangles are laid on the flat ring, so that the three forms share them.
  AddGridTriangles(mesh, kAround, kTube, true, true, outward);
  mesh.positions = shaped;
  mesh.ComputeSmoothNormals();
  mesh.materials.push_back(White("DEVIL1.BMP"));
  return mesh;
}

Mesh BuildCanopy() {
  Mesh mesh;
  std::vector<Vec> down;
  for (int iz = 0; iz < kPatchSize; ++iz) {
    for (int ix = 0; ix < kPatchSize; ++ix) {
      const double x = -100.0 + 200.0 * ix / 12.0, z = -100.0 + 200.0 * iz / 12.0;
      // A shallow dome: 20.6 high in the middle, flat at the corners, with a slight swell.
      const double r2 = (x * x + z * z) / 20000.0;
      const double y = 20.6 * (1 - r2) * (1 - 0.12 * r2 * Sin(3 * Atan2(z, x)));
      mesh.AddVertex({x, y, z}, {}, {3.0 * ix / 12.0, 3.0 * iz / 12.0});
      down.push_back({0, -1, 0});
    }
  }
  AddGridTriangles(mesh, kPatchSize, kPatchSize, false, false, down);
  mesh.ComputeSmoothNormals();
  mesh.materials.push_back(White("image15.bmp"));
  return mesh;
}

}  // namespace geometry

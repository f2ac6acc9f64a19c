// "Knot" / "Knot_Grp": cube, sphere and spindle on one seamed cube-sphere, and the asteroid.
#include <algorithm>

#include "tools/geometry/cube_sphere.h"
#include "tools/geometry/det_math.h"
#include "tools/geometry/random.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

// The seam's texture mapping: each half of the surface seen from above or below.
Uv SeamUv(Vec unit, bool lower) {
  return {0.5 + 0.5 * unit.x, lower ? 0.5 + 0.5 * unit.z : 0.5 - 0.5 * unit.z};
}

Mesh FromCubeSphere(const CubeSphere& shape, const std::vector<Vec>& positions, const char* name) {
  Mesh mesh;
  mesh.name = name;
  for (std::size_t i = 0; i < positions.size(); ++i)
    mesh.AddVertex(positions[i], {}, SeamUv(SpherePoint(shape.cubePoints[i]), shape.lower[i]));
  for (const auto& t : shape.triangles) mesh.AddFace({t[0], t[1], t[2]});
  return mesh;
}

}  // namespace

Mesh BuildMorphShape(MorphShape kind, const char* name) {
  // 20 x 20 per side: 2402 shared vertices, 4800 triangles, and 126 doubled along the seam.
  const CubeSphere shape = BuildCubeSphere(20, 4, 12, 11);
  std::vector<Vec> positions;
  for (const Vec& c : shape.cubePoints) {
    const Vec s = SpherePoint(c);
    switch (kind) {
      case MorphShape::Cube: positions.push_back(c * 50.0); break;
      case MorphShape::Sphere: positions.push_back(s * 50.0); break;
      case MorphShape::Spindle: {
        const double waist = 27.0 * Sqrt(std::max(0.0, 1 - s.y * s.y));
        positions.push_back({s.x * waist, s.y * 100.0, s.z * waist});
        break;
      }
    }
  }
  Mesh mesh = FromCubeSphere(shape, positions, name);
  mesh.ComputeWeldedNormals(kind == MorphShape::Cube ? 45.0 : -1.0);
  mesh.fileNormalCount = 2772;
  Material m;
  m.texture = "SURFACE.BMP";
  mesh.materials.push_back(m);
  return mesh;
}

Mesh BuildAsteroid() {
  // 16 x 16 per side: 1538 shared vertices, 3072 triangles, 110 doubled along the seam.
  const CubeSphere shape = BuildCubeSphere(16, 2, 12, 11);
  Random random(0xA57E201D);
  struct Crater {
    Vec centre;
    double radius, depth;
  };
  std::vector<Crater> craters;
  for (int i = 0; i < 11; ++i) {
    const Vec c = Normalized({random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)});
    craters.push_back({c, random.Range(0.18, 0.42), random.Range(0.05, 0.11)});
  }
  std::vector<Vec> positions;
  for (const Vec& cube : shape.cubePoints) {
    const Vec d = SpherePoint(cube);
    double r = 1.0 + 0.22 * FractalNoise(d.x * 1.2 + 7, d.y * 1.2, d.z * 1.2, 3, 91) +
               0.06 * FractalNoise(d.x * 4.0, d.y * 4.0 + 3, d.z * 4.0, 3, 17);
    for (const Crater& c : craters) {
      const double a = Length(d - c.centre) / c.radius;  // chord distance, in crater radii
      if (a < 1.0) r -= c.depth * (1 - a * a) * (1 - a * a);
      else if (a < 1.5) r += c.depth * 0.35 * Sin(kPi * (a - 1.0) / 0.5);  // the raised rim
    }
    positions.push_back(Vec{d.x * 1.12, d.y * 0.86, d.z} * (92.0 * r));
  }
  Mesh mesh = FromCubeSphere(shape, positions, "Asteroid");
  mesh.ComputeWeldedNormals();
  Material m;
  m.r = m.g = m.b = 0.8;
  m.texture = "SANDSHOR.JPG";
  mesh.materials.push_back(m);
  return mesh;
}

}  // namespace geometry

#include "tools/geometry/cube_sphere.h"

#include <map>
#include <tuple>

#include "tools/geometry/det_math.h"

namespace geometry {

namespace {

// The six faces: origin corner and the two grid directions, with the outward normal.
struct CubeFace {
  Vec normal, u, v;
};
constexpr int kSideFaces = 4;
const CubeFace kFaces[6] = {
    // The four sides in order round the y axis, so that their columns run on continuously.
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

}  // namespace

CubeSphere BuildCubeSphere(int n, int baseRow, int firstBump, int secondBump) {
  CubeSphere result;
  result.n = n;
  const int columns = kSideFaces * n, half = columns / 2;
  // Seam row per side column: two smooth bumps round the cube, like the seam of a ball.
  std::vector<int> seamRow(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const int local = c % half;
    const double s = Sin(kPi * local / half);
    seamRow[static_cast<std::size_t>(c)] = baseRow + static_cast<int>(std::floor((c < half ? firstBump : secondBump) * s * s + 0.5));
  }

  using Key = std::tuple<int, int, int, bool>;
  std::map<Key, std::uint32_t> ids;
  auto vertex = [&](const CubeFace& f, int i, int j, bool lower) {
    const Vec p = f.normal * n + f.u * (2 * i - n) + f.v * (2 * j - n);  // doubled grid units
    const Key key{static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z), lower};
    const auto found = ids.find(key);
    if (found != ids.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(result.cubePoints.size());
    result.cubePoints.push_back(p * (1.0 / n));
    result.lower.push_back(lower);
    ids.emplace(key, id);
    return id;
  };

  for (int f = 0; f < 6; ++f) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        bool lower = f == 5;
        if (f < kSideFaces) lower = j < seamRow[static_cast<std::size_t>(f * n + i)];
        const std::uint32_t a = vertex(kFaces[f], i, j, lower), b = vertex(kFaces[f], i + 1, j, lower),
                            c = vertex(kFaces[f], i + 1, j + 1, lower), d = vertex(kFaces[f], i, j + 1, lower);
        std::array<std::uint32_t, 3> first{a, b, c}, second{a, c, d};
        if ((i + j) % 2 != 0) first = {a, b, d}, second = {b, c, d};  // alternate diagonals
        for (auto tri : {first, second}) {
          const Vec pa = result.cubePoints[tri[0]], pb = result.cubePoints[tri[1]], pc = result.cubePoints[tri[2]];
          if (Dot(Cross(pb - pa, pc - pa), kFaces[f].normal) < 0) std::swap(tri[1], tri[2]);
          result.triangles.push_back(tri);
        }
      }
    }
  }
  return result;
}

Vec SpherePoint(Vec c) {
  const double x2 = c.x * c.x, y2 = c.y * c.y, z2 = c.z * c.z;
  return {c.x * Sqrt(1 - y2 / 2 - z2 / 2 + y2 * z2 / 3), c.y * Sqrt(1 - z2 / 2 - x2 / 2 + z2 * x2 / 3),
          c.z * Sqrt(1 - x2 / 2 - y2 / 2 + x2 * y2 / 3)};
}

}  // namespace geometry

#pragma once
// A cube whose faces are n x n grids with shared vertices, cut along a wavy loop round its
// sides (the seam of its texture mapping, where each vertex is doubled). The shapes that morph
// into each other are made from the same one, so they keep its vertex order.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/geometry/mesh.h"

namespace geometry {

struct CubeSphere {
  int n = 0;
  std::vector<Vec> cubePoints;   // per vertex, on the cube [-1, 1]^3
  std::vector<bool> lower;       // per vertex: below the seam
  std::vector<std::array<std::uint32_t, 3>> triangles;  // outward-facing on the cube
};

// `bumps` gives the two heights (in rows) by which the seam rises and falls round the sides.
CubeSphere BuildCubeSphere(int n, int baseRow, int firstBump, int secondBump);

// The point of the sphere of radius 1 that a cube point maps to, spread evenly.
Vec SpherePoint(Vec cubePoint);

}  // namespace geometry

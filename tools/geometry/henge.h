#pragma once
// The stones of "Henge1", as blocks before their surfaces are roughened, so that the camera walk
// can be checked against them.

#include <vector>

#include "tools/geometry/mesh.h"

namespace geometry {

struct HengeStone {
  Vec centre;      // of the block
  Vec half;        // half sizes along its own x (across), y (up) and z (through)
  double yaw = 0;  // turn about y: its own z axis is (sin yaw, 0, cos yaw)
  int segments[3] = {1, 1, 1};  // grid steps along its own x, y and z
  bool withBottom = false;      // lintels and fallen stones are seen from below
};

std::vector<HengeStone> HengeStones();

// The same stones as built: each block grown to hold every vertex of its weathered faces.
std::vector<HengeStone> HengeStoneBoxes();

// Distance from a point to the block's surface, negative inside.
double DistanceToStone(const HengeStone& stone, Vec point);

}  // namespace geometry

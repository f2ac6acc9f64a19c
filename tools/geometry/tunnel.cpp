// "Tunnel1": a square tunnel along +z that ends in a tall hall at z = 6100, in which the camera
// rises. The hall runs on well past the end of the flight, so that the climb looks up and along
// it rather than into a wall. Every panel has its own four corners, so the lighting shows the
// panels flat.
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr double kHalfWidth = 110, kFloor = -20, kCeiling = 140;
constexpr double kStart = -200, kShaftNear = 6040, kShaftFar = 6520, kShaftTop = 2100;
// 30 × 4 run panels, the start's end wall, 7 at the hall's foot, 8 × 6 on its walls and 2 for
// its lid: 178 panels, 712 corners.
constexpr int kRunSegments = 30, kShaftSegments = 8, kShaftSpans = 2;

// A panel from the corner `origin` along `u` and `v`, facing `inward`, with the texture once
// across it.
void Panel(Mesh& mesh, Vec origin, Vec u, Vec v, Vec inward) {
  const auto a = mesh.AddVertex(origin, inward, {0, 1});
  const auto b = mesh.AddVertex(origin + u, inward, {1, 1});
  const auto c = mesh.AddVertex(origin + u + v, inward, {1, 0});
  const auto d = mesh.AddVertex(origin + v, inward, {0, 0});
  mesh.AddFacing({a, b, c}, inward);
  mesh.AddFacing({a, c, d}, inward);
}

}  // namespace

Mesh BuildTunnel() {
  Mesh mesh;
  const double height = kCeiling - kFloor, width = 2 * kHalfWidth;
  const double step = (kShaftNear - kStart) / kRunSegments;
  for (int s = 0; s < kRunSegments; ++s) {
    const double z = kStart + s * step;
    Panel(mesh, {-kHalfWidth, kFloor, z}, {0, 0, step}, {width, 0, 0}, {0, 1, 0});
    Panel(mesh, {-kHalfWidth, kCeiling, z}, {0, 0, step}, {width, 0, 0}, {0, -1, 0});
    Panel(mesh, {-kHalfWidth, kFloor, z}, {0, 0, step}, {0, height, 0}, {1, 0, 0});
    Panel(mesh, {kHalfWidth, kFloor, z}, {0, 0, step}, {0, height, 0}, {-1, 0, 0});
  }
  Panel(mesh, {-kHalfWidth, kFloor, kStart}, {width, 0, 0}, {0, height, 0}, {0, 0, 1});

  // The foot of the hall, open towards the tunnel.
  const double span = (kShaftFar - kShaftNear) / kShaftSpans;
  for (int k = 0; k < kShaftSpans; ++k) {
    const double z = kShaftNear + k * span;
    Panel(mesh, {-kHalfWidth, kFloor, z}, {width, 0, 0}, {0, 0, span}, {0, 1, 0});
    Panel(mesh, {-kHalfWidth, kFloor, z}, {0, 0, span}, {0, height, 0}, {1, 0, 0});
    Panel(mesh, {kHalfWidth, kFloor, z}, {0, 0, span}, {0, height, 0}, {-1, 0, 0});
  }
  Panel(mesh, {-kHalfWidth, kFloor, kShaftFar}, {width, 0, 0}, {0, height, 0}, {0, 0, -1});
  // Its walls above the tunnel's ceiling, up to the lid.
  const double rise = (kShaftTop - kCeiling) / kShaftSegments;
  for (int s = 0; s < kShaftSegments; ++s) {
    const double y = kCeiling + s * rise;
    Panel(mesh, {-kHalfWidth, y, kShaftNear}, {width, 0, 0}, {0, rise, 0}, {0, 0, 1});
    Panel(mesh, {-kHalfWidth, y, kShaftFar}, {width, 0, 0}, {0, rise, 0}, {0, 0, -1});
    for (int k = 0; k < kShaftSpans; ++k) {
      const double z = kShaftNear + k * span;
      Panel(mesh, {-kHalfWidth, y, z}, {0, 0, span}, {0, rise, 0}, {1, 0, 0});
      Panel(mesh, {kHalfWidth, y, z}, {0, 0, span}, {0, rise, 0}, {-1, 0, 0});
    }
  }
  for (int k = 0; k < kShaftSpans; ++k)
    Panel(mesh, {-kHalfWidth, kShaftTop, kShaftNear + k * span}, {width, 0, 0}, {0, 0, span}, {0, -1, 0});

  Material metal;
  metal.power = 20;
  metal.sr = metal.sg = metal.sb = 0.898;
  metal.texture = "metal1.bmp";
  mesh.materials.push_back(metal);
  return mesh;
}

}  // namespace geometry

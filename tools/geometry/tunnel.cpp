// "Tunnel1": a square tunnel along +z that ends in a shaft rising at z = 6100. Every panel has
// its own four corners, so the lighting shows the panels flat.
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr double kHalfWidth = 70, kFloor = -20, kCeiling = 100;
constexpr double kStart = -200, kShaftNear = 6040, kShaftFar = 6160, kShaftTop = 2100;
constexpr int kRunSegments = 30, kShaftSegments = 13;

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

  // The bottom of the shaft, open towards the tunnel.
  const double depth = kShaftFar - kShaftNear;
  Panel(mesh, {-kHalfWidth, kFloor, kShaftNear}, {width, 0, 0}, {0, 0, depth}, {0, 1, 0});
  Panel(mesh, {-kHalfWidth, kFloor, kShaftNear}, {0, 0, depth}, {0, height, 0}, {1, 0, 0});
  Panel(mesh, {kHalfWidth, kFloor, kShaftNear}, {0, 0, depth}, {0, height, 0}, {-1, 0, 0});
  Panel(mesh, {-kHalfWidth, kFloor, kShaftFar}, {width, 0, 0}, {0, height, 0}, {0, 0, -1});
  // Its walls above the tunnel's ceiling, up to the lid.
  const double rise = (kShaftTop - kCeiling) / kShaftSegments;
  for (int s = 0; s < kShaftSegments; ++s) {
    const double y = kCeiling + s * rise;
    Panel(mesh, {-kHalfWidth, y, kShaftNear}, {width, 0, 0}, {0, rise, 0}, {0, 0, 1});
    Panel(mesh, {-kHalfWidth, y, kShaftFar}, {width, 0, 0}, {0, rise, 0}, {0, 0, -1});
    Panel(mesh, {-kHalfWidth, y, kShaftNear}, {0, 0, depth}, {0, rise, 0}, {1, 0, 0});
    Panel(mesh, {kHalfWidth, y, kShaftNear}, {0, 0, depth}, {0, rise, 0}, {-1, 0, 0});
  }
  Panel(mesh, {-kHalfWidth, kShaftTop, kShaftNear}, {width, 0, 0}, {0, 0, depth}, {0, -1, 0});

  Material metal;
  metal.power = 20;
  metal.sr = metal.sg = metal.sb = 0.898;
  metal.texture = "metal1.bmp";
  mesh.materials.push_back(metal);
  return mesh;
}

}  // namespace geometry

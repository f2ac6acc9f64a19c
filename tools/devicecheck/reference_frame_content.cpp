/*
 * Computes the reference frame's textures, geometry and matrices from formulas and constants, so
 * the picture depends on no asset file. Changing a number here changes the rendered frame.
 */
#include "tools/devicecheck/reference_frame_content.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kSegments = 64, kSides = 32;

// The scale is the same on all axes, so scaling before or after the rotation gives the same
// matrix.
Matrix4 ScaledRotation(float scale, void (*rotate)(Matrix4&, float), float angle) {
  Matrix4 scaling, rotation, world;
  SetScale(scaling, scale, scale, scale);
  rotate(rotation, angle);
  MultiplyMatrix(world, scaling, rotation);
  return world;
}

}  // namespace

std::uint32_t PatternTexel(int x, int y) {
  // Each channel wraps at 256. Texel (200, 3) has red 200 ^ 3 = 203, green 400 - 256 = 144 and
  // blue 9.
  return 0xFF000000u | (static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16) |
         (static_cast<std::uint32_t>((x * 2) & 0xFF) << 8) | static_cast<std::uint32_t>((y * 3) & 0xFF);
}

// Squares are 32 texels wide: (0, 0) is white, (32, 0) grey and (32, 32) white again.
std::uint32_t CheckerTexel(int x, int y) { return ((x / 32 + y / 32) % 2 == 0) ? 0xFFFFFFFFu : 0xFF606060u; }

void BuildReferenceBackdrop(ScreenVertex (&vertices)[4]) {
  constexpr float kWidth = kReferenceWidth, kHeight = kReferenceHeight;
  // The order bottom left, top left, bottom right, top right lets a four-vertex strip cover the
  // rectangle with two triangles.
  vertices[0] = {0.0f, kHeight, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0.0f, 1.0f};
  vertices[1] = {0.0f, 0.0f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0.0f, 0.0f};
  vertices[2] = {kWidth, kHeight, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1.0f, 1.0f};
  vertices[3] = {kWidth, 0.0f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1.0f, 0.0f};
}

void BuildReferenceTorus(std::vector<MeshVertex>& vertices, std::vector<WORD>& indices) {
  constexpr float kMajor = 70.0f, kMinor = 19.0f;
  constexpr double kTau = 2.0 * std::numbers::pi;
  vertices.clear();
  indices.clear();
  for (int i = 0; i < kSegments; ++i) {
    const double a = kTau * i / kSegments;
    for (int j = 0; j < kSides; ++j) {
      const double b = kTau * j / kSides;
      // Distance from the axis runs from 89 on the outside to 51 on the inside.
      const double ring = kMajor + kMinor * std::cos(b);
      vertices.push_back(MeshVertex{static_cast<float>(ring * std::cos(a)), static_cast<float>(kMinor * std::sin(b)),
                                    static_cast<float>(ring * std::sin(a)),
                                    static_cast<float>(std::cos(b) * std::cos(a)), static_cast<float>(std::sin(b)),
                                    static_cast<float>(std::cos(b) * std::sin(a)), 4.0f * i / kSegments,
                                    2.0f * j / kSides});
    }
  }
  // The modulo joins the last segment and side to the first, so no vertices are repeated. The 64 x
  // 32 = 2048 vertices fit a WORD index.
  auto index = [](int i, int j) { return static_cast<WORD>((i % kSegments) * kSides + (j % kSides)); };
  for (int i = 0; i < kSegments; ++i)
    for (int j = 0; j < kSides; ++j) {
      indices.insert(indices.end(), {index(i, j), index(i, j + 1), index(i + 1, j + 1)});
      indices.insert(indices.end(), {index(i, j), index(i + 1, j + 1), index(i + 1, j)});
    }
}

Matrix4 ReferenceView() {
  Matrix4 view;
  BuildLookAt(view, Vec3(0.0f, 60.0f, -290.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
  return view;
}

Matrix4 ReferenceProjection() {
  Matrix4 projection;
  BuildProjection(projection, std::numbers::pi_v<float> / 4.0f, 1.0f, 1.0f, 5000.0f);
  return projection;
}

Matrix4 LitTorusWorld() { return ScaledRotation(1.8f, SetRotationY, 0.3f); }

// The outer radius becomes 89 x 2.4 = 213.6, less than the camera's distance of about 296, so the
// torus stays clear of the eye.
Matrix4 AdditiveTorusWorld() { return ScaledRotation(2.4f, SetRotationX, 1.0f); }

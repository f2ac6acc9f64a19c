#pragma once
// Triangle setup: winding and culling, fixed-point edge functions with the top-left fill rule,
// the pixel bounds, and the planes along which depth and the varyings are interpolated.

#include <cstdint>

#include "platform/d3d/vertex_processing.h"

constexpr int kSubpixelBits = 8;

// E(x, y) = a·x + b·y + c at the sample point of pixel (x, y). A pixel is inside the edge when
// E > 0, or E = 0 on a top or left edge, so a pixel on an edge shared by two triangles is drawn once.
struct EdgeFunction {
  std::int64_t a, b, c;
  bool topLeft;
};

// value(x, y) = c + dx·x + dy·y at the sample point of pixel (x, y).
struct Plane {
  double c, dx, dy;
  double At(double x, double y) const { return c + dx * x + dy * y; }
};

enum class CullMode { None, Clockwise, CounterClockwise };

struct ScissorRect {
  int left, top, right, bottom;  // right and bottom exclusive
};

struct SetupOptions {
  CullMode cull;
  bool perspective;  // varyings interpolated as varying·rhw and divided per pixel
  ScissorRect scissor;
  float textureWidth, textureHeight;  // for choosing between the magnification and minification filter
  // False when only the texture coordinates' planes are read (the fused kernels shade colour from
  // screenColour): the colour and specular planes are then left unset.
  bool colourPlanes = true;
};

struct TriangleSetup {
  EdgeFunction edges[3];
  int minX, maxX, minY, maxY;  // inclusive pixel bounds inside the scissor
  Plane z;
  Plane rhw;
  Plane varyings[kVaryingCount];
  // Diffuse blue, green, red and alpha (0..255) linear in screen space, as four planes side by
  // side, for the fused kernels, which shade colour without perspective correction (Gouraud
  // shading across small triangles).
  struct {
    alignas(16) float c[4];
    alignas(16) float dx[4];
    alignas(16) float dy[4];
  } screenColour;
  // Whole texture repeats, in texels, that make every texture coordinate of the triangle (less
  // half a texel) positive: adding them changes no texel that wrap addressing picks.
  double textureOffsetU, textureOffsetV;
  bool perspective;
  bool minified;  // more than one texel per pixel
};

// False when the triangle covers no pixel: zero area, culled, or outside the scissor.
bool SetupTriangle(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, const SetupOptions& options,
                   TriangleSetup* setup);

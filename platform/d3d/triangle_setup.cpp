/*
 * Turns three screen vertices into pixel bounds, edge functions and the planes that give depth,
 * texture coordinates and colour at a pixel. Corners are first snapped to the subpixel grid, and
 * coverage and planes are both derived from those snapped positions, so they agree. The sign of
 * the area decides culling, after which the corners are put into clockwise order for everything
 * that follows. Colour is also kept as plain screen-space floats in blue, green, red, alpha order,
 * with a shortcut for flat triangles.
 */
#include "platform/d3d/triangle_setup.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/span_stepping.h"

namespace {

constexpr double kSubpixelScale = 1 << kSubpixelBits;

EdgeFunction MakeEdge(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  const std::int64_t dx = bx - ax, dy = by - ay;
  EdgeFunction edge;
  // For whole pixels X and Y, a·X + b·Y + c is the cross product of the edge with the vector from
  // its start, in squared subpixels. It is zero on the line and positive on the triangle's side
  // once the corners run clockwise.
  edge.a = -dy * (1 << kSubpixelBits);
  edge.b = dx * (1 << kSubpixelBits);
  edge.c = dy * ax - dx * ay;
  // With y down and clockwise order, an edge going up is on the left and a level one going right
  // is on top. Neighbours run a shared edge in opposite directions, so just one of them has it
  // flagged.
  edge.topLeft = dy < 0 || (dy == 0 && dx > 0);
  return edge;
}

// Solves f = c + dx·x + dy·y through three corners; inverseArea is one over twice the signed area
// in pixels. Corners (0,0), (4,0), (0,4) with values 0, 8, 0 give dx = 8 · 4 / 16 = 2 and dy = 0.
Plane MakePlane(double f0, double f1, double f2, double x0, double y0, double x1, double y1, double x2, double y2,
                double inverseArea) {
  Plane plane;
  plane.dx = ((f1 - f0) * (y2 - y0) - (f2 - f0) * (y1 - y0)) * inverseArea;
  plane.dy = ((f2 - f0) * (x1 - x0) - (f1 - f0) * (x2 - x0)) * inverseArea;
  plane.c = f0 - plane.dx * x0 - plane.dy * y0;
  return plane;
}

// To the nearest integer, halves to even as on every target, without a library call on x86-64.
// Coordinates are inside the guard band.
std::int64_t RoundToInteger(double value) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(value));
#else
  return std::llrint(value);
#endif
}

// The smallest number of whole repeats of size that lifts lowest above zero by at least one texel.
double RepeatsAbove(double lowest, float size) {
  constexpr double kFarthest = 1 << 24;
  // Written as negated tests so that NaN also ends here. For size 64, a lowest of −130 gives 3
  // repeats, 192, and lands on 62; a lowest of 100 gives −64 and lands on 36.
  if (!(size > 0.0f) || !(std::fabs(lowest) < kFarthest)) return 0.0;
  return (span_stepping::Floor(-lowest / size) + 1.0) * size;
}

// Sets the screen colour flat and answers true when all four diffuse channels are the same at
// every corner (unlit and untinted meshes), tested at once for the four.
bool SetFlatColour(const RasterVertex* const v[3], TriangleSetup* setup) {
#if defined(__SSE2__)
  static_assert(kGreen == kRed + 1 && kBlue == kRed + 2 && kAlpha == kRed + 3, "red, green, blue, alpha in a row");
  auto blueGreenRedAlpha = [&](int i) {
    const __m128 rgba = _mm_loadu_ps(&v[i]->varyings[kRed]);
    return _mm_shuffle_ps(rgba, rgba, _MM_SHUFFLE(3, 0, 1, 2));
  };
  const __m128 first = blueGreenRedAlpha(0);
  const __m128 same = _mm_and_ps(_mm_cmpeq_ps(first, blueGreenRedAlpha(1)), _mm_cmpeq_ps(first, blueGreenRedAlpha(2)));
  // One differing channel, or a NaN, sends all four to the general path, with setup still
  // untouched.
  if (_mm_movemask_ps(same) != 0xF) return false;
  // These aligned stores need the colour arrays on 16-byte boundaries.
  _mm_store_ps(setup->screenColour.c, first);
  _mm_store_ps(setup->screenColour.dx, _mm_setzero_ps());
  _mm_store_ps(setup->screenColour.dy, _mm_setzero_ps());
  return true;
#else
  (void)v;
  (void)setup;
  return false;
#endif
}

}  // namespace

// A false result means no area after snapping, a culled side or no pixel within the bounds; in the
// last case the bounds have already been overwritten.
bool SetupTriangle(const RasterVertex& v0, const RasterVertex& in1, const RasterVertex& in2,
                   const SetupOptions& options, TriangleSetup* setup) {
  const RasterVertex* v[3] = {&v0, &in1, &in2};
  std::int64_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = RoundToInteger(static_cast<double>(v[i]->x) * kSubpixelScale);
    y[i] = RoundToInteger(static_cast<double>(v[i]->y) * kSubpixelScale);
  }
  // Twice the signed area; positive for triangles that run clockwise on the screen (y down).
  const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return false;
  if (options.cull == CullMode::Clockwise && area > 0) return false;
  if (options.cull == CullMode::CounterClockwise && area < 0) return false;
  if (area < 0) {
    // Vertices and snapped positions must be swapped together, or attributes would belong to the
    // wrong corners.
    std::swap(v[1], v[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }

  const std::int64_t minXf = std::min({x[0], x[1], x[2]}), maxXf = std::max({x[0], x[1], x[2]});
  const std::int64_t minYf = std::min({y[0], y[1], y[2]}), maxYf = std::max({y[0], y[1], y[2]});
  constexpr std::int64_t kRoundUp = (1 << kSubpixelBits) - 1;
  // First bounds round up and last ones down, to whole pixels inside the triangle's box. With 4
  // subpixel bits, for instance, 33 to 70 gives pixels 3 to 4. The scissor's right and bottom are
  // exclusive.
  setup->minX = static_cast<int>(std::max<std::int64_t>((minXf + kRoundUp) >> kSubpixelBits, options.scissor.left));
  setup->maxX = static_cast<int>(std::min<std::int64_t>(maxXf >> kSubpixelBits, options.scissor.right - 1));
  setup->minY = static_cast<int>(std::max<std::int64_t>((minYf + kRoundUp) >> kSubpixelBits, options.scissor.top));
  setup->maxY = static_cast<int>(std::min<std::int64_t>(maxYf >> kSubpixelBits, options.scissor.bottom - 1));
  if (setup->minX > setup->maxX || setup->minY > setup->maxY) return false;

  setup->edges[0] = MakeEdge(x[0], y[0], x[1], y[1]);
  setup->edges[1] = MakeEdge(x[1], y[1], x[2], y[2]);
  setup->edges[2] = MakeEdge(x[2], y[2], x[0], y[0]);

  // Planes from the snapped positions, in pixels.
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(x[i]) / kSubpixelScale;
    py[i] = static_cast<double>(y[i]) / kSubpixelScale;
  }
  // area keeps its sign from before the swap, so its magnitude is what matches the reordered
  // corners.
  const double inverseArea = kSubpixelScale * kSubpixelScale / static_cast<double>(std::llabs(area));
  auto plane = [&](double f0, double f1, double f2) {
    return MakePlane(f0, f1, f2, px[0], py[0], px[1], py[1], px[2], py[2], inverseArea);
  };
  setup->z = plane(v[0]->z, v[1]->z, v[2]->z);
  setup->perspective = options.perspective;
  // Without colour planes, the varyings after kV are left unwritten.
  const int varyingCount = options.colourPlanes ? kVaryingCount : kV + 1;
  if (options.perspective) {
    // An attribute times rhw is linear across the screen, so dividing by the interpolated rhw
    // gives it back in perspective.
    setup->rhw = plane(v[0]->rhw, v[1]->rhw, v[2]->rhw);
    for (int k = 0; k < varyingCount; ++k)
      setup->varyings[k] = plane(static_cast<double>(v[0]->varyings[k]) * v[0]->rhw,
                                 static_cast<double>(v[1]->varyings[k]) * v[1]->rhw,
                                 static_cast<double>(v[2]->varyings[k]) * v[2]->rhw);
  } else {
    setup->rhw = Plane{1.0, 0.0, 0.0};
    for (int k = 0; k < varyingCount; ++k)
      setup->varyings[k] = plane(v[0]->varyings[k], v[1]->varyings[k], v[2]->varyings[k]);
  }

  static constexpr Varying kColourOrder[4] = {kBlue, kGreen, kRed, kAlpha};
  if (!SetFlatColour(v, setup)) {
    for (int c = 0; c < 4; ++c) {
      const Varying k = kColourOrder[c];
      const float f0 = v[0]->varyings[k], f1 = v[1]->varyings[k], f2 = v[2]->varyings[k];
      // A channel the same at every corner (lit meshes' alpha) is flat.
      const Plane colour = f0 == f1 && f0 == f2 ? Plane{f0, 0.0, 0.0} : plane(f0, f1, f2);
      setup->screenColour.c[c] = static_cast<float>(colour.c);
      setup->screenColour.dx[c] = static_cast<float>(colour.dx);
      setup->screenColour.dy[c] = static_cast<float>(colour.dy);
    }
  }

  // Texels per pixel from the areas the triangle covers in texture space and on the screen.
  const double tu[3] = {v[0]->varyings[kU] * options.textureWidth, v[1]->varyings[kU] * options.textureWidth,
                        v[2]->varyings[kU] * options.textureWidth};
  const double tv[3] = {v[0]->varyings[kV] * options.textureHeight, v[1]->varyings[kV] * options.textureHeight,
                        v[2]->varyings[kV] * options.textureHeight};
  // Both areas are doubled, so they compare directly; the result is one average for the whole
  // triangle.
  const double texelArea = std::fabs((tu[1] - tu[0]) * (tv[2] - tv[0]) - (tu[2] - tu[0]) * (tv[1] - tv[0]));
  const double pixelArea = static_cast<double>(std::llabs(area)) / (kSubpixelScale * kSubpixelScale);
  setup->minified = texelArea > pixelArea;
  // Taking off one texel first keeps the shifted coordinates more than a texel above zero at every
  // corner.
  setup->textureOffsetU = RepeatsAbove(std::min({tu[0], tu[1], tu[2]}) - 1.0, options.textureWidth);
  setup->textureOffsetV = RepeatsAbove(std::min({tv[0], tv[1], tv[2]}) - 1.0, options.textureHeight);
  return true;
}

#pragma once
// Clipping a triangle in clip space against the near and far planes, w > 0 and the guard band,
// so that nothing behind the eye or unreasonably far off screen reaches the rasterizer.

#include "platform/d3d/vertex_processing.h"

// A triangle clipped by all seven planes has at most 3 + 7 corners.
constexpr int kMaxClippedVertices = 10;

// Writes the corners of the clipped polygon, in the triangle's winding, to out and returns their
// number: 0 when nothing is left, else at least 3.
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ViewportMapping& viewport,
                 ClipVertex out[kMaxClippedVertices]);

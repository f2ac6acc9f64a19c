#pragma once
// Rasterization: the pixels a set-up triangle covers, row by row, as spans. Each span is solved
// exactly from the three edge functions, so coverage follows the fill rule with no per-pixel tests.

#include <algorithm>

#include "platform/d3d/triangle_setup.h"

// Calls drawSpan(y, x0, x1) for each row with covered pixels x0 <= x < x1.
template <typename DrawSpan>
void RasterizeTriangle(const TriangleSetup& triangle, DrawSpan&& drawSpan);

namespace rasterizer_detail {

inline std::int64_t FloorDivide(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

}  // namespace rasterizer_detail

template <typename DrawSpan>
void RasterizeTriangle(const TriangleSetup& triangle, DrawSpan&& drawSpan) {
  using rasterizer_detail::FloorDivide;
  for (int y = triangle.minY; y <= triangle.maxY; ++y) {
    std::int64_t left = triangle.minX, right = triangle.maxX;
    for (const EdgeFunction& edge : triangle.edges) {
      // Inside: a·x + row >= 0, with row lowered by one off top-left edges so that E = 0 fails.
      const std::int64_t row = edge.b * y + edge.c - (edge.topLeft ? 0 : 1);
      if (edge.a > 0) {
        left = std::max(left, -FloorDivide(row, edge.a));
      } else if (edge.a < 0) {
        right = std::min(right, FloorDivide(row, -edge.a));
      } else if (row < 0) {
        right = left - 1;
      }
    }
    if (left <= right) drawSpan(y, static_cast<int>(left), static_cast<int>(right) + 1);
  }
}

#pragma once
// Rasterization: the pixels a set-up triangle covers, row by row, as spans. Each span is solved
// exactly from the three edge functions, so coverage follows the fill rule with no per-pixel tests.

#include <algorithm>

#include "platform/d3d/triangle_setup.h"

// Calls drawSpan(y, x0, x1) for each row with covered pixels x0 <= x < x1.
template <typename DrawSpan>
void RasterizeTriangle(const TriangleSetup& triangle, DrawSpan&& drawSpan);

// The same for the rows firstY to lastY (inclusive) only.
template <typename DrawSpan>
void RasterizeTriangleRows(const TriangleSetup& triangle, int firstY, int lastY, DrawSpan&& drawSpan);

namespace rasterizer_detail {

// floor(value / denominator) along one edge, row after row: the first row is divided, the
// following ones are stepped by quotient and remainder, so that no row needs a division.
class EdgeWalk {
 public:
  // value = rowValue at the first row, rising by rowStep per row; denominator > 0.
  void Start(std::int64_t rowValue, std::int64_t rowStep, std::int64_t denominator) {
    this->denominator = denominator;
    Divide(rowValue, &quotient, &remainder);
    Divide(rowStep, &stepQuotient, &stepRemainder);
  }
  std::int64_t Quotient() const { return quotient; }
  // Without a branch: whether the remainder carries follows the edge's slope, not a pattern.
  void NextRow() {
    quotient += stepQuotient;
    remainder += stepRemainder;
    const std::int64_t carry = remainder >= denominator;
    quotient += carry;
    remainder -= denominator & -carry;
  }

 private:
  void Divide(std::int64_t value, std::int64_t* q, std::int64_t* r) const {
    *q = value / denominator;
    *r = value % denominator;
    if (*r < 0) {
      *r += denominator;
      --*q;
    }
  }
  std::int64_t denominator = 1, quotient = 0, remainder = 0, stepQuotient = 0, stepRemainder = 0;
};

}  // namespace rasterizer_detail

template <typename DrawSpan>
void RasterizeTriangle(const TriangleSetup& triangle, DrawSpan&& drawSpan) {
  RasterizeTriangleRows(triangle, triangle.minY, triangle.maxY, drawSpan);
}

template <typename DrawSpan>
void RasterizeTriangleRows(const TriangleSetup& triangle, int firstY, int lastY, DrawSpan&& drawSpan) {
  using rasterizer_detail::EdgeWalk;
  firstY = std::max(firstY, triangle.minY);
  lastY = std::min(lastY, triangle.maxY);
  // Inside an edge: a·x + row >= 0, with row lowered by one off top-left edges so that E = 0
  // fails. a > 0 bounds the span on the left at −floor(row / a), a < 0 on the right at
  // floor(row / −a); a = 0 keeps or empties the whole row by the sign of row.
  EdgeWalk walks[3];
  for (int i = 0; i < 3; ++i) {
    const EdgeFunction& edge = triangle.edges[i];
    const std::int64_t row = edge.b * firstY + edge.c - (edge.topLeft ? 0 : 1);
    walks[i].Start(row, edge.b, edge.a != 0 ? (edge.a > 0 ? edge.a : -edge.a) : 1);
  }
  for (int y = firstY; y <= lastY; ++y) {
    std::int64_t left = triangle.minX, right = triangle.maxX;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t a = triangle.edges[i].a, bound = walks[i].Quotient();
      if (a > 0)
        left = std::max(left, -bound);
      else if (a < 0)
        right = std::min(right, bound);
      else if (bound < 0)
        right = left - 1;
      walks[i].NextRow();
    }
    if (left <= right) drawSpan(y, static_cast<int>(left), static_cast<int>(right) + 1);
  }
}

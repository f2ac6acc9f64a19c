#pragma once
// Rasterization: the pixels a set-up triangle covers, row by row, as spans. Each span is solved
// exactly from the three edge functions, so coverage follows the fill rule with no per-pixel tests.

#include <algorithm>

#include "platform/d3d/triangle_setup.h"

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

// The covered spans of rows firstY to lastY, one row at a time:
//   for (int y, x0, x1; rows.Next(&y, &x0, &x1);) ...
// Inside an edge: a·x + b·y + c' >= 0, with c' = c − 1 off top-left edges so that E = 0 fails.
// Along a row, a > 0 bounds the span on the left at −floor((b·y + c') / a) and a < 0 on the
// right at floor((b·y + c') / −a); a level edge (a = 0) bounds the rows instead.
class TriangleRows {
 public:
  TriangleRows(const TriangleSetup& triangle, int firstY, int lastY)
      : y(std::max(firstY, triangle.minY)), lastY(std::min(lastY, triangle.maxY)),
        minX(triangle.minX), maxX(triangle.maxX) {
    for (const EdgeFunction& edge : triangle.edges) {
      if (edge.a != 0) continue;
      const std::int64_t c = Offset(edge);
      if (edge.b > 0)
        y = static_cast<int>(std::max<std::int64_t>(y, -FloorDivide(c, edge.b)));
      else if (edge.b < 0)
        this->lastY = static_cast<int>(std::min<std::int64_t>(this->lastY, FloorDivide(c, -edge.b)));
      else if (c < 0)
        this->lastY = y - 1;
    }
    // Edges of a triangle rise as much as they fall, so one bounds the left and one the right;
    // the third may bound either, or only the rows.
    bool haveLeft = false, haveRight = false;
    for (const EdgeFunction& edge : triangle.edges) {
      if (edge.a == 0) continue;
      const std::int64_t row = edge.b * y + Offset(edge);
      const bool left = edge.a > 0;
      EdgeWalk* walk = &third;
      if (left && !haveLeft) {
        walk = &leftEdge;
        haveLeft = true;
      } else if (!left && !haveRight) {
        walk = &rightEdge;
        haveRight = true;
      } else {
        thirdLeft = left;
        thirdRight = !left;
      }
      walk->Start(row, edge.b, left ? edge.a : -edge.a);
    }
    if (!haveLeft || !haveRight) this->lastY = y - 1;
  }

  // Inlined into the kernels: their loop over rows is this loop.
  [[gnu::always_inline]] bool Next(int* row, int* x0, int* x1) {
    while (y <= lastY) {
      const std::int64_t thirdBound = third.Quotient();
      const std::int64_t left = std::max({minX, -leftEdge.Quotient(), thirdLeft ? -thirdBound : minX});
      const std::int64_t right = std::min({maxX, rightEdge.Quotient(), thirdRight ? thirdBound : maxX});
      leftEdge.NextRow();
      rightEdge.NextRow();
      third.NextRow();
      const int current = y++;
      if (left <= right) {
        *row = current;
        *x0 = static_cast<int>(left);
        *x1 = static_cast<int>(right) + 1;
        return true;
      }
    }
    return false;
  }

 private:
  using EdgeWalk = rasterizer_detail::EdgeWalk;
  // c', the edge's constant as the fill rule takes it.
  static std::int64_t Offset(const EdgeFunction& edge) { return edge.c - (edge.topLeft ? 0 : 1); }
  // floor(value / denominator) for denominator > 0.
  static std::int64_t FloorDivide(std::int64_t value, std::int64_t denominator) {
    const std::int64_t quotient = value / denominator;
    return quotient - (quotient * denominator > value);
  }
  EdgeWalk leftEdge, rightEdge, third;
  bool thirdLeft = false, thirdRight = false;
  int y, lastY;
  std::int64_t minX, maxX;
};

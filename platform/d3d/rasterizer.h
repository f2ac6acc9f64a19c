#pragma once
// Rasterization: the pixels a set-up triangle covers, row by row, as spans. Each span is solved
// exactly from the three edge functions, so coverage follows the fill rule with no per-pixel tests.

#include <algorithm>

#include "platform/d3d/triangle_setup.h"

// The covered spans of rows firstY to lastY, one row at a time:
//   for (int y, x0, x1; rows.Next(&y, &x0, &x1);) ...
// Inside an edge: a·x + b·y + c' >= 0, with c' = c − 1 off top-left edges so that E = 0 fails.
// Along a row, a > 0 bounds the span on the left at −floor((b·y + c') / a) and a < 0 on the
// right at floor((b·y + c') / −a); a level edge (a = 0) bounds the rows instead.
class TriangleRows {
 public:
  // Inlined into the kernels as well, so that a call does not make them set aside their
  // registers for every triangle.
  [[gnu::always_inline]] TriangleRows(const TriangleSetup& triangle, int firstY, int lastY)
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
      int lane = 2;
      if (left && !haveLeft) {
        lane = 0;
        haveLeft = true;
      } else if (!left && !haveRight) {
        lane = 1;
        haveRight = true;
      } else {
        thirdLeft = left;
        thirdRight = !left;
      }
      // floor(value / denominator) row after row: the first row is divided, the following ones
      // are stepped by quotient and remainder, so that no row needs a division.
      const std::int64_t divisor = left ? edge.a : -edge.a;
      std::int64_t q, r, stepQ, stepR;
      FloorDivide(row, divisor, &q, &r);
      FloorDivide(edge.b, divisor, &stepQ, &stepR);
      quotient[lane] = q;
      remainder[lane] = r;
      stepQuotient[lane] = stepQ;
      stepRemainder[lane] = stepR;
      denominator[lane] = divisor;
    }
    if (!haveLeft || !haveRight) this->lastY = y - 1;
  }

  // Inlined into the kernels: their loop over rows is this loop.
  [[gnu::always_inline]] bool Next(int* row, int* x0, int* x1) {
    while (y <= lastY) {
      const std::int64_t thirdBound = quotient[2];
      const std::int64_t left = std::max({minX, -quotient[0], thirdLeft ? -thirdBound : minX});
      const std::int64_t right = std::min({maxX, quotient[1], thirdRight ? thirdBound : maxX});
      // The three edges' next row at once; a remainder that reaches the denominator carries.
      quotient += stepQuotient;
      remainder += stepRemainder;
      const Lanes carry = remainder >= denominator;  // −1 where it carries
      quotient -= carry;
      remainder -= denominator & carry;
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
  // c', the edge's constant as the fill rule takes it.
  static std::int64_t Offset(const EdgeFunction& edge) { return edge.c - (edge.topLeft ? 0 : 1); }
  // floor(value / denominator) and the remainder, 0 ≤ remainder < denominator, for denominator > 0.
  static void FloorDivide(std::int64_t value, std::int64_t denominator, std::int64_t* quotient,
                          std::int64_t* remainder) {
    *quotient = value / denominator;
    *remainder = value % denominator;
    if (*remainder < 0) {
      *remainder += denominator;
      --*quotient;
    }
  }
  static std::int64_t FloorDivide(std::int64_t value, std::int64_t denominator) {
    std::int64_t quotient, remainder;
    FloorDivide(value, denominator, &quotient, &remainder);
    return quotient;
  }
  // The left, right and third edge's walks side by side, so that one vector step moves all three.
  using Lanes = std::int64_t __attribute__((vector_size(32)));
  Lanes quotient{}, remainder{}, stepQuotient{}, stepRemainder{}, denominator{1, 1, 1, 1};
  bool thirdLeft = false, thirdRight = false;
  int y, lastY;
  std::int64_t minX, maxX;
};

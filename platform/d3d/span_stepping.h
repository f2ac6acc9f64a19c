#pragma once
// Fixed-point stepping along a span, shared by the staged and the fused span kernels: values at
// the ends of a run of pixels and the rounded step between neighbours.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/d3d/pixel_ops.h"

namespace span_stepping {

constexpr double kFixedOne = 65536.0;
// Texture coordinates are kept within this many texels of the texture so that 16.16 values fit.
constexpr double kLargestTexel = 16384.0;

inline std::int32_t ToFixed(double value) {
  value = std::clamp(value, -kLargestTexel, kLargestTexel);
  return static_cast<std::int32_t>(value * kFixedOne + (value >= 0.0 ? 0.5 : -0.5));
}

inline double Floor(double value) {
  const double truncated = static_cast<double>(static_cast<std::int64_t>(value));
  return truncated > value ? truncated - 1.0 : truncated;
}

// A texture coordinate in texels as 16.16 fixed point, moved by whole texture repeats towards the
// texture so that it fits the fixed-point range.
inline std::int32_t WrappedTexel(double value, int size, double inverseSize) {
  constexpr double kFar = 1e12;
  if (!(std::fabs(value) < kFar)) return 0;
  return ToFixed(value - Floor(value * inverseSize) * size);
}

struct Reciprocals {
  double of[kPixelRun + 1];
  constexpr Reciprocals() : of() {
    for (int n = 1; n <= kPixelRun; ++n) of[n] = 1.0 / n;
  }
};
inline constexpr Reciprocals kReciprocals;

inline double Divide(double value, int steps) {
  return steps <= kPixelRun ? value * kReciprocals.of[steps] : value / steps;
}

// The step from start to end over count pixels, rounded.
template <typename Integer>
inline Integer Step(Integer start, Integer end, int count) {
  if (count < 2) return 0;
  const double exact = Divide(static_cast<double>(static_cast<std::int64_t>(end) - start), count - 1);
  return static_cast<Integer>(static_cast<std::int64_t>(exact + (exact >= 0.0 ? 0.5 : -0.5)));
}

// The same, but never so far that count − 1 steps pass the end: for values that must stay in range.
template <typename Integer>
inline Integer BoundedStep(Integer start, Integer end, int count) {
  const std::int64_t difference = static_cast<std::int64_t>(end) - start;
  std::int64_t step = Step(start, end, count);
  const std::int64_t reached = step * (count - 1);
  if (difference >= 0 ? reached > difference : reached < difference) step += difference >= 0 ? -1 : 1;
  return static_cast<Integer>(step);
}

}  // namespace span_stepping

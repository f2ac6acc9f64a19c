/*
 * Plain component-wise helpers on Vec3 that take their inputs by reference and return new values.
 */
#pragma once
// The few vector operations the sheets need beyond render/math3d.h.

#include <cmath>

#include "render/math3d.h"

namespace sheet {

inline Vec3 Add(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 Subtract(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 Scale(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const Vec3& v) { return std::sqrt(LengthSquared(v)); }
// A zero vector comes back unchanged, which avoids dividing by zero; callers therefore cannot
// count on a result of length 1.
inline Vec3 Normalized(const Vec3& v) {
  const float length = Length(v);
  return length > 0.0f ? Scale(v, 1.0f / length) : v;
}

}  // namespace sheet

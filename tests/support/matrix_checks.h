#pragma once
// Comparing the matrices a scene computes or hands to the device.

#include <gtest/gtest.h>

#include <cstring>

#include "render/math3d.h"

inline bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof(Matrix4)) == 0; }

inline void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance, const char* what) {
  const float* a = &actual._11;
  const float* e = &expected._11;
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a[k], e[k], tolerance) << what << ", entry " << k;
}

// The row vector (p, 1) times m.
inline Vec3 TransformPoint(const Matrix4& m, Vec3 p) {
  return Vec3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
              p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

/*
 * Checks the matrix builders and the light and material setup against values worked out by hand.
 * Points are row vectors, so a matrix applies from the right and its fourth row holds the
 * translation. Builders that must fill a matrix, or must leave it alone when they refuse, are
 * given one filled with a marker value, so entries wrongly kept or overwritten show up.
 */
#include "render/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Row vector times matrix with w taken as 1. The fourth column is ignored and nothing is divided
// by w, so this suits rotations, translations and views but not projections.
Vec3 TransformPoint(const Vec3& p, const Matrix4& m) {
  return Vec3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
              p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

// Leaves out the fourth row, so a direction is turned but not moved.
Vec3 TransformDirection(const Vec3& d, const Matrix4& m) {
  return Vec3(d.x * m._11 + d.y * m._21 + d.z * m._31, d.x * m._12 + d.y * m._22 + d.z * m._32,
              d.x * m._13 + d.y * m._23 + d.z * m._33);
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Walks the sixteen entries as consecutive floats starting at _11.
Matrix4 Filled(float value) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) (&m._11)[i] = value;
  return m;
}

// Exact comparison without tolerance, for results that must come from the same arithmetic or must
// not have been touched. A NaN entry makes even a matrix and its own copy differ.
bool SameEntries(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i)
    if ((&a._11)[i] != (&b._11)[i]) return false;
  return true;
}

TEST(Rotation, TurnsAxesTheRightWay) {
  struct Case {
    void (*rotate)(Matrix4&, float);
    Vec3 from, to;
  };
  // A positive quarter turn takes +y to +z about x, +z to +x about y, and +x to +y about z. A turn
  // the other way would give the negated axis.
  const Case cases[] = {
      {SetRotationX, {0, 1, 0}, {0, 0, 1}},
      {SetRotationY, {0, 0, 1}, {1, 0, 0}},
      {SetRotationZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // The marker 9 shows whether the function writes the zeros and the one itself instead of
    // relying on an identity matrix.
    Matrix4 m = Filled(9.0f);
    c.rotate(m, kPi / 2);
    ExpectNear(TransformPoint(c.from, m), c.to);
    EXPECT_EQ(m._44, 1.0f);
    EXPECT_EQ(m._41, 0.0f);
    EXPECT_EQ(m._14, 0.0f);
  }
}

TEST(MultiplyMatrix, AppliesTheFirstOperandFirst) {
  Matrix4 rotate, translate, product;
  SetRotationZ(rotate, kPi / 2);
  SetIdentity(translate);
  translate._41 = 5.0f;
  // The reverse order would move (1, 0, 0) to (6, 0, 0) and then turn it to (0, 6, 0).
  MultiplyMatrix(product, rotate, translate);
  // (1, 0, 0) turns to (0, 1, 0), then moves to (5, 1, 0).
  ExpectNear(TransformPoint(Vec3(1, 0, 0), product), Vec3(5, 1, 0));
}

TEST(MultiplyMatrix, DestinationMayBeEitherOperand) {
  Matrix4 a, b;
  SetRotationX(a, 0.7f);
  a._41 = 3.0f;
  a._43 = -2.0f;
  SetRotationY(b, -1.3f);
  b._42 = 4.0f;

  // References computed into separate matrices. The operands turn about different axes, so the two
  // products differ and a swapped order cannot pass. Writing entries straight into a destination
  // that is also an operand would spoil values still to be read.
  Matrix4 expectedAB, expectedBA;
  MultiplyMatrix(expectedAB, a, b);
  MultiplyMatrix(expectedBA, b, a);

  Matrix4 first = a;
  MultiplyMatrix(first, first, b);
  EXPECT_TRUE(SameEntries(first, expectedAB));

  Matrix4 second = a;
  MultiplyMatrix(second, b, second);
  EXPECT_TRUE(SameEntries(second, expectedBA));

  Matrix4 square = a, expectedSquare;
  MultiplyMatrix(expectedSquare, a, a);
  MultiplyMatrix(square, square, square);
  EXPECT_TRUE(SameEntries(square, expectedSquare));
}

TEST(BuildLookAt, PutsTheEyeAtTheOriginLookingDownZ) {
  struct Case {
    Vec3 eye, target, up;
  };
  // Apart from the first, the up vectors are not at right angles to the view, so the builder has
  // to straighten them.
  const Case cases[] = {
      {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}},
      {{180, 21, -150}, {-20, 5, 30}, {0, 1, 0}},
      {{3, -4, 5}, {3, 10, 5.5f}, {1, 0, 0}},
      {{-50, 60, 70}, {0, 0, 0}, {0.2f, 0.9f, -0.1f}},
  };
  for (const Case& c : cases) {
    Matrix4 m;
    ASSERT_EQ(BuildLookAt(m, c.eye, c.target, c.up), S_OK);
    ExpectNear(TransformPoint(c.eye, m), Vec3(0, 0, 0), 1e-3f);
    const Vec3 offset(c.target.x - c.eye.x, c.target.y - c.eye.y, c.target.z - c.eye.z);
    // The target must land straight ahead at its true distance: in the first case the eye is 10
    // away, giving (0, 0, 10).
    ExpectNear(TransformPoint(c.target, m), Vec3(0, 0, std::sqrt(LengthSquared(offset))), 1e-3f);
    // The given up vector lands in the upper half of the picture plane, with no sideways part.
    const Vec3 up = TransformDirection(c.up, m);
    EXPECT_GT(up.y, 0.0f);
    EXPECT_NEAR(up.x, 0.0f, 1e-5f);
    // A fourth column of 0, 0, 0, 1 keeps w at 1, which TransformPoint takes for granted.
    EXPECT_EQ(m._14, 0.0f);
    EXPECT_EQ(m._24, 0.0f);
    EXPECT_EQ(m._34, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
  }
}

TEST(BuildLookAt, FallsBackWhenTheUpVectorIsUnusable) {
  Matrix4 m;
  // Up along the view direction: both (0, 1, 0) and then (0, 0, 1) are tried.
  ASSERT_EQ(BuildLookAt(m, Vec3(0, 0, 0), Vec3(0, 10, 0), Vec3(0, 1, 0)), S_OK);
  // The second column is the camera's up axis and the third its view direction. Looking along +y,
  // (0, 1, 0) has no part across the view, so (0, 0, 1) becomes up: _32 and _23 are 1.
  EXPECT_FLOAT_EQ(m._32, 1.0f);
  EXPECT_FLOAT_EQ(m._23, 1.0f);

  // No up vector at all, looking along +x: the world's y axis is up.
  ASSERT_EQ(BuildLookAt(m, Vec3(0, 0, 0), Vec3(5, 0, 0), Vec3(0, 0, 0)), S_OK);
  EXPECT_FLOAT_EQ(m._12, 0.0f);
  EXPECT_FLOAT_EQ(m._22, 1.0f);
  EXPECT_FLOAT_EQ(m._32, 0.0f);
}

TEST(BuildLookAt, RefusesADegenerateCameraAndLeavesTheMatrix) {
  const float nan = std::nanf("");
  struct Case {
    Vec3 eye, target;
  };
  // No distance at all, a distance too short to give a direction, and NaN. Comparisons with NaN
  // are false, so a plain "shorter than the limit" test would let the last one through.
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}},
      {{0, 0, 0}, {0, 0, 5e-7f}},
      {{nan, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Matrix4 m = Filled(7.0f);
    EXPECT_EQ(BuildLookAt(m, c.eye, c.target, Vec3(0, 1, 0)), E_INVALIDARG);
    EXPECT_TRUE(SameEntries(m, Filled(7.0f)));
  }
}

TEST(BuildProjection, RightAngleFieldOfView) {
  Matrix4 m;
  // Half of the field is π/4, whose cotangent is 1, hence the unit scales. _33 is far / (far -
  // near) = 5000/4999, and _43 is that times -near. _34 = 1 copies the depth into w for the later
  // division.
  ASSERT_EQ(BuildProjection(m, kPi / 2, 1.0f, 1.0f, 5000.0f), S_OK);
  EXPECT_FLOAT_EQ(m._11, 1.0f);
  EXPECT_FLOAT_EQ(m._22, 1.0f);
  EXPECT_FLOAT_EQ(m._33, 5000.0f / 4999.0f);
  EXPECT_FLOAT_EQ(m._43, -5000.0f / 4999.0f);
  EXPECT_EQ(m._34, 1.0f);
  EXPECT_EQ(m._44, 0.0f);
  EXPECT_EQ(m._12, 0.0f);
  EXPECT_EQ(m._41, 0.0f);
}

TEST(BuildProjection, AspectScalesOnlyTheHorizontal) {
  Matrix4 m;
  ASSERT_EQ(BuildProjection(m, kPi / 2, 0.75f, 1.0f, 100.0f), S_OK);
  // The aspect multiplies the horizontal scale, 0.75 × 1, so it is height over width, as in
  // 480/640.
  EXPECT_FLOAT_EQ(m._11, 0.75f);
  EXPECT_FLOAT_EQ(m._22, 1.0f);
}

TEST(BuildProjection, RefusesDegenerateFrustaAndLeavesTheMatrix) {
  struct Case {
    float fieldOfView, nearPlane, farPlane;
  };
  // The second row has the far plane in front of the near one. In the last, the float π is not
  // exact, so the sine is tiny but not zero and a comparison with exact zero would miss it.
  const Case cases[] = {
      {kPi / 4, 1.0f, 1.005f},  // planes closer than 0.01
      {kPi / 4, 5.0f, 4.995f},
      {0.0f, 1.0f, 100.0f},     // no field of view
      {2 * kPi, 1.0f, 100.0f},  // half angle π: sine about 0
  };
  for (const Case& c : cases) {
    Matrix4 m = Filled(3.0f);
    EXPECT_EQ(BuildProjection(m, c.fieldOfView, 1.0f, c.nearPlane, c.farPlane), E_INVALIDARG);
    EXPECT_TRUE(SameEntries(m, Filled(3.0f)));
  }
}

TEST(BuildProjection, MapsTheNearAndFarPlanesToDepthZeroAndOne) {
  Matrix4 m;
  ASSERT_EQ(BuildProjection(m, kPi / 4, 1.0f, 1.0f, 5000.0f), S_OK);
  for (const float z : {1.0f, 5000.0f}) {
    // Depth and w of the point (0, 0, z, 1). At z = 1 the two terms cancel to 0; at z = 5000 both
    // clipZ and clipW come to about 5000, so the quotient is 1.
    const float clipZ = z * m._33 + m._43;
    const float clipW = z * m._34 + m._44;
    EXPECT_NEAR(clipZ / clipW, z == 1.0f ? 0.0f : 1.0f, 1e-5f);
  }
}

TEST(Lights, PointLightsCarryPositionAsDirectionAndAnEndlessRange) {
  D3DLIGHT7 white, red;
  InitLight(white, D3DLIGHT_POINT, 1, -2, 3);
  InitRedLight(red, D3DLIGHT_POINT, 4, 5, 6);

  EXPECT_EQ(white.dltType, D3DLIGHT_POINT);
  EXPECT_EQ(white.dcvDiffuse.r, 1.0f);
  EXPECT_EQ(white.dcvDiffuse.g, 1.0f);
  EXPECT_EQ(white.dcvDiffuse.a, 0.0f);
  EXPECT_EQ(white.dcvSpecular.b, 1.0f);
  EXPECT_EQ(white.dcvAmbient.r, 0.0f);
  EXPECT_EQ(white.dvPosition.y, -2.0f);
  // The direction repeats the position given to InitLight, here (1, -2, 3), even for a point
  // light.
  EXPECT_EQ(white.dvDirection.z, 3.0f);
  EXPECT_FLOAT_EQ(white.dvRange, 1.8446743e19f);
  EXPECT_EQ(white.dvAttenuation0, 1.0f);
  EXPECT_EQ(white.dvAttenuation1, 0.0f);
  EXPECT_EQ(white.dvFalloff, 0.0f);

  EXPECT_EQ(red.dcvDiffuse.r, 1.0f);
  EXPECT_EQ(red.dcvDiffuse.g, 0.0f);
  EXPECT_EQ(red.dcvSpecular.b, 0.0f);
  EXPECT_EQ(red.dvDirection.x, 4.0f);
}

TEST(Materials, DiffuseAndAmbientOnly) {
  D3DMATERIAL7 material;
  // Four different values, so a swapped channel would show. The same colour goes to both diffuse
  // and ambient.
  InitMaterial(material, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(material.dcvDiffuse.g, 0.2f);
  EXPECT_EQ(material.dcvAmbient.a, 0.4f);
  EXPECT_EQ(material.dcvSpecular.r, 0.0f);
  EXPECT_EQ(material.dcvEmissive.b, 0.0f);
  EXPECT_EQ(material.dvPower, 0.0f);
}

}  // namespace

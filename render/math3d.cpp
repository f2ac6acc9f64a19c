/*
 * Fills the device's matrix, material and light structures and builds the camera and projection
 * transforms. Matrices follow the Direct3D convention: a row vector is multiplied from the left,
 * translation sits in the fourth row, and view space is left-handed with +z ahead. The simple
 * setters start from SetIdentity and overwrite only the elements that differ.
 */
#include "render/math3d.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kDegenerateLength = 1e-6f;

Vec3 Subtract(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vec3 Scale(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }

// True when a length is too short to normalise by; NaN counts as too short.
bool IsDegenerate(float length) { return !(length >= kDegenerateLength); }

void SetLightFields(D3DLIGHT7& light, D3DLIGHTTYPE type, const D3DCOLORVALUE& colour, float x, float y,
                    float z) {
  std::memset(&light, 0, sizeof light);
  light.dltType = type;
  light.dcvDiffuse = colour;
  light.dcvSpecular = colour;
  // The same triple goes into both fields: a point light uses it as its position, a directional
  // light as its direction.
  light.dvPosition = Vec3(x, y, z);
  light.dvDirection = Vec3(x, y, z);
  // About 1.8e19, the largest range whose square still fits in a float. With only the constant
  // attenuation term set, brightness does not fall off with distance.
  light.dvRange = std::sqrt(std::numeric_limits<float>::max());
  light.dvAttenuation0 = 1.0f;
}

}  // namespace

float LengthSquared(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void SetIdentity(Matrix4& m) {
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

void SetScale(Matrix4& m, float x, float y, float z) {
  SetIdentity(m);
  m._11 = x;
  m._22 = y;
  m._33 = z;
}

void SetTranslation(Matrix4& m, float x, float y, float z) {
  SetIdentity(m);
  m._41 = x;
  m._42 = y;
  m._43 = z;
}

// Angles are in radians. A quarter turn takes +y to +z here, +z to +x in SetRotationY and +x to +y
// in SetRotationZ.
void SetRotationX(Matrix4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  SetIdentity(m);
  m._22 = c;
  m._23 = s;
  m._32 = -s;
  m._33 = c;
}

void SetRotationY(Matrix4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  SetIdentity(m);
  m._11 = c;
  m._13 = -s;
  m._31 = s;
  m._33 = c;
}

void SetRotationZ(Matrix4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  SetIdentity(m);
  m._11 = c;
  m._12 = s;
  m._21 = -s;
  m._22 = c;
}

void MultiplyMatrix(Matrix4& dst, const Matrix4& a, const Matrix4& b) {
  // Built apart because writing into dst at once would change elements of a or b that later sums
  // still read. For order, a scale by 2 times a shift by 5 takes x = 1 to 7; swapped, it gives 12.
  Matrix4 product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
      product.At(i, j) = sum;
    }
  }
  dst = product;
}

HRESULT BuildLookAt(Matrix4& m, const Vec3& eye, const Vec3& target, const Vec3& up) {
  Vec3 forward = Subtract(target, eye);
  float length = std::sqrt(LengthSquared(forward));
  if (IsDegenerate(length)) return E_INVALIDARG;
  forward = Scale(forward, 1.0f / length);

  // Removes the part of up that lies along forward, leaving a perpendicular. A null up, or one
  // parallel to the view, leaves nothing, so +y is tried the same way, then +z for a camera
  // looking straight up or down.
  Vec3 upward = Subtract(up, Scale(forward, Dot(up, forward)));
  length = std::sqrt(LengthSquared(upward));
  if (IsDegenerate(length)) {
    upward = Vec3(-forward.x * forward.y, 1.0f - forward.y * forward.y, -forward.z * forward.y);
    length = std::sqrt(LengthSquared(upward));
    if (IsDegenerate(length)) {
      upward = Vec3(-forward.x * forward.z, -forward.y * forward.z, 1.0f - forward.z * forward.z);
      length = std::sqrt(LengthSquared(upward));
      if (IsDegenerate(length)) return E_INVALIDARG;
    }
  }
  upward = Scale(upward, 1.0f / length);

  // Upward cross forward, in that order, gives a left-handed set: +y and +z yield +x. Both are
  // perpendicular unit vectors, so no normalising is needed.
  const Vec3 right(upward.y * forward.z - upward.z * forward.y, upward.z * forward.x - upward.x * forward.z,
                   upward.x * forward.y - upward.y * forward.x);

  SetIdentity(m);
  m._11 = right.x;
  m._12 = upward.x;
  m._13 = forward.x;
  m._21 = right.y;
  m._22 = upward.y;
  m._23 = forward.y;
  m._31 = right.z;
  m._32 = upward.z;
  m._33 = forward.z;
  // Moves the eye to the origin as measured along the new axes. With the eye at 0,0,-5 looking at
  // the origin, _43 is 5, so the origin lies 5 units ahead.
  m._41 = -Dot(eye, right);
  m._42 = -Dot(eye, upward);
  m._43 = -Dot(eye, forward);
  return S_OK;
}

HRESULT BuildProjection(Matrix4& m, float fieldOfView, float aspect, float nearPlane, float farPlane) {
  if (std::fabs(farPlane - nearPlane) < 0.01f) return E_INVALIDARG;
  const float halfAngle = fieldOfView / 2.0f;
  const float sine = std::sin(halfAngle);
  // The cotangent below divides by this sine, so angles under about 0.02 radians are refused.
  if (std::fabs(sine) < 0.01f) return E_INVALIDARG;

  const float w = std::cos(halfAngle) / sine;
  const float q = farPlane / (farPlane - nearPlane);
  std::memset(&m, 0, sizeof m);
  // w comes from the vertical angle, so aspect is height over width: 0.75 for 640 by 480.
  m._11 = aspect * w;
  m._22 = w;
  m._33 = q;
  // Copies view depth into the output w for the perspective divide, after which the near plane
  // lands at 0 and the far one at 1. With planes 1 and 1000, q is about 1.001; depth 1 gives 0,
  // and depth 1000 gives 1000 / 1000.
  m._34 = 1.0f;
  m._43 = -q * nearPlane;
  return S_OK;
}

void InitMaterial(D3DMATERIAL7& material, float r, float g, float b, float a) {
  // Specular, emissive and power stay zero, so the material has no highlight or glow.
  std::memset(&material, 0, sizeof material);
  material.dcvDiffuse = material.dcvAmbient = D3DCOLORVALUE{r, g, b, a};
}

void InitLight(D3DLIGHT7& light, D3DLIGHTTYPE type, float x, float y, float z) {
  SetLightFields(light, type, D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f}, x, y, z);
}

void InitRedLight(D3DLIGHT7& light, D3DLIGHTTYPE type, float x, float y, float z) {
  SetLightFields(light, type, D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 0.0f}, x, y, z);
}

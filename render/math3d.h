#pragma once
// Vectors, matrices, materials and lights in the device's own layouts.

#include "platform/d3d/d3d_types.h"

using Vec3 = D3DVECTOR;
using Matrix4 = D3DMATRIX;

constexpr Matrix4 IDENTITY_MATRIX = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float LengthSquared(const Vec3& v);
float Dot(const Vec3& a, const Vec3& b);

void SetIdentity(Matrix4& m);
void SetRotationX(Matrix4& m, float angle);
void SetRotationY(Matrix4& m, float angle);
void SetRotationZ(Matrix4& m, float angle);
void SetScale(Matrix4& m, float x, float y, float z);
void SetTranslation(Matrix4& m, float x, float y, float z);
// dst = a × b (a applied first); dst may be a or b.
void MultiplyMatrix(Matrix4& dst, const Matrix4& a, const Matrix4& b);

// Both leave m untouched and return E_INVALIDARG when the camera or the frustum is degenerate.
HRESULT BuildLookAt(Matrix4& m, const Vec3& eye, const Vec3& target, const Vec3& up);
HRESULT BuildProjection(Matrix4& m, float fieldOfView, float aspect, float nearPlane, float farPlane);

void InitMaterial(D3DMATERIAL7& material, float r, float g, float b, float a);
void InitLight(D3DLIGHT7& light, D3DLIGHTTYPE type, float x, float y, float z);
void InitRedLight(D3DLIGHT7& light, D3DLIGHTTYPE type, float x, float y, float z);

/*
 * Rewrites vertex arrays on the processor, either to fake reflections or to blend two shapes.
 * ApplySphereMap reads its transforms back from the device, so the scene's view must be set before
 * the call.
 */
#include "scenes/scene.h"

int Scene::ApplySphereMap(MeshVertex* vertices, std::uint32_t count) {
  Matrix4 viewMatrix, worldMatrix;
  device->GetTransform(D3DTRANSFORMSTATE_VIEW, &viewMatrix);
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &worldMatrix);
  Matrix4 m;
  MultiplyMatrix(m, worldMatrix, viewMatrix);

  for (std::uint32_t i = 0; i < count; ++i) {
    MeshVertex& v = vertices[i];
    const float depth = v.nx * m._13 + v.ny * m._23 + v.nz * m._33;
    if (depth > 0.0f) continue;  // faces away: keeps the coordinates it had
    const float x = v.nx * m._11 + v.ny * m._21 + v.nz * m._31;
    const float y = v.nx * m._12 + v.ny * m._22 + v.nz * m._32;
    // Maps -1 to 1 onto 0 to 1, with v flipped: a normal pointing straight up in view space gets
    // (0.5, 0).
    v.tu = (x + 1.0f) * 0.5f;
    v.tv = (1.0f - y) * 0.5f;
  }
  return 0;
}

// Blended normals are not brought back to unit length, and texture coordinates in destination stay
// untouched.
void MorphVertices(MeshVertex* destination, const MeshVertex* a, const MeshVertex* b, std::uint32_t count,
                   float t) {
  const float s = 1.0f - t;
  for (std::uint32_t i = 0; i < count; ++i) {
    MeshVertex& d = destination[i];
    d.x = t * a[i].x + s * b[i].x;
    d.y = t * a[i].y + s * b[i].y;
    d.z = t * a[i].z + s * b[i].z;
    d.nx = t * a[i].nx + s * b[i].nx;
    d.ny = t * a[i].ny + s * b[i].ny;
    d.nz = t * a[i].nz + s * b[i].nz;
  }
}

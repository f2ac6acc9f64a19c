#pragma once
// The two vertex layouts the program draws with.

#include "platform/d3d/d3d_types.h"

// Position, normal and one pair of texture coordinates; transformed and lit by the device.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;
};
constexpr DWORD MESH_VERTEX_FORMAT = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 274

// A vertex already in screen space: drawn without transformation or lighting.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  D3DCOLOR specular;
  float tu, tv;
};
constexpr DWORD SCREEN_VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 452

static_assert(sizeof(MeshVertex) == 32 && MESH_VERTEX_FORMAT == 274);
static_assert(sizeof(ScreenVertex) == 32 && SCREEN_VERTEX_FORMAT == 452);

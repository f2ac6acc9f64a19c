#pragma once
// The first stage: mesh vertices (format 274) transformed to clip space and lit; screen vertices
// (format 452) taken as they are. Vertices inside the guard band are also projected to the screen.

#include <cstdint>

#include "platform/d3d/device_state.h"
#include "render/vertex_types.h"

// What is interpolated across a triangle. Colours run from 0 to 255.
enum Varying : int { kU, kV, kRed, kGreen, kBlue, kAlpha, kSpecularRed, kSpecularGreen, kSpecularBlue, kVaryingCount };

// Clip-space vertex and the planes it lies outside of.
struct ClipVertex {
  float x, y, z, w;
  float varyings[kVaryingCount];
  std::uint32_t outcode;
};

// Screen-space vertex: pixels, depth 0..1, reciprocal of w.
struct RasterVertex {
  float x, y, z, rhw;
  float varyings[kVaryingCount];
};

// Outcode bits.
constexpr std::uint32_t kOutsideNear = 1u << 0;
constexpr std::uint32_t kOutsideFar = 1u << 1;
constexpr std::uint32_t kOutsideW = 1u << 2;  // w too small to divide by
constexpr std::uint32_t kOutsideLeft = 1u << 3;
constexpr std::uint32_t kOutsideRight = 1u << 4;
constexpr std::uint32_t kOutsideBottom = 1u << 5;
constexpr std::uint32_t kOutsideTop = 1u << 6;
constexpr std::uint32_t kInvalidVertex = 1u << 7;  // NaN or infinite: never drawn

// Screen coordinates beyond this many pixels from the viewport centre are clipped away, which
// keeps every coordinate the rasterizer sees well inside its fixed-point range.
constexpr float kGuardBandPixels = 8192.0f;
// Pre-transformed vertices further out than this are not drawn.
constexpr float kLargestScreenCoordinate = 1048576.0f;

struct ViewportMapping {
  float centreX, centreY;  // pixels
  float halfWidth, halfHeight;
  float minZ, depthRange;
  float guardX, guardY;  // guard band in clip-space units of w
};

struct PointLight {
  bool directional;
  D3DVECTOR position;   // world space; for directional lights, the direction towards the light
  D3DCOLORVALUE diffuse, specular, ambient;  // already multiplied by the material
  float range, attenuation0, attenuation1, attenuation2;
};

struct VertexSetup {
  D3DMATRIX worldViewProjection;
  D3DMATRIX world;
  float normalMatrix[3][3];  // inverse transpose of the world matrix's upper 3 × 3
  bool lighting, normalize, specular;
  D3DCOLORVALUE baseColour;  // emissive plus ambient light on the ambient material
  float alpha;               // of the material's diffuse colour
  float power;
  D3DVECTOR eye;             // world space, for specular highlights
  PointLight lights[kMaxLights];
  int lightCount;
  ViewportMapping viewport;
};

void PrepareVertexSetup(const DeviceState& state, VertexSetup* setup);

std::uint32_t ComputeOutcode(const ClipVertex& vertex, const ViewportMapping& viewport);
void ProjectToScreen(const ClipVertex& vertex, const ViewportMapping& viewport, RasterVertex* screen);

// clip receives every vertex; screen at least those whose outcode is 0 (only those are read).
void ProcessMeshVertices(const VertexSetup& setup, const MeshVertex* vertices, int count, ClipVertex* clip,
                         RasterVertex* screen);
// The same for the first vertices in whole groups of sixteen, with the same results, where the
// processor has AVX-512 (screen then receives every vertex); returns how many it processed.
int ProcessMeshVertexGroups(const VertexSetup& setup, const MeshVertex* vertices, int count, ClipVertex* clip,
                            RasterVertex* screen);
// Vertices with an unusable position get kInvalidVertex in outcodes, all others 0.
void ProcessScreenVertices(const ScreenVertex* vertices, int count, RasterVertex* screen, std::uint32_t* outcodes);

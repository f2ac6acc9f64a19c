#pragma once
// Drawing primitives: vertices through vertex processing, triangles assembled from lists and
// strips (indexed or not), clipped, set up and rasterized into the target. Scratch buffers are
// allocated once; no draw allocates.

#include <memory>

#include "platform/d3d/clipping.h"
#include "platform/d3d/device_state.h"
#include "platform/d3d/pixel_pipeline.h"

class Surface;

struct DrawSurfaces {
  Surface* target = nullptr;
  Surface* depth = nullptr;
  Surface* texture = nullptr;  // stage 0
};

struct DrawCall {
  D3DPRIMITIVETYPE type;
  DWORD vertexFormat;
  const void* vertices;
  DWORD vertexCount;
  const WORD* indices;  // null: not indexed
  DWORD indexCount;
};

// Vertices processed in one go; larger non-indexed draws are processed in pieces.
constexpr int kVertexBatch = 65536;

class PrimitiveAssembly {
 public:
  PrimitiveAssembly();
  bool Ready() const { return clip && screen && outcodes; }

  HRESULT Draw(const DeviceState& state, const DrawSurfaces& surfaces, const DrawCall& call);

 private:
  void PreparePipeline(const DeviceState& state, const DrawSurfaces& surfaces);
  void ProcessVertices(DWORD vertexFormat, const void* vertices, std::int64_t first, int count);
  void DrawTriangle(int i0, int i1, int i2);
  void RasterTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

  std::unique_ptr<ClipVertex[]> clip;
  std::unique_ptr<RasterVertex[]> screen;
  std::unique_ptr<std::uint32_t[]> outcodes;
  VertexSetup vertexSetup{};
  SetupOptions setupOptions{};
  PixelPipeline pipeline;
  bool meshVertices = false;
};

#pragma once
// Drawing primitives: vertices through vertex processing, triangles assembled from lists and
// strips (indexed or not), clipped, set up and rasterized into the target. Scratch buffers are
// allocated once; no draw allocates.

#include <memory>

#include "platform/d3d/clipping.h"
#include "platform/d3d/device_state.h"
#include "platform/d3d/drawing_threads.h"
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
// Triangles the drawing threads set up together before they share out their pixels, and the
// tallest target whose bands they share (taller ones are drawn by one thread).
constexpr int kTriangleBatch = 512;
constexpr int kMaxSharedRows = 4096;

class PrimitiveAssembly {
 public:
  PrimitiveAssembly();
  bool Ready() const {
    return clip && screen && outcodes && clippedCorners && queued && triangles && kept && bandSpans && bandTriangles &&
           bandTriangleCounts;
  }

  HRESULT Draw(const DeviceState& state, const DrawSurfaces& surfaces, const DrawCall& call);

 private:
  void PreparePipeline(const DeviceState& state, const DrawSurfaces& surfaces);
  void ProcessVertices(DWORD vertexFormat, const void* vertices, std::int64_t first, int count);
  void AssembleTriangles(const DrawCall& call);
  void DrawTriangle(int i0, int i1, int i2);
  void RasterTriangle(int corner0, int corner1, int corner2);
  const RasterVertex& Corner(std::uint32_t corner) const {
    return corner < kVertexBatch ? screen[corner] : clippedCorners[corner - kVertexBatch];
  }
  void DrawBatch();
  static void ProcessMeshVertexTask(void* assembly, int task);
  static void SetUpTriangles(void* assembly, int task);
  static void DrawBand(void* assembly, int task);

  std::unique_ptr<ClipVertex[]> clip;
  std::unique_ptr<RasterVertex[]> screen;
  std::unique_ptr<std::uint32_t[]> outcodes;
  // Corners made by clipping, numbered from kVertexBatch on, after the processed vertices.
  static constexpr int kClippedCorners = 3 * kTriangleBatch;
  std::unique_ptr<RasterVertex[]> clippedCorners;
  int clippedCount = 0;
  // Triangles waiting for the drawing threads: the numbers of their corners, three each, set up
  // by the threads together (kept: whether one is drawn), and then the pixels their bounds cover,
  // and for each band the triangles that reach into it, in order. The corners are not copied: a
  // line of memory the other threads have read costs the gathering thread a miss to write again.
  struct QueuedTriangle {
    std::uint32_t corners[3];
  };
  std::unique_ptr<QueuedTriangle[]> queued;
  std::unique_ptr<TriangleSetup[]> triangles;
  std::unique_ptr<bool[]> kept;
  // Each triangle's first and last band and its bounds' area, beside its setup so that sorting
  // into bands reads a few lines of memory from the threads that set the batch up, not one a
  // triangle.
  struct BandSpan {
    std::uint16_t top, bottom;
    std::uint32_t area;
  };
  std::unique_ptr<BandSpan[]> bandSpans;
  int triangleCount = 0;
  std::int64_t batchArea = 0;
  std::unique_ptr<std::uint16_t[]> bandTriangles;  // kTriangleBatch per band
  std::unique_ptr<std::uint16_t[]> bandTriangleCounts;
  int firstBand = kMaxSharedRows / kBandRows, lastBand = -1;  // none while the batch is empty
  int threads = 1;
  VertexSetup vertexSetup{};
  SetupOptions setupOptions{};
  PixelPipeline pipeline;
  bool meshVertices = false;
  struct VertexJob {
    const MeshVertex* vertices;
    int count;
  } vertexJob{};
};

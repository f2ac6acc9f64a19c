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
// The tallest target whose bands the drawing threads share (taller ones are drawn by one thread).
constexpr int kMaxSharedRows = 4096;

class PrimitiveAssembly {
 public:
  PrimitiveAssembly();
  bool Ready() const { return clip && screen && outcodes; }

  HRESULT Draw(const DeviceState& state, const DrawSurfaces& surfaces, const DrawCall& call);

 private:
  // A draw's triangles, numbered in the order they are drawn.
  struct TriangleSource {
    D3DPRIMITIVETYPE type;
    const WORD* indices;  // null: the vertices in order
    int vertexCount;      // indices from here on drop their triangle
    std::int64_t count;
  };
  // Calls each(i0, i1, i2) with the vertices of triangles first .. end − 1 in turn, in the winding
  // each is drawn with, leaving out those with an index out of range, until it returns false;
  // returns the next triangle's number.
  template <typename Each>
  static std::int64_t ForEachTriangle(const TriangleSource& source, std::int64_t first, std::int64_t end, Each&& each);
  // A round of shared drawing: the drawing threads gather the triangles from `first` on, each
  // task `perTask` of them in order (clipping, setting up and bounding them), into its own room
  // of kGatherRoom setups; then the round's triangles, sorted into bands in task order, are drawn
  // a band a task. A task that runs out of room stops early, and the next round begins there.
  static constexpr int kGatherTasks = 16;
  static constexpr int kGatherInput = 256;
  static constexpr int kGatherRoom = 512;
  static constexpr int kRoundTriangles = kGatherTasks * kGatherRoom;
  static constexpr int kBands = kMaxSharedRows / kBandRows;
  struct alignas(64) GatheredShare {
    std::int64_t consumed;  // of the task's share of the source
    std::int64_t area;      // of the bounds of the triangles set up
    int top = kBands, bottom = -1;  // the bands they reach; the task's band lists are empty elsewhere
  };
  struct Round {
    const TriangleSource* source;
    std::int64_t first;
    int perTask;
  };

  void PreparePipeline(const DeviceState& state, const DrawSurfaces& surfaces);
  void ProcessVertices(DWORD vertexFormat, const void* vertices, std::int64_t first, int count);
  void AssembleTriangles(const DrawCall& call);
  void DrawTriangles(const TriangleSource& source);
  void DrawShared(const TriangleSource& source);
  // Calls emit(a, b, c) for each triangle that reaches the screen of the one with these
  // vertices: itself, or the fan of what clipping leaves.
  template <typename Emit>
  void ClipAndProject(int i0, int i1, int i2, Emit&& emit) const;
  void DrawNow(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  bool MakeSharedRoom();
  static void ProcessMeshVertexTask(void* assembly, int task);
  static void GatherTask(void* assembly, int task);
  static void DrawBand(void* assembly, int task);

  std::unique_ptr<ClipVertex[]> clip;
  std::unique_ptr<RasterVertex[]> screen;
  std::unique_ptr<std::uint32_t[]> outcodes;
  // For shared drawing, made when first needed: the round's setups (task k's from k·kGatherRoom
  // on), what each task gathered, and each task's triangles for each band they reach into, in
  // order (kGatherRoom a band, kBands a task).
  std::unique_ptr<TriangleSetup[]> triangles;
  std::unique_ptr<GatheredShare[]> shares;
  std::unique_ptr<std::uint16_t[]> bandTriangles;
  std::unique_ptr<std::uint16_t[]> bandTriangleCounts;
  Round round{};
  int roundTasks = 0;  // the tasks whose triangles the round draws
  int firstBand = 0;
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

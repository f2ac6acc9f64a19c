#include "platform/d3d/primitive_assembly.h"

#include <algorithm>
#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/pipeline_choices.h"
#include "platform/ddraw/surface.h"
#include "platform/host/host.h"

PrimitiveAssembly::PrimitiveAssembly()
    : clip(new (std::nothrow) ClipVertex[kVertexBatch]),
      screen(new (std::nothrow) RasterVertex[kVertexBatch]),
      outcodes(new (std::nothrow) std::uint32_t[kVertexBatch]),
      clippedCorners(new (std::nothrow) RasterVertex[kClippedCorners]),
      queued(new (std::nothrow) QueuedTriangle[kTriangleBatch]),
      triangles(new (std::nothrow) TriangleSetup[kTriangleBatch]),
      kept(new (std::nothrow) bool[kTriangleBatch]),
      bandSpans(new (std::nothrow) BandSpan[kTriangleBatch]),
      bandTriangles(new (std::nothrow) std::uint16_t[kMaxSharedRows / kBandRows * kTriangleBatch]),
      bandTriangleCounts(new (std::nothrow) std::uint16_t[kMaxSharedRows / kBandRows]()) {}

void PrimitiveAssembly::PreparePipeline(const DeviceState& state, const DrawSurfaces& surfaces) {
  Surface* target = surfaces.target;
  const D3DVIEWPORT7& viewport = state.viewport;
  setupOptions.scissor = ScissorRect{
      static_cast<int>(std::min<DWORD>(viewport.dwX, target->Width())),
      static_cast<int>(std::min<DWORD>(viewport.dwY, target->Height())),
      static_cast<int>(std::min<std::uint64_t>(std::uint64_t{viewport.dwX} + viewport.dwWidth, target->Width())),
      static_cast<int>(std::min<std::uint64_t>(std::uint64_t{viewport.dwY} + viewport.dwHeight, target->Height()))};
  const PipelineChoices choices = ReadPipelineChoices(state, surfaces.depth != nullptr);
  setupOptions.cull = choices.cull;
  setupOptions.perspective = choices.perspective;

  DepthState& depth = pipeline.depth;
  Surface* depthSurface = surfaces.depth;
  const bool depthOn = choices.depthTest;
  depth.test = depthOn;
  depth.write = choices.depthWrite;
  depth.compare = choices.depthCompare;
  depth.format = depthOn ? depthSurface->Format() : PixelFormat::Unknown;
  depth.buffer = depthOn ? depthSurface->Row(0) : nullptr;
  depth.pitch = depthOn ? depthSurface->Pitch() : 0;

  pipeline.combine = choices.combine;
  pipeline.bilinearMinify = choices.bilinearMinify;
  pipeline.bilinearMagnify = choices.bilinearMagnify;
  pipeline.textured = choices.textureUsed && PrepareSampler(surfaces.texture,
                                                            choices.bilinearMinify || choices.bilinearMagnify,
                                                            &pipeline.sampler);
  setupOptions.textureWidth = pipeline.textured ? static_cast<float>(pipeline.sampler.width) : 0.0f;
  setupOptions.textureHeight = pipeline.textured ? static_cast<float>(pipeline.sampler.height) : 0.0f;

  OutputState& output = pipeline.output;
  output.format = target->Format();
  output.buffer = target->Row(0);
  output.pitch = target->Pitch();
  output.blend = choices.blend;
  output.source = choices.source;
  output.destination = choices.destination;
  output.dither = choices.dither && BytesPerPixel(target->Format()) == 2;
  SelectSpanKernels(&pipeline);
  setupOptions.colourPlanes = pipeline.staged;
}

// Mesh vertices a drawing thread transforms and lights at a time, and the fewest a draw shares
// out: below that, waking the threads costs more than they save.
constexpr int kVertexTask = 1024;
constexpr int kSharedVertices = 4 * kVertexTask;

void PrimitiveAssembly::ProcessMeshVertexTask(void* context, int task) {
  auto* self = static_cast<PrimitiveAssembly*>(context);
  const int begin = task * kVertexTask, end = std::min(self->vertexJob.count, begin + kVertexTask);
  ProcessMeshVertices(self->vertexSetup, self->vertexJob.vertices + begin, end - begin, &self->clip[begin],
                      &self->screen[begin]);
  for (int i = begin; i < end; ++i) self->outcodes[i] = self->clip[i].outcode;
}

void PrimitiveAssembly::ProcessVertices(DWORD vertexFormat, const void* vertices, std::int64_t first, int count) {
  // Queued triangles name their corners among the vertices processed before.
  if (triangleCount > 0) DrawBatch();
  if (meshVertices) {
    // Each vertex is worked out alone, so any share of them among the threads gives the same.
    vertexJob = VertexJob{static_cast<const MeshVertex*>(vertices) + first, count};
    SharedDrawingThreads().Run(count < kSharedVertices ? 1 : threads, (count + kVertexTask - 1) / kVertexTask,
                               ProcessMeshVertexTask, this);
  } else {
    (void)vertexFormat;
    ProcessScreenVertices(static_cast<const ScreenVertex*>(vertices) + first, count, screen.get(), outcodes.get());
  }
}

void PrimitiveAssembly::RasterTriangle(int corner0, int corner1, int corner2) {
  if (threads == 1) {
    TriangleSetup triangle;
    if (!SetupTriangle(Corner(corner0), Corner(corner1), Corner(corner2), setupOptions, &triangle)) return;
    DrawTriangleRows(pipeline, triangle, triangle.minY, triangle.maxY);
    return;
  }
  queued[triangleCount] = QueuedTriangle{{static_cast<std::uint32_t>(corner0), static_cast<std::uint32_t>(corner1),
                                          static_cast<std::uint32_t>(corner2)}};
  if (++triangleCount == kTriangleBatch) DrawBatch();
}

// Triangles a task sets up.
constexpr int kSetupTask = 32;

void PrimitiveAssembly::SetUpTriangles(void* context, int task) {
  auto* self = static_cast<PrimitiveAssembly*>(context);
  const int end = std::min(self->triangleCount, (task + 1) * kSetupTask);
  for (int i = task * kSetupTask; i < end; ++i) {
    const std::uint32_t* corners = self->queued[i].corners;
    TriangleSetup& triangle = self->triangles[i];
    self->kept[i] = SetupTriangle(self->Corner(corners[0]), self->Corner(corners[1]), self->Corner(corners[2]),
                                  self->setupOptions, &triangle);
    if (self->kept[i])
      self->bandSpans[i] = BandSpan{static_cast<std::uint16_t>(triangle.minY / kBandRows),
                                    static_cast<std::uint16_t>(triangle.maxY / kBandRows),
                                    static_cast<std::uint32_t>(triangle.maxX - triangle.minX + 1) *
                                        static_cast<std::uint32_t>(triangle.maxY - triangle.minY + 1)};
  }
}

void PrimitiveAssembly::DrawBand(void* context, int task) {
  const auto* self = static_cast<const PrimitiveAssembly*>(context);
  const PixelPipeline& pipeline = self->pipeline;
  const int band = self->firstBand + task;
  const std::uint16_t* list = &self->bandTriangles[band * kTriangleBatch];
  for (int i = 0; i < self->bandTriangleCounts[band]; ++i) {
    DrawTriangleRows(pipeline, self->triangles[list[i]], band * kBandRows, band * kBandRows + kBandRows - 1);
  }
}

void PrimitiveAssembly::DrawBatch() {
  // Waking the other threads costs about as much as drawing a few thousand pixels, or setting up
  // a few dozen triangles.
  constexpr std::int64_t kSharedArea = 4096;
  constexpr int kSharedSetup = 2 * kSetupTask;
  SharedDrawingThreads().Run(triangleCount < kSharedSetup ? 1 : threads, (triangleCount + kSetupTask - 1) / kSetupTask,
                             SetUpTriangles, this);
  for (int i = 0; i < triangleCount; ++i) {
    if (!kept[i]) continue;
    const BandSpan span = bandSpans[i];
    batchArea += span.area;
    const int top = span.top, bottom = span.bottom;
    for (int band = top; band <= bottom; ++band)
      bandTriangles[band * kTriangleBatch + bandTriangleCounts[band]++] = static_cast<std::uint16_t>(i);
    firstBand = std::min(firstBand, top);
    lastBand = std::max(lastBand, bottom);
  }
  if (lastBand >= firstBand) {
    // Band b is task b − first, which the drawing threads share out from thread (b − first) mod
    // threads on: starting on a multiple of the thread count keeps each band with one thread, and
    // its rows of the target and depth in that thread's cache, from batch to batch.
    const int shared = batchArea < kSharedArea ? 1 : threads;
    firstBand -= firstBand % shared;
    SharedDrawingThreads().Run(shared, lastBand - firstBand + 1, DrawBand, this);
  }
  for (int band = firstBand; band <= lastBand; ++band) bandTriangleCounts[band] = 0;
  triangleCount = 0;
  clippedCount = 0;
  batchArea = 0;
  firstBand = kMaxSharedRows / kBandRows;
  lastBand = -1;
}

void PrimitiveAssembly::DrawTriangle(int i0, int i1, int i2) {
  const std::uint32_t all = outcodes[i0] | outcodes[i1] | outcodes[i2];
  if (all == 0) {
    RasterTriangle(i0, i1, i2);
    return;
  }
  // Pre-transformed vertices are not clipped; only unusable ones are refused.
  if (!meshVertices || (all & kInvalidVertex)) return;
  ClipVertex polygon[kMaxClippedVertices];
  const int corners = ClipTriangle(clip[i0], clip[i1], clip[i2], vertexSetup.viewport, polygon);
  if (corners < 3) return;
  // The polygon's fan goes into one batch, with its corners.
  if (clippedCount + corners > kClippedCorners || triangleCount + corners - 2 > kTriangleBatch) DrawBatch();
  const int first = kVertexBatch + clippedCount;
  for (int i = 0; i < corners; ++i) ProjectToScreen(polygon[i], vertexSetup.viewport, &clippedCorners[clippedCount++]);
  for (int i = 1; i + 1 < corners; ++i) RasterTriangle(first, first + i, first + i + 1);
}

HRESULT PrimitiveAssembly::Draw(const DeviceState& state, const DrawSurfaces& surfaces, const DrawCall& call) {
  if (!Ready() || !surfaces.target) return DDERR_OUTOFMEMORY;
  if (call.vertexFormat == MESH_VERTEX_FORMAT)
    meshVertices = true;
  else if (call.vertexFormat == SCREEN_VERTEX_FORMAT)
    meshVertices = false;
  else
    return D3DERR_INVALIDVERTEXFORMAT;
  if (call.type != D3DPT_TRIANGLELIST && call.type != D3DPT_TRIANGLESTRIP && call.type != D3DPT_TRIANGLEFAN)
    return D3DERR_INVALIDPRIMITIVETYPE;
  if (call.vertexCount == 0) return S_OK;
  if (!call.vertices || (call.indices == nullptr && call.indexCount != 0)) return DDERR_INVALIDPARAMS;
  if (call.type == D3DPT_TRIANGLEFAN && !call.indices && call.vertexCount > kVertexBatch) return DDERR_INVALIDPARAMS;
  if (!CurrentHost().FramesSeen()) return S_OK;

  PreparePipeline(state, surfaces);
  surfaces.target->ContentChanged();
  if (meshVertices) PrepareVertexSetup(state, &vertexSetup);
  threads = surfaces.target->Height() <= kMaxSharedRows ? DrawingThreadCount() : 1;
  clippedCount = 0;
  AssembleTriangles(call);
  if (triangleCount > 0) DrawBatch();
  return S_OK;
}

void PrimitiveAssembly::AssembleTriangles(const DrawCall& call) {
  auto drawWinding = [&](std::int64_t triangleIndex, int i0, int i1, int i2) {
    if (call.type == D3DPT_TRIANGLESTRIP && (triangleIndex & 1))
      DrawTriangle(i1, i0, i2);
    else
      DrawTriangle(i0, i1, i2);
  };

  if (call.indices) {
    // 16-bit indices reach at most 65536 vertices; indices beyond the array drop their triangle.
    const int count = static_cast<int>(std::min<DWORD>(call.vertexCount, kVertexBatch));
    ProcessVertices(call.vertexFormat, call.vertices, 0, count);
    const WORD* index = call.indices;
    const std::int64_t indexCount = call.indexCount;
    auto valid = [&](int a, int b, int c) { return a < count && b < count && c < count; };
    if (call.type == D3DPT_TRIANGLELIST) {
      for (std::int64_t i = 0; i + 2 < indexCount; i += 3)
        if (valid(index[i], index[i + 1], index[i + 2])) DrawTriangle(index[i], index[i + 1], index[i + 2]);
    } else if (call.type == D3DPT_TRIANGLESTRIP) {
      for (std::int64_t i = 0; i + 2 < indexCount; ++i)
        if (valid(index[i], index[i + 1], index[i + 2])) drawWinding(i, index[i], index[i + 1], index[i + 2]);
    } else {
      for (std::int64_t i = 1; i + 1 < indexCount; ++i)
        if (valid(index[0], index[i], index[i + 1])) DrawTriangle(index[0], index[i], index[i + 1]);
    }
    return;
  }

  const std::int64_t vertexCount = call.vertexCount;
  if (call.type == D3DPT_TRIANGLEFAN) {
    ProcessVertices(call.vertexFormat, call.vertices, 0, static_cast<int>(vertexCount));
    for (int i = 1; i + 1 < vertexCount; ++i) DrawTriangle(0, i, i + 1);
    return;
  }
  // Lists in pieces of whole triangles; strips in pieces that overlap by two vertices and start
  // on an even triangle, so that every piece keeps the strip's winding.
  const bool strip = call.type == D3DPT_TRIANGLESTRIP;
  const std::int64_t piece = strip ? kVertexBatch : kVertexBatch - kVertexBatch % 3;
  for (std::int64_t first = 0; first + 2 < vertexCount;) {
    const int count = static_cast<int>(std::min(piece, vertexCount - first));
    ProcessVertices(call.vertexFormat, call.vertices, first, count);
    if (strip) {
      for (int i = 0; i + 2 < count; ++i) drawWinding(i, i, i + 1, i + 2);
      first += count - 2 - ((count - 2) & 1);
      if (count < piece) break;
    } else {
      for (int i = 0; i + 2 < count; i += 3) DrawTriangle(i, i + 1, i + 2);
      first += count;
    }
  }
}

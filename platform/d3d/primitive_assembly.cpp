/*
 * Turns one draw call into pixels in the target. Draw checks the call, fills the pipeline and
 * setup options from the device state and picks the thread count; AssembleTriangles then runs the
 * vertices through processing in pieces of at most kVertexBatch and hands each piece's triangles
 * on. With one thread a triangle is clipped, set up and drawn before the next is looked at; with
 * more, rounds of tasks first gather set-up triangles into bands of rows and then draw the bands.
 * The tasks read their input from members of the object, so those must be filled before the
 * threads are started.
 */
#include "platform/d3d/primitive_assembly.h"

#include <algorithm>
#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/pipeline_choices.h"
#include "platform/ddraw/surface.h"
#include "platform/host/host.h"

// A failed allocation leaves its pointer null instead of throwing; Ready reports it and Draw then
// refuses to work.
PrimitiveAssembly::PrimitiveAssembly()
    : clip(new (std::nothrow) ClipVertex[kVertexBatch]),
      screen(new (std::nothrow) RasterVertex[kVertexBatch]),
      outcodes(new (std::nothrow) std::uint32_t[kVertexBatch]) {}

// Returns whether the buffers for shared drawing are there. The counts are allocated last and only
// after the other three, so a non-null bandTriangleCounts stands for all four; after a failure the
// next call tries again.
bool PrimitiveAssembly::MakeSharedRoom() {
  if (bandTriangleCounts) return true;
  triangles.reset(new (std::nothrow) TriangleSetup[kRoundTriangles]);
  shares.reset(new (std::nothrow) GatheredShare[kGatherTasks]);
  bandTriangles.reset(new (std::nothrow) std::uint16_t[kGatherTasks * kBands * kGatherRoom]);
  // The counts must start at zero: GatherTask clears only the bands its previous share reached,
  // and a fresh share reaches none.
  if (triangles && shares && bandTriangles)
    bandTriangleCounts.reset(new (std::nothrow) std::uint16_t[kGatherTasks * kBands]());
  return bandTriangleCounts != nullptr;
}

// Translates the device state into what triangle setup and the span kernels read. It runs once a
// draw, before any vertex is processed.
void PrimitiveAssembly::PreparePipeline(const DeviceState& state, const DrawSurfaces& surfaces) {
  Surface* target = surfaces.target;
  const D3DVIEWPORT7& viewport = state.viewport;
  // The viewport is cut to the target, so no span leaves the buffer. The sums are taken in 64 bits
  // because they could wrap in 32: x = 16 with width 4294967295 would give 15, where here it gives
  // the target's width.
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
  // Without a depth surface the choices never ask for a test, so depthSurface is followed only
  // when it exists.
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
  // If the sampler cannot be prepared, textured stays false and the draw goes on untextured, with
  // a texture size of 0 × 0 for triangle setup.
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
  // The kernels depend on the states set above, so this comes after them. It also settles
  // pipeline.staged, which the next line needs: the stages read every varying, so setup must then
  // compute the colour planes too.
  SelectSpanKernels(&pipeline);
  setupOptions.colourPlanes = pipeline.staged;
}

// Mesh vertices a drawing thread transforms and lights at a time, and the fewest a draw shares
// out: below that, waking the threads costs more than they save.
constexpr int kVertexTask = 1024;
constexpr int kSharedVertices = 4 * kVertexTask;

// Handles vertices task · 1024 up to the next multiple or the end: of 2500 vertices, task 2 takes
// 2048 to 2499. Tasks write separate ranges of the three arrays, so they need no locking.
void PrimitiveAssembly::ProcessMeshVertexTask(void* context, int task) {
  auto* self = static_cast<PrimitiveAssembly*>(context);
  const int begin = task * kVertexTask, end = std::min(self->vertexJob.count, begin + kVertexTask);
  ProcessMeshVertices(self->vertexSetup, self->vertexJob.vertices + begin, end - begin, &self->clip[begin],
                      &self->screen[begin]);
  // The outcodes are copied to their own array so that ClipAndProject can test mesh and screen
  // vertices alike.
  for (int i = begin; i < end; ++i) self->outcodes[i] = self->clip[i].outcode;
}

// Results are stored from element 0 on whatever `first` is, so triangle indices count from the
// start of the piece, and each piece overwrites the one before.
void PrimitiveAssembly::ProcessVertices(DWORD vertexFormat, const void* vertices, std::int64_t first, int count) {
  if (meshVertices) {
    // Each vertex is worked out alone, so any share of them among the threads gives the same.
    vertexJob = VertexJob{static_cast<const MeshVertex*>(vertices) + first, count};
    // The number of tasks is rounded up: 5000 vertices make 5 tasks, while 4000 make 4 that a
    // single thread works through.
    SharedDrawingThreads().Run(count < kSharedVertices ? 1 : threads, (count + kVertexTask - 1) / kVertexTask,
                               ProcessMeshVertexTask, this);
  } else {
    (void)vertexFormat;
    // This path leaves `clip` unfilled, so nothing may read it while meshVertices is false.
    ProcessScreenVertices(static_cast<const ScreenVertex*>(vertices) + first, count, screen.get(), outcodes.get());
  }
}

template <typename Each>
std::int64_t PrimitiveAssembly::ForEachTriangle(const TriangleSource& source, std::int64_t first, std::int64_t end,
                                                Each&& each) {
  // One loop for each kind of draw, so that the kind is not asked again for every triangle.
  auto run = [&](auto corners) {
    // `t` is the triangle's number in the whole source, not in this call's range, so a strip
    // resumed at an odd triangle still gets the right winding.
    std::int64_t t = first;
    for (; t < end; ++t) {
      std::int64_t a, b, c;
      corners(t, &a, &b, &c);
      if (source.indices) {
        // 16-bit indices reach at most 65536 vertices; indices beyond the array drop their triangle.
        a = source.indices[a], b = source.indices[b], c = source.indices[c];
        // A dropped triangle still counts as passed: the returned number moves beyond it.
        if (a >= source.vertexCount || b >= source.vertexCount || c >= source.vertexCount) continue;
      }
      // Leaving here does not advance t, so the refused triangle is the one returned and the
      // caller can take it up again.
      if (!each(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c))) break;
    }
    return t;
  };
  // Triangle 2 of a list takes vertices 6, 7 and 8.
  if (source.type == D3DPT_TRIANGLELIST)
    return run([](std::int64_t t, std::int64_t* a, std::int64_t* b, std::int64_t* c) {
      *a = 3 * t, *b = 3 * t + 1, *c = 3 * t + 2;
    });
  // Triangle 0 of a strip takes 0, 1, 2 and triangle 1 takes 2, 1, 3.
  if (source.type == D3DPT_TRIANGLESTRIP)
    // Every other triangle of a strip runs the other way round; its first two swap to keep the winding.
    return run([](std::int64_t t, std::int64_t* a, std::int64_t* b, std::int64_t* c) {
      *a = t + (t & 1), *b = t + 1 - (t & 1), *c = t + 2;
    });
  return run([](std::int64_t t, std::int64_t* a, std::int64_t* b, std::int64_t* c) { *a = 0, *b = t + 1, *c = t + 2; });
}

template <typename Emit>
void PrimitiveAssembly::ClipAndProject(int i0, int i1, int i2, Emit&& emit) const {
  // Zero means that none of the three vertices has a flag set, so the projected vertices can be
  // used as they are, without clipping.
  const std::uint32_t all = outcodes[i0] | outcodes[i1] | outcodes[i2];
  if (all == 0) {
    emit(screen[i0], screen[i1], screen[i2]);
    return;
  }
  // Pre-transformed vertices are not clipped; only unusable ones are refused.
  if (!meshVertices || (all & kInvalidVertex)) return;
  ClipVertex polygon[kMaxClippedVertices];
  const int corners = ClipTriangle(clip[i0], clip[i1], clip[i2], vertexSetup.viewport, polygon);
  if (corners < 3) return;
  RasterVertex projected[kMaxClippedVertices];
  for (int i = 0; i < corners; ++i) ProjectToScreen(polygon[i], vertexSetup.viewport, &projected[i]);
  // A polygon of n corners gives n − 2 triangles: five corners give (0, 1, 2), (0, 2, 3) and (0,
  // 3, 4). GatherTask reserves its room by this count.
  for (int i = 1; i + 1 < corners; ++i) emit(projected[0], projected[i], projected[i + 1]);
}

void PrimitiveAssembly::DrawNow(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  TriangleSetup triangle;
  if (!SetupTriangle(a, b, c, setupOptions, &triangle)) return;
  DrawTriangleRows(pipeline, triangle, triangle.minY, triangle.maxY);
}

// With one thread, triangles are drawn in source order as they come and the shared buffers are not
// touched. The callback returns true throughout, so the loop runs to the end of the source.
void PrimitiveAssembly::DrawTriangles(const TriangleSource& source) {
  if (threads > 1) {
    DrawShared(source);
    return;
  }
  ForEachTriangle(source, 0, source.count, [this](int i0, int i1, int i2) {
    ClipAndProject(i0, i1, i2, [this](const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
      DrawNow(a, b, c);
    });
    return true;
  });
}

// Clips and sets up one task's share of the round and lists each triangle under the bands it
// touches. Each task writes only its own slices of the arrays: task 2's setups start at element
// 1024.
void PrimitiveAssembly::GatherTask(void* context, int task) {
  auto* self = static_cast<PrimitiveAssembly*>(context);
  const Round& round = self->round;
  const TriangleSource& source = *round.source;
  const std::int64_t first = round.first + std::int64_t{task} * round.perTask;
  const std::int64_t end = std::min(source.count, first + round.perTask);
  TriangleSetup* setups = &self->triangles[task * kGatherRoom];
  std::uint16_t* lists = &self->bandTriangles[task * kBands * kGatherRoom];
  std::uint16_t* counts = &self->bandTriangleCounts[task * kBands];
  GatheredShare& share = self->shares[task];
  // Clears the counts left by this task's previous round. It must come before the share is reset,
  // since the share holds the range of bands to clear.
  for (int band = share.top; band <= share.bottom; ++band) counts[band] = 0;
  share = GatheredShare{};
  int count = 0;
  auto setUp = [&](const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    // The setup is written straight into the next free slot; a refused triangle does not raise
    // count, so the next one reuses it.
    TriangleSetup& triangle = setups[count];
    if (!SetupTriangle(a, b, c, self->setupOptions, &triangle)) return;
    // A triangle is entered once in each band from its first row's to its last row's. A band's
    // list therefore needs no more than kGatherRoom entries, and the slot number fits 16 bits.
    const int top = triangle.minY / kBandRows, bottom = triangle.maxY / kBandRows;
    for (int band = top; band <= bottom; ++band)
      lists[band * kGatherRoom + counts[band]++] = static_cast<std::uint16_t>(count);
    share.top = std::min(share.top, top);
    share.bottom = std::max(share.bottom, bottom);
    // The bounds include both ends, hence the + 1. They overstate the pixels covered, which is
    // good enough for choosing whether to wake threads.
    share.area += std::int64_t{triangle.maxX - triangle.minX + 1} * (triangle.maxY - triangle.minY + 1);
    ++count;
  };
  // Room for the most a clipped triangle makes, before each triangle.
  const std::int64_t next = ForEachTriangle(source, first, end, [&](int i0, int i1, int i2) {
    // A task starts with count 0, so it gets through at least its first triangle; the loop over
    // rounds in DrawShared depends on that to move forward.
    if (count + kMaxClippedVertices - 2 > kGatherRoom) return false;
    self->ClipAndProject(i0, i1, i2, setUp);
    return true;
  });
  share.consumed = next - first;
}

// Draws one band of rows from what the tasks gathered. Bands share no rows, so threads never write
// the same pixel. Going through tasks and their lists in order keeps the source order within the
// band, which blending and depth writes depend on.
void PrimitiveAssembly::DrawBand(void* context, int task) {
  const auto* self = static_cast<const PrimitiveAssembly*>(context);
  const int band = self->firstBand + task;
  for (int gathered = 0; gathered < self->roundTasks; ++gathered) {
    const std::uint16_t* list = &self->bandTriangles[(gathered * kBands + band) * kGatherRoom];
    const TriangleSetup* setups = &self->triangles[gathered * kGatherRoom];
    const int count = self->bandTriangleCounts[gathered * kBands + band];
    // The rows passed are the band's full range; TriangleRows narrows them to those the triangle
    // has.
    for (int i = 0; i < count; ++i)
      DrawTriangleRows(self->pipeline, setups[list[i]], band * kBandRows, band * kBandRows + kBandRows - 1);
  }
}

void PrimitiveAssembly::DrawShared(const TriangleSource& source) {
  // Waking the other threads costs about as much as drawing a few thousand pixels, or setting up
  // a few dozen triangles.
  constexpr std::int64_t kSharedArea = 4096;
  constexpr std::int64_t kSharedSetup = 64;
  constexpr std::int64_t kFewestPerTask = 16;
  for (std::int64_t first = 0; first < source.count;) {
    const std::int64_t left = source.count - first;
    // Aims at two tasks a thread, held between 16 and 256 triangles. With 4 threads, 1000
    // triangles make 8 tasks of 125; 100000 make 16 tasks of 256, and the rest waits for later
    // rounds.
    const int perTask = static_cast<int>(std::clamp<std::int64_t>((left + 2 * threads - 1) / (2 * threads),
                                                                  kFewestPerTask, kGatherInput));
    const int tasks = static_cast<int>(std::min<std::int64_t>(kGatherTasks, (left + perTask - 1) / perTask));
    // GatherTask reads the round from the object, so it is set before the threads start.
    round = Round{&source, first, perTask};
    SharedDrawingThreads().Run(left < kSharedSetup ? 1 : threads, tasks, GatherTask, this);

    // The round draws the tasks' triangles up to the first task that ran out of room.
    std::int64_t next = std::min(source.count, first + std::int64_t{tasks} * perTask), area = 0;
    int top = kBands, bottom = -1;
    roundTasks = tasks;
    for (int task = 0; task < tasks; ++task) {
      const GatheredShare& share = shares[task];
      area += share.area;
      top = std::min(top, share.top);
      bottom = std::max(bottom, share.bottom);
      const std::int64_t taskFirst = first + std::int64_t{task} * perTask;
      // A short task ends the round, because drawing later tasks' triangles first would break the
      // order. With tasks of 256 from 0, if task 3 stops after 200, tasks 0 to 3 are drawn and the
      // next round begins at 968; what later tasks gathered is done again.
      if (share.consumed < std::min<std::int64_t>(perTask, source.count - taskFirst)) {
        next = taskFirst + share.consumed;
        roundTasks = task + 1;
        break;
      }
    }
    // The range is empty when no triangle of the round survived clipping and setup.
    if (bottom >= top) {
      // Band b is task b − first, which the drawing threads share out from thread (b − first) mod
      // threads on: starting on a multiple of the thread count keeps each band with one thread, and
      // its rows of the target and depth in that thread's cache, from round to round.
      const int shared = area < kSharedArea ? 1 : threads;
      // With 4 threads and top = 10 this starts at band 8; bands 8 and 9 have empty lists and cost
      // almost nothing.
      firstBand = top - top % shared;
      SharedDrawingThreads().Run(shared, bottom - firstBand + 1, DrawBand, this);
    }
    first = next;
  }
}

// The format and primitive type are checked before the empty draw is accepted, so a wrong one is
// reported even with no vertices.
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
  // Every triangle of a fan uses vertex 0, so a fan cannot be cut into pieces and has to fit one
  // batch.
  if (call.type == D3DPT_TRIANGLEFAN && !call.indices && call.vertexCount > kVertexBatch) return DDERR_INVALIDPARAMS;
  // Frames that are not seen skip the work, but only after the checks, so callers get the same
  // errors either way.
  if (!CurrentHost().FramesSeen()) return S_OK;

  PreparePipeline(state, surfaces);
  surfaces.target->ContentChanged();
  if (meshVertices) PrepareVertexSetup(state, &vertexSetup);
  // There are band lists for kMaxSharedRows rows only; a taller target would index past them. The
  // count is settled before AssembleTriangles because vertex processing uses it too.
  threads = surfaces.target->Height() <= kMaxSharedRows ? DrawingThreadCount() : 1;
  if (threads > 1 && !MakeSharedRoom()) threads = 1;
  AssembleTriangles(call);
  return S_OK;
}

void PrimitiveAssembly::AssembleTriangles(const DrawCall& call) {
  // Seven vertices make 2 triangles of a list and 5 of a strip or fan; fewer than three make none.
  auto triangleCount = [&](std::int64_t vertices) {
    return call.type == D3DPT_TRIANGLELIST ? vertices / 3 : std::max<std::int64_t>(vertices - 2, 0);
  };
  // An index may name any vertex, so they are processed in one go and stay in place for the whole
  // draw.
  if (call.indices) {
    const int count = static_cast<int>(std::min<DWORD>(call.vertexCount, kVertexBatch));
    ProcessVertices(call.vertexFormat, call.vertices, 0, count);
    DrawTriangles(TriangleSource{call.type, call.indices, count, triangleCount(call.indexCount)});
    return;
  }

  const std::int64_t vertexCount = call.vertexCount;
  if (call.type == D3DPT_TRIANGLEFAN) {
    ProcessVertices(call.vertexFormat, call.vertices, 0, static_cast<int>(vertexCount));
    DrawTriangles(TriangleSource{call.type, nullptr, static_cast<int>(vertexCount), triangleCount(vertexCount)});
    return;
  }
  // Lists in pieces of whole triangles; strips in pieces that overlap by two vertices and start
  // on an even triangle, so that every piece keeps the strip's winding.
  const bool strip = call.type == D3DPT_TRIANGLESTRIP;
  // 65536 is not a multiple of 3, so list pieces hold 65535 vertices.
  const std::int64_t piece = strip ? kVertexBatch : kVertexBatch - kVertexBatch % 3;
  for (std::int64_t first = 0; first + 2 < vertexCount;) {
    const int count = static_cast<int>(std::min(piece, vertexCount - first));
    ProcessVertices(call.vertexFormat, call.vertices, first, count);
    DrawTriangles(TriangleSource{call.type, nullptr, count, triangleCount(count)});
    if (strip) {
      // A full strip piece draws 65534 triangles and steps by as many vertices, so its last two
      // open the next piece.
      first += count - 2 - ((count - 2) & 1);
      // A last piece of 5 vertices draws 3 triangles but steps by only 2, so without leaving here
      // its third would be drawn twice.
      if (count < piece) break;
    } else {
      first += count;
    }
  }
}

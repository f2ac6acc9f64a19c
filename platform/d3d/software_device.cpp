/*
 * Implements the device that draws on the processor: creation, binding a target, clearing and the
 * two draw calls. The state kept by the base class is handed with the surfaces to
 * PrimitiveAssembly. When antialiasing is on and the samples could be made, clears and draws go to
 * larger sample surfaces instead, with coordinates scaled to the sample grid and the work
 * bracketed by BeforeDrawing and AfterDrawing. BindTarget ties target, depth and samples together,
 * so a change of target has to go through it.
 */
#include "platform/d3d/software_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/picture_quality.h"
#include "platform/d3d/primitive_assembly.h"
#include "platform/d3d/supersampling.h"
#include "platform/ddraw/surface.h"
#include "platform/host/host.h"

namespace {

// The first row filled, and copied to the others: copying runs at memory speed.
template <typename T>
void FillRows(Surface* surface, const RECT& area, T value) {
  // An empty or inverted area has to stop here: a negative width would turn into a huge unsigned
  // count.
  if (area.top >= area.bottom || area.left >= area.right) return;
  const std::size_t count = static_cast<std::size_t>(area.right - area.left);
  T* first = reinterpret_cast<T*>(surface->Row(area.top)) + area.left;
  std::fill(first, first + count, value);
  // Each row is addressed through Row, so the bytes between the end of one row and the start of
  // the next are left alone.
  for (LONG y = area.top + 1; y < area.bottom; ++y)
    std::memcpy(reinterpret_cast<T*>(surface->Row(y)) + area.left, first, count * sizeof(T));
}

// The value is already packed for the surface's format; a two-byte format takes its low 16 bits.
void Fill(Surface* surface, const RECT& area, std::uint32_t value) {
  if (BytesPerPixel(surface->Format()) == 2)
    FillRows(surface, area, static_cast<std::uint16_t>(value));
  else
    FillRows(surface, area, value);
}

// A clear of one area of the target and its depth (either may be left out), shared among the
// drawing threads a band of rows at a time: at 3840 × 2160 × 32 the two are 66 MB, more than one
// core writes in a frame's time.
struct ClearJob {
  // A null surface is skipped, both when the bytes are counted and when they are filled.
  Surface* colour;
  Surface* depth;
  RECT area;
  std::uint32_t colourValue, depthValue;

  // Bands are counted from the top of the area, not of the surface, and the last is cut at the
  // area's bottom. No two tasks share a row, so they need no locking.
  static void FillBand(void* context, int task) {
    const auto* job = static_cast<const ClearJob*>(context);
    RECT band = job->area;
    band.top += task * kBandRows;
    band.bottom = std::min<LONG>(band.bottom, band.top + kBandRows);
    if (job->colour) Fill(job->colour, band, job->colourValue);
    if (job->depth) Fill(job->depth, band, job->depthValue);
  }

  void Run() {
    // Below this many bytes waking the other threads costs more than they save.
    constexpr std::int64_t kSharedBytes = 256 * 1024;
    // Both surfaces count towards the limit: 100 × 100 pixels at 4 + 4 bytes are 80000 bytes and
    // stay on this thread, while 640 × 480 at 2 + 2 are 1228800 and are shared.
    const std::int64_t pixels = std::int64_t{area.right - area.left} * (area.bottom - area.top);
    const std::int64_t bytes = pixels * ((colour ? BytesPerPixel(colour->Format()) : 0) +
                                         (depth ? BytesPerPixel(depth->Format()) : 0));
    const int threads = bytes < kSharedBytes ? 1 : DrawingThreadCount();
    if (threads == 1) {
      if (colour) Fill(colour, area, colourValue);
      if (depth) Fill(depth, area, depthValue);
      return;
    }
    // The number of bands is rounded up so that a last partial one is filled too. The threads are
    // given a pointer to this job, so it has to live until Run returns.
    SharedDrawingThreads().Run(threads, static_cast<int>((area.bottom - area.top + kBandRows - 1) / kBandRows),
                               FillBand, this);
  }
};

}  // namespace

// Fields not set here stay zero, which reports their capabilities as absent.
D3DDEVICEDESC7 SoftwareDeviceDescription() {
  D3DDEVICEDESC7 description{};
  description.dpcLineCaps.dwSize = description.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
  description.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
  description.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_32;
  description.dwMinTextureWidth = description.dwMinTextureHeight = 1;
  description.dwMaxTextureWidth = description.dwMaxTextureHeight = 4096;
  description.dwMaxTextureRepeat = 32768;
  description.dwMaxTextureAspectRatio = 4096;
  description.dwMaxAnisotropy = 1;
  description.dvGuardBandLeft = description.dvGuardBandTop = -8192.0f;
  description.dvGuardBandRight = description.dvGuardBandBottom = 8192.0f;
  // A single stage, in keeping with the draw calls below, which pass on only textures[0].
  description.wMaxTextureBlendStages = 1;
  description.wMaxSimultaneousTextures = 1;
  description.dwMaxActiveLights = kMaxLights;
  description.dvMaxVertexW = 1e10f;
  description.deviceGUID = IID_IDirect3DRGBDevice;
  return description;
}

// The output pointer is cleared first and set only at the end, so a failure after the first check
// leaves it null.
HRESULT SoftwareDevice::Create(IDirect3D7* direct3D, IDirectDrawSurface7* target, IDirect3DDevice7** device) {
  if (!device) return DDERR_INVALIDPARAMS;
  *device = nullptr;
  // The cast gives null both for a null target and for a surface of another implementation, and
  // the next line refuses either.
  auto* surface = dynamic_cast<Surface*>(target);
  if (!direct3D || !surface) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(surface)) return DDERR_INVALIDCAPS;
  // The scratch buffers are made before the device, so running out of memory here leaves no
  // half-built device to undo.
  std::unique_ptr<PrimitiveAssembly> assembly(new (std::nothrow) PrimitiveAssembly());
  if (!assembly || !assembly->Ready()) return DDERR_OUTOFMEMORY;
  auto* created = new (std::nothrow) SoftwareDevice(direct3D, std::move(assembly));
  if (!created) return DDERR_OUTOFMEMORY;
  const SampleGrid grid = SampleGridFor(ChosenAntialiasSamples());
  // A grid of one sample needs no extra surfaces, so `sampled` stays null and drawing goes
  // straight to the target.
  if (grid.Count() > 1) {
    // Without the memory for samples the device draws into the target itself.
    created->sampled.reset(new (std::nothrow) SampledTarget(grid));
    // Reserves room for a full batch of placed vertices ahead of the first draw. If that fails the
    // samples are given up too, and the device works without antialiasing.
    try {
      created->placedVertices.resize(kVertexBatch);
    } catch (const std::bad_alloc&) {
      created->sampled.reset();
    }
  }
  // This follows the making of the samples, which it attaches to the target, and precedes the
  // state reset, which asks whether there is a depth buffer.
  created->BindTarget(surface);
  ResetDeviceState(created->state, created->depth != nullptr, surface->Width(), surface->Height());
  *device = created;
  return S_OK;
}

SoftwareDevice::SoftwareDevice(IDirect3D7* direct3D, std::unique_ptr<PrimitiveAssembly> assembly)
    : StateKeepingDevice(direct3D, SoftwareDeviceDescription()), assembly(std::move(assembly)) {}

// The samples let go of the target before the references to it go.
SoftwareDevice::~SoftwareDevice() { sampled.reset(); }

void SoftwareDevice::BindTarget(Surface* newTarget) {
  // The samples are given the members target and depth rather than the argument, so the new ones
  // must be in place first.
  HoldTarget(newTarget);
  // Draws go into the target itself when the samples cannot be made.
  if (sampled) sampled->Keep(target, depth);
}

// Both checks come before anything changes, so a refused surface leaves the earlier target bound.
HRESULT SoftwareDevice::SetRenderTarget(IDirectDrawSurface7* newTarget, DWORD) {
  auto* surface = dynamic_cast<Surface*>(newTarget);
  if (!surface) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(surface)) return DDERR_INVALIDCAPS;
  BindTarget(surface);
  FitViewportToTarget();
  return S_OK;
}

// Fills the given rectangles, or the whole viewport when there are none, in the target, the depth
// buffer or both. Rectangles are in target pixels and cut to the viewport.
HRESULT SoftwareDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  if (rectCount != 0 && !rects) return DDERR_INVALIDPARAMS;
  const D3DVIEWPORT7& viewport = state.viewport;
  const RECT bounds{static_cast<LONG>(viewport.dwX), static_cast<LONG>(viewport.dwY),
                    static_cast<LONG>(viewport.dwX + viewport.dwWidth), static_cast<LONG>(viewport.dwY + viewport.dwHeight)};
  const bool sampling = sampled && sampled->Sampling();
  const SampleGrid grid = sampling ? sampled->Grid() : SampleGrid{};
  Surface* colourSurface = sampling ? sampled->Colour() : target;
  Surface* depthSurface = sampling ? sampled->Depth() : depth;
  const bool clearTarget = (flags & D3DCLEAR_TARGET) != 0;
  const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0 && depth;
  const std::uint32_t colourValue = PackArgb(colourSurface->Format(), color);
  std::uint32_t depthValue = 0;
  if (clearDepth) {
    // A depth that is infinite or not a number clears to 1, the far end. The work is done in
    // double because a float cannot hold 4294967295 exactly. For 16 bits, z = 0.5 gives 32767.5 +
    // 0.5 = 32768.
    const double clamped = std::isfinite(z) ? std::clamp(static_cast<double>(z), 0.0, 1.0) : 1.0;
    depthValue = depthSurface->Format() == PixelFormat::Depth16
                     ? static_cast<std::uint32_t>(clamped * 65535.0 + 0.5)
                     : static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped * 4294967295.0 + 0.5));
  }
  // A frame that is not seen gets a count of 0: nothing is filled, but the return value is worked
  // out as usual.
  const DWORD count = CurrentHost().FramesSeen() ? (rectCount ? rectCount : 1) : 0;
  // Gives rectangle i cut to the viewport and whether anything is left: 600, 400, 700, 500 in a
  // 640 × 480 viewport at the origin becomes 600, 400, 640, 480.
  auto clearedArea = [&](DWORD i, RECT* area) {
    *area = bounds;
    if (rectCount) {
      area->left = std::max(area->left, rects[i].x1);
      area->top = std::max(area->top, rects[i].y1);
      area->right = std::min(area->right, rects[i].x2);
      area->bottom = std::min(area->bottom, rects[i].y2);
    }
    return area->left < area->right && area->top < area->bottom;
  };
  // The samples are told before the fill whether one rectangle alone covers the whole target; two
  // halves that cover it together do not count. The test uses target coordinates, so it comes
  // before the scaling to the grid.
  if (sampling && clearTarget && count > 0) {
    bool coversTarget = false;
    RECT area;
    for (DWORD i = 0; i < count && !coversTarget; ++i)
      coversTarget = clearedArea(i, &area) && area.left == 0 && area.top == 0 && area.right == target->Width() &&
                     area.bottom == target->Height();
    sampled->BeforeDrawing(coversTarget);
  }
  for (DWORD i = 0; i < count; ++i) {
    RECT area;
    if (!clearedArea(i, &area)) continue;
    // From target pixels to samples: on a 2 × 2 grid, 10, 20, 30, 40 becomes 20, 40, 60, 80.
    area = RECT{area.left * grid.across, area.top * grid.down, area.right * grid.across, area.bottom * grid.down};
    ClearJob{clearTarget ? colourSurface : nullptr, clearDepth ? depthSurface : nullptr, area, colourValue, depthValue}
        .Run();
  }
  if (clearTarget) colourSurface->ContentChanged();
  if (sampling && clearTarget && count > 0) sampled->AfterDrawing(state.Render(D3DRENDERSTATE_DITHERENABLE) != FALSE);
  // Asking to clear a missing depth buffer is an error, but it is returned only after the target
  // has been cleared.
  if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_ZBUFFER_NOTPRESENT;
  return S_OK;
}

// Draws into the samples with a copy of the state, so the state the application set is left as it
// was. The viewport is scaled first, because the projection is then fitted to half its new width
// and height.
HRESULT SoftwareDevice::DrawSampled(const DrawCall& call) {
  const SampleGrid grid = sampled->Grid();
  sampledState = state;
  sampledState.viewport = ViewportOnGrid(state.viewport, grid);
  sampledState.projection =
      ProjectionOnGrid(state.projection, grid, static_cast<float>(sampledState.viewport.dwWidth) * 0.5f,
                       static_cast<float>(sampledState.viewport.dwHeight) * 0.5f);
  // Frames skipped on the way to a later start draw nothing, and leave nothing to filter down.
  const bool drawn = CurrentHost().FramesSeen();
  // Mesh vertices follow the scaled viewport and projection by themselves. Screen vertices already
  // hold screen positions, so they are moved to the grid in a copy, and the caller's array is not
  // written. A null pointer is passed on for Draw to refuse.
  DrawCall placed = call;
  if (drawn && call.vertexFormat == SCREEN_VERTEX_FORMAT && call.vertices) {
    // An indexed draw reaches no further than 16-bit indices do.
    const std::size_t count = call.indices ? std::min<std::size_t>(call.vertexCount, kVertexBatch) : call.vertexCount;
    // Grows only for a draw larger than any before it.
    if (placedVertices.size() < count) {
      try {
        placedVertices.resize(count);
      } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
      }
    }
    PlaceOnGrid(static_cast<const ScreenVertex*>(call.vertices), count, grid, placedVertices.data());
    placed.vertices = placedVertices.data();
  }
  // A draw may leave parts of the target untouched, so it never claims to cover it.
  if (drawn) sampled->BeforeDrawing(false);
  const HRESULT result =
      assembly->Draw(sampledState, DrawSurfaces{sampled->Colour(), sampled->Depth(), textures[0]}, placed);
  // After a failed draw the samples are not filtered down.
  if (drawn && SUCCEEDED(result)) sampled->AfterDrawing(state.Render(D3DRENDERSTATE_DITHERENABLE) != FALSE);
  return result;
}

// The null index pointer is what marks the call as not indexed for PrimitiveAssembly.
HRESULT SoftwareDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                      DWORD vertexCount, DWORD) {
  const DrawCall call{type, vertexFormat, vertices, vertexCount, nullptr, 0};
  if (sampled && sampled->Sampling()) return DrawSampled(call);
  return assembly->Draw(state, DrawSurfaces{target, depth, textures[0]}, call);
}

HRESULT SoftwareDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                             DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD) {
  // Draw accepts null indices when indexCount is 0 and would then take the vertices in order, so
  // an indexed call without indices is refused here.
  if (!indices) return DDERR_INVALIDPARAMS;
  const DrawCall call{type, vertexFormat, vertices, vertexCount, indices, indexCount};
  if (sampled && sampled->Sampling()) return DrawSampled(call);
  return assembly->Draw(state, DrawSurfaces{target, depth, textures[0]}, call);
}

#include "platform/d3d/software_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/d3d/picture_quality.h"
#include "platform/d3d/primitive_assembly.h"
#include "platform/d3d/supersampling.h"
#include "platform/ddraw/surface.h"
#include "platform/host/host.h"

namespace {

// Texture formats in the order they are offered: 16-bit without alpha first.
constexpr PixelFormat kTextureFormats[] = {PixelFormat::Rgb565, PixelFormat::Argb1555, PixelFormat::Argb4444,
                                           PixelFormat::Xrgb8888, PixelFormat::Argb8888};

bool CanRenderTo(const Surface* surface) {
  if (!(surface->Caps().dwCaps & DDSCAPS_3DDEVICE)) return false;
  const PixelFormat format = surface->Format();
  return format == PixelFormat::Rgb565 || format == PixelFormat::Xrgb8888 || format == PixelFormat::Argb8888;
}

// The first row filled, and copied to the others: copying runs at memory speed.
template <typename T>
void FillRows(Surface* surface, const RECT& area, T value) {
  if (area.top >= area.bottom || area.left >= area.right) return;
  const std::size_t count = static_cast<std::size_t>(area.right - area.left);
  T* first = reinterpret_cast<T*>(surface->Row(area.top)) + area.left;
  std::fill(first, first + count, value);
  for (LONG y = area.top + 1; y < area.bottom; ++y)
    std::memcpy(reinterpret_cast<T*>(surface->Row(y)) + area.left, first, count * sizeof(T));
}

void Fill(Surface* surface, const RECT& area, std::uint32_t value) {
  if (BytesPerPixel(surface->Format()) == 2)
    FillRows(surface, area, static_cast<std::uint16_t>(value));
  else
    FillRows(surface, area, value);
}

}  // namespace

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
  description.wMaxTextureBlendStages = 1;
  description.wMaxSimultaneousTextures = 1;
  description.dwMaxActiveLights = kMaxLights;
  description.dvMaxVertexW = 1e10f;
  description.deviceGUID = IID_IDirect3DRGBDevice;
  return description;
}

HRESULT SoftwareDevice::Create(IDirect3D7* direct3D, IDirectDrawSurface7* target, IDirect3DDevice7** device) {
  if (!device) return DDERR_INVALIDPARAMS;
  *device = nullptr;
  auto* surface = dynamic_cast<Surface*>(target);
  if (!direct3D || !surface) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(surface)) return DDERR_INVALIDCAPS;
  std::unique_ptr<PrimitiveAssembly> assembly(new (std::nothrow) PrimitiveAssembly());
  if (!assembly || !assembly->Ready()) return DDERR_OUTOFMEMORY;
  auto* created = new (std::nothrow) SoftwareDevice(direct3D, std::move(assembly));
  if (!created) return DDERR_OUTOFMEMORY;
  const SampleGrid grid = SampleGridFor(ChosenAntialiasSamples());
  if (grid.Count() > 1) {
    // Without the memory for samples the device draws into the target itself.
    created->sampled.reset(new (std::nothrow) SampledTarget(grid));
    try {
      created->placedVertices.resize(kVertexBatch);
    } catch (const std::bad_alloc&) {
      created->sampled.reset();
    }
  }
  created->BindTarget(surface);
  ResetDeviceState(created->state, created->depth != nullptr, surface->Width(), surface->Height());
  *device = created;
  return S_OK;
}

SoftwareDevice::SoftwareDevice(IDirect3D7* direct3D, std::unique_ptr<PrimitiveAssembly> assembly)
    : caps(SoftwareDeviceDescription()), direct3D(direct3D), assembly(std::move(assembly)) {
  direct3D->AddRef();
}

SoftwareDevice::~SoftwareDevice() {
  sampled.reset();
  for (Surface* texture : textures)
    if (texture) texture->Release();
  if (depth) depth->Release();
  if (target) target->Release();
  direct3D->Release();
}

void SoftwareDevice::BindTarget(Surface* newTarget) {
  newTarget->AddRef();
  Surface* newDepth = newTarget->AttachedDepthBuffer();
  if (newDepth) newDepth->AddRef();
  if (depth) depth->Release();
  if (target) target->Release();
  target = newTarget;
  depth = newDepth;
  // Draws go into the target itself when the samples cannot be made.
  if (sampled) sampled->Keep(target, depth);
}

HRESULT SoftwareDevice::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG SoftwareDevice::AddRef() { return ++references; }

ULONG SoftwareDevice::Release() {
  const ULONG remaining = --references;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT SoftwareDevice::GetCaps(D3DDEVICEDESC7* description) {
  if (!description) return DDERR_INVALIDPARAMS;
  *description = caps;
  return S_OK;
}

HRESULT SoftwareDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  for (PixelFormat format : kTextureFormats) {
    DDPIXELFORMAT description = DescribePixelFormat(format);
    if (callback(&description, context) == D3DENUMRET_CANCEL) break;
  }
  return S_OK;
}

HRESULT SoftwareDevice::GetDirect3D(IDirect3D7** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  direct3D->AddRef();
  *out = direct3D;
  return S_OK;
}

HRESULT SoftwareDevice::SetRenderTarget(IDirectDrawSurface7* newTarget, DWORD) {
  auto* surface = dynamic_cast<Surface*>(newTarget);
  if (!surface) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(surface)) return DDERR_INVALIDCAPS;
  BindTarget(surface);
  // The viewport follows a target of another size.
  const D3DVIEWPORT7& viewport = state.viewport;
  if (std::uint64_t{viewport.dwX} + viewport.dwWidth > static_cast<std::uint64_t>(surface->Width()) ||
      std::uint64_t{viewport.dwY} + viewport.dwHeight > static_cast<std::uint64_t>(surface->Height()))
    state.viewport = D3DVIEWPORT7{0, 0, static_cast<DWORD>(surface->Width()), static_cast<DWORD>(surface->Height()),
                                  viewport.dvMinZ, viewport.dvMaxZ};
  return S_OK;
}

HRESULT SoftwareDevice::GetRenderTarget(IDirectDrawSurface7** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  target->AddRef();
  *out = target;
  return S_OK;
}

HRESULT SoftwareDevice::SetViewport(const D3DVIEWPORT7* viewport) {
  if (!viewport || viewport->dwWidth == 0 || viewport->dwHeight == 0) return DDERR_INVALIDPARAMS;
  if (std::uint64_t{viewport->dwX} + viewport->dwWidth > static_cast<std::uint64_t>(target->Width()) ||
      std::uint64_t{viewport->dwY} + viewport->dwHeight > static_cast<std::uint64_t>(target->Height()))
    return DDERR_INVALIDPARAMS;
  if (!(viewport->dvMinZ >= 0.0f && viewport->dvMaxZ <= 1.0f && viewport->dvMinZ <= viewport->dvMaxZ))
    return DDERR_INVALIDPARAMS;
  state.viewport = *viewport;
  return S_OK;
}

HRESULT SoftwareDevice::GetViewport(D3DVIEWPORT7* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  *viewport = state.viewport;
  return S_OK;
}

HRESULT SoftwareDevice::BeginScene() {
  if (inScene) return D3DERR_SCENE_IN_SCENE;
  inScene = true;
  return S_OK;
}

HRESULT SoftwareDevice::EndScene() {
  if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
  inScene = false;
  return S_OK;
}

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
    const double clamped = std::isfinite(z) ? std::clamp(static_cast<double>(z), 0.0, 1.0) : 1.0;
    depthValue = depthSurface->Format() == PixelFormat::Depth16
                     ? static_cast<std::uint32_t>(clamped * 65535.0 + 0.5)
                     : static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped * 4294967295.0 + 0.5));
  }
  const DWORD count = CurrentHost().FramesSeen() ? (rectCount ? rectCount : 1) : 0;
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
    area = RECT{area.left * grid.across, area.top * grid.down, area.right * grid.across, area.bottom * grid.down};
    if (clearTarget) Fill(colourSurface, area, colourValue);
    if (clearDepth) Fill(depthSurface, area, depthValue);
  }
  if (clearTarget) colourSurface->ContentChanged();
  if (sampling && clearTarget && count > 0) sampled->AfterDrawing(state.Render(D3DRENDERSTATE_DITHERENABLE) != FALSE);
  if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_ZBUFFER_NOTPRESENT;
  return S_OK;
}

HRESULT SoftwareDevice::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix) {
  if (!matrix) return DDERR_INVALIDPARAMS;
  switch (which) {
    case D3DTRANSFORMSTATE_WORLD: state.world = *matrix; return S_OK;
    case D3DTRANSFORMSTATE_VIEW: state.view = *matrix; return S_OK;
    case D3DTRANSFORMSTATE_PROJECTION: state.projection = *matrix; return S_OK;
  }
  return DDERR_INVALIDPARAMS;
}

HRESULT SoftwareDevice::GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix) {
  if (!matrix) return DDERR_INVALIDPARAMS;
  switch (which) {
    case D3DTRANSFORMSTATE_WORLD: *matrix = state.world; return S_OK;
    case D3DTRANSFORMSTATE_VIEW: *matrix = state.view; return S_OK;
    case D3DTRANSFORMSTATE_PROJECTION: *matrix = state.projection; return S_OK;
  }
  return DDERR_INVALIDPARAMS;
}

HRESULT SoftwareDevice::SetRenderState(D3DRENDERSTATETYPE which, DWORD value) {
  if (which >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
  state.renderStates[which] = value;
  return S_OK;
}

HRESULT SoftwareDevice::GetRenderState(D3DRENDERSTATETYPE which, DWORD* value) {
  if (which >= D3DRENDERSTATE_COUNT || !value) return DDERR_INVALIDPARAMS;
  *value = state.renderStates[which];
  return S_OK;
}

HRESULT SoftwareDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE which, DWORD value) {
  if (stage >= kMaxTextureStages || which >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
  state.stageStates[stage][which] = value;
  return S_OK;
}

HRESULT SoftwareDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE which, DWORD* value) {
  if (stage >= kMaxTextureStages || which >= D3DTSS_COUNT || !value) return DDERR_INVALIDPARAMS;
  *value = state.stageStates[stage][which];
  return S_OK;
}

HRESULT SoftwareDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  if (stage >= kMaxTextureStages) return DDERR_INVALIDPARAMS;
  Surface* surface = nullptr;
  if (texture) {
    surface = dynamic_cast<Surface*>(texture);
    if (!surface || !IsColourFormat(surface->Format())) return DDERR_INVALIDPARAMS;
    surface->AddRef();
  }
  if (textures[stage]) textures[stage]->Release();
  textures[stage] = surface;
  return S_OK;
}

HRESULT SoftwareDevice::GetTexture(DWORD stage, IDirectDrawSurface7** texture) {
  if (stage >= kMaxTextureStages || !texture) return DDERR_INVALIDPARAMS;
  *texture = textures[stage];
  if (textures[stage]) textures[stage]->AddRef();
  return S_OK;
}

HRESULT SoftwareDevice::SetMaterial(const D3DMATERIAL7* material) {
  if (!material) return DDERR_INVALIDPARAMS;
  state.material = *material;
  return S_OK;
}

HRESULT SoftwareDevice::GetMaterial(D3DMATERIAL7* material) {
  if (!material) return DDERR_INVALIDPARAMS;
  *material = state.material;
  return S_OK;
}

HRESULT SoftwareDevice::SetLight(DWORD index, const D3DLIGHT7* light) {
  if (!light || index >= kMaxLights) return DDERR_INVALIDPARAMS;
  if (light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL) return D3DERR_LIGHT_SET_FAILED;
  state.lights[index] = *light;
  return S_OK;
}

HRESULT SoftwareDevice::GetLight(DWORD index, D3DLIGHT7* light) {
  if (!light || index >= kMaxLights) return DDERR_INVALIDPARAMS;
  *light = state.lights[index];
  return S_OK;
}

HRESULT SoftwareDevice::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return DDERR_INVALIDPARAMS;
  state.lightEnabled[index] = enable != FALSE;
  return S_OK;
}

HRESULT SoftwareDevice::GetLightEnable(DWORD index, BOOL* enabled) {
  if (!enabled || index >= kMaxLights) return DDERR_INVALIDPARAMS;
  *enabled = state.lightEnabled[index] ? TRUE : FALSE;
  return S_OK;
}

HRESULT SoftwareDevice::DrawSampled(const DrawCall& call) {
  const SampleGrid grid = sampled->Grid();
  sampledState = state;
  sampledState.viewport = ViewportOnGrid(state.viewport, grid);
  sampledState.projection =
      ProjectionOnGrid(state.projection, grid, static_cast<float>(sampledState.viewport.dwWidth) * 0.5f,
                       static_cast<float>(sampledState.viewport.dwHeight) * 0.5f);
  // Frames skipped on the way to a later start draw nothing, and leave nothing to filter down.
  const bool drawn = CurrentHost().FramesSeen();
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
  if (drawn) sampled->BeforeDrawing(false);
  const HRESULT result =
      assembly->Draw(sampledState, DrawSurfaces{sampled->Colour(), sampled->Depth(), textures[0]}, placed);
  if (drawn && SUCCEEDED(result)) sampled->AfterDrawing(state.Render(D3DRENDERSTATE_DITHERENABLE) != FALSE);
  return result;
}

HRESULT SoftwareDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                      DWORD vertexCount, DWORD) {
  const DrawCall call{type, vertexFormat, vertices, vertexCount, nullptr, 0};
  if (sampled && sampled->Sampling()) return DrawSampled(call);
  return assembly->Draw(state, DrawSurfaces{target, depth, textures[0]}, call);
}

HRESULT SoftwareDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                             DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD) {
  if (!indices) return DDERR_INVALIDPARAMS;
  const DrawCall call{type, vertexFormat, vertices, vertexCount, indices, indexCount};
  if (sampled && sampled->Sampling()) return DrawSampled(call);
  return assembly->Draw(state, DrawSurfaces{target, depth, textures[0]}, call);
}

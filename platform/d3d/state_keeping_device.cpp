/*
 * Holds what a Direct3D 7 device remembers between draws. State setters check their arguments,
 * then copy the value into one DeviceState and raise its version, so a refused call changes
 * nothing; getters copy the value back out. Textures, target and depth buffer stay outside that
 * state as counted references, and binding a texture leaves the version alone. A derived device
 * has to call HoldTarget before SetViewport, GetRenderTarget or FitViewportToTarget, because these
 * use the target without testing it for null.
 */
#include "platform/d3d/state_keeping_device.h"

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/surface.h"

namespace {

// Texture formats in the order they are offered: 16-bit without alpha first.
constexpr PixelFormat kTextureFormats[] = {PixelFormat::Rgb565, PixelFormat::Argb1555, PixelFormat::Argb4444,
                                           PixelFormat::Xrgb8888, PixelFormat::Argb8888};

// The sums are taken in 64 bits because the viewport's fields are full 32-bit values: dwX
// 0xFFFFFFFF with dwWidth 2 would wrap to 1 and seem to fit.
bool FitsTarget(const D3DVIEWPORT7& viewport, const Surface* target) {
  return std::uint64_t{viewport.dwX} + viewport.dwWidth <= static_cast<std::uint64_t>(target->Width()) &&
         std::uint64_t{viewport.dwY} + viewport.dwHeight <= static_cast<std::uint64_t>(target->Height());
}

}  // namespace

bool StateKeepingDevice::CanRenderTo(const Surface* surface) {
  if (!(surface->Caps().dwCaps & DDSCAPS_3DDEVICE)) return false;
  const PixelFormat format = surface->Format();
  // A shorter list than kTextureFormats: Argb1555 and Argb4444 can be textures but not targets.
  return format == PixelFormat::Rgb565 || format == PixelFormat::Xrgb8888 || format == PixelFormat::Argb8888;
}

StateKeepingDevice::StateKeepingDevice(IDirect3D7* direct3D, const D3DDEVICEDESC7& caps)
    : caps(caps), direct3D(direct3D) {
  direct3D->AddRef();
}

StateKeepingDevice::~StateKeepingDevice() {
  // Unbound stages hold null, and a device destroyed before its first HoldTarget has neither
  // target nor depth, hence the tests.
  for (Surface* texture : textures)
    if (texture) texture->Release();
  if (depth) depth->Release();
  if (target) target->Release();
  direct3D->Release();
}

// New references are taken before old ones are dropped, so holding the same target again cannot
// destroy it halfway. A target without an attached depth buffer leaves depth null.
void StateKeepingDevice::HoldTarget(Surface* newTarget) {
  newTarget->AddRef();
  Surface* newDepth = newTarget->AttachedDepthBuffer();
  if (newDepth) newDepth->AddRef();
  if (depth) depth->Release();
  if (target) target->Release();
  target = newTarget;
  depth = newDepth;
}

void StateKeepingDevice::FitViewportToTarget() {
  const D3DVIEWPORT7& viewport = state.viewport;
  // A viewport that still fits is kept as it is. One of 640×480 on a 320×240 target becomes 0, 0,
  // 320, 240 with its depth range unchanged; the new value is complete before the assignment, so
  // reading through the reference is fine.
  if (!FitsTarget(viewport, target))
    state.viewport = D3DVIEWPORT7{0, 0, static_cast<DWORD>(target->Width()), static_cast<DWORD>(target->Height()),
                                  viewport.dvMinZ, viewport.dvMaxZ};
  // Raised even when the viewport stays, since the target beneath it may be another one.
  ++state.version;
}

HRESULT StateKeepingDevice::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only IUnknown is answered; for any other interface the caller gets null along with the error.
  if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG StateKeepingDevice::AddRef() { return ++references; }

ULONG StateKeepingDevice::Release() {
  // The count is copied to a local because the member no longer exists after delete. It starts at
  // 1, the creator's own reference, so no AddRef is needed after construction.
  const ULONG remaining = --references;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT StateKeepingDevice::GetCaps(D3DDEVICEDESC7* description) {
  if (!description) return DDERR_INVALIDPARAMS;
  *description = caps;
  return S_OK;
}

HRESULT StateKeepingDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  for (PixelFormat format : kTextureFormats) {
    // Described afresh for each format, so a callback that writes to its description does not
    // disturb the next one. Cancelling ends the loop but still counts as success.
    DDPIXELFORMAT description = DescribePixelFormat(format);
    if (callback(&description, context) == D3DENUMRET_CANCEL) break;
  }
  return S_OK;
}

HRESULT StateKeepingDevice::GetDirect3D(IDirect3D7** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  // The caller receives a reference of its own and has to release it.
  direct3D->AddRef();
  *out = direct3D;
  return S_OK;
}

HRESULT StateKeepingDevice::GetRenderTarget(IDirectDrawSurface7** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  target->AddRef();
  *out = target;
  return S_OK;
}

HRESULT StateKeepingDevice::SetViewport(const D3DVIEWPORT7* viewport) {
  if (!viewport || viewport->dwWidth == 0 || viewport->dwHeight == 0) return DDERR_INVALIDPARAMS;
  if (!FitsTarget(*viewport, target)) return DDERR_INVALIDPARAMS;
  // Written as a negated condition so that a NaN depth bound, which fails every comparison, is
  // refused too.
  if (!(viewport->dvMinZ >= 0.0f && viewport->dvMaxZ <= 1.0f && viewport->dvMinZ <= viewport->dvMaxZ))
    return DDERR_INVALIDPARAMS;
  state.viewport = *viewport;
  ++state.version;
  return S_OK;
}

HRESULT StateKeepingDevice::GetViewport(D3DVIEWPORT7* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  *viewport = state.viewport;
  return S_OK;
}

HRESULT StateKeepingDevice::BeginScene() {
  // Scenes do not nest: a second BeginScene fails and leaves the first one open.
  if (inScene) return D3DERR_SCENE_IN_SCENE;
  inScene = true;
  return S_OK;
}

HRESULT StateKeepingDevice::EndScene() {
  if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
  inScene = false;
  return S_OK;
}

HRESULT StateKeepingDevice::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix) {
  if (!matrix) return DDERR_INVALIDPARAMS;
  switch (which) {
    case D3DTRANSFORMSTATE_WORLD: state.world = *matrix; break;
    case D3DTRANSFORMSTATE_VIEW: state.view = *matrix; break;
    case D3DTRANSFORMSTATE_PROJECTION: state.projection = *matrix; break;
    default: return DDERR_INVALIDPARAMS;
  }
  ++state.version;
  return S_OK;
}

HRESULT StateKeepingDevice::GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix) {
  if (!matrix) return DDERR_INVALIDPARAMS;
  switch (which) {
    case D3DTRANSFORMSTATE_WORLD: *matrix = state.world; return S_OK;
    case D3DTRANSFORMSTATE_VIEW: *matrix = state.view; return S_OK;
    case D3DTRANSFORMSTATE_PROJECTION: *matrix = state.projection; return S_OK;
  }
  return DDERR_INVALIDPARAMS;
}

HRESULT StateKeepingDevice::SetRenderState(D3DRENDERSTATETYPE which, DWORD value) {
  if (which >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
  // Programs often set a state to the value it already has; leaving the version alone then spares
  // whoever compares versions a needless change.
  if (state.renderStates[which] != value) ++state.version;
  state.renderStates[which] = value;
  return S_OK;
}

HRESULT StateKeepingDevice::GetRenderState(D3DRENDERSTATETYPE which, DWORD* value) {
  if (which >= D3DRENDERSTATE_COUNT || !value) return DDERR_INVALIDPARAMS;
  *value = state.renderStates[which];
  return S_OK;
}

HRESULT StateKeepingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE which, DWORD value) {
  if (stage >= kMaxTextureStages || which >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
  if (state.stageStates[stage][which] != value) ++state.version;
  state.stageStates[stage][which] = value;
  return S_OK;
}

HRESULT StateKeepingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE which, DWORD* value) {
  if (stage >= kMaxTextureStages || which >= D3DTSS_COUNT || !value) return DDERR_INVALIDPARAMS;
  *value = state.stageStates[stage][which];
  return S_OK;
}

HRESULT StateKeepingDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  if (stage >= kMaxTextureStages) return DDERR_INVALIDPARAMS;
  Surface* surface = nullptr;
  if (texture) {
    // The interface pointer may come from another implementation, so the cast is checked. Null
    // skips this block and unbinds the stage.
    surface = dynamic_cast<Surface*>(texture);
    if (!surface || !IsColourFormat(surface->Format())) return DDERR_INVALIDPARAMS;
    surface->AddRef();
  }
  // The old texture goes only after the new one has its reference, so binding the same surface
  // again is harmless. A refused texture returned earlier, with the old one still bound.
  if (textures[stage]) textures[stage]->Release();
  textures[stage] = surface;
  return S_OK;
}

HRESULT StateKeepingDevice::GetTexture(DWORD stage, IDirectDrawSurface7** texture) {
  if (stage >= kMaxTextureStages || !texture) return DDERR_INVALIDPARAMS;
  *texture = textures[stage];
  // An empty stage gives null and still succeeds.
  if (textures[stage]) textures[stage]->AddRef();
  return S_OK;
}

HRESULT StateKeepingDevice::SetMaterial(const D3DMATERIAL7* material) {
  if (!material) return DDERR_INVALIDPARAMS;
  state.material = *material;
  ++state.version;
  return S_OK;
}

HRESULT StateKeepingDevice::GetMaterial(D3DMATERIAL7* material) {
  if (!material) return DDERR_INVALIDPARAMS;
  *material = state.material;
  return S_OK;
}

HRESULT StateKeepingDevice::SetLight(DWORD index, const D3DLIGHT7* light) {
  if (!light || index >= kMaxLights) return DDERR_INVALIDPARAMS;
  // Relies on the light types being consecutive, from point through spot to directional.
  if (light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL) return D3DERR_LIGHT_SET_FAILED;
  state.lights[index] = *light;
  ++state.version;
  return S_OK;
}

HRESULT StateKeepingDevice::GetLight(DWORD index, D3DLIGHT7* light) {
  if (!light || index >= kMaxLights) return DDERR_INVALIDPARAMS;
  *light = state.lights[index];
  return S_OK;
}

HRESULT StateKeepingDevice::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return DDERR_INVALIDPARAMS;
  // Any nonzero BOOL counts as on, and GetLightEnable reports it as exactly TRUE. Setting a light
  // does not switch it on; the two are independent.
  state.lightEnabled[index] = enable != FALSE;
  ++state.version;
  return S_OK;
}

HRESULT StateKeepingDevice::GetLightEnable(DWORD index, BOOL* enabled) {
  if (!enabled || index >= kMaxLights) return DDERR_INVALIDPARAMS;
  *enabled = state.lightEnabled[index] ? TRUE : FALSE;
  return S_OK;
}

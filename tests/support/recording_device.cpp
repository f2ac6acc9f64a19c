/*
 * Setters that can refuse an argument log the call first, then check its range, then store the
 * value, so a refused call still appears in calls while the stored state stays as it was. Draws
 * add a second record: besides their entry in calls they push a snapshot into draws, which pairs
 * the caller's pointers with the world matrix, material, texture and states held at that moment.
 * Getters read the same members back, and GetTransform alone among them is logged. Nothing here
 * requires a draw to lie between BeginScene and EndScene.
 */
#include "support/recording_device.h"

#include <algorithm>

#include "platform/ddraw/ddraw.h"
#include "render/math3d.h"

RecordingDevice::RecordingDevice() {
  // The header zero-fills the matrices; identity lets a draw made before any SetTransform report a
  // usable world matrix.
  for (D3DMATRIX& matrix : transforms) SetIdentity(matrix);
}

void RecordingDevice::Record(const char* operation, DWORD first, DWORD second) {
  // Compares whole names by content. Filtering affects calls alone: with "DrawPrimitive" ignored,
  // its entry in draws is still made.
  if (std::find(ignored.begin(), ignored.end(), operation) != ignored.end()) return;
  calls.push_back(RecordedCall{operation, first, second});
}

HRESULT RecordingDevice::QueryInterface(REFIID, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

// The caps come back all zero, so callers see a device that reports no features and texture size
// limits of 0.
HRESULT RecordingDevice::GetCaps(D3DDEVICEDESC7* description) {
  *description = D3DDEVICEDESC7{};
  return S_OK;
}

// Succeeds without invoking the callback, so a caller looking for a texture format is offered
// none.
HRESULT RecordingDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, void*) { return S_OK; }

// Code that reaches the Direct3D object through the device has to take its failure path here.
HRESULT RecordingDevice::GetDirect3D(IDirect3D7** direct3d) {
  *direct3d = nullptr;
  return E_FAIL;
}

HRESULT RecordingDevice::SetRenderTarget(IDirectDrawSurface7*, DWORD) { return S_OK; }

HRESULT RecordingDevice::GetRenderTarget(IDirectDrawSurface7** target) {
  *target = nullptr;
  return E_FAIL;
}

// Stored but not logged, so a test has to check the viewport through GetViewport or the public
// member.
HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT7* newViewport) {
  viewport = *newViewport;
  return S_OK;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT7* out) {
  *out = viewport;
  return S_OK;
}

HRESULT RecordingDevice::BeginScene() {
  Record("BeginScene");
  // A test can put a failure code in this public member to see how its caller reacts; the call is
  // logged either way.
  return beginSceneResult;
}

HRESULT RecordingDevice::EndScene() {
  Record("EndScene");
  return S_OK;
}

HRESULT RecordingDevice::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD) {
  // The rectangles, depth and stencil arguments are dropped; first holds the flags and second the
  // colour.
  Record("Clear", flags, color);
  return S_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  Record("SetTransform", state);
  // The state doubles as the array index. Slots 1 to 3 are world, view and projection; slot 0
  // exists but cannot be reached through these calls.
  if (state < 1 || state > 3) return E_INVALIDARG;
  transforms[state] = *matrix;
  return S_OK;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  Record("GetTransform", state);
  if (state < 1 || state > 3) return E_INVALIDARG;
  *matrix = transforms[state];
  return S_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  Record("SetRenderState", state, value);
  if (state >= D3DRENDERSTATE_COUNT) return E_INVALIDARG;
  renderStates[state] = value;
  return S_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= D3DRENDERSTATE_COUNT) return E_INVALIDARG;
  *value = renderStates[state];
  return S_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  // The stage is not part of the entry: first is the state and second the value, even for a stage
  // refused below.
  Record("SetTextureStageState", state, value);
  if (stage != 0 || state >= D3DTSS_COUNT) return E_INVALIDARG;
  stageStates[state] = value;
  return S_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
  if (stage != 0 || state >= D3DTSS_COUNT) return E_INVALIDARG;
  *value = stageStates[state];
  return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirectDrawSurface7* newTexture) {
  Record("SetTexture", stage);
  // Keeps the bare pointer without adding a reference, so the surface must outlive any later
  // GetTexture, which calls AddRef on it.
  texture = newTexture;
  return S_OK;
}

// Adds a reference, as a real device does: callers release what they are handed.
HRESULT RecordingDevice::GetTexture(DWORD, IDirectDrawSurface7** out) {
  *out = texture;
  if (texture) texture->AddRef();
  return S_OK;
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL7* newMaterial) {
  Record("SetMaterial");
  material = *newMaterial;
  return S_OK;
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL7* out) {
  *out = material;
  return S_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT7* light) {
  Record("SetLight", index);
  // There are two light slots, so index 2 is logged and then refused.
  if (index >= lights.size()) return E_INVALIDARG;
  lights[index] = *light;
  return S_OK;
}

HRESULT RecordingDevice::GetLight(DWORD index, D3DLIGHT7* light) {
  if (index >= lights.size()) return E_INVALIDARG;
  *light = lights[index];
  return S_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
  Record("LightEnable", index, static_cast<DWORD>(enable));
  if (index >= lightsEnabled.size()) return E_INVALIDARG;
  lightsEnabled[index] = enable;
  return S_OK;
}

HRESULT RecordingDevice::GetLightEnable(DWORD index, BOOL* enabled) {
  if (index >= lightsEnabled.size()) return E_INVALIDARG;
  *enabled = lightsEnabled[index];
  return S_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                       DWORD vertexCount, DWORD) {
  Record("DrawPrimitive", type, vertexCount);
  RecordDraw(type, vertexFormat, vertices, vertexCount, nullptr, 0);
  return S_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                              DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD) {
  // Here second is the index count, where DrawPrimitive logs the vertex count.
  Record("DrawIndexedPrimitive", type, indexCount);
  RecordDraw(type, vertexFormat, vertices, vertexCount, indices, indexCount);
  return S_OK;
}

void RecordingDevice::RecordDraw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                                 const WORD* indices, DWORD indexCount) {
  // The states are copied, but vertices and indices stay pointers into the caller's memory. Read
  // them while that buffer lives; if it is refilled between two draws, both records show the later
  // contents.
  draws.push_back(RecordedDraw{vertices, vertexCount, indices, indexCount, transforms[D3DTRANSFORMSTATE_WORLD],
                               material, texture, renderStates[D3DRENDERSTATE_ALPHABLENDENABLE],
                               renderStates[D3DRENDERSTATE_SRCBLEND], renderStates[D3DRENDERSTATE_DESTBLEND], type,
                               vertexFormat, renderStates, stageStates});
}

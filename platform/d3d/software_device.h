#pragma once
// The software device: the IDirect3DDevice7 the program draws through. It keeps the state the
// program sets and hands draws to the pipeline stages (primitive_assembly.h and below).

#include <array>
#include <memory>
#include <vector>

#include "platform/d3d/d3d_device.h"
#include "platform/d3d/device_state.h"
#include "render/vertex_types.h"

class PrimitiveAssembly;
class SampledTarget;
class Surface;
struct DrawCall;

// What the software device reports about itself; also offered by IDirect3D7::EnumDevices.
D3DDEVICEDESC7 SoftwareDeviceDescription();

class SoftwareDevice final : public IDirect3DDevice7 {
 public:
  // Holds a reference to direct3D and to target (and to target's attached depth buffer).
  static HRESULT Create(IDirect3D7* direct3D, IDirectDrawSurface7* target, IDirect3DDevice7** device);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCaps(D3DDEVICEDESC7* description) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
  HRESULT GetDirect3D(IDirect3D7** direct3D) override;
  HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT GetRenderTarget(IDirectDrawSurface7** target) override;
  HRESULT SetViewport(const D3DVIEWPORT7* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
  HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override;
  HRESULT SetMaterial(const D3DMATERIAL7* material) override;
  HRESULT GetMaterial(D3DMATERIAL7* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT7* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT7* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enabled) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                        DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                               const WORD* indices, DWORD indexCount, DWORD flags) override;

  // What GetCaps reports; tests change it to play other devices (texture size rules).
  D3DDEVICEDESC7 caps;

 private:
  SoftwareDevice(IDirect3D7* direct3D, std::unique_ptr<PrimitiveAssembly> assembly);
  ~SoftwareDevice() override;
  void BindTarget(Surface* target);
  HRESULT DrawSampled(const DrawCall& call);

  ULONG references = 1;
  IDirect3D7* direct3D;
  Surface* target = nullptr;  // each of these holds a reference
  Surface* depth = nullptr;
  std::array<Surface*, kMaxTextureStages> textures{};
  DeviceState state;
  bool inScene = false;
  std::unique_ptr<PrimitiveAssembly> assembly;
  // With --antialias: the samples drawn into instead of the target, the state with the viewport
  // and projection on their grid, and screen vertices placed there.
  std::unique_ptr<SampledTarget> sampled;
  DeviceState sampledState;
  std::vector<ScreenVertex> placedVertices;
};

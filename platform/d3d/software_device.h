#pragma once
// The software device: the IDirect3DDevice7 the program draws through. It keeps the state the
// program sets and hands draws to the pipeline stages (primitive_assembly.h and below).

#include <memory>
#include <vector>

#include "platform/d3d/state_keeping_device.h"
#include "render/vertex_types.h"

class PrimitiveAssembly;
class SampledTarget;
class Surface;
struct DrawCall;

// What the software device reports about itself; also offered by IDirect3D7::EnumDevices.
D3DDEVICEDESC7 SoftwareDeviceDescription();

class SoftwareDevice final : public StateKeepingDevice {
 public:
  // Holds a reference to direct3D and to target (and to target's attached depth buffer).
  static HRESULT Create(IDirect3D7* direct3D, IDirectDrawSurface7* target, IDirect3DDevice7** device);

  HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                        DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                               const WORD* indices, DWORD indexCount, DWORD flags) override;

 private:
  SoftwareDevice(IDirect3D7* direct3D, std::unique_ptr<PrimitiveAssembly> assembly);
  ~SoftwareDevice() override;
  void BindTarget(Surface* target);
  HRESULT DrawSampled(const DrawCall& call);

  std::unique_ptr<PrimitiveAssembly> assembly;
  // With --antialias: the samples drawn into instead of the target, the state with the viewport
  // and projection on their grid, and screen vertices placed there.
  std::unique_ptr<SampledTarget> sampled;
  DeviceState sampledState;
  std::vector<ScreenVertex> placedVertices;
};

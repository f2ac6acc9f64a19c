#pragma once
// What every device of this platform shares: its references, the Direct3D object and the surfaces
// it holds, and the states the program sets and reads back. A device adds what it draws with:
// its target's binding, Clear and the draws.

#include <array>

#include "platform/d3d/d3d_device.h"
#include "platform/d3d/device_state.h"

class Surface;

class StateKeepingDevice : public IDirect3DDevice7 {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCaps(D3DDEVICEDESC7* description) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
  HRESULT GetDirect3D(IDirect3D7** direct3D) override;
  HRESULT GetRenderTarget(IDirectDrawSurface7** target) override;
  HRESULT SetViewport(const D3DVIEWPORT7* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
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

  // What GetCaps reports; tests change it to play other devices (texture size rules).
  D3DDEVICEDESC7 caps;

  // Whether a device may draw into the surface: a 3D-capable surface of a format it writes.
  static bool CanRenderTo(const Surface* surface);

 protected:
  // Holds a reference to direct3D for the device's life.
  StateKeepingDevice(IDirect3D7* direct3D, const D3DDEVICEDESC7& caps);
  virtual ~StateKeepingDevice();
  // Takes a reference to newTarget and its attached depth buffer, lets go of the ones before.
  void HoldTarget(Surface* newTarget);
  // The viewport follows a target too small for it: all of the new one.
  void FitViewportToTarget();

  IDirect3D7* direct3D;
  Surface* target = nullptr;  // each of these holds a reference
  Surface* depth = nullptr;
  std::array<Surface*, kMaxTextureStages> textures{};
  DeviceState state;
  bool inScene = false;

 private:
  ULONG references = 1;
};

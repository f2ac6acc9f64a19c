/*
 * Declares pure virtual methods only, so code that draws through a pointer needs nothing of the
 * implementation. Transforms, render states, textures, material and lights are set by separate
 * calls, and a draw call passes just its geometry, so what appears depends on the state set before
 * it. Results come back as HRESULTs, with values read through pointer parameters.
 */
#pragma once
// The fixed-function 3D device the program draws with. The program holds it through this
// interface; the software device implements it.

#include "platform/d3d/d3d_types.h"
#include "platform/ddraw/ddraw_types.h"

// A forward declaration is enough, because only pointers to this type appear below.
class IDirect3D7;

using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// A method added here as pure virtual leaves every implementing class abstract until it overrides
// it.
class IDirect3DDevice7 : public IUnknown {
 public:
  virtual HRESULT GetCaps(D3DDEVICEDESC7* description) = 0;
  virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
  virtual HRESULT GetDirect3D(IDirect3D7** direct3d) = 0;

  virtual HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) = 0;
  virtual HRESULT GetRenderTarget(IDirectDrawSurface7** target) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT7* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT7* viewport) = 0;

  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;

  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  // Every state travels as a plain DWORD, so the compiler cannot tell a blend factor passed for a
  // comparison function.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL7* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL7* material) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT7* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT7* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enabled) = 0;

  // The untyped vertices are laid out only by vertexFormat, so their structure must match its bits
  // exactly.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                DWORD vertexCount, DWORD flags) = 0;
  // Indices are 16 bits wide and so reach vertices 0 to 65535 at most.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                       DWORD vertexCount, const WORD* indices, DWORD indexCount,
                                       DWORD flags) = 0;
};

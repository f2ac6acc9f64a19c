#pragma once
// A device that draws nothing: it keeps what it is given, answers Get calls from it, and
// records every call in order so that tests can check what the program asked for.

#include <array>
#include <string>
#include <vector>

#include "platform/d3d/d3d_device.h"

struct RecordedCall {
  std::string operation;
  DWORD first = 0;   // the state, stage, index or primitive type
  DWORD second = 0;  // the value, or the vertex count

  bool operator==(const RecordedCall&) const = default;
};

// What one draw was given, with the state it was drawn in; a draw without indices has none.
struct RecordedDraw {
  const void* vertices = nullptr;
  DWORD vertexCount = 0;
  const WORD* indices = nullptr;
  DWORD indexCount = 0;
  D3DMATRIX world{};
  D3DMATERIAL7 material{};
  IDirectDrawSurface7* texture = nullptr;
  DWORD alphaBlendEnable = 0;
  DWORD sourceBlend = 0;
  DWORD destinationBlend = 0;
  D3DPRIMITIVETYPE type{};
  DWORD vertexFormat = 0;
  std::array<DWORD, D3DRENDERSTATE_COUNT> renderStates{};
  std::array<DWORD, D3DTSS_COUNT> stageStates{};
};

class RecordingDevice : public IDirect3DDevice7 {
 public:
  RecordingDevice();

  HRESULT QueryInterface(REFIID, void** object) override;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  HRESULT GetCaps(D3DDEVICEDESC7* description) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, void*) override;
  HRESULT GetDirect3D(IDirect3D7** direct3d) override;
  HRESULT SetRenderTarget(IDirectDrawSurface7*, DWORD) override;
  HRESULT GetRenderTarget(IDirectDrawSurface7** target) override;
  HRESULT SetViewport(const D3DVIEWPORT7* newViewport) override;
  HRESULT GetViewport(D3DVIEWPORT7* out) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* newTexture) override;
  HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** out) override;
  HRESULT SetMaterial(const D3DMATERIAL7* newMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL7* out) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT7* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT7* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enabled) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                        DWORD) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                               const WORD* indices, DWORD indexCount, DWORD) override;

  // Calls whose operation is one of these are not recorded (e.g. {"GetTransform"}).
  std::vector<std::string> ignored;
  std::vector<RecordedCall> calls;
  std::vector<RecordedDraw> draws;
  HRESULT beginSceneResult = S_OK;
  ULONG references = 1;

  std::array<DWORD, D3DRENDERSTATE_COUNT> renderStates{};
  std::array<DWORD, D3DTSS_COUNT> stageStates{};
  std::array<D3DMATRIX, 4> transforms{};
  std::array<D3DLIGHT7, 2> lights{};
  std::array<BOOL, 2> lightsEnabled{};
  D3DMATERIAL7 material{};
  D3DVIEWPORT7 viewport{0, 0, 640, 480, 0.0f, 1.0f};
  IDirectDrawSurface7* texture = nullptr;

 private:
  void Record(const char* operation, DWORD first = 0, DWORD second = 0);
  void RecordDraw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                  const WORD* indices, DWORD indexCount);
};

#pragma once
// One fixed frame drawn through the software device: a textured backdrop, a lit textured torus
// and an additive torus, at 1024 × 768 in RGB565 with a 16-bit depth buffer.

#include <vector>

#include "platform/d3d/direct3d.h"
#include "render/vertex_types.h"
#include "tools/offscreen/offscreen_device.h"

class ReferenceFrame {
 public:
  ReferenceFrame() = default;
  ReferenceFrame(const ReferenceFrame&) = delete;
  ReferenceFrame& operator=(const ReferenceFrame&) = delete;
  ~ReferenceFrame();

  // Makes the surfaces, the device, the textures and the torus.
  HRESULT Create();
  // Clears and draws the frame: the four steps below in order, inside BeginScene and EndScene.
  HRESULT Draw();
  void Clear();
  void DrawBackdrop();
  void DrawLitTorus();
  void DrawAdditiveTorus();
  IDirectDrawSurface7* Target() const { return offscreen.Target(); }

 private:
  IDirect3DDevice7* Device() const { return offscreen.Device(); }

  OffscreenDevice offscreen;
  IDirectDrawSurface7* checkerTexture = nullptr;
  IDirectDrawSurface7* patternTexture = nullptr;
  std::vector<MeshVertex> torusVertices;
  std::vector<WORD> torusIndices;
};

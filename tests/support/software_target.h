#pragma once
// A small render target with an optional depth buffer and a software device drawing into it,
// made through the DirectDraw and Direct3D objects as the program makes them.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/pixel_format.h"
#include "render/vertex_types.h"

class SoftwareTarget {
 public:
  SoftwareTarget(int width, int height, PixelFormat colour = PixelFormat::Xrgb8888,
                 PixelFormat depth = PixelFormat::Unknown);
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  // A texture of the given format filled from ARGB values, row by row.
  IDirectDrawSurface7* MakeTexture(int width, int height, PixelFormat format, const std::vector<std::uint32_t>& argb);

  // The target's pixel as stored, and as ARGB.
  std::uint32_t RawPixel(int x, int y);
  std::uint32_t Pixel(int x, int y);
  std::uint32_t Depth(int x, int y);

  // Draw states with nothing in the way: no depth, culling, lighting, blending or texture.
  void PlainStates();
  void DrawScreenTriangles(std::initializer_list<ScreenVertex> vertices);

  int width, height;
  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* depth = nullptr;
  IDirect3DDevice7* device = nullptr;
  std::vector<IDirectDrawSurface7*> textures;
};

ScreenVertex At(float x, float y, D3DCOLOR diffuse = 0xFFFFFFFF, float z = 0.5f, float u = 0.0f, float v = 0.0f,
                float rhw = 1.0f);

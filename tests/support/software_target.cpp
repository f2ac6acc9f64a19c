/*
 * The constructor builds a chain in which each object needs the earlier ones: DirectDraw,
 * Direct3D, target surface, optional depth surface, device. The destructor releases them from the
 * other end and expects the final DirectDraw count to be zero, so a reference left behind by a
 * test shows up as a failure. Tests draw through the public device and then read single pixels
 * back by locking the surface.
 */
#include "support/software_target.h"

#include <gtest/gtest.h>

#include <cstring>

ScreenVertex At(float x, float y, D3DCOLOR diffuse, float z, float u, float v, float rhw) {
  return ScreenVertex{x, y, z, rhw, diffuse, 0, u, v};
}

SoftwareTarget::SoftwareTarget(int width, int height, PixelFormat colour, PixelFormat depthFormat)
    : width(width), height(height) {
  EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), S_OK);
  EXPECT_EQ(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), S_OK);
  DDSURFACEDESC2 description = SurfaceDescription(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, width, height, colour);
  EXPECT_EQ(directDraw->CreateSurface(&description, &target, nullptr), S_OK);
  // Without a depth format depth stays null, and Depth() must not be called. The surface is
  // attached before CreateDevice, so the device is made on a target that already has its depth
  // buffer.
  if (depthFormat != PixelFormat::Unknown) {
    description = SurfaceDescription(DDSCAPS_ZBUFFER, width, height, depthFormat);
    EXPECT_EQ(directDraw->CreateSurface(&description, &depth, nullptr), S_OK);
    EXPECT_EQ(target->AddAttachedSurface(depth), S_OK);
  }
  EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device), S_OK);
}

SoftwareTarget::~SoftwareTarget() {
  // The device goes first because it works on the surfaces released after it.
  if (device) device->Release();
  for (IDirectDrawSurface7* texture : textures) texture->Release();
  if (depth) depth->Release();
  if (target) target->Release();
  if (direct3D) direct3D->Release();
  if (directDraw) {
    // Release returns the references still held, so anything but 0 means that something made from
    // this object is still alive.
    EXPECT_EQ(directDraw->Release(), 0u);
  }
}

IDirectDrawSurface7* SoftwareTarget::MakeTexture(int textureWidth, int textureHeight, PixelFormat format,
                                                 const std::vector<std::uint32_t>& argb) {
  DDSURFACEDESC2 description =
      SurfaceDescription(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, textureWidth, textureHeight, format);
  IDirectDrawSurface7* texture = nullptr;
  EXPECT_EQ(directDraw->CreateSurface(&description, &texture, nullptr), S_OK);
  if (!texture) return nullptr;
  // The target owns the texture from here on and releases it in its destructor; callers must not
  // release the reference they get back.
  textures.push_back(texture);
  // Lock refills the description that created the surface, supplying the lpSurface and lPitch used
  // below.
  EXPECT_EQ(texture->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), S_OK);
  for (int y = 0; y < textureHeight; ++y)
    for (int x = 0; x < textureWidth; ++x) {
      // Rows lie lPitch bytes apart, which may be more than the width times the pixel size.
      auto* row = static_cast<std::uint8_t*>(description.lpSurface) + y * description.lPitch;
      // argb must hold width times height values. In a texture 4 wide, x = 1 and y = 2 reads
      // argb[9].
      const std::uint32_t value = PackArgb(format, argb[static_cast<std::size_t>(y) * textureWidth + x]);
      std::memcpy(row + x * BytesPerPixel(format), &value, BytesPerPixel(format));
    }
  EXPECT_EQ(texture->Unlock(nullptr), S_OK);
  return texture;
}

namespace {

std::uint32_t ReadAt(IDirectDrawSurface7* surface, int x, int y, PixelFormat* format) {
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  EXPECT_EQ(surface->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), S_OK);
  *format = ClassifyPixelFormat(description.ddpfPixelFormat);
  // Formats narrower than 32 bits fill the low bytes alone, so the rest must start at zero.
  std::uint32_t value = 0;
  std::memcpy(&value, static_cast<std::uint8_t*>(description.lpSurface) + y * description.lPitch +
                          x * BytesPerPixel(*format),
              BytesPerPixel(*format));
  surface->Unlock(nullptr);
  return value;
}

}  // namespace

std::uint32_t SoftwareTarget::RawPixel(int x, int y) {
  PixelFormat format;
  return ReadAt(target, x, y, &format);
}

std::uint32_t SoftwareTarget::Pixel(int x, int y) {
  PixelFormat format;
  const std::uint32_t raw = ReadAt(target, x, y, &format);
  return UnpackArgb(format, raw);
}

std::uint32_t SoftwareTarget::Depth(int x, int y) {
  PixelFormat format;
  return ReadAt(depth, x, y, &format);
}

void SoftwareTarget::PlainStates() {
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetTexture(0, nullptr);
}

// Every three vertices make one triangle, in pixel coordinates. The list is passed as one
// contiguous array, without a copy.
void SoftwareTarget::DrawScreenTriangles(std::initializer_list<ScreenVertex> vertices) {
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, vertices.begin(),
                                  static_cast<DWORD>(vertices.size()), 0),
            S_OK);
}

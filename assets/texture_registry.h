#pragma once
// Textures by name: images loaded once at registration, surfaces made per device.

#include <cstdint>
#include <memory>

#include "platform/d3d/d3d_device.h"
#include "platform/win32/gdi.h"

constexpr DWORD TEXTURE_TRANSPARENT_WHITE = 1;
constexpr DWORD TEXTURE_TRANSPARENT_BLACK = 2;
constexpr DWORD TEXTURE_PREFER_32BIT = 4;
constexpr DWORD TEXTURE_PREFER_16BIT = 8;

constexpr int TEXTURE_NAME_LENGTH = 80;  // 79 characters and the terminator

struct TextureEntry {
  TextureEntry* next = nullptr;
  char name[TEXTURE_NAME_LENGTH] = {};
  DWORD width = 0;
  DWORD height = 0;
  DWORD stage = 0;
  DWORD bitsPerPixel = 0;
  DWORD flags = 0;
  IDirectDrawSurface7* surface = nullptr;  // owned reference
  HBITMAP bitmap = nullptr;                 // owned: from a resource or a .bmp file
  std::unique_ptr<std::uint32_t[]> pixels;  // from a .tga file: red in the top byte, alpha in the low
};

HRESULT RegisterTexture(const char* name, DWORD stage, DWORD flags);
// The surface for the current device (no reference added), or null.
IDirectDrawSurface7* GetTextureSurface(const char* name);
HRESULT CreateTextureSurface(const char* name, IDirect3DDevice7* device);
HRESULT CreateTextureSurfaces(IDirect3DDevice7* device);
HRESULT ReleaseTextureSurfaces();
HRESULT RemoveTexture(const char* name);
TextureEntry* FindTexture(const char* name);
// The entry whose surface this is, or null.
const TextureEntry* FindTextureOfSurface(const IDirectDrawSurface7* surface);

// The folder of the SDK's sample media named by the registry, with a trailing '/', or "".
const char* GetMediaFolder();
HRESULT ReadTgaFile(TextureEntry& entry, const char* path);

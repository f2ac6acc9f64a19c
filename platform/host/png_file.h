#pragma once
// Writing pictures as PNG files (8-bit RGB).

#include <cstdint>

#include "platform/ddraw/ddraw.h"

// rgb: height rows of width pixels, three bytes each (red, green, blue), pitch bytes apart.
HRESULT WritePngFile(const char* path, const std::uint8_t* rgb, int width, int height, int pitch);

// Any colour surface; the surface is locked while it is read. Alpha is not written.
HRESULT WriteSurfacePng(const char* path, IDirectDrawSurface7* surface);

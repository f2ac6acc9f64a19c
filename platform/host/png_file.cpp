/*
 * Writes 8-bit RGB PNG files through libpng, from a plain buffer or a DirectDraw surface. Both
 * entry points describe their pixels in a small structure and pass it, with a function that
 * produces one row, to WriteWithRows. That opens the file, lets WriteRows encode it row by row and
 * removes it again on failure, so no partial picture is left under the name.
 */
#include "platform/host/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/ddraw/pixel_format.h"

namespace {

using RowSource = void (*)(const void* context, int y, std::uint8_t* rgb);

// libpng reports errors by longjmp, so nothing with a destructor lives in this frame.
bool WriteRows(std::FILE* file, int width, int height, RowSource source, const void* context, std::uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Control comes back here when a later libpng call fails. Both structures exist by now, so one
  // call frees them; the file and the row belong to the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    source(context, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

HRESULT WriteWithRows(const char* path, int width, int height, RowSource source, const void* context) {
  if (!path || width <= 0 || height <= 0) return E_INVALIDARG;
  // One row is reused for the whole picture, at three bytes a pixel: 1920 bytes for a width of
  // 640.
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) * 3]);
  if (!row) return E_OUTOFMEMORY;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return E_FAIL;
  const bool written = WriteRows(file, width, height, source, context, row.get());
  // Closed even when encoding failed. The result matters because buffered data may reach the disk
  // only now, and a full disk would show here.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path);
    return E_FAIL;
  }
  return S_OK;
}

struct BufferRows {
  const std::uint8_t* rgb;
  int width, pitch;
};

struct SurfaceRows {
  const std::uint8_t* pixels;
  int width, pitch;
  PixelFormat format;
  std::uint32_t* argb;
};

}  // namespace

HRESULT WritePngFile(const char* path, const std::uint8_t* rgb, int width, int height, int pitch) {
  // The pitch may exceed the packed row, as with padding, but not fall short of it: a width of 640
  // needs at least 1920.
  if (!rgb || pitch < width * 3) return E_INVALIDARG;
  const BufferRows rows{rgb, width, pitch};
  return WriteWithRows(
      path, width, height,
      [](const void* context, int y, std::uint8_t* out) {
        const auto* source = static_cast<const BufferRows*>(context);
        // Widened before multiplying, so the offset into a large picture does not overflow an int.
        const std::uint8_t* row = source->rgb + static_cast<std::ptrdiff_t>(y) * source->pitch;
        for (int i = 0; i < source->width * 3; ++i) out[i] = row[i];
      },
      &rows);
}

HRESULT WriteSurfacePng(const char* path, IDirectDrawSurface7* surface) {
  if (!surface) return E_INVALIDARG;
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  HRESULT status = surface->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
  if (FAILED(status)) return status;
  const PixelFormat format = ClassifyPixelFormat(description.ddpfPixelFormat);
  const int width = static_cast<int>(description.dwWidth);
  // A failed allocation is only noted here and handled below, so that every path after the lock
  // reaches Unlock.
  std::unique_ptr<std::uint32_t[]> argb(new (std::nothrow) std::uint32_t[description.dwWidth]);
  if (!IsColourFormat(format)) {
    status = E_INVALIDARG;
  } else if (!argb) {
    status = E_OUTOFMEMORY;
  } else {
    const SurfaceRows rows{static_cast<const std::uint8_t*>(description.lpSurface), width, description.lPitch, format,
                           argb.get()};
    status = WriteWithRows(
        path, width, static_cast<int>(description.dwHeight),
        [](const void* context, int y, std::uint8_t* out) {
          const auto* source = static_cast<const SurfaceRows*>(context);
          // Each row is unpacked to 32-bit ARGB first, so one loop serves every colour format.
          UnpackRow(source->format, source->pixels + static_cast<std::ptrdiff_t>(y) * source->pitch, source->argb,
                    source->width);
          for (int x = 0; x < source->width; ++x) {
            const std::uint32_t pixel = source->argb[x];
            // Red lies in bits 16 to 23 and alpha is dropped: 0xFF102030 becomes the bytes 0x10,
            // 0x20, 0x30.
            out[x * 3] = static_cast<std::uint8_t>(pixel >> 16);
            out[x * 3 + 1] = static_cast<std::uint8_t>(pixel >> 8);
            out[x * 3 + 2] = static_cast<std::uint8_t>(pixel);
          }
        },
        &rows);
  }
  surface->Unlock(nullptr);
  return status;
}

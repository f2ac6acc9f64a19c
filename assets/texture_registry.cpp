/*
 * Keeps a linked list of named images and turns them into texture surfaces for a given Direct3D
 * device. Registration loads an image as a GDI bitmap or as an array of packed pixels and leaves
 * its surface null. A later call makes the surface: size and format are fitted to the device's
 * capabilities, the image goes into a staging surface in system memory, and a blit carries it to
 * the texture. Because the images stay in their entries, surfaces can be released and made again
 * for another device without reading any file.
 */
#include "assets/texture_registry.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"

namespace {

// Most recently registered first.
TextureEntry* RegistryHead = nullptr;


// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Tests by opening for reading, so a file that is there but cannot be opened counts as absent. The
// temporary closes it again at once.
bool FileExists(const char* path) { return File(std::fopen(path, "rb")) != nullptr; }

// Walks the links rather than the entries, so removing the head needs no special case. The entry
// is not freed, and one that is not in the list leaves it unchanged.
void Unlink(TextureEntry* entry) {
  for (TextureEntry** link = &RegistryHead; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      return;
    }
  }
}

// Tries the executable's resources, then the name as a path, then the media folder. The extension
// counts only once a file is found: a missing picture.png gives DDERR_NOTFOUND, an existing one
// E_NOTIMPL.
HRESULT LoadTextureImage(TextureEntry& entry) {
  // LR_CREATEDIBSECTION keeps the picture's own colour depth instead of converting it to the
  // display's, so the depth RegisterTexture reads back is that of the image.
  entry.bitmap = LoadImageA(GetModuleHandleA(nullptr), entry.name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (entry.bitmap) return S_OK;

  std::string path = entry.name;
  if (!FileExists(path.c_str())) {
    path = std::string(GetMediaFolder()) + entry.name;
    if (!FileExists(path.c_str())) return DDERR_NOTFOUND;
  }

  const char* dot = std::strrchr(entry.name, '.');
  if (dot && strcasecmp(dot, ".bmp") == 0) {
    entry.bitmap = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    return entry.bitmap ? S_OK : DDERR_NOTFOUND;
  }
  if (dot && strcasecmp(dot, ".tga") == 0) return ReadTgaFile(entry, path.c_str());
  return E_NOTIMPL;
}

// An entry holds a bitmap or pixels, depending on where its image came from; both are cleared
// here, so a second call does nothing.
void FreeImages(TextureEntry& entry) {
  if (entry.bitmap) DeleteObject(entry.bitmap);
  entry.bitmap = nullptr;
  entry.pixels.reset();
}

void ReleaseSurface(TextureEntry& entry) {
  if (entry.surface) entry.surface->Release();
  entry.surface = nullptr;
}

// Gives 1 for 0, 200 becomes 256 and 256 stays. The loop stops at 0x80000000 because one more
// shift would make power zero and it would never end.
DWORD SmallestPowerOfTwoAtLeast(DWORD size) {
  DWORD power = 1;
  while (power < size && power < 0x80000000u) power <<= 1;
  return power;
}

// Carries the wanted format into the enumeration callback and the chosen one back out. found has a
// meaning only when fitted is true, and a palettised wish ignores bitCount and alpha.
struct FormatWish {
  DWORD bitCount;
  bool palettised;
  bool alpha;
  DDPIXELFORMAT found;
  bool fitted;
};

// Called for the formats the device offers, one at a time: D3DENUMRET_OK goes on to the next and
// D3DENUMRET_CANCEL stops. The first format that fits wins, so the device's order decides between
// equals.
HRESULT MatchTextureFormat(DDPIXELFORMAT* format, void* context) {
  auto* wish = static_cast<FormatWish*>(context);
  if (format->dwFlags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV)) return D3DENUMRET_OK;
  if (wish->palettised) {
    if (!(format->dwFlags & DDPF_PALETTEINDEXED8)) return D3DENUMRET_OK;
  } else {
    // A mask of 0xF000 is four bits of alpha in a 16-bit pixel. Passing over it leaves a 16-bit
    // wish for alpha to layouts such as 1555, whose mask is 0x8000.
    if (format->dwRGBBitCount < 16 || (format->dwFlags & DDPF_FOURCC) || format->dwRGBAlphaBitMask == 0xF000)
      return D3DENUMRET_OK;
    if (wish->alpha != ((format->dwFlags & DDPF_ALPHAPIXELS) != 0)) return D3DENUMRET_OK;
    if (format->dwRGBBitCount != wish->bitCount) return D3DENUMRET_OK;
  }
  wish->found = *format;
  wish->fitted = true;
  return D3DENUMRET_CANCEL;
}

// A surface in system memory of the image's own size, in the texture's format.
HRESULT CreateStagingSurface(IDirectDraw7* directDraw, const DDSURFACEDESC2& texture, DWORD width, DWORD height,
                             IDirectDrawSurface7** staging) {
  DDSURFACEDESC2 description = texture;
  description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  description.dwWidth = width;
  description.dwHeight = height;
  // Replacing the whole structure also drops DDSCAPS2_TEXTUREMANAGE, which cannot be combined with
  // an explicit choice of system memory.
  description.ddsCaps = DDSCAPS2{DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0, 0, {0}};
  return directDraw->CreateSurface(&description, staging, nullptr);
}

// White (with TEXTURE_TRANSPARENT_WHITE) or black pixels become clear, all others opaque.
void ApplyColourKey(IDirectDrawSurface7* texture, DWORD flags) {
  DDSURFACEDESC2 locked{};
  locked.dwSize = sizeof locked;
  HRESULT status;
  while ((status = texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)) == DDERR_WASSTILLDRAWING) {
  }
  if (FAILED(status)) return;
  const DDPIXELFORMAT& format = locked.ddpfPixelFormat;
  // Alpha stays out of the comparison. In a 1555 format colourMask is 0x7FFF: with white as the
  // key, 0x7FFF is stored with alpha 0, while 0x1234 becomes 0x9234. If both transparency flags
  // are set, white is the key.
  const DWORD colourMask = format.dwRBitMask | format.dwGBitMask | format.dwBBitMask;
  const DWORD key = (flags & TEXTURE_TRANSPARENT_WHITE) ? colourMask : 0;
  for (DWORD y = 0; y < locked.dwHeight; ++y) {
    // lPitch counts bytes from row to row and may exceed the width times the pixel size, so the
    // step is made in bytes before the cast to pixels.
    auto* row = static_cast<std::uint8_t*>(locked.lpSurface) + static_cast<std::ptrdiff_t>(y) * locked.lPitch;
    for (DWORD x = 0; x < locked.dwWidth; ++x) {
      if (format.dwRGBBitCount == 16) {
        auto* pixel = reinterpret_cast<std::uint16_t*>(row) + x;
        const DWORD colour = *pixel & colourMask;
        *pixel = static_cast<std::uint16_t>(colour == key ? colour : colour | format.dwRGBAlphaBitMask);
      } else if (format.dwRGBBitCount == 32) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(row) + x;
        const DWORD colour = *pixel & colourMask;
        *pixel = colour == key ? colour : colour | format.dwRGBAlphaBitMask;
      }
    }
  }
  texture->Unlock(nullptr);
}

// GDI draws the bitmap into the staging surface, which converts it to the texture's format at its
// original size; DirectDraw then does the scaling.
HRESULT FillFromBitmap(TextureEntry& entry, IDirectDraw7* directDraw, const DDSURFACEDESC2& description) {
  BITMAP bitmap{};
  GetObjectA(entry.bitmap, sizeof bitmap, &bitmap);
  IDirectDrawSurface7* staging = nullptr;
  const HRESULT status = CreateStagingSurface(directDraw, description, static_cast<DWORD>(bitmap.bmWidth),
                                              static_cast<DWORD>(bitmap.bmHeight), &staging);
  if (FAILED(status)) return status;
  const HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) {
    staging->Release();
    return S_OK;
  }
  SelectObject(memory, entry.bitmap);
  HDC surfaceContext = nullptr;
  if (SUCCEEDED(staging->GetDC(&surfaceContext))) {
    BitBlt(surfaceContext, 0, 0, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0, SRCCOPY);
    // The device context keeps the surface locked, so it must be given back before the blit reads
    // from it.
    staging->ReleaseDC(surfaceContext);
  }
  DeleteDC(memory);
  // Null rectangles stand for the whole surfaces, so the image is stretched when the texture's
  // size was rounded or clamped.
  entry.surface->Blt(nullptr, staging, nullptr, DDBLT_WAIT, nullptr);
  staging->Release();
  // Keying comes last, on the finished texture. Colours are compared as the texture stores them,
  // so source colours that its format merges are keyed alike.
  if ((entry.flags & (TEXTURE_TRANSPARENT_WHITE | TEXTURE_TRANSPARENT_BLACK)) &&
      description.ddpfPixelFormat.dwRGBAlphaBitMask)
    ApplyColourKey(entry.surface, entry.flags);
  return S_OK;
}

// How an 8-bit value reaches its place in a pixel: first right to drop surplus bits, then left to
// the mask's lowest bit. A negative right widens the value instead.
struct ChannelShift {
  int left;
  int right;
};

// Expects the mask's set bits to be contiguous. For 0xF800 low is 11 and high is 15, five bits,
// which gives left 11 and right 3.
ChannelShift ShiftFor(DWORD mask) {
  // Shifting an 8-bit value right by 8 leaves zero, so a channel the format lacks adds nothing.
  // Without this case the search for the lowest bit would run past bit 31.
  if (!mask) return ChannelShift{0, 8};
  int low = 0;
  while (!(mask & (1u << low))) ++low;
  int high = low;
  while (high < 31 && (mask & (1u << (high + 1)))) ++high;
  return ChannelShift{low, 8 - (high - low + 1)};
}

// With the shifts for 0xF800, 255 narrows to 31 and lands as 0xF800. A ten-bit channel has right
// −2, so its value is moved up two bits first.
DWORD PlaceChannel(std::uint32_t value, ChannelShift shift, DWORD mask) {
  const std::uint32_t narrowed = shift.right >= 0 ? value >> shift.right : value << -shift.right;
  return (narrowed << shift.left) & mask;
}

// Counterpart of FillFromBitmap for images held as packed pixels: each channel is converted here
// by the masks of the locked surface, with no help from GDI.
HRESULT FillFromPixels(TextureEntry& entry, IDirectDraw7* directDraw, const DDSURFACEDESC2& description) {
  IDirectDrawSurface7* staging = nullptr;
  if (FAILED(CreateStagingSurface(directDraw, description, entry.width, entry.height, &staging))) return S_OK;
  DDSURFACEDESC2 locked{};
  locked.dwSize = sizeof locked;
  if (SUCCEEDED(staging->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
    const DDPIXELFORMAT& format = locked.ddpfPixelFormat;
    const ChannelShift red = ShiftFor(format.dwRBitMask), green = ShiftFor(format.dwGBitMask),
                       blue = ShiftFor(format.dwBBitMask), alpha = ShiftFor(format.dwRGBAlphaBitMask);
    // The staging surface has the image's own size, so the entry's width and height bound both the
    // source and the destination.
    for (DWORD y = 0; y < entry.height; ++y) {
      auto* row = static_cast<std::uint8_t*>(locked.lpSurface) + static_cast<std::ptrdiff_t>(y) * locked.lPitch;
      for (DWORD x = 0; x < entry.width; ++x) {
        const std::uint32_t value = entry.pixels[static_cast<size_t>(y) * entry.width + x];
        const DWORD pixel = PlaceChannel(value >> 24, red, format.dwRBitMask) |
                            PlaceChannel(value >> 16 & 0xFF, green, format.dwGBitMask) |
                            PlaceChannel(value >> 8 & 0xFF, blue, format.dwBBitMask) |
                            PlaceChannel(value & 0xFF, alpha, format.dwRGBAlphaBitMask);
        if (format.dwRGBBitCount == 32)
          reinterpret_cast<std::uint32_t*>(row)[x] = pixel;
        else
          reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(pixel);
      }
    }
    // A locked surface cannot be blitted from, so the unlock has to come before the Blt.
    staging->Unlock(nullptr);
    entry.surface->Blt(nullptr, staging, nullptr, DDBLT_WAIT, nullptr);
  }
  staging->Release();
  return S_OK;
}

// Works from the entry's stored image alone, so it can be repeated for any device. The old surface
// is released first, even when the call then fails.
HRESULT MakeTextureSurface(TextureEntry& entry, IDirect3DDevice7* device) {
  ReleaseSurface(entry);
  if (!device) return E_INVALIDARG;
  D3DDEVICEDESC7 caps{};
  if (FAILED(device->GetCaps(&caps))) return E_FAIL;

  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  description.dwTextureStage = entry.stage;
  description.dwWidth = entry.width;
  description.dwHeight = entry.height;
  description.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  // On the hardware devices DirectDraw manages where the texture lives and may move it in and out
  // of video memory; other devices get a texture in system memory.
  if (caps.deviceGUID == IID_IDirect3DHALDevice || caps.deviceGUID == IID_IDirect3DTnLHalDevice)
    description.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
  else
    description.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;

  const DWORD textureCaps = caps.dpcTriCaps.dwTextureCaps;
  // The order matters: round up, clamp to the limits, then square. A 200 × 100 image becomes 256 ×
  // 128, and 256 × 256 when the device takes only square textures.
  if (textureCaps & D3DPTEXTURECAPS_POW2) {
    description.dwWidth = SmallestPowerOfTwoAtLeast(description.dwWidth);
    description.dwHeight = SmallestPowerOfTwoAtLeast(description.dwHeight);
  }
  // A limit of zero means the device reports none, and 256 is used in its place.
  const DWORD maxWidth = caps.dwMaxTextureWidth ? caps.dwMaxTextureWidth : 256;
  const DWORD maxHeight = caps.dwMaxTextureHeight ? caps.dwMaxTextureHeight : 256;
  description.dwWidth = std::min(description.dwWidth, maxWidth);
  description.dwHeight = std::min(description.dwHeight, maxHeight);
  if (textureCaps & D3DPTEXTURECAPS_SQUAREONLY)
    description.dwWidth = description.dwHeight = std::max(description.dwWidth, description.dwHeight);

  // Images of at most 8 bits ask for a palette format first, deeper ones for their own depth. A
  // preference flag replaces the depth, and the 16-bit one wins when both are set.
  FormatWish wish{entry.bitsPerPixel, entry.bitsPerPixel <= 8, false, {}, false};
  if (entry.flags & TEXTURE_PREFER_16BIT)
    wish.bitCount = 16;
  else if (entry.flags & TEXTURE_PREFER_32BIT)
    wish.bitCount = 32;
  // Deeper images keep alpha false and so get a format without alpha pixels. When the device has
  // no alpha in palettes, an 8-bit image with no preference asks for 8-bit RGB, which the callback
  // refuses, and so reaches the 16-bit pass below.
  if ((entry.flags & (TEXTURE_TRANSPARENT_WHITE | TEXTURE_TRANSPARENT_BLACK)) && entry.bitsPerPixel <= 8) {
    wish.alpha = true;
    wish.palettised = wish.palettised && (textureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
  }
  device->EnumTextureFormats(MatchTextureFormat, &wish);
  if (!wish.fitted) {
    // The second pass settles for 16-bit RGB but keeps the demand for alpha. The same wish can be
    // used again because fitted is still false.
    wish.palettised = false;
    wish.bitCount = 16;
    device->EnumTextureFormats(MatchTextureFormat, &wish);
    if (!wish.fitted) return E_FAIL;
  }
  description.ddpfPixelFormat = wish.found;

  IDirectDrawSurface7* target = nullptr;
  // The new surface must come from the DirectDraw object behind the device, reached here through
  // its render target. Both getters add a reference, hence the two Release calls.
  if (FAILED(device->GetRenderTarget(&target)) || !target) return E_FAIL;
  IDirectDraw7* directDraw = nullptr;
  HRESULT status = target->GetDDInterface(reinterpret_cast<void**>(&directDraw));
  target->Release();
  if (FAILED(status) || !directDraw) return E_FAIL;
  status = directDraw->CreateSurface(&description, &entry.surface, nullptr);
  if (SUCCEEDED(status)) {
    if (entry.bitmap)
      status = FillFromBitmap(entry, directDraw, description);
    else if (entry.pixels)
      status = FillFromPixels(entry, directDraw, description);
  }
  directDraw->Release();
  return status;
}

}  // namespace

// Names are compared without regard to case. The pointer stays valid until RemoveTexture deletes
// the entry.
TextureEntry* FindTexture(const char* name) {
  if (!name) return nullptr;
  for (TextureEntry* entry = RegistryHead; entry; entry = entry->next)
    if (strcasecmp(entry->name, name) == 0) return entry;
  return nullptr;
}

const TextureEntry* FindTextureOfSurface(const IDirectDrawSurface7* surface) {
  if (!surface) return nullptr;
  for (const TextureEntry* entry = RegistryHead; entry; entry = entry->next)
    if (entry->surface == surface) return entry;
  return nullptr;
}

// Loads the image but makes no surface; CreateTextureSurface or CreateTextureSurfaces must follow.
// A name already registered succeeds without change, so its first stage and flags stay in force.
HRESULT RegisterTexture(const char* name, DWORD stage, DWORD flags) {
  if (!name) return E_INVALIDARG;
  if (FindTexture(name)) return S_OK;

  auto* entry = new (std::nothrow) TextureEntry;
  if (!entry) return E_OUTOFMEMORY;
  std::snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->stage = stage;
  entry->flags = flags;
  entry->next = RegistryHead;
  RegistryHead = entry;

  // The entry is already linked, so a failed load must take it out of the list before deleting it,
  // or the head would dangle. The detailed error is reduced to E_FAIL.
  if (FAILED(LoadTextureImage(*entry))) {
    Unlink(entry);
    FreeImages(*entry);
    delete entry;
    return E_FAIL;
  }
  // ReadTgaFile fills in size and depth itself; for a bitmap they have to be asked of GDI.
  if (entry->bitmap) {
    BITMAP description{};
    GetObjectA(entry->bitmap, sizeof description, &description);
    entry->width = static_cast<DWORD>(description.bmWidth);
    entry->height = static_cast<DWORD>(description.bmHeight);
    entry->bitsPerPixel = description.bmBitsPixel;
  }
  return S_OK;
}

// Null covers both an unknown name and an entry whose surface has not been made. Releasing or
// remaking the surface ends the use of a pointer obtained earlier.
IDirectDrawSurface7* GetTextureSurface(const char* name) {
  const TextureEntry* entry = FindTexture(name);
  return entry ? entry->surface : nullptr;
}

HRESULT CreateTextureSurface(const char* name, IDirect3DDevice7* device) {
  TextureEntry* entry = FindTexture(name);
  return entry ? MakeTextureSurface(*entry, device) : DDERR_NOTFOUND;
}

// A failure for one entry neither stops the others nor shows in the result, which is S_OK in every
// case.
HRESULT CreateTextureSurfaces(IDirect3DDevice7* device) {
  for (TextureEntry* entry = RegistryHead; entry; entry = entry->next) MakeTextureSurface(*entry, device);
  return S_OK;
}

// Drops only the surfaces; the images stay, ready for CreateTextureSurfaces on the next device.
HRESULT ReleaseTextureSurfaces() {
  for (TextureEntry* entry = RegistryHead; entry; entry = entry->next) ReleaseSurface(*entry);
  return S_OK;
}

// An unknown or null name counts as already removed and gives S_OK.
HRESULT RemoveTexture(const char* name) {
  TextureEntry* entry = FindTexture(name);
  if (!entry) return S_OK;
  Unlink(entry);
  ReleaseSurface(*entry);
  FreeImages(*entry);
  delete entry;
  return S_OK;
}

// The result points to one static buffer that every call rewrites, so a caller that keeps it must
// copy it, as LoadTextureImage does into its string.
const char* GetMediaFolder() {
  static char folder[512];
  folder[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return folder;
  DWORD type = 0;
  DWORD size = sizeof folder;
  const LONG result =
      RegQueryValueExA(key, "DXSDK Samples Path", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    // A failed query may leave the buffer in any state, so it is emptied again.
    folder[0] = '\0';
    return folder;
  }
  // strncat writes its terminator beyond the count it is given, which is why one byte is held
  // back. A long path cuts the suffix short.
  std::strncat(folder, "/D3DIM/Media/", sizeof folder - std::strlen(folder) - 1);
  return folder;
}

// Reads into local storage and touches the entry only after the last pixel, so a file that fails
// halfway leaves it as it was.
HRESULT ReadTgaFile(TextureEntry& entry, const char* path) {
  constexpr int kUncompressedTrueColour = 2;
  constexpr int kRunLengthTrueColour = 10;
  constexpr int kTopToBottom = 0x20;

  const File file(std::fopen(path, "rb"));
  if (!file) return E_FAIL;
  std::uint8_t header[18];
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return E_FAIL;
  const int identificationLength = header[0];
  const int colourMapType = header[1];
  const int imageType = header[2];
  // Sizes are stored low byte first: bytes 0x40 and 0x01 make 320.
  const int width = header[12] | header[13] << 8;
  const int height = header[14] | header[15] << 8;
  const int depth = header[16];
  const int descriptor = header[17];
  if (colourMapType != 0 || (imageType != kUncompressedTrueColour && imageType != kRunLengthTrueColour))
    return E_FAIL;
  // Pixels are read as blue, green, red (and alpha) bytes: other depths would be misread.
  if (depth != 24 && depth != 32) return E_FAIL;
  if (std::fseek(file.get(), identificationLength, SEEK_CUR) != 0) return E_FAIL;

  // Refuse before allocating when the file is too short to hold the picture it announces.
  const long start = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_END);
  const long available = std::ftell(file.get()) - start;
  std::fseek(file.get(), start, SEEK_SET);
  const int bytesPerPixel = depth / 8;
  // For run-length data this is a lower bound: a packet covers at most 128 pixels and takes at
  // least one count byte and one pixel. A 24-bit row of 200 pixels needs 2 packets, so 8 bytes.
  // 1LL keeps the products from overflowing int.
  const long long smallest = imageType == kUncompressedTrueColour
                                 ? 1LL * width * height * bytesPerPixel
                                 : 1LL * height * ((width + 127) / 128) * (1 + bytesPerPixel);
  if (available < smallest) return E_FAIL;

  // Up to 65535 × 65535 pixels: counted in a size, and refused when the memory is not there.
  const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[pixelCount]);
  if (!pixels) return E_FAIL;

  std::uint8_t pixel[4] = {0, 0, 0, 255};
  const auto readPixel = [&]() {
    // 24-bit files supply only three bytes, so alpha stays at 255, opaque; 32-bit files overwrite
    // it.
    pixel[3] = 255;
    return std::fread(pixel, 1, bytesPerPixel, file.get()) == static_cast<std::size_t>(bytesPerPixel);
  };
  const auto packed = [&]() {
    // File bytes 0x10, 0x20, 0x30 with alpha 255 become 0x302010FF, the order FillFromPixels takes
    // apart.
    return static_cast<std::uint32_t>(pixel[2]) << 24 | static_cast<std::uint32_t>(pixel[1]) << 16 |
           static_cast<std::uint32_t>(pixel[0]) << 8 | pixel[3];
  };

  for (int y = 0; y < height; ++y) {
    // Without the top-to-bottom bit the file starts with the lowest row, so row 0 of the file goes
    // to height − 1. Memory always holds the top row first.
    std::uint32_t* row = pixels.get() + static_cast<std::size_t>(descriptor & kTopToBottom ? y : height - 1 - y) * width;
    for (int x = 0; x < width;) {
      if (imageType == kUncompressedTrueColour) {
        if (!readPixel()) return E_FAIL;
        row[x++] = packed();
        continue;
      }
      const int packet = std::fgetc(file.get());
      if (packet == EOF) return E_FAIL;
      // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, while 0x03 is
      // followed by 4 separate pixels.
      const int count = (packet & 0x7F) + 1;
      if (packet & 0x80) {
        if (!readPixel()) return E_FAIL;
        for (int i = 0; i < count; ++i, ++x)
          if (x < width) row[x] = packed();
      } else {
        // Pixels beyond the end of the row are still read, to keep the file position right, but
        // not stored; the next row starts with a new packet.
        for (int i = 0; i < count; ++i, ++x) {
          if (!readPixel()) return E_FAIL;
          if (x < width) row[x] = packed();
        }
      }
    }
  }
  entry.width = static_cast<DWORD>(width);
  entry.height = static_cast<DWORD>(height);
  entry.bitsPerPixel = static_cast<DWORD>(depth);
  entry.pixels = std::move(pixels);
  return S_OK;
}

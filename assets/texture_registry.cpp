#include "assets/texture_registry.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/ddraw/ddraw_types.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"

namespace {

// Most recently registered first.
TextureEntry* RegistryHead = nullptr;


struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool FileExists(const char* path) { return File(std::fopen(path, "rb")) != nullptr; }

void Unlink(TextureEntry* entry) {
  for (TextureEntry** link = &RegistryHead; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      return;
    }
  }
}

HRESULT LoadTextureImage(TextureEntry& entry) {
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

void FreeImages(TextureEntry& entry) {
  if (entry.bitmap) DeleteObject(entry.bitmap);
  entry.bitmap = nullptr;
  entry.pixels.reset();
}

}  // namespace

TextureEntry* FindTexture(const char* name) {
  if (!name) return nullptr;
  for (TextureEntry* entry = RegistryHead; entry; entry = entry->next)
    if (strcasecmp(entry->name, name) == 0) return entry;
  return nullptr;
}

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

  if (FAILED(LoadTextureImage(*entry))) {
    Unlink(entry);
    FreeImages(*entry);
    delete entry;
    return E_FAIL;
  }
  if (entry->bitmap) {
    BITMAP description{};
    GetObjectA(entry->bitmap, sizeof description, &description);
    entry->width = static_cast<DWORD>(description.bmWidth);
    entry->height = static_cast<DWORD>(description.bmHeight);
    entry->bitsPerPixel = description.bmBitsPixel;
  }
  return S_OK;
}

IDirectDrawSurface7* GetTextureSurface(const char* name) {
  const TextureEntry* entry = FindTexture(name);
  return entry ? entry->surface : nullptr;
}

HRESULT CreateTextureSurface(const char* name, IDirect3DDevice7*) {
  return FindTexture(name) ? E_NOTIMPL : DDERR_NOTFOUND;
}

HRESULT CreateTextureSurfaces(IDirect3DDevice7*) { return S_OK; }

HRESULT ReleaseTextureSurfaces() { return S_OK; }

HRESULT RemoveTexture(const char* name) {
  TextureEntry* entry = FindTexture(name);
  if (!entry) return S_OK;
  Unlink(entry);
  FreeImages(*entry);
  delete entry;
  return S_OK;
}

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
    folder[0] = '\0';
    return folder;
  }
  std::strncat(folder, "/D3DIM/Media/", sizeof folder - std::strlen(folder) - 1);
  return folder;
}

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
  const long long smallest = imageType == kUncompressedTrueColour
                                 ? 1LL * width * height * bytesPerPixel
                                 : 1LL * height * ((width + 127) / 128) * (1 + bytesPerPixel);
  if (available < smallest) return E_FAIL;

  entry.width = static_cast<DWORD>(width);
  entry.height = static_cast<DWORD>(height);
  entry.bitsPerPixel = static_cast<DWORD>(depth);
  std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width) * height]);
  if (!pixels && width * height > 0) return E_FAIL;

  std::uint8_t pixel[4] = {0, 0, 0, 255};
  const auto readPixel = [&]() {
    pixel[3] = 255;
    return std::fread(pixel, 1, bytesPerPixel, file.get()) == static_cast<std::size_t>(bytesPerPixel);
  };
  const auto packed = [&]() {
    return static_cast<std::uint32_t>(pixel[2]) << 24 | static_cast<std::uint32_t>(pixel[1]) << 16 |
           static_cast<std::uint32_t>(pixel[0]) << 8 | pixel[3];
  };

  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels.get() + static_cast<std::size_t>(descriptor & kTopToBottom ? y : height - 1 - y) * width;
    for (int x = 0; x < width;) {
      if (imageType == kUncompressedTrueColour) {
        if (!readPixel()) return E_FAIL;
        row[x++] = packed();
        continue;
      }
      const int packet = std::fgetc(file.get());
      if (packet == EOF) return E_FAIL;
      const int count = (packet & 0x7F) + 1;
      if (packet & 0x80) {
        if (!readPixel()) return E_FAIL;
        for (int i = 0; i < count; ++i, ++x)
          if (x < width) row[x] = packed();
      } else {
        for (int i = 0; i < count; ++i, ++x) {
          if (!readPixel()) return E_FAIL;
          if (x < width) row[x] = packed();
        }
      }
    }
  }
  entry.pixels = std::move(pixels);
  return S_OK;
}

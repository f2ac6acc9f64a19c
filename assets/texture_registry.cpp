#include "assets/texture_registry.h"

#include <strings.h>

namespace {

// Most recently registered first.
TextureEntry* RegistryHead = nullptr;

}  // namespace

TextureEntry* FindTexture(const char* name) {
  if (!name) return nullptr;
  for (TextureEntry* entry = RegistryHead; entry; entry = entry->next)
    if (strcasecmp(entry->name, name) == 0) return entry;
  return nullptr;
}

HRESULT RegisterTexture(const char* name, DWORD, DWORD) {
  if (!name) return E_INVALIDARG;
  if (FindTexture(name)) return S_OK;
  // Images are not loaded yet: nothing can be registered.
  return E_FAIL;
}

IDirectDrawSurface7* GetTextureSurface(const char* name) {
  const TextureEntry* entry = FindTexture(name);
  return entry ? entry->surface : nullptr;
}

HRESULT CreateTextureSurface(const char* name, IDirect3DDevice7*) {
  return FindTexture(name) ? E_NOTIMPL : MakeStatus(0x887600FFu);
}

HRESULT CreateTextureSurfaces(IDirect3DDevice7*) { return S_OK; }

HRESULT ReleaseTextureSurfaces() { return S_OK; }

HRESULT RemoveTexture(const char* name) {
  for (TextureEntry** link = &RegistryHead; *link; link = &(*link)->next) {
    if (strcasecmp((*link)->name, name) == 0) {
      TextureEntry* entry = *link;
      *link = entry->next;
      delete entry;
      break;
    }
  }
  return S_OK;
}

#pragma once
// Resources embedded in the executable: found by type and by name or number.

#include <cstddef>
#include <cstdint>

#include "platform/win32/win32_types.h"

using HMODULE = HINSTANCE;
struct EmbeddedResource;
using HRSRC = const EmbeddedResource*;
using HGLOBAL = const void*;

// A resource name or type is either a string or a small number carried in the pointer.
inline const char* MAKEINTRESOURCEA(WORD id) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(const char* name) { return reinterpret_cast<std::uintptr_t>(name) >> 16 == 0; }

inline const char* const RT_BITMAP = MAKEINTRESOURCEA(2);
inline const char* const RT_ICON = MAKEINTRESOURCEA(3);
inline const char* const RT_DIALOG = MAKEINTRESOURCEA(5);
inline const char* const RT_ACCELERATOR = MAKEINTRESOURCEA(9);
inline const char* const RT_RCDATA = MAKEINTRESOURCEA(10);

struct EmbeddedResource {
  WORD type;
  WORD id;           // used when name is null
  const char* name;  // upper case as stored; looked up without regard to case
  const std::uint8_t* data;
  DWORD size;
};

struct ResourceTable {
  const EmbeddedResource* entries;
  std::size_t count;
};

// The running program's resources, made by the resource compiler and linked into each executable.
extern const ResourceTable ProgramResources;

HMODULE GetModuleHandleA(const char* moduleName);
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);

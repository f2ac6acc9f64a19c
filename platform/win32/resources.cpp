/*
 * Finds resources in the table linked into the program. FindResourceA returns a pointer to the
 * table entry, from which the size and data are read. The bytes are already in memory, so loading
 * and locking just pass on a pointer and nothing has to be freed.
 */
#include "platform/win32/resources.h"

#include <strings.h>

struct ModuleObject {
  const ResourceTable* resources;
};

namespace {

// The one module there is: the running program.
ModuleObject ProgramModule{&ProgramResources};

// The number test must come first, because a number carried in a pointer cannot be read as a
// string.
bool NameMatches(const EmbeddedResource& resource, const char* name) {
  if (IS_INTRESOURCE(name))
    return !resource.name && resource.id == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  return resource.name && strcasecmp(resource.name, name) == 0;
}

}  // namespace

HMODULE GetModuleHandleA(const char* moduleName) { return moduleName ? nullptr : &ProgramModule; }

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
  // Types are accepted only as numbers; names may be either kind.
  if (!module || !name || !IS_INTRESOURCE(type)) return nullptr;
  const WORD typeId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(type));
  for (std::size_t i = 0; i < module->resources->count; ++i) {
    const EmbeddedResource& resource = module->resources->entries[i];
    if (resource.type == typeId && NameMatches(resource, name)) return &resource;
  }
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? resource->data : nullptr; }

const void* LockResource(HGLOBAL loaded) { return loaded; }

// Feeds arbitrary bytes to the X-file reader and walks whatever it hands out.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/xfile/dxfile.h"

namespace {

IDirectXFile* Reader() {
  // Built on the first call and kept for the life of the process, so the standard templates are
  // registered once and not again for each input.
  static IDirectXFile* reader = [] {
    IDirectXFile* created = nullptr;
    DirectXFileCreate(&created);
    created->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    return created;
  }();
  return reader;
}

// Reads what an object offers, then recurses into its children. The depth limits only references:
// one met at depth 3 is followed to depth 4, while one met at depth 4 is just resolved and
// released.
void Walk(IDirectXFileData* data, int depth) {
  char name[80];
  DWORD length = sizeof name;
  data->GetName(name, &length);
  const GUID* type = nullptr;
  data->GetType(&type);
  void* bytes = nullptr;
  DWORD size = 0;
  if (SUCCEEDED(data->GetData(nullptr, &size, &bytes)) && size > 0) {
    // Volatile keeps the reads from being optimised away, so each byte of the announced size is
    // really touched.
    volatile unsigned char sum = 0;
    for (DWORD i = 0; i < size; ++i) sum = sum + static_cast<unsigned char>(static_cast<unsigned char*>(bytes)[i]);
  }
  data->GetData("nVertices", &size, &bytes);

  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(data->GetNextObject(&child))) {
    void* out = nullptr;
    // A successful query hands out a reference of its own, so the queried interface and the child
    // are each released.
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, &out))) {
      Walk(static_cast<IDirectXFileData*>(out), depth + 1);
      static_cast<IDirectXFileData*>(out)->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, &out))) {
      auto* reference = static_cast<IDirectXFileDataReference*>(out);
      IDirectXFileData* resolved = nullptr;
      // References may point back up the tree: follow them only a few levels.
      if (SUCCEEDED(reference->Resolve(&resolved))) {
        if (depth < 4) Walk(resolved, depth + 1);
        resolved->Release();
      }
      reference->Release();
    }
    child->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DXFILELOADMEMORY memory{data, static_cast<DWORD>(size)};
  IDirectXFileEnumObject* enumObject = nullptr;
  if (FAILED(Reader()->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &enumObject))) return 0;
  IDirectXFileData* object = nullptr;
  while (SUCCEEDED(enumObject->GetNextDataObject(&object))) {
    Walk(object, 0);
    object->Release();
  }
  enumObject->Release();

  // The same bytes as a template block.
  IDirectXFile* templates = nullptr;
  DirectXFileCreate(&templates);
  // Registered on a throwaway object and not on the shared reader, whose templates should be the
  // same for every input.
  templates->RegisterTemplates(data, static_cast<DWORD>(size));
  templates->Release();
  return 0;
}

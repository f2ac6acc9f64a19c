// Loads arbitrary bytes as a mesh file, then looks meshes up and draws the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "assets/mesh_drawing.h"
#include "support/recording_device.h"

namespace {

// The loader reads by path: one file of our own, rewritten for every input.
const std::string& InputPath() {
  static const std::string path = [] {
    std::string pattern = "/tmp/velmora-fuzz-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) std::abort();
    close(descriptor);
    std::atexit([] { unlink(InputPath().c_str()); });
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  MeshFile meshes;
  if (FAILED(LoadMeshFile(meshes, InputPath().c_str()))) return 0;
  MeshVertex* vertices = nullptr;
  DWORD count = 0;
  GetMeshVertices(meshes, "", &vertices, &count);
  WORD* indices = nullptr;
  GetMeshIndices(meshes, "Mesh", &indices, &count);
  RecordingDevice device;
  device.ignored = {"SetTransform", "GetTransform", "SetRenderState", "SetTexture", "SetMaterial",
                    "DrawIndexedPrimitive"};
  DrawMeshFile(meshes, &device);
  // Every index drawn names a vertex of its mesh.
  for (const RecordedDraw& draw : device.draws)
    for (DWORD i = 0; i < draw.indexCount; ++i)
      if (draw.indices[i] >= draw.vertexCount) std::abort();
  return 0;
}

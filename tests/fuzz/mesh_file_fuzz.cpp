// Loads arbitrary bytes as a mesh file, then looks meshes up and draws the file.

#include <cstddef>
#include <cstdint>

#include "assets/mesh_drawing.h"
#include "fuzz/fuzz_input_file.h"
#include "support/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MeshFile meshes;
  if (FAILED(LoadMeshFile(meshes, WriteFuzzInput(data, size)))) return 0;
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

// Prints the tree the mesh loader makes of each X file given:
//   velmora-xinfo FILE...
// Exits with 1 when a file cannot be loaded.

#include <cstdio>

#include "assets/mesh_file.h"

namespace {

// Compares exactly, so an element of 0.9999999 on the diagonal is enough to have the matrix
// printed in full.
bool IsIdentity(const Matrix4& m) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (m.At(row, column) != (row == column ? 1.0f : 0.0f)) return false;
  return true;
}

void PrintMesh(const MeshObject& node, int depth) {
  // The width argument pads an empty string: depth 2 gives four spaces, and the two literal ones
  // set details under the node's own line.
  std::printf("%*s  %u vertices, %u triangles, translucent: %s\n", depth * 2, "", node.vertexCount,
              node.indexCount / 3, node.translucent ? "yes" : "no");
  // Stops at MESH_MAX_MATERIALS even if materialCount is larger, which bounds the index into
  // materials.
  for (DWORD group = 0; group < node.materialCount && group < MESH_MAX_MATERIALS; ++group) {
    const MaterialGroup& material = node.materials[group];
    const D3DCOLORVALUE& diffuse = material.material.dcvDiffuse;
    std::printf("%*s  group %u: %u indices, diffuse (%.3g %.3g %.3g %.3g), texture \"%s\"\n", depth * 2, "", group,
                material.indexCount, diffuse.r, diffuse.g, diffuse.b, diffuse.a, material.textureName);
  }
}

// Walks siblings in a loop and recurses only into children, so stack use grows with the tree's
// depth, not with the length of a sibling list.
void PrintNode(const MeshObject& node, int depth) {
  for (const MeshObject* current = &node; current; current = current->nextSibling.get()) {
    std::printf("%*s%s \"%s\"\n", depth * 2, "", current->hasMesh ? "mesh" : "frame", current->name);
    // A mesh node's transform is not printed; only frames show theirs.
    if (current->hasMesh) {
      PrintMesh(*current, depth);
    } else if (IsIdentity(current->transform)) {
      std::printf("%*s  transform: identity\n", depth * 2, "");
    } else {
      for (int row = 0; row < 4; ++row) {
        const Matrix4& m = current->transform;
        std::printf("%*s  | %9.4g %9.4g %9.4g %9.4g |\n", depth * 2, "", m.At(row, 0), m.At(row, 1), m.At(row, 2),
                    m.At(row, 3));
      }
    }
    if (current->firstChild) PrintNode(*current->firstChild, depth + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    // Declared inside the loop so that each file starts with a fresh object and the previous tree
    // is released.
    MeshFile file;
    const HRESULT status = LoadMeshFile(file, argv[i]);
    std::printf("%s:\n", argv[i]);
    if (FAILED(status)) {
      std::printf("  error 0x%08X (%s)\n", static_cast<unsigned>(status), DirectXFileStatusName(status));
      // A failure is remembered while the remaining files are still printed; later successes don't
      // reset it.
      result = 1;
      continue;
    }
    PrintNode(*file.root, 1);
  }
  return result;
}

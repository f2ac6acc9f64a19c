#pragma once
// Meshes loaded from X files: a tree of frames and meshes whose arrays the device draws as they
// are, each mesh's triangles grouped by material.

#include <cstdint>
#include <memory>

#include "platform/xfile/dxfile.h"
#include "render/math3d.h"
#include "render/vertex_types.h"

constexpr int MESH_NAME_LENGTH = 80;  // 79 characters and the terminator
constexpr DWORD MESH_MAX_MATERIALS = 16;
constexpr char MESH_ROOT_NAME[] = "D3DFile_Root";

struct MaterialGroup {
  D3DMATERIAL7 material;
  char textureName[MESH_NAME_LENGTH];
  DWORD indexCount;
};

struct MeshObject {
  MeshObject();
  ~MeshObject();
  MeshObject(const MeshObject&) = delete;
  MeshObject& operator=(const MeshObject&) = delete;

  char name[MESH_NAME_LENGTH] = {};
  std::unique_ptr<MeshObject> nextSibling;
  std::unique_ptr<MeshObject> firstChild;
  Matrix4 transform;
  std::int32_t hasMesh = 0;
  DWORD vertexCount = 0;
  std::unique_ptr<MeshVertex[]> vertices;
  DWORD indexCount = 0;  // a multiple of 3
  std::unique_ptr<WORD[]> indices;  // groups in order: group g starts after groups 0 .. g - 1
  DWORD materialCount = 0;
  MaterialGroup materials[MESH_MAX_MATERIALS] = {};
  std::int32_t translucent = 0;
};

struct MeshFile {
  std::unique_ptr<MeshObject> root;  // null when empty
};

// Replaces the tree with the X file at the path: S_OK, E_FAIL, or the reader's error (the file
// is then left empty).
HRESULT LoadMeshFile(MeshFile& file, const char* path);
HRESULT LoadFrame(IDirectXFileData* object, MeshObject* parent);
HRESULT LoadMesh(IDirectXFileData* object, MeshObject* parent);
void LoadMaterial(IDirectXFileData* object, MeshObject* node, DWORD group);
void ComputeVertexNormals(MeshObject* node);
// The node goes to the end of the parent's children.
void AppendChild(MeshObject* parent, std::unique_ptr<MeshObject> node);

#pragma once
// Looking up the meshes of a loaded file by name, and drawing a whole file with its frame
// transforms and materials: opaque meshes first, then translucent ones blended.

#include "assets/mesh_file.h"
#include "platform/d3d/d3d_device.h"

// A null name gives the root; otherwise the first node in depth-first pre-order whose name
// matches without regard to case.
MeshObject* FindMeshObject(const MeshFile& file, const char* name);
// E_FAIL, with the outputs untouched, when no node has the name; a frame gives null and 0.
// Either output may be null. The arrays are the mesh's own and stay valid until it is reloaded.
HRESULT GetMeshVertices(const MeshFile& file, const char* name, MeshVertex** vertices, DWORD* vertexCount);
HRESULT GetMeshIndices(const MeshFile& file, const char* name, WORD** indices, DWORD* indexCount);
// Leaves the material, the stage-0 texture, the world transform and the three blending states
// as it found them. Always S_OK.
HRESULT DrawMeshFile(const MeshFile& file, IDirect3DDevice7* device);

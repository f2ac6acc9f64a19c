/*
 * Finds nodes in a loaded mesh tree and draws the tree through a Direct3D 7 device. The vertex and
 * index getters go through FindMeshObject, which searches the tree recursively and hands out
 * pointers into it without giving up ownership. DrawMeshFile saves the device state, walks the
 * whole tree twice with DrawNodeList, and puts the state back. The walk combines frame transforms
 * on the way down, and DrawMeshNode issues one draw call for each material group that belongs to
 * the current pass.
 */
#include "assets/mesh_drawing.h"

#include "platform/ddraw/ddraw.h"

#include "assets/texture_registry.h"

namespace {

// Folds only the letters A to Z, so the result does not depend on the locale. The terminator is
// tested after the inequality, so it counts only when both names end together: "Arm" equals "ARM"
// but not "Arms".
bool SameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// Siblings are walked in a loop and children by recursion, whose depth the reader bounds.
MeshObject* FindInList(MeshObject* node, const char* name) {
  for (; node; node = node->nextSibling.get()) {
    if (SameNameNoCase(node->name, name)) return node;
    if (MeshObject* found = FindInList(node->firstChild.get(), name)) return found;
  }
  return nullptr;
}

void DrawMeshNode(const MeshObject& node, IDirect3DDevice7* device, std::int32_t pass) {
  DWORD offset = 0;
  for (DWORD group = 0; group < node.materialCount && group < MESH_MAX_MATERIALS; ++group) {
    const MaterialGroup& material = node.materials[group];
    // The translucent flag belongs to the whole mesh, so all its groups are drawn in the same
    // pass.
    if (material.indexCount != 0 && pass == node.translucent) {
      if (material.textureName[0] != '\0') device->SetTexture(0, GetTextureSurface(material.textureName));
      device->SetMaterial(&material.material);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, node.vertices.get(), node.vertexCount,
                                   node.indices.get() + offset, material.indexCount, 0);
    }
    // Advances for skipped groups too, since each group starts where the one before it ends:
    // counts of 6, 0 and 9 give starts of 0, 6 and 6.
    offset += material.indexCount;
  }
}

void DrawNodeList(const MeshObject* node, IDirect3DDevice7* device, std::int32_t pass) {
  for (; node; node = node->nextSibling.get()) {
    if (node->hasMesh) {
      DrawMeshNode(*node, device, pass);
    } else if (node->firstChild) {
      // The inherited matrix is kept on the stack and restored after the children, so the frame's
      // siblings do not pick up its transform.
      Matrix4 saved;
      device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
      Matrix4 world;
      MultiplyMatrix(world, node->transform, saved);
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
      DrawNodeList(node->firstChild.get(), device, pass);
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    }
  }
}

}  // namespace

MeshObject* FindMeshObject(const MeshFile& file, const char* name) {
  if (!name) return file.root.get();
  return FindInList(file.root.get(), name);
}

HRESULT GetMeshVertices(const MeshFile& file, const char* name, MeshVertex** vertices, DWORD* vertexCount) {
  MeshObject* node = FindMeshObject(file, name);
  if (!node) return E_FAIL;
  if (vertices) *vertices = node->vertices.get();
  if (vertexCount) *vertexCount = node->vertexCount;
  return S_OK;
}

HRESULT GetMeshIndices(const MeshFile& file, const char* name, WORD** indices, DWORD* indexCount) {
  MeshObject* node = FindMeshObject(file, name);
  if (!node) return E_FAIL;
  if (indices) *indices = node->indices.get();
  if (indexCount) *indexCount = node->indexCount;
  return S_OK;
}

HRESULT DrawMeshFile(const MeshFile& file, IDirect3DDevice7* device) {
  if (!file.root) return S_OK;

  D3DMATERIAL7 savedMaterial;
  device->GetMaterial(&savedMaterial);
  IDirectDrawSurface7* savedTexture = nullptr;
  device->GetTexture(0, &savedTexture);
  Matrix4 savedWorld;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld);
  DWORD savedBlendEnable = 0, savedSourceBlend = 0, savedDestinationBlend = 0;
  device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &savedBlendEnable);
  device->GetRenderState(D3DRENDERSTATE_SRCBLEND, &savedSourceBlend);
  device->GetRenderState(D3DRENDERSTATE_DESTBLEND, &savedDestinationBlend);

  DrawNodeList(file.root.get(), device, 0);
  // Blending is switched on only after the opaque pass, so translucent meshes mix with the opaque
  // pixels already drawn behind them.
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawNodeList(file.root.get(), device, 1);

  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, savedBlendEnable);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, savedSourceBlend);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, savedDestinationBlend);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld);
  device->SetTexture(0, savedTexture);
  device->SetMaterial(&savedMaterial);
  // GetTexture added a reference; surfaces are reference-counted objects whose first base is
  // the counting interface, as every object of the platform is.
  if (savedTexture) savedTexture->Release();
  return S_OK;
}

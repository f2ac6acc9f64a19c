/*
 * Reads an X file into a tree of MeshObject nodes. LoadMeshFile passes top-level frames to
 * LoadFrame, which recurses, and meshes to LoadMesh; each fills a node of its own and links it to
 * the parent as its last step, so giving up early discards the node with everything under it.
 * DataCursor keeps reads of object data within bounds. GroupFiller turns faces into triangles
 * ordered by material, the layout that drawing and ComputeVertexNormals rely on.
 */
#include "assets/mesh_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "assets/texture_registry.h"

namespace {

template <typename T>
struct ReleaseObject {
  void operator()(T* object) const {
    if (object) object->Release();
  }
};
// Owns one reference to a COM object and releases it at the end of the scope, which covers the
// many early returns and continues below.
template <typename T>
using Held = std::unique_ptr<T, ReleaseObject<T>>;

// Reads the members of an object's data in order, never past its end.
class DataCursor {
 public:
  // The data is borrowed, and Take returns pointers into it, so neither may be used after the
  // object that supplied it is released.
  DataCursor(const void* data, DWORD size) : position(static_cast<const unsigned char*>(data)), left(size) {}

  bool Read(DWORD& value) { return Copy(&value, sizeof value); }
  bool Read(float& value) { return Copy(&value, sizeof value); }
  // A string member is stored as a pointer, so this copies the address and not the characters.
  bool Read(const char*& value) { return Copy(&value, sizeof value); }
  // Whether `count` records of at least `recordSize` bytes can follow.
  bool Holds(DWORD count, std::size_t recordSize) const { return recordSize == 0 || count <= left / recordSize; }
  // The next `count` records of `recordSize` bytes, or null when the data is shorter.
  const unsigned char* Take(DWORD count, std::size_t recordSize) {
    // Holds divides instead of multiplying, so a huge count cannot wrap around: 0x40000000 records
    // of 4 bytes would come to 0 in 32 bits. Once it has passed, the products below are no larger
    // than what is left.
    if (!Holds(count, recordSize)) return nullptr;
    const unsigned char* taken = position;
    position += count * recordSize;
    left -= count * recordSize;
    return taken;
  }

 private:
  // When too little is left, neither the value nor the position changes.
  bool Copy(void* value, std::size_t size) {
    if (left < size) return false;
    std::memcpy(value, position, size);
    position += size;
    left -= size;
    return true;
  }

  const unsigned char* position;
  std::size_t left;
};

// Copies the bytes because a pointer into raw object data need not be aligned for a float.
float LoadFloat(const unsigned char* p) {
  float value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

DWORD LoadDword(const unsigned char* p) {
  DWORD value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Keeps at most 79 characters.
void CopyName(char (&destination)[MESH_NAME_LENGTH], const char* name) {
  std::size_t length = 0;
  while (length < MESH_NAME_LENGTH - 1 && name[length] != '\0') ++length;
  std::memcpy(destination, name, length);
  destination[length] = '\0';
}

std::unique_ptr<MeshObject> NewNode(const char* name) {
  auto node = std::make_unique<MeshObject>();
  CopyName(node->name, name);
  return node;
}

// Compares the GUIDs by value. An object whose type cannot be read matches nothing, so callers
// pass over it.
bool IsType(IDirectXFileData* object, const GUID& type) {
  const GUID* actual = nullptr;
  return SUCCEEDED(object->GetType(&actual)) && actual && *actual == type;
}

// The query adds a reference, so the result and the original object are released separately. Null
// means the object is not a data object, for instance a reference to one.
Held<IDirectXFileData> AsData(IDirectXFileObject* object) {
  void* data = nullptr;
  if (FAILED(object->QueryInterface(IID_IDirectXFileData, &data))) return nullptr;
  return Held<IDirectXFileData>(static_cast<IDirectXFileData*>(data));
}

// The data object remembers its place among its children, so each call gives the following one.
// Null ends the caller's loop, whether the children ran out or reading failed.
Held<IDirectXFileObject> NextChild(IDirectXFileData* object) {
  IDirectXFileObject* child = nullptr;
  if (FAILED(object->GetNextObject(&child))) return nullptr;
  return Held<IDirectXFileObject>(child);
}

// One face of the mesh data: its corner count and where its indices start.
struct Face {
  DWORD corners;
  const unsigned char* indices;
};

// A face that names a vertex the mesh does not have, or one a 16-bit index cannot reach, is
// dropped whole: stored truncated it would draw a wrong triangle.
bool IsDrawable(const Face& face, DWORD vertexCount) {
  // Besides ruling out faces without area to fill, this keeps the unsigned `corners - 2` used for
  // sizing from wrapping around.
  if (face.corners < 3) return false;
  for (DWORD corner = 0; corner < face.corners; ++corner) {
    const DWORD index = LoadDword(face.indices + 4 * corner);
    if (index >= vertexCount || index > 0xFFFF) return false;
  }
  return true;
}

// Appends the faces as triangle fans at the end of group g, which is also the end of the filled
// part of the index array because groups are filled in increasing order.
class GroupFiller {
 public:
  // Keeps references to both arguments, and the mesh's index array must be allocated before the
  // first Add.
  GroupFiller(MeshObject& mesh, const std::vector<Face>& meshFaces) : node(mesh), faces(meshFaces) {}

  // Each face may be added only once, as the index array has room for each drawable face exactly
  // once. The material count becomes the highest group used plus one, so a group skipped on the
  // way is counted with no indices.
  void Add(std::size_t face, DWORD group) {
    if (group >= MESH_MAX_MATERIALS) return;
    if (node.materialCount < group + 1) node.materialCount = group + 1;
    const Face& f = faces[face];
    WORD* out = node.indices.get() + filled;
    const WORD first = static_cast<WORD>(LoadDword(f.indices));
    // Each triangle joins the first corner to two neighbouring ones: a quad 0 1 2 3 becomes 0 1 2
    // and 0 2 3, which is 3 * (4 - 2) = 6 indices.
    for (DWORD corner = 2; corner < f.corners; ++corner) {
      *out++ = first;
      *out++ = static_cast<WORD>(LoadDword(f.indices + 4 * (corner - 1)));
      *out++ = static_cast<WORD>(LoadDword(f.indices + 4 * corner));
    }
    const DWORD added = 3 * (f.corners - 2);
    node.materials[group].indexCount += added;
    filled += added;
  }

  void AddAll(DWORD group) {
    for (std::size_t face = 0; face < faces.size(); ++face) Add(face, group);
  }

 private:
  MeshObject& node;
  const std::vector<Face>& faces;
  // Indices written so far over all groups, and so the place where the next triangle goes.
  DWORD filled = 0;
};

// Returns false when the list's data cannot be read.
bool LoadMaterialList(IDirectXFileData* list, MeshObject* node, GroupFiller& filler, DWORD faceCount,
                      const std::vector<DWORD>& faceOfFileFace) {
  void* data = nullptr;
  DWORD size = 0;
  if (FAILED(list->GetData(nullptr, &size, &data))) return false;
  DataCursor cursor(data, size);
  DWORD materialCount = 0, indexCount = 0;
  const unsigned char* materialOfFace = nullptr;
  if (!cursor.Read(materialCount) || !cursor.Read(indexCount) || !(materialOfFace = cursor.Take(indexCount, 4)))
    return false;

  // With one material, or a list that does not give one entry per face of the file, the entries
  // are ignored and all drawable faces go to group 0.
  if (materialCount == 1 || indexCount != faceCount) {
    filler.AddAll(0);
  } else {
    // Materials form the outer loop because groups have to be filled in increasing order. Faces
    // with materials 1, 0, 1 are placed as face 1, then 0, then 2. Faces that LoadMesh marked as
    // undrawable are passed over.
    for (DWORD material = 0; material < materialCount && material < MESH_MAX_MATERIALS; ++material)
      for (DWORD face = 0; face < faceCount; ++face)
        if (LoadDword(materialOfFace + 4 * face) == material && faceOfFileFace[face] != ~DWORD{0})
          filler.Add(faceOfFileFace[face], material);
  }

  // The number of the next material, which is also its group: the entries in the face list refer
  // to materials by their order here.
  DWORD found = 0;
  while (Held<IDirectXFileObject> child = NextChild(list)) {
    Held<IDirectXFileData> material = AsData(child.get());
    if (!material) {
      // A material may be written in place or be a reference to one defined elsewhere in the file;
      // a reference has to be resolved to its data object first.
      void* reference = nullptr;
      if (FAILED(child->QueryInterface(IID_IDirectXFileDataReference, &reference))) continue;
      Held<IDirectXFileDataReference> held(static_cast<IDirectXFileDataReference*>(reference));
      IDirectXFileData* resolved = nullptr;
      if (FAILED(held->Resolve(&resolved))) continue;
      material.reset(resolved);
    }
    if (IsType(material.get(), TID_D3DRMMaterial)) LoadMaterial(material.get(), node, found++);
  }
  return true;
}

}  // namespace

// A frame without a transform matrix in the file therefore leaves its children where the parent
// puts them.
MeshObject::MeshObject() { SetIdentity(transform); }

MeshObject::~MeshObject() {
  for (DWORD group = 0; group < materialCount && group < MESH_MAX_MATERIALS; ++group)
    RemoveTexture(materials[group].textureName);
  // Siblings one after another, so a long child list does not nest destructor calls.
  std::unique_ptr<MeshObject> sibling = std::move(nextSibling);
  // Each sibling's own link is emptied before the assignment deletes it, so its destructor finds
  // no further siblings to walk. Children are still destroyed by recursion, as deep as the tree.
  while (sibling) {
    std::unique_ptr<MeshObject> following = std::move(sibling->nextSibling);
    sibling = std::move(following);
  }
}

void AppendChild(MeshObject* parent, std::unique_ptr<MeshObject> node) {
  // Following the links themselves, and not the nodes, lets an empty child list need no special
  // case. File order is kept, which decides the drawing order and which of two equal names is
  // found first.
  std::unique_ptr<MeshObject>* link = &parent->firstChild;
  while (*link) link = &(*link)->nextSibling;
  *link = std::move(node);
}

HRESULT LoadMeshFile(MeshFile& file, const char* path) {
  // The old tree goes before anything can fail, so every error return leaves the file empty.
  file.root.reset();

  IDirectXFile* created = nullptr;
  if (FAILED(DirectXFileCreate(&created))) return E_FAIL;
  Held<IDirectXFile> directXFile(created);
  // The templates describe the object types, so they must be registered before the file is opened
  // for enumeration.
  if (FAILED(directXFile->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES))) return E_FAIL;

  IDirectXFileEnumObject* enumerated = nullptr;
  HRESULT status = directXFile->CreateEnumObject(path, DXFILELOAD_FROMFILE, &enumerated);
  if (FAILED(status)) return status;
  Held<IDirectXFileEnumObject> enumObject(enumerated);

  file.root = NewNode(MESH_ROOT_NAME);
  IDirectXFileData* next = nullptr;
  // The results of LoadFrame and LoadMesh are ignored: an object that cannot be loaded is absent
  // from the tree, and the rest still loads.
  while (SUCCEEDED(status = enumObject->GetNextDataObject(&next))) {
    Held<IDirectXFileData> object(next);
    if (IsType(object.get(), TID_D3DRMFrame))
      LoadFrame(object.get(), file.root.get());
    else if (IsType(object.get(), TID_D3DRMMesh))
      LoadMesh(object.get(), file.root.get());
  }
  // Running out of objects is reported as a failure code but is the normal end. Any other code
  // discards what was read so far.
  if (status != DXFILEERR_NOMOREOBJECTS) {
    file.root.reset();
    return status;
  }
  return S_OK;
}

HRESULT LoadFrame(IDirectXFileData* object, MeshObject* parent) {
  char name[MESH_NAME_LENGTH];
  // Passes the buffer's capacity in; GetName replaces it with the length of the name.
  DWORD length = MESH_NAME_LENGTH;
  if (FAILED(object->GetName(name, &length))) return E_FAIL;
  std::unique_ptr<MeshObject> node = NewNode(name);

  while (Held<IDirectXFileObject> child = NextChild(object)) {
    Held<IDirectXFileData> data = AsData(child.get());
    if (!data) continue;
    if (IsType(data.get(), TID_D3DRMFrame)) {
      // The child is attached to a node that is itself not yet in the tree, so a later failure
      // here removes the whole branch.
      LoadFrame(data.get(), node.get());
    } else if (IsType(data.get(), TID_D3DRMMesh)) {
      LoadMesh(data.get(), node.get());
    } else if (IsType(data.get(), TID_D3DRMFrameTransformMatrix)) {
      void* matrix = nullptr;
      DWORD size = 0;
      if (FAILED(data->GetData(nullptr, &size, &matrix))) return S_OK;  // the node goes with everything in it
      // A block of another size is ignored, and the transform stays as it was.
      if (size == sizeof(Matrix4)) {
        // Mirrors the z axis: the file's right-handed transform becomes a left-handed one.
        std::memcpy(&node->transform, matrix, sizeof(Matrix4));
        // Row 3 and column 3 change sign, so _33, which lies in both, would flip twice and is left
        // alone. A translation of (1, 2, 3) becomes (1, 2, -3).
        node->transform._13 = -node->transform._13;
        node->transform._23 = -node->transform._23;
        node->transform._31 = -node->transform._31;
        node->transform._32 = -node->transform._32;
        node->transform._43 = -node->transform._43;
      }
    }
  }
  AppendChild(parent, std::move(node));
  return S_OK;
}

HRESULT LoadMesh(IDirectXFileData* object, MeshObject* parent) {
  char name[MESH_NAME_LENGTH];
  DWORD length = MESH_NAME_LENGTH;
  void* data = nullptr;
  DWORD size = 0;
  if (FAILED(object->GetName(name, &length)) || FAILED(object->GetData(nullptr, &size, &data))) return E_FAIL;

  // The data is a vertex count, 12 bytes of position per vertex, a face count, and then for each
  // face a corner count followed by 4-byte indices.
  DataCursor cursor(data, size);
  DWORD vertexCount = 0, faceCount = 0;
  const unsigned char* positions = nullptr;
  if (!cursor.Read(vertexCount) || !(positions = cursor.Take(vertexCount, 12)) || !cursor.Read(faceCount))
    return E_FAIL;
  // Every face takes at least its corner count: a count the data cannot hold is refused before
  // anything is sized by it.
  if (!cursor.Holds(faceCount, sizeof(DWORD))) return E_FAIL;
  // The drawable faces, and for each face of the file its place among them (or none).
  std::vector<Face> faces;
  // If the second of three faces is undrawable, this ends up as 0, none, 1. Material lists count
  // the file's faces, so they need this translation.
  std::vector<DWORD> faceOfFileFace(faceCount, ~DWORD{0});
  DWORD indexCount = 0;
  // Faces vary in length, so the dropped ones must be read as well to reach the next. Data that
  // ends early rejects the whole mesh.
  for (DWORD fileFace = 0; fileFace < faceCount; ++fileFace) {
    Face face{};
    if (!cursor.Read(face.corners) || !(face.indices = cursor.Take(face.corners, 4))) return E_FAIL;
    if (!IsDrawable(face, vertexCount)) continue;
    faceOfFileFace[fileFace] = static_cast<DWORD>(faces.size());
    faces.push_back(face);
    indexCount += 3 * (face.corners - 2);
  }

  std::unique_ptr<MeshObject> node = NewNode(name);
  node->vertexCount = vertexCount;
  node->vertices = std::make_unique<MeshVertex[]>(vertexCount);
  for (DWORD vertex = 0; vertex < vertexCount; ++vertex) {
    MeshVertex& v = node->vertices[vertex];
    v.x = LoadFloat(positions + 12 * vertex);
    v.y = LoadFloat(positions + 12 * vertex + 4);
    v.z = LoadFloat(positions + 12 * vertex + 8);
  }
  node->indexCount = indexCount;
  node->indices = std::make_unique<WORD[]>(indexCount);
  // Makes the drawing walk treat this node as a mesh instead of descending into it as a frame.
  node->hasMesh = 1;

  GroupFiller filler(*node, faces);
  bool facesPlaced = false;
  bool normalsTaken = false;
  while (Held<IDirectXFileObject> child = NextChild(object)) {
    Held<IDirectXFileData> childData = AsData(child.get());
    if (!childData) continue;
    void* bytes = nullptr;
    DWORD byteCount = 0;
    // This comes before the type checks, so an unreadable data child of any type drops the mesh.
    if (FAILED(childData->GetData(nullptr, &byteCount, &bytes))) return S_OK;  // the node is dropped

    if (IsType(childData.get(), TID_D3DRMMeshMaterialList)) {
      // Faces are placed once: a second list would write past the index array.
      if (facesPlaced) continue;
      if (!LoadMaterialList(childData.get(), node.get(), filler, faceCount, faceOfFileFace)) return S_OK;
      facesPlaced = true;
    } else if (IsType(childData.get(), TID_D3DRMMeshNormals)) {
      DataCursor normals(bytes, byteCount);
      DWORD normalCount = 0;
      const unsigned char* stored = nullptr;
      // Normals are used only when there is exactly one per vertex; otherwise they are computed
      // after the loop.
      if (!normals.Read(normalCount) || normalCount != vertexCount || !(stored = normals.Take(normalCount, 12)))
        continue;
      for (DWORD vertex = 0; vertex < vertexCount; ++vertex) {
        node->vertices[vertex].nx = LoadFloat(stored + 12 * vertex);
        node->vertices[vertex].ny = LoadFloat(stored + 12 * vertex + 4);
        node->vertices[vertex].nz = LoadFloat(stored + 12 * vertex + 8);
      }
      normalsTaken = true;
    } else if (IsType(childData.get(), TID_D3DRMMeshTextureCoords)) {
      DataCursor coordinates(bytes, byteCount);
      DWORD pairCount = 0;
      const unsigned char* pairs = nullptr;
      // The same rule holds for texture coordinates, but with no fallback: a list of another
      // length is ignored.
      if (!coordinates.Read(pairCount) || pairCount != vertexCount || !(pairs = coordinates.Take(pairCount, 8)))
        continue;
      for (DWORD vertex = 0; vertex < vertexCount; ++vertex) {
        node->vertices[vertex].tu = LoadFloat(pairs + 8 * vertex);
        node->vertices[vertex].tv = LoadFloat(pairs + 8 * vertex + 4);
      }
    }
  }
  // Without a material list, the drawable faces form group 0 with its zeroed material and no
  // texture name.
  if (!facesPlaced) filler.AddAll(0);
  // Must follow the placing of the faces, because the normals are computed from the index array
  // and the group counts.
  if (!normalsTaken) ComputeVertexNormals(node.get());
  AppendChild(parent, std::move(node));
  return S_OK;
}

void LoadMaterial(IDirectXFileData* object, MeshObject* node, DWORD group) {
  void* data = nullptr;
  DWORD size = 0;
  if (FAILED(object->GetData(nullptr, &size, &data))) return;
  DataCursor cursor(data, size);
  // Four diffuse components, the power, three specular and three emissive components: 4 + 1 + 3 +
  // 3 = 11. Data that is too short leaves the group's material zeroed.
  float values[11];
  for (float& value : values)
    if (!cursor.Read(value)) return;

  D3DMATERIAL7 material{};
  material.dcvDiffuse = {values[0], values[1], values[2], values[3]};
  material.dcvAmbient = material.dcvDiffuse;
  material.dvPower = values[4];
  material.dcvSpecular = {values[5], values[6], values[7], 0.0f};
  material.dcvEmissive = {values[8], values[9], values[10], 0.0f};

  char textureName[MESH_NAME_LENGTH] = {};
  // Only the first child is examined for a texture file name.
  if (Held<IDirectXFileObject> first = NextChild(object)) {
    Held<IDirectXFileData> texture = AsData(first.get());
    if (texture && IsType(texture.get(), TID_D3DRMTextureFilename)) {
      void* textureData = nullptr;
      DWORD textureSize = 0;
      if (FAILED(texture->GetData(nullptr, &textureSize, &textureData))) return;
      DataCursor textureCursor(textureData, textureSize);
      const char* fileName = nullptr;
      if (textureCursor.Read(fileName) && fileName) {
        RegisterTexture(fileName, 0, 0);
        CopyName(textureName, fileName);
      }
    }
  }

  if (group >= MESH_MAX_MATERIALS) return;
  node->materials[group].material = material;
  std::memcpy(node->materials[group].textureName, textureName, MESH_NAME_LENGTH);
  // A single material with diffuse alpha below 1, say 0.5, moves the whole mesh to the blended
  // pass. The flag is never cleared here, so the order of the materials does not matter.
  if (material.dcvDiffuse.a < 1.0f) node->translucent = 1;
}

// Adds the unit normal of each triangle to its three corners and then scales the sums to length 1.
// Large and small triangles therefore count equally, and vertices shared between triangles are
// shaded smoothly.
void ComputeVertexNormals(MeshObject* node) {
  const DWORD vertexCount = node->vertexCount;
  MeshVertex* vertices = node->vertices.get();
  for (DWORD vertex = 0; vertex < vertexCount; ++vertex) vertices[vertex].nx = vertices[vertex].ny = vertices[vertex].nz = 0.0f;

  // The filled part of the index array: faces whose material has no group leave a tail unused.
  DWORD filled = 0;
  for (DWORD group = 0; group < node->materialCount && group < MESH_MAX_MATERIALS; ++group)
    filled += node->materials[group].indexCount;
  if (filled > node->indexCount) filled = node->indexCount;

  const WORD* indices = node->indices.get();
  for (DWORD i = 0; i + 2 < filled; i += 3) {
    const WORD a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    const MeshVertex& pa = vertices[a];
    const MeshVertex& pb = vertices[b];
    const MeshVertex& pc = vertices[c];
    // The cross product of edges a to b and b to c. For (0,0,0), (1,0,0), (0,1,0) the edges are
    // (1,0,0) and (-1,1,0), giving (0,0,1); swapping two corners would reverse it.
    const float ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
    const float vx = pc.x - pb.x, vy = pc.y - pb.y, vz = pc.z - pb.z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area divides 0 by 0 here. The resulting NaN stays in the sums of its
    // corners until the last loop replaces them.
    nx /= length;
    ny /= length;
    nz /= length;
    for (WORD corner : {a, b, c}) {
      vertices[corner].nx += nx;
      vertices[corner].ny += ny;
      vertices[corner].nz += nz;
    }
  }

  for (DWORD vertex = 0; vertex < vertexCount; ++vertex) {
    MeshVertex& v = vertices[vertex];
    float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
    // Catches vertices that no triangle uses and those whose normals nearly cancel out. They get
    // (0, 0, 1), and a length of 1 so that the division below changes nothing.
    if (!(length >= 0.1f)) {  // also a sum that is not a number
      v.nx = 0.0f;
      v.ny = 0.0f;
      v.nz = 1.0f;
      length = 1.0f;
    }
    v.nx /= length;
    v.ny /= length;
    v.nz /= length;
  }
}

/*
 * Writes small X files in memory, stores them in a scratch directory, loads them and compares the
 * resulting tree of nodes with counts and arrays worked out by hand. The writer can produce the
 * same content as text or binary, with 32- or 64-bit floats, and two helpers write the meshes and
 * materials. The nodes belong to the fixture's one mesh file, which each load replaces, so a
 * reference from an earlier load must not be used after the next. Broken input is expected to
 * return an error status and leave no tree.
 */
#include "assets/mesh_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/xfile/dxfile.h"
#include "support/scratch_directory.h"
#include "support/xfile_writer.h"

namespace {

using Faces = std::vector<std::vector<std::uint32_t>>;

struct Encoding {
  bool binary;
  int floatBits;
};

// A unit square in the z = 0 plane, counter-clockwise seen from +z.
const std::vector<double> SQUARE = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// Writes the vertex count, the positions, then one integer list with the face count and each face
// as its size and corners: {{0, 1, 2}, {0, 2, 3}} becomes 2, 3, 0, 1, 2, 3, 0, 2, 3. The callback
// runs before the object closes, so what it writes is nested in the mesh. Three doubles make one
// vertex.
void WriteMesh(XFileWriter& x, const char* name, const std::vector<double>& positions, const Faces& faces,
               const std::function<void(XFileWriter&)>& children = {}) {
  x.Open("Mesh", name).Integers({static_cast<std::uint32_t>(positions.size() / 3)}).Floats(positions);
  std::vector<std::uint32_t> faceData = {static_cast<std::uint32_t>(faces.size())};
  for (const auto& face : faces) {
    faceData.push_back(static_cast<std::uint32_t>(face.size()));
    faceData.insert(faceData.end(), face.begin(), face.end());
  }
  x.Integers(faceData);
  if (children) children(x);
  x.Close();
}

// Eleven numbers in template order: diffuse red, green, blue and alpha, the power, then specular
// and emissive colours without alpha. With no texture given, the nested object is left out.
void WriteMaterial(XFileWriter& x, const char* name, float red, float alpha, const char* texture = nullptr) {
  x.Open("Material", name).Floats({red, 0.5, 0.25, alpha, 8, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  if (texture) x.Open("TextureFilename").String(texture).Close();
  x.Close();
}

std::vector<WORD> Indices(const MeshObject& mesh) {
  return std::vector<WORD>(mesh.indices.get(), mesh.indices.get() + mesh.indexCount);
}

// The pointers do not own the nodes and hold only until the file is loaded again.
std::vector<const MeshObject*> Children(const MeshObject& node) {
  std::vector<const MeshObject*> children;
  for (const MeshObject* child = node.firstChild.get(); child; child = child->nextSibling.get())
    children.push_back(child);
  return children;
}

class MeshFileTest : public testing::Test {
 protected:
  // Loads the file and returns the first mesh directly under the root.
  const MeshObject& LoadSingleMesh(const XFileWriter& x) {
    EXPECT_EQ(LoadMeshFile(file, scratch.Write("mesh.x", x.bytes).c_str()), S_OK);
    // Static, so the reference returned after a failed load still names a live object; the failure
    // itself is already reported.
    static const MeshObject none;
    if (!file.root || !file.root->firstChild || !file.root->firstChild->hasMesh) {
      ADD_FAILURE() << "no mesh under the root";
      return none;
    }
    return *file.root->firstChild;
  }

  ScratchDirectory scratch;
  MeshFile file;
};

class MeshFileEncodingTest : public MeshFileTest, public testing::WithParamInterface<Encoding> {};

TEST_P(MeshFileEncodingTest, FramesHoldTheirMeshesInFileOrder) {
  XFileWriter x(GetParam().binary, GetParam().floatBits);
  x.Open("Header").Integers({1, 0, 1}).Close();
  for (const char* name : {"Patch01", "Patch02", "Patch03"}) {
    const std::string frame = std::string("x3ds_") + name;
    x.Open("Frame", frame.c_str());
    // Row by row, so 2 is _13, 3 is _23, 4 and 5 are _31 and _32, and 30 is _43. Mirroring z
    // negates these and leaves _33 alone, whose sign changes twice.
    x.Open("FrameTransformMatrix").Floats({1, 0, 2, 0, 0, 1, 3, 0, 4, 5, 1, 0, 10, 20, 30, 1}).Close();
    WriteMesh(x, name, SQUARE, {{0, 1, 2}, {0, 2, 3}});
    x.Close();
  }
  ASSERT_EQ(LoadMeshFile(file, scratch.Write("frames.x", x.bytes).c_str()), S_OK);

  ASSERT_TRUE(file.root);
  EXPECT_STREQ(file.root->name, "D3DFile_Root");
  const auto frames = Children(*file.root);
  ASSERT_EQ(frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const MeshObject& frame = *frames[static_cast<std::size_t>(i)];
    EXPECT_EQ(std::string(frame.name), "x3ds_Patch0" + std::to_string(i + 1));
    EXPECT_FALSE(frame.hasMesh);
    // The z axis is mirrored: _13, _23, _31, _32 and _43 change sign.
    const Matrix4& m = frame.transform;
    EXPECT_EQ(m._13, -2.0f);
    EXPECT_EQ(m._23, -3.0f);
    EXPECT_EQ(m._31, -4.0f);
    EXPECT_EQ(m._32, -5.0f);
    EXPECT_EQ(m._33, 1.0f);
    EXPECT_EQ(m._41, 10.0f);
    EXPECT_EQ(m._42, 20.0f);
    EXPECT_EQ(m._43, -30.0f);
    const auto meshes = Children(frame);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(std::string(meshes[0]->name), "Patch0" + std::to_string(i + 1));
    EXPECT_TRUE(meshes[0]->hasMesh);
    EXPECT_EQ(meshes[0]->vertexCount, 4u);
    EXPECT_EQ(meshes[0]->indexCount, 6u);
    // No material list was written, yet the mesh gets one group that covers all its indices.
    EXPECT_EQ(meshes[0]->materialCount, 1u);
    EXPECT_EQ(meshes[0]->materials[0].indexCount, 6u);
  }
}

TEST_P(MeshFileEncodingTest, UnnamedTopLevelMeshHangsFromTheRoot) {
  XFileWriter x(GetParam().binary, GetParam().floatBits);
  WriteMesh(x, nullptr, SQUARE, {{0, 1, 2, 3}}, [](XFileWriter& w) {
    // One pair for each vertex, in order. The pair (0.25, 1) of the last vertex would show u and v
    // being swapped or v being flipped.
    w.Open("MeshTextureCoords").Integers({4}).Floats({0, 0, 1, 0, 1, 1, 0.25, 1}).Close();
  });
  const MeshObject& mesh = LoadSingleMesh(x);
  EXPECT_STREQ(mesh.name, "");
  EXPECT_EQ(mesh.nextSibling, nullptr);
  ASSERT_EQ(mesh.vertexCount, 4u);
  EXPECT_EQ(mesh.vertices[2].x, 1.0f);
  EXPECT_EQ(mesh.vertices[2].y, 1.0f);
  EXPECT_EQ(mesh.vertices[3].tu, 0.25f);
  EXPECT_EQ(mesh.vertices[3].tv, 1.0f);
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 1, 2, 0, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, MeshFileEncodingTest,
                         testing::Values(Encoding{false, 32}, Encoding{false, 64}, Encoding{true, 32},
                                         Encoding{true, 64}),
                         [](const testing::TestParamInfo<Encoding>& info) {
                           return std::string(info.param.binary ? "Binary" : "Text") +
                                  std::to_string(info.param.floatBits);
                         });

TEST_F(MeshFileTest, FacesBecomeFans) {
  std::vector<double> octagon;
  // Points on a parabola: no three lie on one line, so no triangle of the fan is degenerate.
  for (int i = 0; i < 8; ++i) octagon.insert(octagon.end(), {double(i), double(i * i), 0});
  XFileWriter x(false, 32);
  // A face of n corners gives n - 2 triangles around its first corner: 2 for the quad, 6 for the
  // octagon and none for the two-cornered face, 24 indices in all.
  WriteMesh(x, "fans", octagon, {{0, 1, 2, 3}, {7, 6, 5, 4, 3, 2, 1, 0}, {1, 2}});
  const MeshObject& mesh = LoadSingleMesh(x);
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 1, 2, 0, 2, 3,  // the quad
                                              7, 6, 5, 7, 5, 4, 7, 4, 3, 7, 3, 2, 7, 2, 1, 7, 1, 0}));
  EXPECT_EQ(mesh.materials[0].indexCount, 24u);
}

// Faces that name a vertex the mesh does not have, or one beyond 16-bit reach, are dropped
// whole; the rest of the mesh loads.
TEST_F(MeshFileTest, FacesOutsideTheMeshAreDropped) {
  std::vector<double> positions(70000 * 3, 0.0);
  // Vertex 65536 differs from vertex 0, to which its number would wrap in 16 bits.
  positions[65536 * 3] = 1.0;
  XFileWriter x(true, 32);
  // 70000 is one past the last vertex. 65536 exists but does not fit a WORD, while 65535 is the
  // largest that does and is kept.
  WriteMesh(x, "large", positions, {{0, 1, 2}, {0, 1, 70000}, {65535, 65536, 2}, {3, 4, 65535}});
  const MeshObject& mesh = LoadSingleMesh(x);
  EXPECT_EQ(mesh.vertexCount, 70000u);
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 1, 2, 3, 4, 65535}));
  EXPECT_EQ(mesh.materials[0].indexCount, 6u);
}

// One material list and the grouping it must give. The length of groupCounts is the expected
// number of groups, which can be smaller than the material count in the list.
struct MaterialListCase {
  const char* what;
  std::vector<std::uint32_t> list;  // material count, index count, indices
  std::vector<DWORD> groupCounts;
  std::vector<WORD> indices;  // the first index of each triangle, in array order
};

TEST_F(MeshFileTest, MaterialListsGroupTheFaces) {
  // Seven triangles; triangle t is (t, t + 1, t + 2), so its first index names it.
  std::vector<double> positions;
  for (int i = 0; i < 9; ++i) positions.insert(positions.end(), {double(i), double(i % 2), double(i % 3)});
  Faces faces;
  for (std::uint32_t t = 0; t < 7; ++t) faces.push_back({t, t + 1, t + 2});

  // Third case: faces 0 to 6 get materials 3, 0, 4, 1, 0, 2, 3, so material 0 holds faces 1 and 4,
  // material 1 face 3, and so on, giving 1, 4, 3, 5, 0, 6, 2. In the fourth, face 2 asks for
  // material 9 and joins no group, which leaves the fifth material without faces or a group. When
  // the index count differs from the seven faces, the faces all go to a single group.
  const MaterialListCase cases[] = {
      {"one material, one index", {1, 1, 0}, {21}, {0, 1, 2, 3, 4, 5, 6}},
      {"index count differs from the face count", {5, 2, 4, 4}, {21}, {0, 1, 2, 3, 4, 5, 6}},
      {"five materials", {5, 7, 3, 0, 4, 1, 0, 2, 3}, {6, 3, 3, 6, 3}, {1, 4, 3, 5, 0, 6, 2}},
      {"a material number past the list", {5, 7, 3, 0, 9, 1, 0, 2, 3}, {6, 3, 3, 6}, {1, 4, 3, 5, 0, 6}},
  };
  for (const MaterialListCase& test : cases) {
    SCOPED_TRACE(test.what);
    XFileWriter x(false, 32);
    WriteMesh(x, "grouped", positions, faces, [&](XFileWriter& w) {
      w.Open("MeshMaterialList").Integers(test.list);
      const std::uint32_t materials = test.list[0];
      for (std::uint32_t m = 0; m < materials; ++m) {
        const std::string texture = "texture" + std::to_string(m) + ".bmp";
        // Red and the texture name both carry the material's number, so the checks below can tell
        // which material ended up in which group.
        WriteMaterial(w, nullptr, 0.1f * static_cast<float>(m + 1), 1.0f, texture.c_str());
      }
      w.Close();
    });
    const MeshObject& mesh = LoadSingleMesh(x);
    ASSERT_EQ(mesh.materialCount, test.groupCounts.size());
    EXPECT_EQ(mesh.indexCount, 21u);
    std::vector<DWORD> counts;
    for (DWORD g = 0; g < mesh.materialCount; ++g) counts.push_back(mesh.materials[g].indexCount);
    EXPECT_EQ(counts, test.groupCounts);
    std::vector<WORD> firsts;
    for (std::size_t i = 0; i < test.indices.size(); ++i) firsts.push_back(mesh.indices[3 * i]);
    EXPECT_EQ(firsts, test.indices);
    for (DWORD g = 0; g < mesh.materialCount; ++g) {
      EXPECT_FLOAT_EQ(mesh.materials[g].material.dcvDiffuse.r, 0.1f * static_cast<float>(g + 1));
      EXPECT_EQ(std::string(mesh.materials[g].textureName), "texture" + std::to_string(g) + ".bmp");
    }
  }
}

TEST_F(MeshFileTest, MaterialsComeFromTheListOrByReference) {
  XFileWriter x(true, 64);
  WriteMaterial(x, "Glass", 0.75f, 0.5f, "glass.bmp");
  WriteMesh(x, "window", SQUARE, {{0, 1, 2}, {0, 2, 3}}, [](XFileWriter& w) {
    // Two materials, two face entries: face 0 uses material 1 and face 1 material 0. The reference
    // comes first and so is material 0; it points back to the object written before the mesh.
    w.Open("MeshMaterialList").Integers({2, 2, 1, 0}).Reference("Glass");
    WriteMaterial(w, nullptr, 1.0f, 1.0f);
    w.Close();
  });
  const MeshObject& mesh = LoadSingleMesh(x);
  ASSERT_EQ(mesh.materialCount, 2u);
  const D3DMATERIAL7& glass = mesh.materials[0].material;
  EXPECT_FLOAT_EQ(glass.dcvDiffuse.r, 0.75f);
  EXPECT_FLOAT_EQ(glass.dcvDiffuse.a, 0.5f);
  // The file has one alpha, used for diffuse and ambient; specular and emissive have none and get
  // 0.
  EXPECT_FLOAT_EQ(glass.dcvAmbient.a, 0.5f);
  EXPECT_FLOAT_EQ(glass.dvPower, 8.0f);
  EXPECT_FLOAT_EQ(glass.dcvSpecular.b, 0.3f);
  EXPECT_EQ(glass.dcvSpecular.a, 0.0f);
  EXPECT_FLOAT_EQ(glass.dcvEmissive.r, 0.4f);
  EXPECT_EQ(glass.dcvEmissive.a, 0.0f);
  EXPECT_STREQ(mesh.materials[0].textureName, "glass.bmp");
  EXPECT_STREQ(mesh.materials[1].textureName, "");
  EXPECT_EQ(mesh.translucent, 1);  // the half-transparent glass makes the whole node translucent
  EXPECT_EQ(Indices(mesh), (std::vector<WORD>{0, 2, 3, 0, 1, 2}));
}

// A second list would place the faces again, past the end of the index array.
TEST_F(MeshFileTest, OnlyTheFirstMaterialListPlacesFaces) {
  XFileWriter x(false, 32);
  WriteMesh(x, "twice", SQUARE, {{0, 1, 2}, {0, 2, 3}}, [](XFileWriter& w) {
    w.Open("MeshMaterialList").Integers({1, 1, 0});
    WriteMaterial(w, nullptr, 1.0f, 1.0f);
    w.Close();
    // Unlike the first list it has two half-transparent materials, so using it would change the
    // group count or the translucent flag.
    w.Open("MeshMaterialList").Integers({2, 2, 1, 1});
    WriteMaterial(w, nullptr, 0.5f, 0.5f);
    WriteMaterial(w, nullptr, 0.5f, 0.5f);
    w.Close();
  });
  const MeshObject& mesh = LoadSingleMesh(x);
  EXPECT_EQ(mesh.materialCount, 1u);
  EXPECT_EQ(mesh.materials[0].indexCount, 6u);
  EXPECT_EQ(mesh.translucent, 0);
}

struct NormalsCase {
  const char* what;
  std::vector<double> positions;
  Faces faces;
  std::vector<double> stored;  // a MeshNormals child when not empty
  std::vector<float> expected;  // nx, ny, nz per vertex
};

TEST_F(MeshFileTest, NormalsAreTakenOrComputed) {
  const std::vector<double> side = {0, 0, 0, 0, 1, 0, 0, 0, 1};  // in the x = 0 plane
  // The side triangle has edges (0, 1, 0) and (0, 0, 1), whose cross product is (1, 0, 0); two
  // stored normals for three vertices are ignored and this is used instead. Opposite windings add
  // up to zero and points on one line give zero, and then the normal falls back to (0, 0, 1).
  // Stored normals are taken as they are, without mirroring z.
  const NormalsCase cases[] = {
      {"stored for every vertex", side, {{0, 1, 2}}, {0, 1, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0, 1, 0, 0, 0, -1}},
      {"stored for too few vertices", side, {{0, 1, 2}}, {0, 1, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 0, 1, 0, 0}},
      {"computed", SQUARE, {{0, 1, 2}, {0, 2, 3}}, {}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"both windings cancel", side, {{0, 1, 2}, {0, 2, 1}}, {}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"zero area", {0, 0, 0, 1, 1, 1, 2, 2, 2}, {{0, 1, 2}}, {}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
  };
  for (const NormalsCase& test : cases) {
    SCOPED_TRACE(test.what);
    XFileWriter x(false, 64);
    WriteMesh(x, "lit", test.positions, test.faces, [&](XFileWriter& w) {
      if (test.stored.empty()) return;
      w.Open("MeshNormals").Integers({static_cast<std::uint32_t>(test.stored.size() / 3)}).Floats(test.stored);
      w.Integers({1, 3, 0, 1, 2}).Close();
    });
    const MeshObject& mesh = LoadSingleMesh(x);
    std::vector<float> normals;
    for (DWORD v = 0; v < mesh.vertexCount; ++v)
      normals.insert(normals.end(), {mesh.vertices[v].nx, mesh.vertices[v].ny, mesh.vertices[v].nz});
    EXPECT_EQ(normals, test.expected);
  }
}

TEST_F(MeshFileTest, ReadsTemplatesAndObjectsTheFileDeclares) {
  XFileWriter x(false, 32);
  // The first template repeats Mesh, and its [...] keeps it open to the children added below. The
  // second declares the type of an object nested in the mesh.
  x.Text(
      "template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices];"
      " DWORD nFaces; array MeshFace faces[nFaces]; [...] }\n"
      "template VertexDuplicationIndices { <b8d65549-d7c9-4995-89cf-53a9a8b031e3> DWORD nIndices;"
      " DWORD nOriginalVertices; array DWORD indices[nIndices]; }\n");
  WriteMesh(x, "declared", SQUARE, {{0, 1, 2, 3}}, [](XFileWriter& w) {
    w.Open("VertexDuplicationIndices").Integers({4, 4, 0, 1, 2, 3}).Close();
    w.Open("XSkinMeshHeader").Integers({1, 1, 1}).Close();  // declared nowhere: skipped
  });
  const MeshObject& mesh = LoadSingleMesh(x);
  EXPECT_EQ(mesh.indexCount, 6u);
}

struct BrokenMesh {
  const char* what;
  std::string bytes;
  HRESULT status;
};

TEST_F(MeshFileTest, BrokenFilesLeaveTheFileEmpty) {
  XFileWriter good(false, 32);
  WriteMesh(good, "fine", SQUARE, {{0, 1, 2}});
  XFileWriter truncatedBinary(true, 32);
  WriteMesh(truncatedBinary, "cut", SQUARE, {{0, 1, 2}});
  truncatedBinary.bytes.resize(truncatedBinary.bytes.size() - 9);
  // The header is 17 bytes long, which is why the first case replaces that many. In the last case
  // a complete mesh precedes the bad token, so a mesh that was read correctly must go as well.
  const BrokenMesh cases[] = {
      {"wrong header", "xof 0303txt 0099\n" + good.bytes.substr(17), DXFILEERR_BADFILEFLOATSIZE},
      {"not an X file", "P6 4 4 255\n", DXFILEERR_BADFILETYPE},
      // Cut after the face count: the face array is larger than what is left.
      {"truncated text", good.bytes.substr(0, good.bytes.size() - 12), DXFILEERR_BADARRAYSIZE},
      {"truncated binary", truncatedBinary.bytes, DXFILEERR_PARSEERROR},
      {"bad token", good.bytes + "Frame f { $ }", DXFILEERR_PARSEERROR},
  };
  for (const BrokenMesh& broken : cases) {
    SCOPED_TRACE(broken.what);
    // Each round starts from a loaded tree; otherwise an empty root after the failure would prove
    // nothing.
    ASSERT_EQ(LoadMeshFile(file, scratch.Write("good.x", good.bytes).c_str()), S_OK);
    ASSERT_TRUE(file.root);
    EXPECT_EQ(LoadMeshFile(file, scratch.Write("broken.x", broken.bytes).c_str()), broken.status);
    EXPECT_EQ(file.root, nullptr);
  }
  EXPECT_EQ(LoadMeshFile(file, (scratch.path + "/missing.x").c_str()), DXFILEERR_FILENOTFOUND);
  EXPECT_EQ(file.root, nullptr);
}

// 0 when the file loads with the mesh refused, with no more than 4 GiB of address space.
int LoadUnderFourGigabytes(const std::string& path) {
  // Soft and hard limit are the same, and the limit holds for the whole process, not just for this
  // call. The function must therefore run in a process of its own.
  const rlimit limit{std::size_t{4} << 30, std::size_t{4} << 30};
  setrlimit(RLIMIT_AS, &limit);
  MeshFile file;
  return LoadMeshFile(file, path.c_str()) == S_OK && file.root && !file.root->firstChild ? 0 : 1;
}

// The reader holds a Mesh to its template, but a template of another name may carry the Mesh
// identifier and end at the face count: four billion faces in a few bytes. The loader sized its
// table of faces from that count before it read a single face.
TEST_F(MeshFileTest, AFaceCountTheDataCannotHoldIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  const GUID& mesh = TID_D3DRMMesh;
  char id[40];
  std::snprintf(id, sizeof id, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", mesh.Data1, mesh.Data2, mesh.Data3,
                mesh.Data4[0], mesh.Data4[1], mesh.Data4[2], mesh.Data4[3], mesh.Data4[4], mesh.Data4[5],
                mesh.Data4[6], mesh.Data4[7]);
  XFileWriter x(false, 32);
  x.Text("template CountOnly { <" + std::string(id) +
         "> DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; }\n");
  // No vertices, so the vertex array is empty and the second number is read as the face count,
  // 4294967295. The data ends there.
  x.Open("CountOnly", "liar").Integers({0, 0xFFFFFFFF}).Close();
  const std::string path = scratch.Write("liar.x", x.bytes);
  // Runs in a child process, which keeps the address space limit away from the other tests. _Exit
  // passes the result on without running destructors or exit handlers; a crash or an uncaught
  // bad_alloc ends the child in another way and fails the test.
  EXPECT_EXIT(std::_Exit(LoadUnderFourGigabytes(path)), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(MeshFileTest, LoadingAgainReplacesTheTree) {
  XFileWriter first(false, 32), second(true, 32);
  WriteMesh(first, "first", SQUARE, {{0, 1, 2}});
  WriteMesh(second, "second", SQUARE, {{0, 1, 2}});
  ASSERT_EQ(LoadMeshFile(file, scratch.Write("first.x", first.bytes).c_str()), S_OK);
  ASSERT_EQ(LoadMeshFile(file, scratch.Write("second.x", second.bytes).c_str()), S_OK);
  const auto children = Children(*file.root);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_STREQ(children[0]->name, "second");
}

struct ExportedFile {
  const char* file;
  const char* mesh;
  DWORD vertices;
  DWORD triangles;
  DWORD groups;
};

// Files written by other exporters, with the counts they hold.
TEST_F(MeshFileTest, LoadsFilesOfOtherExporters) {
  const ExportedFile files[] = {
      {"test_cube_text.x", "Cube", 24, 12, 1},
      {"test_cube_binary.x", "Cube", 24, 12, 1},
      {"test.x", "pCubeShape1", 24, 12, 1},
      {"kwxport_test_cubewithvcolors.x", "mesh_Box01", 24, 12, 3},
  };
  for (const ExportedFile& exported : files) {
    SCOPED_TRACE(exported.file);
    ASSERT_EQ(LoadMeshFile(file, (std::string(VELMORA_TEST_DATA "/xfiles/") + exported.file).c_str()), S_OK);
    // Depth first: the mesh is the first node that has one.
    std::function<const MeshObject*(const MeshObject*)> findMesh = [&](const MeshObject* node) -> const MeshObject* {
      // Looks at a node, then below it, then at its siblings; a null node ends the walk, so leaves
      // and an empty tree need no check of their own. It is a std::function because it has to call
      // itself by name.
      for (; node; node = node->nextSibling.get()) {
        if (node->hasMesh) return node;
        if (const MeshObject* found = findMesh(node->firstChild.get())) return found;
      }
      return nullptr;
    };
    const MeshObject* mesh = findMesh(file.root.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name, exported.mesh);
    EXPECT_EQ(mesh->vertexCount, exported.vertices);
    EXPECT_EQ(mesh->indexCount, 3 * exported.triangles);
    EXPECT_EQ(mesh->materialCount, exported.groups);
  }
}

}  // namespace

// The generated assets against the catalogue the program asks for: every mesh file, camera track
// and picture, read through the program's own loaders. The meshes and tracks are read from the
// generator's output folder, and additionally from the embedded resources once those carry them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/camera_spline.h"
#include "assets/mesh_drawing.h"
#include "assets/mesh_file.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

namespace {

// Mesh and track paths start from this folder; the pictures are read from the program's embedded
// resources instead.
const std::string kGenerated = VELMORA_GENERATED_DIR;

// Binary mode keeps the CR LF pairs that the track test looks for. A file that cannot be opened
// gives an empty string, so callers check the size before they use the contents.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A null module name means the running program itself. The embedded-resource tests use the answer
// to skip a row instead of failing it.
bool IsEmbedded(const char* name, const char* type) {
  return FindResourceA(GetModuleHandleA(nullptr), name, type) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Meshes

struct MeshCase {
  const char* askedName;  // as the scenes pass it to LoadMeshResource
  const char* file;       // stored name, the generated file's name without .x
  const char* header;
  std::vector<std::string> meshNames;  // each in a frame "x3ds_" + name; empty: one unnamed mesh, no frame
  // Vertices, triangles, faces, normals and materials are counts for each mesh, not sums over the
  // file: every one of the three meshes in KNOT_GRP must have 2528 vertices.
  DWORD vertices;
  DWORD triangles;
  DWORD faces;              // faces as stored, before they are cut into triangles; 0 where not catalogued
  std::set<DWORD> corners;  // the corner counts the faces have; empty where not catalogued
  DWORD normals;         // stored normals; 0 where the catalogue does not say
  DWORD materials;
  const char* texture;
};

// The SHIP row shows how the counts hang together. A face of n corners cuts into n - 2 triangles,
// so 4423 faces that give 8686 triangles have 8686 + 2 × 4423 = 17532 corners, which is also the
// vertex count.
const MeshCase kMeshes[] = {
    {"Back_Grp", "BACK_GRP", "xof 0303bin 0032", {"Patch01", "Patch02", "Patch03"}, 169, 288, 0, {}, 0, 1, "IMAGE14.BMP"},
    {"Back", "BACK", "xof 0302txt 0064", {"Patch02"}, 169, 288, 0, {}, 0, 1, "DEVIL.BMP"},
    {"BackWide", "BACKWIDE", "xof 0302txt 0064", {"Wide02"}, 361, 648, 0, {}, 0, 1, "DEVILW.BMP"},
    {"Star", "STAR", "xof 0302txt 0064", {"Torus01"}, 324, 576, 0, {}, 0, 1, "ENVI.BMP"},
    {"Ring1", "RING1", "xof 0303txt 0032", {}, 288, 576, 0, {}, 0, 1, "image11.bmp"},
    {"Rg_Grp", "RG_GRP", "xof 0303bin 0032", {"Torus01", "Torus02", "Torus03"}, 560, 1120, 0, {}, 0, 1, "DEVIL1.BMP"},
    {"Rg", "RG", "xof 0302txt 0064", {"Torus02"}, 560, 1120, 0, {}, 0, 1, "DEVIL1.BMP"},
    {"Tunnel1", "TUNNEL1", "xof 0303bin 0032", {}, 712, 356, 0, {}, 0, 1, "metal1.bmp"},
    {"Knot_Grp", "KNOT_GRP", "xof 0303bin 0032", {"Box01", "Box02", "Box03"}, 2528, 4800, 0, {}, 2772, 1, "SURFACE.BMP"},
    {"Knot", "KNOT", "xof 0302txt 0064", {"Box01"}, 2528, 4800, 0, {}, 2772, 1, "SURFACE.BMP"},
    {"Henge1", "HENGE1", "xof 0303bin 0032", {}, 4911, 4102, 0, {}, 5146, 1, "wall2.bmp"},
    {"Nebula1", "NEBULA1", "xof 0303bin 0032", {}, 169, 288, 0, {}, 0, 1, "image15.bmp"},
    {"Flygrl", "FLYGRL", "xof 0303bin 0032", {}, 6368, 4410, 0, {}, 5816, 1, "glass.bmp"},
    {"Astro", "ASTRO", "xof 0302txt 0064", {"Asteroid"}, 1648, 3072, 0, {}, 0, 1, "SANDSHOR.JPG"},
    {"Devil1", "DEVIL1", "xof 0303bin 0032", {}, 769, 308, 0, {}, 0, 1, "devil1.bmp"},
    {"Ship", "SHIP", "xof 0302bin 0032", {}, 17532, 8686, 4423, {3, 4, 5, 6, 8}, 0, 5, "tex1.ppm"},
    {"Behind", "BEHIND", "xof 0303bin 0032", {}, 1087, 1160, 0, {}, 0, 1, "metal1.bmp"},
    {"KestLicht", "KESTLICHT", "xof 0303bin 0032", {}, 7018, 3348, 0, {}, 7060, 1, "glass.bmp"},
};

// Material texture names that no picture of the program carries: those materials draw untextured.
const std::set<std::string> kTexturesWithoutPicture = {"IMAGE14.BMP", "image11.bmp", "image15.bmp", "SANDSHOR.JPG",
                                                       "tex1.ppm"};

std::string MeshPath(const MeshCase& c) { return kGenerated + "/meshes/" + c.file + ".x"; }

// What the file stores, as the X-file reader hands it out, before the loader turns it into arrays.
struct StoredMesh {
  std::string name;
  // Normals and texture coordinates stay 0 when the mesh has no child object that holds them.
  DWORD vertices = 0, faces = 0, normals = 0, textureCoordinates = 0;
  std::set<DWORD> corners;
};

// Releases a COM object at the end of the scope. The creating call writes straight into the object
// field, and a call that leaves it null needs no release. A copy would release the same reference
// twice, so instances are used where they are declared and not passed on.
template <typename T>
struct Released {
  T* object = nullptr;
  ~Released() {
    if (object) object->Release();
  }
};

// Normals and texture coordinates both store their element count in the first four bytes. Data
// that cannot be read, or is shorter than that, counts as 0.
DWORD FirstCount(IDirectXFileData* data) {
  DWORD size = 0;
  void* bytes = nullptr;
  if (FAILED(data->GetData(nullptr, &size, &bytes)) || size < 4) return 0;
  DWORD count;
  std::memcpy(&count, bytes, 4);
  return count;
}

// Walks the raw mesh data in stored order: vertex count, vertices, face count, then each face as a
// corner count followed by its indices. The child objects supply the other two counts. The mesh is
// appended at the very end, so a failed assertion on the data leaves it out of the list.
void ReadStoredMesh(IDirectXFileData* data, std::vector<StoredMesh>& meshes) {
  StoredMesh mesh;
  char name[80] = {};
  // Goes in as the size of the buffer. The zeroed buffer reads as an empty name if nothing is
  // written to it.
  DWORD length = sizeof name;
  data->GetName(name, &length);
  mesh.name = name;
  DWORD size = 0;
  void* bytes = nullptr;
  ASSERT_EQ(data->GetData(nullptr, &size, &bytes), S_OK);
  const auto* words = static_cast<const std::uint8_t*>(bytes);
  // Gives 0 for an offset past the end, so truncated data shows up as wrong counts instead of a
  // read outside the buffer. The memcpy spares the code any assumption about alignment.
  const auto word = [&](std::size_t offset) {
    DWORD value = 0;
    if (offset + 4 <= size) std::memcpy(&value, words + offset, 4);
    return value;
  };
  mesh.vertices = word(0);
  // A vertex is three floats, 12 bytes. With 169 vertices the face count lies at 4 + 169 × 12 =
  // 2032.
  std::size_t offset = 4 + static_cast<std::size_t>(mesh.vertices) * 12;
  mesh.faces = word(offset);
  offset += 4;
  // The second condition ends the walk when the data runs out before the stated number of faces.
  for (DWORD f = 0; f < mesh.faces && offset < size; ++f) {
    const DWORD corners = word(offset);
    mesh.corners.insert(corners);
    // Steps over the corner count and its indices: 16 bytes for a triangle, 20 for a face with
    // four corners.
    offset += 4 + static_cast<std::size_t>(corners) * 4;
  }
  for (;;) {
    Released<IDirectXFileObject> child;
    // Any failure ends the loop, including the one that reports that no children are left.
    if (FAILED(data->GetNextObject(&child.object))) break;
    Released<IDirectXFileData> childData;
    if (FAILED(child.object->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData.object))))
      continue;
    const GUID* type = nullptr;
    childData.object->GetType(&type);
    if (*type == TID_D3DRMMeshNormals) mesh.normals = FirstCount(childData.object);
    if (*type == TID_D3DRMMeshTextureCoords) mesh.textureCoordinates = FirstCount(childData.object);
  }
  meshes.push_back(mesh);
}

// Descends through frames to any depth and collects meshes in the order they are stored. Objects
// of other types, such as top-level materials, are passed over.
void ReadStoredObjects(IDirectXFileData* data, std::vector<StoredMesh>& meshes) {
  const GUID* type = nullptr;
  data->GetType(&type);
  if (*type == TID_D3DRMMesh) return ReadStoredMesh(data, meshes);
  if (*type != TID_D3DRMFrame) return;
  for (;;) {
    Released<IDirectXFileObject> child;
    if (FAILED(data->GetNextObject(&child.object))) break;
    Released<IDirectXFileData> childData;
    if (SUCCEEDED(child.object->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData.object))))
      ReadStoredObjects(childData.object, meshes);
  }
}

// The checks here are EXPECT and not ASSERT because ASSERT can only be used in a function that
// returns void. Each pointer is therefore tested by hand before it is used, and a failure returns
// the meshes read so far.
std::vector<StoredMesh> ReadStoredMeshes(const std::string& path) {
  std::vector<StoredMesh> meshes;
  Released<IDirectXFile> file;
  EXPECT_EQ(DirectXFileCreate(&file.object), S_OK);
  if (!file.object) return meshes;
  // The templates describe how the objects are laid out, so they must be registered before the
  // enumeration object is created from the file.
  EXPECT_EQ(file.object->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  Released<IDirectXFileEnumObject> objects;
  EXPECT_EQ(file.object->CreateEnumObject(path.c_str(), DXFILELOAD_FROMFILE, &objects.object), S_OK) << path;
  if (!objects.object) return meshes;
  for (;;) {
    Released<IDirectXFileData> data;
    const HRESULT status = objects.object->GetNextDataObject(&data.object);
    // Running out of objects is the normal end. Any other failure is recorded first and then ends
    // the loop, since there is no object to read.
    if (status == DXFILEERR_NOMOREOBJECTS) break;
    EXPECT_EQ(status, S_OK) << path;
    if (FAILED(status)) break;
    ReadStoredObjects(data.object, meshes);
  }
  return meshes;
}

// The tree the loader made: root, then either "x3ds_<mesh>" frames each holding its mesh, or one
// unnamed mesh straight under the root; every mesh with the catalogue's counts and texture.
void ExpectLoadedAsCatalogued(const MeshFile& file, const MeshCase& c) {
  ASSERT_NE(file.root, nullptr) << "the loader refused " << c.file;
  EXPECT_STREQ(file.root->name, MESH_ROOT_NAME);

  // Collects the names in the order of the tree. A mesh right under the root adds an empty frame
  // name, so both layouts can be compared with the same two lists.
  std::vector<const MeshObject*> meshes;
  std::vector<std::string> frames;
  for (const MeshObject* child = file.root->firstChild.get(); child; child = child->nextSibling.get()) {
    if (child->hasMesh) {
      meshes.push_back(child);
      frames.emplace_back();
      continue;
    }
    frames.push_back(child->name);
    // Looks one level below the frame and no deeper. A mesh nested further down would be absent
    // from the list and fail the comparison of names.
    for (const MeshObject* inner = child->firstChild.get(); inner; inner = inner->nextSibling.get())
      if (inner->hasMesh) meshes.push_back(inner);
  }
  std::vector<std::string> expectedFrames, meshNames, expectedMeshNames = c.meshNames;
  for (const std::string& name : c.meshNames) expectedFrames.push_back("x3ds_" + name);
  // An empty catalogue list stands for one mesh without a name and without a frame, which the walk
  // above records as one empty string in each list.
  if (c.meshNames.empty()) expectedFrames = {""}, expectedMeshNames = {""};
  for (const MeshObject* mesh : meshes) meshNames.push_back(mesh->name);
  EXPECT_EQ(frames, expectedFrames) << c.file;
  EXPECT_EQ(meshNames, expectedMeshNames) << c.file;

  for (const MeshObject* mesh : meshes) {
    SCOPED_TRACE(std::string(c.file) + " mesh \"" + mesh->name + "\"");
    EXPECT_EQ(mesh->vertexCount, c.vertices);
    // Three indices a triangle: the 576 triangles of RING1 make 1728 indices.
    EXPECT_EQ(mesh->indexCount, 3 * c.triangles);
    EXPECT_EQ(mesh->materialCount, c.materials);
    std::set<std::string> textures;
    DWORD grouped = 0;
    // The second bound keeps the index below MESH_MAX_MATERIALS even if the mesh reports more
    // materials than that.
    for (DWORD g = 0; g < mesh->materialCount && g < MESH_MAX_MATERIALS; ++g) {
      grouped += mesh->materials[g].indexCount;
      // Materials without a texture are left out and repeated names collapse, so the five
      // materials of SHIP pass as long as the one name among them is the catalogued one.
      if (mesh->materials[g].textureName[0]) textures.insert(mesh->materials[g].textureName);
    }
    EXPECT_EQ(textures, std::set<std::string>{c.texture});
    // Faces the material list leaves out of every group are never drawn.
    EXPECT_EQ(grouped, mesh->indexCount);
    // ASSERT stops at the first index out of range, which avoids a message for each of thousands
    // of indices.
    for (DWORD i = 0; i < mesh->indexCount; ++i) ASSERT_LT(mesh->indices[i], mesh->vertexCount) << "index " << i;
  }
  // The names the scenes ask for find the meshes.
  for (const std::string& name : expectedMeshNames) {
    MeshVertex* vertices = nullptr;
    DWORD count = 0;
    EXPECT_EQ(GetMeshVertices(file, name.c_str(), &vertices, &count), S_OK) << c.file << " \"" << name << "\"";
    EXPECT_EQ(count, c.vertices);
  }
}

class MeshCatalogue : public testing::TestWithParam<MeshCase> {};

TEST_P(MeshCatalogue, FileHeaderIsTheCataloguedEncoding) {
  const std::string bytes = ReadWholeFile(MeshPath(GetParam()));
  // Must hold before the header is cut out, and it tells a missing or empty file apart from a
  // wrong encoding.
  ASSERT_GE(bytes.size(), 16u) << MeshPath(GetParam());
  EXPECT_EQ(bytes.substr(0, 16), GetParam().header);
}

TEST_P(MeshCatalogue, StoredFacesNormalsAndTextureCoordinates) {
  const MeshCase& c = GetParam();
  const std::vector<StoredMesh> meshes = ReadStoredMeshes(MeshPath(c));
  // A file with an empty name list still holds one mesh, hence the minimum of 1.
  ASSERT_EQ(meshes.size(), std::max<std::size_t>(c.meshNames.size(), 1));
  for (const StoredMesh& mesh : meshes) {
    SCOPED_TRACE(std::string(c.file) + " mesh \"" + mesh.name + "\"");
    EXPECT_EQ(mesh.vertices, c.vertices);
    // A 0 in the table means the catalogue gives no figure, so there is nothing to compare. The
    // empty corner set and a 0 for normals work the same way.
    if (c.faces) {
      EXPECT_EQ(mesh.faces, c.faces);
    }
    if (!c.corners.empty()) {
      EXPECT_EQ(mesh.corners, c.corners);
    }
    if (c.normals) {
      EXPECT_EQ(mesh.normals, c.normals);
    }
    EXPECT_EQ(mesh.textureCoordinates, c.vertices) << "one texture coordinate pair per vertex";
  }
}

TEST_P(MeshCatalogue, LoadsFromTheGeneratedFile) {
  MeshFile file;
  ASSERT_EQ(LoadMeshFile(file, MeshPath(GetParam()).c_str()), S_OK);
  ExpectLoadedAsCatalogued(file, GetParam());
}

TEST_P(MeshCatalogue, MaterialTexturesArePicturesOfTheProgramUnlessCataloguedAsMissing) {
  const MeshCase& c = GetParam();
  MeshFile file;
  ASSERT_EQ(LoadMeshFile(file, MeshPath(c).c_str()), S_OK);
  // Loading registered the material's texture name; it finds an embedded picture or none.
  EXPECT_EQ(FindTexture(c.texture) != nullptr, kTexturesWithoutPicture.count(c.texture) == 0) << c.texture;
}

TEST_P(MeshCatalogue, LoadsFromTheEmbeddedResource) {
  const MeshCase& c = GetParam();
  if (!IsEmbedded(c.askedName, RT_RCDATA)) GTEST_SKIP() << c.file << " is not embedded in the program";
  MeshFile file;
  ASSERT_EQ(LoadMeshResource(c.askedName, file), S_OK);
  ExpectLoadedAsCatalogued(file, c);
}

// The file name becomes the end of each test's name. GoogleTest wants these unique and made of
// letters, digits and underscores, which is why the name without its extension is used.
INSTANTIATE_TEST_SUITE_P(Generated, MeshCatalogue, testing::ValuesIn(kMeshes),
                         [](const testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.file); });

// ---------------------------------------------------------------------------------------------
// Camera tracks

struct TrackCase {
  const char* name;
  int keys;
  const char* duration;  // the duration line as stored
};

// Each duration is the time of the last key plus 0.001. Keys are timed from 0, so 83 keys end at
// 82 and the duration is 82.001.
const TrackCase kTracks[] = {
    {"POS0", 11, "10.001"},   {"TARGET0", 11, "10.001"}, {"UPVEC0", 11, "10.001"},
    {"POS3", 83, "82.001"},   {"TARGET3", 56, "55.001"}, {"UPVEC3", 11, "10.001"},
    {"POS4", 5, "4.001"},     {"TARGET4", 5, "4.001"},   {"UPVEC4", 11, "10.001"},
    {"POS5", 45, "44.001"},   {"TARGET5", 45, "44.001"}, {"UPVEC5", 11, "10.001"},
    {"POS8", 5, "4.001"},     {"TARGET8", 5, "4.001"},   {"UPVEC8", 11, "10.001"},
    {"POS9", 21, "20.001"},   {"TARGET9", 11, "10.001"}, {"UPVEC9", 11, "10.001"},
};

std::string TrackPath(const char* name) { return kGenerated + "/tracks/" + name + ".txt"; }

class TrackCatalogue : public testing::TestWithParam<TrackCase> {};

TEST_P(TrackCatalogue, StoredKeysAreTimedZeroToCountMinusOneAndClose) {
  const TrackCase& c = GetParam();
  const std::string text = ReadWholeFile(TrackPath(c.name));
  ASSERT_FALSE(text.empty()) << TrackPath(c.name);
  EXPECT_NE(text.find("\r\n"), std::string::npos) << "CR LF line ends";
  EXPECT_NE(text.find('\t'), std::string::npos) << "tab separators";
  std::istringstream in(text);
  int count = 0;
  std::string duration;
  in >> count >> duration;
  EXPECT_EQ(count, c.keys);
  EXPECT_EQ(duration, c.duration);
  std::vector<std::vector<double>> keys;
  for (int k = 0; k < count; ++k) {
    std::vector<double> key(4);
    ASSERT_TRUE(in >> key[0] >> key[1] >> key[2] >> key[3]) << "key " << k;
    // Key k must sit at time k exactly; the spline test below relies on this when it evaluates at
    // whole numbers.
    EXPECT_EQ(key[0], k) << "key " << k;
    keys.push_back(key);
  }
  ASSERT_FALSE(keys.empty());
  // The last key must repeat the position of the first, or the camera would jump where the track
  // starts over.
  for (int axis = 1; axis <= 3; ++axis) EXPECT_EQ(keys.back()[axis], keys.front()[axis]) << "axis " << axis;
}

TEST_P(TrackCatalogue, ReadsIntoASplineWithTheCataloguedKeysAndLoop) {
  const TrackCase& c = GetParam();
  CameraSpline spline;
  ASSERT_EQ(ReadSplineFile(spline, TrackPath(c.name).c_str()), S_OK);
  EXPECT_EQ(spline.count, c.keys);
  EXPECT_EQ(spline.duration, std::strtof(c.duration, nullptr));
  // The reader holds one element more than the file has keys. The count field leaves it out, so
  // loops over the stored keys run to count and not to keys.size().
  ASSERT_EQ(spline.keys.size(), static_cast<std::size_t>(c.keys) + 1);
  // Through the keys, and round the loop back to the start.
  for (int k = 0; k < spline.count; ++k) {
    Vec3 at;
    // Evaluating at a key's own time must return that key's point. The last key is covered too:
    // with 11 keys it lies at 10, still inside the duration of 10.001. The comparison allows for
    // rounding because the point is computed.
    EvaluateSpline(spline, static_cast<float>(k), at);
    const Vec3& key = spline.keys[static_cast<std::size_t>(k)].value;
    EXPECT_FLOAT_EQ(at.x, key.x) << c.name << " key " << k;
    EXPECT_FLOAT_EQ(at.y, key.y) << c.name << " key " << k;
    EXPECT_FLOAT_EQ(at.z, key.z) << c.name << " key " << k;
  }
}

TEST_P(TrackCatalogue, LoadsFromTheEmbeddedResource) {
  const TrackCase& c = GetParam();
  if (!IsEmbedded(c.name, RT_RCDATA)) GTEST_SKIP() << c.name << " is not embedded in the program";
  // LoadSplineTriple reads three tracks; this one in all three places.
  CameraSpline a, b, d;
  // The three outputs are separate objects, so the loop below shows that each position of the
  // triple is filled.
  ASSERT_EQ(LoadSplineTriple(c.name, c.name, c.name, a, b, d), S_OK);
  for (const CameraSpline* spline : {&a, &b, &d}) {
    EXPECT_EQ(spline->count, c.keys);
    EXPECT_EQ(spline->duration, std::strtof(c.duration, nullptr));
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, TrackCatalogue, testing::ValuesIn(kTracks),
                         [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

// Keys the scenes' descriptions give exactly.
TEST(TrackKeys, KnownKeysHoldTheirPoints) {
  struct Key {
    const char* track;
    int index;
    float x, y, z;
  };
  // First and last keys of a track appear in pairs, such as POS4 keys 0 and 4 or POS3 keys 0 and
  // 82, and hold the same point because the paths are closed.
  const Key keys[] = {
      {"POS4", 0, 180, 21, -150}, {"POS4", 1, 175, -22, 160}, {"POS4", 2, -110, 21, 160},
      {"POS4", 3, 190, 93, -155}, {"POS4", 4, 180, 21, -150}, {"POS8", 0, 10, 1, -40},
      {"POS8", 1, 15, -2, 30},    {"POS8", 2, -30, 1, 30},    {"POS8", 3, -30, 3, -15},
      {"POS8", 4, 10, 1, -40},    {"POS0", 7, 3, 90, 1},      {"TARGET0", 9, 8, 0, 0},
      {"POS3", 0, 0, 15, 0},      {"POS3", 82, 0, 15, 0},     {"POS5", 0, 10, 35, 0},
      {"POS5", 44, 10, 35, 0},
  };
  for (const Key& key : keys) {
    CameraSpline spline;
    ASSERT_EQ(ReadSplineFile(spline, TrackPath(key.track).c_str()), S_OK) << key.track;
    // Checked before the key is read, so a track that is too short ends the test instead of
    // indexing past its keys.
    ASSERT_LT(key.index, spline.count) << key.track;
    const Vec3& value = spline.keys[static_cast<std::size_t>(key.index)].value;
    EXPECT_EQ(value.x, key.x) << key.track << " key " << key.index;
    EXPECT_EQ(value.y, key.y) << key.track << " key " << key.index;
    EXPECT_EQ(value.z, key.z) << key.track << " key " << key.index;
  }
}

TEST(TrackKeys, SceneOneCameraHoldsStillButForOneKeyEach) {
  CameraSpline eye, target, up;
  ASSERT_EQ(ReadSplineFile(eye, TrackPath("POS0").c_str()), S_OK);
  ASSERT_EQ(ReadSplineFile(target, TrackPath("TARGET0").c_str()), S_OK);
  ASSERT_EQ(ReadSplineFile(up, TrackPath("UPVEC0").c_str()), S_OK);
  for (int k = 0; k < 11; ++k) {
    const Vec3& e = eye.keys[static_cast<std::size_t>(k)].value;
    const Vec3& t = target.keys[static_cast<std::size_t>(k)].value;
    const Vec3& u = up.keys[static_cast<std::size_t>(k)].value;
    // Two keys break the stillness: the eye moves to x = 3 at key 7 and the target to x = 8 at key
    // 9. The up vector is (0, 1, 0) throughout.
    EXPECT_EQ(e.x, k == 7 ? 3.0f : 0.0f) << k;
    EXPECT_EQ(e.y, 90.0f) << k;
    EXPECT_EQ(e.z, 1.0f) << k;
    EXPECT_EQ(t.x, k == 9 ? 8.0f : 0.0f) << k;
    EXPECT_EQ(t.y, 0.0f) << k;
    EXPECT_EQ(t.z, 0.0f) << k;
    EXPECT_EQ(u.x, 0.0f) << k;
    EXPECT_EQ(u.y, 1.0f) << k;
    EXPECT_EQ(u.z, 0.0f) << k;
  }
}

// The flight starts down the tunnel from z = 0 at key 14, reaches z = 6100 at key 45 and a height
// of 1800 at key 54. That height is not the end of the track: key 82 is back at (0, 15, 0), as the
// known keys above state.
TEST(TrackKeys, TunnelEyeStaysOnTheAxisAndEndsHighAboveTheFarEnd) {
  CameraSpline eye;
  ASSERT_EQ(ReadSplineFile(eye, TrackPath("POS3").c_str()), S_OK);
  float farthest = 0.0f, highest = 0.0f;
  for (int k = 0; k < eye.count; ++k) {
    const Vec3& p = eye.keys[static_cast<std::size_t>(k)].value;
    EXPECT_EQ(p.x, 0.0f) << "key " << k;
    farthest = std::max(farthest, p.z);
    highest = std::max(highest, p.y);
  }
  EXPECT_EQ(farthest, 6100.0f);
  EXPECT_EQ(highest, 1800.0f);
  EXPECT_EQ(eye.keys[14].value.z, 0.0f);
  EXPECT_EQ(eye.keys[45].value.z, 6100.0f);
  EXPECT_EQ(eye.keys[54].value.y, 1800.0f);
}

// ---------------------------------------------------------------------------------------------
// Pictures

struct PictureCase {
  const char* askedName;  // as the demo registers it
  int width, height;
};

// Devil1w.bmp and Image12w.bmp are twice as wide as the pictures they extend, at the same height.
// Devilw.bmp is 1.5 times the size of Devil.bmp in both directions.
const PictureCase kPictures[] = {
    {"Image12.bmp", 256, 256}, {"Metal1.bmp", 256, 256},  {"Devil.bmp", 512, 512},   {"Devil1.bmp", 512, 512},
    {"Wall2.bmp", 256, 256},   {"Decke.bmp", 128, 128},   {"Boden2.bmp", 128, 128},  {"Hengbod.bmp", 256, 256},
    {"Envi.bmp", 128, 128},    {"Droid.bmp", 128, 128},   {"Glass.bmp", 64, 128},    {"Surface.bmp", 128, 128},
    {"Devil1w.bmp", 1024, 512}, {"Image12w.bmp", 512, 256}, {"Devilw.bmp", 768, 768},
};

// Uncompressed, 24 bits, no colour table: the pixels follow the two headers at once.
void ExpectPlain24BitBmp(const char* name) {
  const HRSRC resource = FindResourceA(GetModuleHandleA(nullptr), name, RT_BITMAP);
  ASSERT_NE(resource, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, resource)));
  const DWORD size = SizeofResource(nullptr, resource);
  // The file header takes 14 bytes and the information header at least 40, so every offset read
  // below lies within the first 54.
  ASSERT_GE(size, 54u);
  const auto u32 = [&](int offset) {
    // Puts the little-endian bytes together one by one, so the offset need not be aligned. The top
    // byte is cast before its shift because as an int a value of 128 or more would run into the
    // sign bit.
    return static_cast<std::uint32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                      static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
  };
  // The resource has to begin with the bitmap file header, so the offsets here count from the
  // start of a BMP file and not from the information header.
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 24) << "bits per pixel";
  EXPECT_EQ(u32(30), 0u) << "compression";
  EXPECT_EQ(u32(46), 0u) << "colours used";
  // Offset 10 holds where the pixels begin and offset 14 the size of the information header; with
  // a 40-byte header the pixels begin at 54.
  EXPECT_EQ(u32(10), 14u + u32(14)) << "pixels right after the headers";
}

class PictureCatalogue : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureCatalogue, RegistersFromTheEmbeddedBitmapAtItsSize) {
  const PictureCase& c = GetParam();
  ASSERT_EQ(RegisterTexture(c.askedName, 0, 0), S_OK);
  const TextureEntry* entry = FindTexture(c.askedName);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->bitmap, nullptr);
  EXPECT_EQ(entry->width, static_cast<DWORD>(c.width));
  EXPECT_EQ(entry->height, static_cast<DWORD>(c.height));
  EXPECT_EQ(entry->bitsPerPixel, 24u);
  ExpectPlain24BitBmp(c.askedName);
  // The registry is shared by the whole test program, so the entry is taken out again before the
  // next test.
  RemoveTexture(c.askedName);
}

INSTANTIATE_TEST_SUITE_P(Embedded, PictureCatalogue, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                           std::string name = info.param.askedName;
                           // Drops the extension, since a dot is not allowed in the name of a
                           // test.
                           return name.substr(0, name.find('.'));
                         });

TEST(Pictures, AboutBoxLogoIsBitmap144) {
  // The two zeros ask for the picture's own size. LR_CREATEDIBSECTION keeps its own colour depth
  // as well; otherwise the bitmap would be matched to the display and the check for 24 bits would
  // depend on the screen.
  const HBITMAP bitmap = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), IMAGE_BITMAP, 0, 0,
                                    LR_CREATEDIBSECTION);
  ASSERT_NE(bitmap, nullptr);
  BITMAP description{};
  GetObjectA(bitmap, sizeof description, &description);
  EXPECT_EQ(description.bmWidth, 120);
  EXPECT_EQ(description.bmHeight, 100);
  EXPECT_EQ(description.bmBitsPixel, 24);
  DeleteObject(bitmap);
  // The number travels inside the name pointer, so the helper finds this resource as it finds the
  // named ones, but the pointer must not be printed as text.
  ExpectPlain24BitBmp(MAKEINTRESOURCEA(144));
}

TEST(Pictures, NamesNoPictureCarriesRegisterNothing) {
  // Both halves matter: the call has to report failure, and it must leave no entry behind.
  // Image15.bmp is asked for in two spellings.
  for (const char* name : {"Image15.bmp", "IMAGE14.BMP", "image11.bmp", "image15.bmp", "SANDSHOR.JPG", "tex1.ppm"}) {
    EXPECT_EQ(RegisterTexture(name, 0, 0), E_FAIL) << name;
    EXPECT_EQ(FindTexture(name), nullptr) << name;
  }
}

}  // namespace

/*
 * Reads X files held in memory through the DirectXFile interfaces and checks the types, names,
 * data, children and errors that come back. Tests write a file as text or with XFileWriter,
 * collect its top-level objects with ReadAll, and take these apart with the fixture's helpers. The
 * encoding tests repeat the same expectations for text and binary files with 32-bit and 64-bit
 * floats. References handed out by the interfaces are mostly kept in Held, which gives them back
 * at the end of a scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/xfile/dxfile.h"
#include "support/xfile_writer.h"

namespace {

// Lets unique_ptr own one COM reference: the end of the owner calls Release instead of delete, so
// an object with other holders lives on.
struct Releaser {
  void operator()(IUnknown* object) const {
    if (object) object->Release();
  }
};
// Takes over a reference the caller already has and adds none. Wrapping a pointer whose reference
// belongs to someone else would release it twice.
template <typename T>
using Held = std::unique_ptr<T, Releaser>;

struct Encoding {
  bool binary;
  int floatBits;
};

// The test framework accepts letters, digits and underscores in these names and needs them to
// differ, as in Text32 and Binary64.
std::string EncodingName(const testing::TestParamInfo<Encoding>& info) {
  return std::string(info.param.binary ? "Binary" : "Text") + std::to_string(info.param.floatBits);
}

// A reader with the standard templates, over files held in memory.
class XFileReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    IDirectXFile* created = nullptr;
    ASSERT_EQ(DirectXFileCreate(&created), S_OK);
    directXFile.reset(created);
    // Without these templates a Mesh or a Frame would be of an undeclared kind, and the reader
    // skips such objects.
    ASSERT_EQ(directXFile->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  }

  HRESULT Open(const std::string& bytes, Held<IDirectXFileEnumObject>& enumObject) {
    // The descriptor points into the caller's string and copies nothing, so the string must
    // outlive at least the call.
    DXFILELOADMEMORY memory{bytes.data(), static_cast<DWORD>(bytes.size())};
    IDirectXFileEnumObject* created = nullptr;
    const HRESULT status = directXFile->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &created);
    enumObject.reset(created);
    return status;
  }

  // Every top-level object, and how the enumeration ended.
  HRESULT ReadAll(const std::string& bytes, std::vector<Held<IDirectXFileData>>& objects) {
    Held<IDirectXFileEnumObject> enumObject;
    HRESULT status = Open(bytes, enumObject);
    // A file that does not open returns its own error here, with no object added.
    if (FAILED(status)) return status;
    // The loop ends at the first failing status. For a sound file that is DXFILEERR_NOMOREOBJECTS,
    // so callers expect that value and not S_OK.
    IDirectXFileData* data = nullptr;
    while (SUCCEEDED(status = enumObject->GetNextDataObject(&data))) objects.emplace_back(data);
    return status;
  }

  static std::string Name(IDirectXFileObject* object) {
    char buffer[80];
    // The length goes in as the size of the buffer, which must hold the name and its terminating
    // zero. An unnamed object gives an empty string.
    DWORD length = sizeof buffer;
    EXPECT_EQ(object->GetName(buffer, &length), S_OK);
    return buffer;
  }

  static const GUID& Type(IDirectXFileData* object) {
    const GUID* type = nullptr;
    EXPECT_EQ(object->GetType(&type), S_OK);
    return *type;
  }

  // Without a member name this asks for the data of the whole object, otherwise for that member
  // alone. The bytes are copied, but a string among them is just a pointer, and its text is not
  // copied.
  static std::vector<unsigned char> Data(IDirectXFileData* object, const char* member = nullptr) {
    void* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(object->GetData(member, &size, &data), S_OK);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }

  // The object keeps its own place among its children, so a second call gives the second child.
  // The status is dropped: at the end the result is simply empty.
  static Held<IDirectXFileObject> NextChild(IDirectXFileData* object) {
    IDirectXFileObject* child = nullptr;
    object->GetNextObject(&child);
    return Held<IDirectXFileObject>(child);
  }

  // QueryInterface adds a reference for the pointer it gives, and the result owns that one beside
  // the caller's own. An empty result means the object lacks the interface, which is how tests
  // tell data from a reference.
  template <typename Interface>
  static Held<Interface> Query(IDirectXFileObject* object, const GUID& iid) {
    void* out = nullptr;
    if (FAILED(object->QueryInterface(iid, &out))) return nullptr;
    return Held<Interface>(static_cast<Interface*>(out));
  }

  Held<IDirectXFile> directXFile;
};

template <typename T>
T At(const std::vector<unsigned char>& data, std::size_t offset) {
  T value{};
  // Members are packed and may lie at odd places, such as a float at offset 18, so the value is
  // copied out instead of read through a cast pointer. A range past the end gives zero.
  if (offset + sizeof(T) <= data.size()) std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

// Adds the encoding to the plain fixture; GetParam then tells XFileWriter how to write the file.
class XFileEncodingTest : public XFileReaderTest, public testing::WithParamInterface<Encoding> {};

// Data comes in the template's layout with 32-bit floats whatever the file's float size.
TEST_P(XFileEncodingTest, GivesDataInTheTemplateLayout) {
  XFileWriter x(GetParam().binary, GetParam().floatBits);
  x.Open("Header").Integers({1, 0, 7}).Close();
  x.Open("FrameTransformMatrix", "pose").Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20.5, 30, 1}).Close();
  x.Open("Material", "red").Floats({1, 0, 0, 0.5, 12.5, 0.25, 0.25, 0.25, 0, 0, 0});
  // Written before the material is closed, so it becomes the material's child and the file has
  // three top-level objects, not four.
  x.Open("TextureFilename").String("devil.bmp").Close();
  x.Close();

  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(x.bytes, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), 3u);

  EXPECT_EQ(Type(objects[0].get()), TID_DXFILEHeader);
  const auto header = Data(objects[0].get());
  ASSERT_EQ(header.size(), 8u);  // WORD, WORD, DWORD
  EXPECT_EQ(At<WORD>(header, 0), 1);
  EXPECT_EQ(At<DWORD>(header, 4), 7u);
  EXPECT_EQ(Name(objects[0].get()), "");

  EXPECT_EQ(Type(objects[1].get()), TID_D3DRMFrameTransformMatrix);
  EXPECT_EQ(Name(objects[1].get()), "pose");
  const auto matrix = Data(objects[1].get());
  ASSERT_EQ(matrix.size(), 64u);
  // The thirteenth of sixteen floats, at byte 48. A file with 64-bit floats must give the same
  // offsets, since the data is narrowed to 4 bytes a float.
  EXPECT_EQ(At<float>(matrix, 4 * 12), 10.0f);
  EXPECT_EQ(At<float>(matrix, 4 * 13), 20.5f);
  EXPECT_EQ(At<float>(matrix, 4 * 15), 1.0f);

  EXPECT_EQ(Type(objects[2].get()), TID_D3DRMMaterial);
  const auto material = Data(objects[2].get());
  // Eleven floats of 4 bytes. The fifth, at offset 16, is the 12.5 that is asked for by name
  // below.
  ASSERT_EQ(material.size(), 44u);
  EXPECT_EQ(At<float>(material, 12), 0.5f);
  EXPECT_EQ(At<float>(material, 16), 12.5f);
  const auto power = Data(objects[2].get(), "power");
  ASSERT_EQ(power.size(), 4u);
  EXPECT_EQ(At<float>(power, 0), 12.5f);
  void* data = nullptr;
  DWORD size = 0;
  // A member the template does not have is an error, not an empty result.
  EXPECT_EQ(objects[2]->GetData("shininess", &size, &data), DXFILEERR_BADMEMBER);

  Held<IDirectXFileObject> child = NextChild(objects[2].get());
  ASSERT_TRUE(child);
  auto texture = Query<IDirectXFileData>(child.get(), IID_IDirectXFileData);
  ASSERT_TRUE(texture);
  EXPECT_EQ(Type(texture.get()), TID_D3DRMTextureFilename);
  const auto filename = Data(texture.get());
  // A string takes the room of one pointer in the data, however long its text.
  ASSERT_EQ(filename.size(), sizeof(const char*));
  EXPECT_STREQ(At<const char*>(filename, 0), "devil.bmp");
  IDirectXFileObject* none = nullptr;
  EXPECT_EQ(objects[2]->GetNextObject(&none), DXFILEERR_NOMOREOBJECTS);
}

// Arrays sized by earlier members, nested templates and arrays of them.
TEST_P(XFileEncodingTest, ReadsMeshDataAgainstItsTemplate) {
  XFileWriter x(GetParam().binary, GetParam().floatBits);
  // Four vertices of three floats. The integers after them are two faces, each led by its corner
  // count: 4 with 0 1 2 3, and 3 with 0 2 1.
  x.Open("Mesh", "quad").Integers({4}).Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  x.Integers({2, 4, 0, 1, 2, 3, 3, 0, 2, 1}).Close();

  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(x.bytes, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), 1u);
  const auto mesh = Data(objects[0].get());
  // Vertex count, 48 bytes of vertices, face count, a face of 20 bytes and one of 16: 92 in all.
  // The faces differ in length, so the second can be found only by reading the count of the first.
  ASSERT_EQ(mesh.size(), 4u + 4 * 12 + 4 + (4 + 16) + (4 + 12));
  EXPECT_EQ(At<DWORD>(mesh, 0), 4u);
  // Float 6 after the count is the x of the third vertex.
  EXPECT_EQ(At<float>(mesh, 4 + 6 * 4), 1.0f);
  EXPECT_EQ(At<DWORD>(mesh, 52), 2u);
  EXPECT_EQ(At<DWORD>(mesh, 56), 4u);
  // Indices of the first face start at 60, so 72 is its fourth, with the value 3. The second face
  // starts at 76, and its last index is at 88.
  EXPECT_EQ(At<DWORD>(mesh, 72), 3u);
  EXPECT_EQ(At<DWORD>(mesh, 76), 3u);
  EXPECT_EQ(At<DWORD>(mesh, 88), 1u);
}

TEST_P(XFileEncodingTest, ResolvesReferencesByName) {
  XFileWriter x(GetParam().binary, GetParam().floatBits);
  x.Open("Material", "shared").Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}).Close();
  // One material, one face and the index 0, then two references as children. Nothing in the file
  // is called missing.
  x.Open("MeshMaterialList").Integers({1, 1, 0}).Reference("shared").Reference("missing").Close();

  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(x.bytes, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), 2u);

  Held<IDirectXFileObject> first = NextChild(objects[1].get());
  ASSERT_TRUE(first);
  // A reference is a child of its own kind and does not pass for the data it names; a caller must
  // ask for the reference interface and resolve it.
  EXPECT_FALSE(Query<IDirectXFileData>(first.get(), IID_IDirectXFileData));
  auto reference = Query<IDirectXFileDataReference>(first.get(), IID_IDirectXFileDataReference);
  ASSERT_TRUE(reference);
  EXPECT_EQ(Name(reference.get()), "shared");
  IDirectXFileData* resolved = nullptr;
  ASSERT_EQ(reference->Resolve(&resolved), S_OK);
  Held<IDirectXFileData> target(resolved);
  EXPECT_EQ(Type(target.get()), TID_D3DRMMaterial);
  EXPECT_EQ(Name(target.get()), "shared");

  Held<IDirectXFileObject> second = NextChild(objects[1].get());
  auto missing = Query<IDirectXFileDataReference>(second.get(), IID_IDirectXFileDataReference);
  ASSERT_TRUE(missing);
  // An unknown name does not stop the file from being read; it shows when the reference is
  // resolved.
  EXPECT_EQ(missing->Resolve(&resolved), DXFILEERR_NOTFOUND);
  // The variable still held the material from the first Resolve, so this shows that a failure
  // clears it.
  EXPECT_EQ(resolved, nullptr);
}

// Runs each encoding test four times, once for each pairing of format and float size.
INSTANTIATE_TEST_SUITE_P(Encodings, XFileEncodingTest,
                         testing::Values(Encoding{false, 32}, Encoding{false, 64}, Encoding{true, 32},
                                         Encoding{true, 64}),
                         EncodingName);

TEST_F(XFileReaderTest, TheTemplateBlockDeclaresTheStandardSet) {
  std::ifstream text(VELMORA_TEST_DATA "/../../platform/xfile/standard_templates.x", std::ios::binary);
  const std::string declaration{std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(declaration.empty());
  // The 16 bytes that open an X file: signature, version 0302, binary format and 64-bit floats.
  // The template block is itself such a file.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(D3DRM_XTEMPLATES), 16), "xof 0302bin 0064");

  // One object of each kind the loader tells apart, typed by the identifiers of the block.
  const std::pair<const char*, const GUID*> kinds[] = {
      {"Frame", &TID_D3DRMFrame},
      {"Mesh", &TID_D3DRMMesh},
      {"MeshMaterialList", &TID_D3DRMMeshMaterialList},
      {"MeshNormals", &TID_D3DRMMeshNormals},
      {"MeshTextureCoords", &TID_D3DRMMeshTextureCoords},
      {"RightHanded", &TID_D3DRMRightHanded},
  };
  // Counts of zero leave the arrays empty, so the objects stay short while their types are still
  // tested. They stand in the order of the table above, which the loop below relies on.
  const std::string file =
      "xof 0302txt 0032\n"
      "Frame { }\nMesh { 0; 0; }\nMeshMaterialList { 0; 0; }\nMeshNormals { 0; 0; }\n"
      "MeshTextureCoords { 0; }\nRightHanded { 1; }\n";
  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(file, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), std::size(kinds));
  for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(Type(objects[i].get()), *kinds[i].second) << kinds[i].first;

  // The text declaration read as templates gives a reader that reads the same.
  IDirectXFile* fromText = nullptr;
  // A second reader that has not been given the binary block, so what it knows of Frame comes from
  // the text.
  ASSERT_EQ(DirectXFileCreate(&fromText), S_OK);
  Held<IDirectXFile> held(fromText);
  ASSERT_EQ(fromText->RegisterTemplates(declaration.data(), static_cast<DWORD>(declaration.size())), S_OK);
  DXFILELOADMEMORY memory{file.data(), static_cast<DWORD>(file.size())};
  IDirectXFileEnumObject* enumObject = nullptr;
  ASSERT_EQ(fromText->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &enumObject), S_OK);
  Held<IDirectXFileEnumObject> heldEnum(enumObject);
  IDirectXFileData* data = nullptr;
  ASSERT_EQ(enumObject->GetNextDataObject(&data), S_OK);
  Held<IDirectXFileData> frame(data);
  EXPECT_EQ(Type(frame.get()), TID_D3DRMFrame);
}

TEST_F(XFileReaderTest, ReadsTemplatesDeclaredInTheFile) {
  // Box holds a Tag as a member and, by the list in brackets, admits Tag and Material as children.
  // In crate n is 2, so values takes two floats and grid 2 * 2 integers. The Tag written after
  // them is a child.
  const std::string file =
      "xof 0303txt 0032\n"
      "template Tag { <11111111-2222-3333-4444-555555555555> STRING label; WORD weight; "
      "DWORD n; array FLOAT values[n]; array DWORD grid[2][n]; }\n"
      "template Box { <11111111-2222-3333-4444-555555555556> Tag tag; [Tag, Material] }\n"
      "Box crate { \"wood\"; 3; 2; 0.5, 1.5; 1, 2, 3, 4;; Tag { \"inner\"; 1; 0;;; } }\n";
  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(file, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), 1u);
  const GUID box{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};
  EXPECT_EQ(Type(objects[0].get()), box);
  const auto data = Data(objects[0].get());
  // No padding is added: with 8-byte pointers the weight is at 8, n at 10, values at 14 and grid
  // at 22, which makes 38 bytes. The fixed offsets below count on that pointer size.
  ASSERT_EQ(data.size(), sizeof(char*) + 2 + 4 + 2 * 4 + 4 * 4);
  EXPECT_STREQ(At<const char*>(data, 0), "wood");
  EXPECT_EQ(At<WORD>(data, 8), 3);
  EXPECT_EQ(At<float>(data, 14 + 4), 1.5f);
  EXPECT_EQ(At<DWORD>(data, 14 + 8 + 12), 4u);

  Held<IDirectXFileObject> child = NextChild(objects[0].get());
  auto tag = Query<IDirectXFileData>(child.get(), IID_IDirectXFileData);
  ASSERT_TRUE(tag);
  // With n at 0 both arrays vanish, which leaves the string pointer, the weight and n itself.
  EXPECT_EQ(Data(tag.get()).size(), sizeof(char*) + 2 + 4);
}

// Each template holds the one before twice: an instance of the last would be visited 2^30
// times if templates that read nothing were walked.
TEST_F(XFileReaderTest, TemplatesThatReadNothingAddNothing) {
  std::string file = "xof 0303txt 0032\ntemplate T0 { <11111111-2222-3333-4444-000000000000> }\n";
  for (int i = 1; i <= 30; ++i) {
    // The last group of an identifier has twelve digits, so numbers below ten get a leading zero.
    file += "template T" + std::to_string(i) + " { <11111111-2222-3333-4444-0000000000" + (i < 10 ? "0" : "") +
            std::to_string(i) + "> T" + std::to_string(i - 1) + " a; T" + std::to_string(i - 1) + " b; }\n";
  }
  file += "T30 deep { }\n";
  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(file, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_TRUE(Data(objects[0].get()).empty());
}

TEST_F(XFileReaderTest, SkipsObjectsOfUndeclaredTemplates) {
  // AnimTicksPerSecond and SkinWeights are not declared. To pass over SkinWeights the reader has
  // to match the braces nested in it, or the matrix behind it would not come out as the first
  // child of the Frame.
  const std::string file =
      "xof 0303txt 0032\n"
      "AnimTicksPerSecond { 24; }\n"
      "Frame f { SkinWeights { \"bone\"; 2; 0, 1; { Nested } } FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n";
  std::vector<Held<IDirectXFileData>> objects;
  ASSERT_EQ(ReadAll(file, objects), DXFILEERR_NOMOREOBJECTS);
  ASSERT_EQ(objects.size(), 1u);
  Held<IDirectXFileObject> child = NextChild(objects[0].get());
  auto matrix = Query<IDirectXFileData>(child.get(), IID_IDirectXFileData);
  ASSERT_TRUE(matrix);
  EXPECT_EQ(Type(matrix.get()), TID_D3DRMFrameTransformMatrix);
}

TEST_F(XFileReaderTest, CountsReferencesAndKeepsDataWhileHeld) {
  const std::string file = "xof 0303txt 0032\nFrame outer { Frame inner { } }\n";
  Held<IDirectXFileEnumObject> enumObject;
  ASSERT_EQ(Open(file, enumObject), S_OK);
  IDirectXFileData* outer = nullptr;
  ASSERT_EQ(enumObject->GetNextDataObject(&outer), S_OK);
  enumObject.reset();  // the objects handed out outlive their enumerator

  // The enumerator is gone, and the caller holds the sole reference: one more makes 2, and giving
  // it back makes 1.
  EXPECT_EQ(outer->AddRef(), 2u);
  EXPECT_EQ(outer->Release(), 1u);
  Held<IDirectXFileObject> inner = NextChild(outer);
  auto innerData = Query<IDirectXFileData>(inner.get(), IID_IDirectXFileData);
  EXPECT_EQ(inner->Release(), 1u);  // QueryInterface took one, the child keeps one
  // The reference was already given back by hand above, so the holder must let go without
  // releasing it again.
  inner.release();
  // The parent ends here, yet the child can still give its name, because innerData keeps a
  // reference to it.
  EXPECT_EQ(outer->Release(), 0u);
  EXPECT_EQ(Name(innerData.get()), "inner");

  char small[3];
  DWORD length = sizeof small;
  // The name needs six bytes with its terminating zero, and the buffer has three. The call fails
  // rather than cut the name short.
  EXPECT_EQ(innerData->GetName(small, &length), DXFILEERR_BADVALUE);
  length = 0;
  // Without a buffer the call reports the length needed: five letters and the zero.
  EXPECT_EQ(innerData->GetName(nullptr, &length), S_OK);
  EXPECT_EQ(length, 6u);
}

// One damaged file and where its error must show: on opening, or while objects are being read.
struct BrokenFile {
  const char* what;
  std::string bytes;
  HRESULT open;  // from CreateEnumObject
  HRESULT end;   // how the enumeration ends when it opens
  // Sound objects that must still be handed out before the error.
  std::size_t objectsBefore;
};

std::vector<BrokenFile> BrokenFiles() {
  // A sound object put before the damage, so that a reader which drops earlier objects on an error
  // is caught.
  const std::string frame = "xof 0303txt 0032\nFrame a { }\n";
  std::string deep;
  // A thousand frames are opened and none is closed. The expected error is the one for a bad
  // object, not the one for text that ends early, so the depth limit must act first.
  for (int i = 0; i < 1000; ++i) deep += "Frame {";
  // Files that fail to open carry S_OK as their end; that value is not looked at.
  std::vector<BrokenFile> files = {
      {"empty", "", DXFILEERR_BADFILETYPE, S_OK, 0},
      {"not an X file", "<html>Frame a { }</html>", DXFILEERR_BADFILETYPE, S_OK, 0},
      {"unknown version", "xof 0201txt 0032Frame a { }", DXFILEERR_BADFILEVERSION, S_OK, 0},
      {"unknown format", "xof 0303xml 0032Frame a { }", DXFILEERR_BADFILETYPE, S_OK, 0},
      {"compressed", "xof 0303tzip 0032\x10\x00\x00\x00", DXFILEERR_BADFILECOMPRESSIONTYPE, S_OK, 0},
      {"float size", "xof 0303txt 0016Frame a { }", DXFILEERR_BADFILEFLOATSIZE, S_OK, 0},
      {"truncated text", frame + "Mesh m { 3; 0;0;0;, 1;0;", S_OK, DXFILEERR_PARSEERROR, 1},
      {"bad token", frame + "Frame b { @ }", S_OK, DXFILEERR_PARSEERROR, 1},
      {"unterminated string", frame + "TextureFilename { \"a.bmp; }", S_OK, DXFILEERR_PARSEERROR, 1},
      {"float for an integer", frame + "Mesh m { 1.5; }", S_OK, DXFILEERR_PARSEERROR, 1},
      {"array larger than the file", frame + "Mesh m { 4000000000; 0;0;0; }", S_OK, DXFILEERR_BADARRAYSIZE, 1},
      {"child of a closed template", frame + "Vector v { 1; 2; 3; Frame f { } }", S_OK, DXFILEERR_BADOBJECT, 1},
      {"child outside the restriction", frame + "MeshMaterialList l { 0; 0; Frame f { } }", S_OK, DXFILEERR_BADOBJECT, 1},
      {"template member of an unknown type", frame + "template T { <11111111-2222-3333-4444-555555555555> Thing t; }",
       S_OK, DXFILEERR_NOTEMPLATE, 1},
      {"nested past any sensible depth", frame + deep, S_OK, DXFILEERR_BADOBJECT, 1},
  };

  XFileWriter truncated(true, 32);
  // Three vertices need nine floats. The list announces nine, but the file ends after the bytes of
  // one.
  truncated.Open("Frame", "a").Close().Open("Mesh").Integers({3}).Token(7).Dword(9).Dword(0);
  files.push_back({"truncated float list", truncated.bytes, S_OK, DXFILEERR_PARSEERROR, 1});
  XFileWriter unknownToken(true, 32);
  unknownToken.Open("Frame", "a").Close().Token(99);
  files.push_back({"unknown binary token", unknownToken.bytes, S_OK, DXFILEERR_PARSEERROR, 1});
  XFileWriter longName(true, 64);
  // The length is 16 short of 2^32. Added to a position in 32 bits it would wrap round to a small
  // number, so it has to be compared with the bytes that are left.
  longName.Open("Frame", "a").Close().Token(1).Dword(0xFFFFFFF0u);
  files.push_back({"name longer than the file", longName.bytes, S_OK, DXFILEERR_PARSEERROR, 1});
  return files;
}

TEST_F(XFileReaderTest, BrokenFilesEndWithTheirError) {
  for (const BrokenFile& broken : BrokenFiles()) {
    SCOPED_TRACE(broken.what);
    std::vector<Held<IDirectXFileData>> objects;
    const HRESULT status = ReadAll(broken.bytes, objects);
    // ReadAll returns one status for both stages, so the expected value is the opening error if
    // there is one, and otherwise the error that ends the enumeration.
    EXPECT_EQ(status, broken.open == S_OK ? broken.end : broken.open);
    EXPECT_EQ(objects.size(), broken.objectsBefore);
  }
}

TEST_F(XFileReaderTest, MissingFileIsNotFound) {
  IDirectXFileEnumObject* enumObject = nullptr;
  EXPECT_EQ(directXFile->CreateEnumObject("/nonexistent/mesh.x", DXFILELOAD_FROMFILE, &enumObject),
            DXFILEERR_FILENOTFOUND);
  // A failed call leaves no enumerator to release.
  EXPECT_EQ(enumObject, nullptr);
}

}  // namespace

/*
 * Draws small mesh trees through a recording device and checks which groups were drawn, in what
 * order and under which state. The fixture first gives the device recognisable caller state; the
 * tests then hang nodes under the root of its mesh file and draw, and several end by checking that
 * this state is back. Lookup by name has its own test, on a tree loaded from a text file written
 * to a scratch directory.
 */
#include "assets/mesh_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_device.h"
#include "support/scratch_directory.h"

namespace {

// At most MESH_NAME_LENGTH - 1 characters are copied, which leaves the last place for the
// terminator; longer names are cut.
std::unique_ptr<MeshObject> Node(const char* name) {
  auto node = std::make_unique<MeshObject>();
  std::strncpy(node->name, name, MESH_NAME_LENGTH - 1);
  return node;
}

// A mesh node of four vertices whose groups hold the given numbers of indices.
std::unique_ptr<MeshObject> MeshNode(const char* name, std::initializer_list<DWORD> groups, float alpha = 1.0f) {
  auto node = Node(name);
  node->hasMesh = 1;
  node->vertexCount = 4;
  node->vertices = std::make_unique<MeshVertex[]>(4);
  // A first pass over the counts, because the index array is allocated in one piece: {6, 3, 0, 12,
  // 9} needs 30 entries. The groups follow each other in it without gaps.
  for (DWORD count : groups) node->indexCount += count;
  node->indices = std::make_unique<WORD[]>(node->indexCount);
  for (DWORD count : groups) {
    MaterialGroup& group = node->materials[node->materialCount++];
    group.indexCount = count;
    // materialCount has already gone up, so red is 0.1 for the first group, 0.2 for the second and
    // so on. That lets a test tell from a draw which group's material was set; an empty group uses
    // up its number too.
    InitMaterial(group.material, 0.1f * static_cast<float>(node->materialCount), 0.0f, 0.0f, alpha);
  }
  node->translucent = alpha < 1.0f;
  return node;
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  SetIdentity(m);
  // Direct3D multiplies row vectors, so the offset goes in the fourth row.
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

class MeshDrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    file.root = Node(MESH_ROOT_NAME);
    // These values differ from what a blended draw sets, so a state left behind would show. The
    // world offset y = 3 likewise marks the caller's matrix in the recorded draws.
    device.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
    device.renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    device.renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ONE;
    device.transforms[D3DTRANSFORMSTATE_WORLD] = Translation(0, 3, 0);
    InitMaterial(device.material, 0.5f, 0.5f, 0.5f, 1.0f);
  }

  // The caller's state is back after the draw.
  void ExpectCallerStateRestored() {
    EXPECT_EQ(device.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.renderStates[D3DRENDERSTATE_SRCBLEND], static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device.renderStates[D3DRENDERSTATE_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device.transforms[D3DTRANSFORMSTATE_WORLD]._42, 3.0f);
    EXPECT_EQ(device.transforms[D3DTRANSFORMSTATE_WORLD]._41, 0.0f);
    EXPECT_EQ(device.material.dcvDiffuse.r, 0.5f);
    EXPECT_EQ(device.texture, nullptr);
  }

  MeshFile file;
  RecordingDevice device;
};

TEST_F(MeshDrawingTest, FindsNodesByNameDepthFirst) {
  ScratchDirectory scratch;
  std::string text = "xof 0302txt 0064\n";
  for (const char* name : {"Patch01", "Patch02", "Patch03"})
    text += std::string("Frame x3ds_") + name + " { Mesh " + name + " { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";
  // Without a name, and wound 0, 2, 1 where the named meshes have 0, 1, 2: the second index tells
  // it apart below.
  text += "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,2,1;; }\n";
  ASSERT_EQ(LoadMeshFile(file, scratch.Write("back.x", text).c_str()), S_OK);

  // The root's second child is the frame x3ds_Patch02, and the mesh Patch02 is its child. Names
  // match without regard to case but in full: patch02 does not stop at the frame, which comes
  // earlier in depth-first order.
  const MeshObject* patch02 = file.root->firstChild->nextSibling->firstChild.get();
  EXPECT_EQ(FindMeshObject(file, "patch02"), patch02);
  EXPECT_EQ(FindMeshObject(file, "X3DS_PATCH02"), file.root->firstChild->nextSibling.get());
  EXPECT_EQ(FindMeshObject(file, nullptr), file.root.get());
  EXPECT_EQ(FindMeshObject(file, "D3DFile_Root"), file.root.get());
  // An empty name is not the same as null: null gives the root, while this finds the node whose
  // name is empty.
  const MeshObject* unnamed = FindMeshObject(file, "");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->indices[1], 2);
  EXPECT_EQ(FindMeshObject(file, "Patch04"), nullptr);

  MeshVertex* vertices = nullptr;
  WORD* indices = nullptr;
  DWORD count = 0;
  ASSERT_EQ(GetMeshVertices(file, "Patch02", &vertices, &count), S_OK);
  EXPECT_EQ(vertices, patch02->vertices.get());
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(GetMeshIndices(file, "Patch02", &indices, nullptr), S_OK);
  EXPECT_EQ(indices, patch02->indices.get());
  ASSERT_EQ(GetMeshIndices(file, "x3ds_Patch01", &indices, &count), S_OK);  // a frame
  // A frame is found but has no mesh: the call succeeds and hands back null and 0, unlike an
  // unknown name, which fails.
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(count, 0u);

  MeshVertex* untouched = vertices;
  // A marker value: a failed lookup must leave the outputs as they were.
  count = 77;
  EXPECT_EQ(GetMeshVertices(file, "Patch04", &vertices, &count), E_FAIL);
  EXPECT_EQ(GetMeshIndices(file, "Patch04", &indices, &count), E_FAIL);
  EXPECT_EQ(vertices, untouched);
  EXPECT_EQ(count, 77u);

  MeshFile empty;
  EXPECT_EQ(FindMeshObject(empty, nullptr), nullptr);
  EXPECT_EQ(FindMeshObject(empty, "Patch02"), nullptr);
}

TEST_F(MeshDrawingTest, EmptyFileLeavesTheDeviceAlone) {
  MeshFile empty;
  EXPECT_EQ(DrawMeshFile(empty, &device), S_OK);
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(MeshDrawingTest, DrawsEachGroupFromItsOffset) {
  AppendChild(file.root.get(), MeshNode("ship", {6, 3, 0, 12, 9}));
  const MeshObject& ship = *file.root->firstChild;
  ASSERT_EQ(DrawMeshFile(file, &device), S_OK);

  ASSERT_EQ(device.draws.size(), 4u);  // the empty group draws nothing
  // Each offset is the sum of the counts before it: 6 + 3 + 0 + 12 = 21 for the last. The third
  // group draws nothing, so the reds jump from 0.2 to 0.4.
  const DWORD offsets[] = {0, 6, 9, 21};
  const DWORD counts[] = {6, 3, 12, 9};
  const float reds[] = {0.1f, 0.2f, 0.4f, 0.5f};
  for (std::size_t i = 0; i < device.draws.size(); ++i) {
    SCOPED_TRACE(i);
    const RecordedDraw& draw = device.draws[i];
    EXPECT_EQ(draw.vertices, ship.vertices.get());
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.indices, ship.indices.get() + offsets[i]);
    EXPECT_EQ(draw.indexCount, counts[i]);
    EXPECT_FLOAT_EQ(draw.material.dcvDiffuse.r, reds[i]);
    EXPECT_EQ(draw.alphaBlendEnable, static_cast<DWORD>(FALSE));  // the caller's blending
    EXPECT_EQ(draw.world._42, 3.0f);                                // a mesh under the root: the caller's world
  }
  for (const RecordedCall& call : device.calls) {
    if (call.operation == "DrawIndexedPrimitive") {
      EXPECT_EQ(call.first, static_cast<DWORD>(D3DPT_TRIANGLELIST));
    }
  }
  ExpectCallerStateRestored();
}

TEST_F(MeshDrawingTest, TranslucentMeshesDrawBlendedInTheSecondPass) {
  // Added first but expected last, so the result cannot come from tree order.
  AppendChild(file.root.get(), MeshNode("glass", {3}, 0.5f));
  AppendChild(file.root.get(), MeshNode("stone", {6}));
  ASSERT_EQ(DrawMeshFile(file, &device), S_OK);

  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[0].indexCount, 6u);  // stone, opaque, first
  EXPECT_EQ(device.draws[0].alphaBlendEnable, static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.draws[1].indexCount, 3u);
  EXPECT_EQ(device.draws[1].alphaBlendEnable, static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.draws[1].sourceBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(device.draws[1].destinationBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  ExpectCallerStateRestored();
}

TEST_F(MeshDrawingTest, FramesComposeTheirTransformsWithTheCallers) {
  auto outer = Node("x3ds_outer");
  outer->transform = Translation(5, 0, 0);
  auto inner = Node("x3ds_inner");
  inner->transform = Translation(0, 0, 7);
  AppendChild(inner.get(), MeshNode("deep", {3}));
  AppendChild(outer.get(), MeshNode("shallow", {3}));
  AppendChild(outer.get(), std::move(inner));
  // Follows the nested frame: it checks that the outer transform is back after inner has been
  // drawn.
  AppendChild(outer.get(), MeshNode("after", {6}));
  AppendChild(file.root.get(), std::move(outer));
  AppendChild(file.root.get(), Node("x3ds_empty"));  // neither mesh nor children: skipped
  ASSERT_EQ(DrawMeshFile(file, &device), S_OK);

  ASSERT_EQ(device.draws.size(), 3u);
  // The offsets add up: outer x 5, caller y 3, and z 7 only for the mesh inside inner. Draw order
  // is shallow, deep, after.
  const float expected[3][3] = {{5, 3, 0}, {5, 3, 7}, {5, 3, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(device.draws[i].world._41, expected[i][0]);
    EXPECT_EQ(device.draws[i].world._42, expected[i][1]);
    EXPECT_EQ(device.draws[i].world._43, expected[i][2]);
  }
  ExpectCallerStateRestored();
}

TEST_F(MeshDrawingTest, GroupsWithoutATextureKeepTheBoundOne) {
  AppendChild(file.root.get(), MeshNode("plain", {3, 3}));
  MeshObject& plain = *file.root->firstChild;
  std::strcpy(plain.materials[1].textureName, "NOT_REGISTERED.BMP");
  ASSERT_EQ(DrawMeshFile(file, &device), S_OK);

  std::vector<std::string> sequence;
  for (const RecordedCall& call : device.calls)
    if (call.operation == "SetTexture" || call.operation == "DrawIndexedPrimitive") sequence.push_back(call.operation);
  // Group 0 has no name and binds nothing; group 1 binds what the registry has for its name
  // (nothing here); the end restores the caller's texture.
  EXPECT_EQ(sequence, (std::vector<std::string>{"DrawIndexedPrimitive", "SetTexture", "DrawIndexedPrimitive",
                                                "SetTexture"}));
}

}  // namespace

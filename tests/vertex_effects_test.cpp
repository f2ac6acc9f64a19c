/*
 * Exercises two shared vertex operations: sphere mapping, which derives texture coordinates from
 * normals, and morphing, which blends two vertex arrays. Sphere mapping takes its world and view
 * matrices from the device, so those tests set the transforms on a recording device before calling
 * it through a minimal scene. Morphing is a free function and needs neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "scenes/scene.h"
#include "support/recording_device.h"

namespace {

// The least a scene can be: it takes the device and draws nothing. The shared operations are
// what is tested.
class BareScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override {
    // ApplySphereMap reads the transforms through this pointer, so Activate has to run before it.
    device = activeDevice;
    return 1;
  }
  int Update(float) override { return 0; }
  int Render() override { return 0; }
};

constexpr float kPi = std::numbers::pi_v<float>;

// The coordinates -7 and -9 lie outside the 0 to 1 range of the map, so a vertex that was left
// alone is easy to tell from one that was written.
MeshVertex WithNormal(float nx, float ny, float nz) { return MeshVertex{0, 0, 0, nx, ny, nz, -7.0f, -9.0f}; }

class SphereMapTest : public ::testing::Test {
 protected:
  void SetUp() override { scene.Activate(&device); }

  void SetTransforms(const Matrix4& world, const Matrix4& view) {
    device.SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device.SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    // Drops the two SetTransform records, leaving just the calls made by the operation under test.
    device.calls.clear();
  }

  RecordingDevice device;
  BareScene scene;
};

TEST_F(SphereMapTest, NormalsFacingTheViewerPickTheirPointOnTheMap) {
  Matrix4 identity;
  SetIdentity(identity);
  SetTransforms(identity, identity);

  struct Case {
    MeshVertex vertex;
    float tu, tv;
  };
  // For a facing normal, tu = (1 + nx) / 2 and tv = (1 - ny) / 2. The last normal would map to
  // (0.8, 0.9), but its depth of 0.001 already counts as facing away.
  const Case cases[] = {
      {WithNormal(0, 0, -1), 0.5f, 0.5f},  // straight at the viewer: the map's centre
      {WithNormal(1, 0, 0), 1.0f, 0.5f},   // edge-on (depth 0) still counts as facing
      {WithNormal(0, 1, 0), 0.5f, 0.0f},   // up is the top of the map
      {WithNormal(0, 0, 1), -7.0f, -9.0f},  // facing away: keeps its coordinates
      {WithNormal(0.6f, -0.8f, 0.001f), -7.0f, -9.0f},
  };
  std::vector<MeshVertex> vertices;
  for (const Case& c : cases) vertices.push_back(c.vertex);

  EXPECT_EQ(scene.ApplySphereMap(vertices.data(), static_cast<std::uint32_t>(vertices.size())), 0);
  for (size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_FLOAT_EQ(vertices[i].tu, cases[i].tu) << "vertex " << i;
    EXPECT_FLOAT_EQ(vertices[i].tv, cases[i].tv) << "vertex " << i;
    EXPECT_EQ(vertices[i].nx, cases[i].vertex.nx);
  }
}

TEST_F(SphereMapTest, SeesNormalsThroughWorldThenView) {
  Matrix4 world, view;
  SetRotationY(world, kPi / 2);  // (1, 0, 0) turns towards the viewer ...
  SetRotationX(view, kPi / 4);   // ... and the view then tilts it half-way up
  // The order matters: world gives (0, 0, -1) and view then (0, 0.707, -0.707), so tv is about
  // 0.146. Applied the other way round, the view would leave (1, 0, 0) as it is and tv would come
  // out as 0.5.
  SetTransforms(world, view);

  MeshVertex vertex = WithNormal(1, 0, 0);
  scene.ApplySphereMap(&vertex, 1);
  EXPECT_NEAR(vertex.tu, 0.5f, 1e-6f);
  EXPECT_NEAR(vertex.tv, (1.0f - std::sqrt(0.5f)) * 0.5f, 1e-6f);
}

TEST_F(SphereMapTest, NoVerticesStillReadsBothTransforms) {
  Matrix4 identity;
  SetIdentity(identity);
  SetTransforms(identity, identity);
  MeshVertex vertex = WithNormal(0, 0, -1);
  scene.ApplySphereMap(&vertex, 0);
  EXPECT_EQ(vertex.tu, -7.0f);
  EXPECT_EQ(device.calls, (std::vector<RecordedCall>{{"GetTransform", D3DTRANSFORMSTATE_VIEW},
                                                     {"GetTransform", D3DTRANSFORMSTATE_WORLD}}));
}

TEST_F(SphereMapTest, CountsPastSixteenBits) {
  Matrix4 identity;
  SetIdentity(identity);
  SetTransforms(identity, identity);
  // A 16-bit count would wrap to 70000 - 65536 = 4464 and leave the later vertices at -7.
  std::vector<MeshVertex> vertices(70000, WithNormal(0, 0, -1));
  scene.ApplySphereMap(vertices.data(), static_cast<std::uint32_t>(vertices.size()));
  EXPECT_EQ(vertices.front().tu, 0.5f);
  EXPECT_EQ(vertices[65535].tu, 0.5f);
  EXPECT_EQ(vertices.back().tu, 0.5f);
}

TEST(MorphVertices, BlendsPositionsAndNormalsOnly) {
  struct Case {
    float t, a, b, expected;
  };
  // The blend is t * a + (1 - t) * b with no clamping of t: 0.25 * 4 + 0.75 * 8 = 7, and t = 2
  // gives 2 * 1 - 1 * 0 = 2.
  const Case cases[] = {
      {0.0f, 3.0f, 5.0f, 5.0f},   // all b
      {1.0f, 3.0f, 5.0f, 3.0f},   // all a
      {0.25f, 4.0f, 8.0f, 7.0f},
      {2.0f, 1.0f, 0.0f, 2.0f},   // extrapolates
      {-1.0f, 1.0f, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    const MeshVertex a{c.a, c.a, c.a, c.a, c.a, c.a, 100.0f, 100.0f};
    const MeshVertex b{c.b, c.b, c.b, c.b, c.b, c.b, 200.0f, 200.0f};
    MeshVertex destination{0, 0, 0, 0, 0, 0, 0.25f, 0.75f};
    MorphVertices(&destination, &a, &b, 1, c.t);
    for (const float value : {destination.x, destination.y, destination.z, destination.nx, destination.ny,
                              destination.nz})
      EXPECT_FLOAT_EQ(value, c.expected) << "t = " << c.t;
    // The sources carry 100 and 200 here, so any blending or copying of texture coordinates would
    // show.
    EXPECT_EQ(destination.tu, 0.25f);
    EXPECT_EQ(destination.tv, 0.75f);
  }
}

TEST(MorphVertices, WritesExactlyCountVertices) {
  const MeshVertex a[3] = {{1, 1, 1, 1, 1, 1, 0, 0}, {2, 2, 2, 2, 2, 2, 0, 0}, {3, 3, 3, 3, 3, 3, 0, 0}};
  MeshVertex destination[3] = {};
  // Blending an array with itself returns it unchanged, so a written vertex equals its source and
  // an unwritten one stays zero.
  MorphVertices(destination, a, a, 0, 0.5f);
  EXPECT_EQ(destination[0].x, 0.0f);
  MorphVertices(destination, a, a, 2, 0.5f);
  EXPECT_EQ(destination[1].y, 2.0f);
  EXPECT_EQ(destination[2].z, 0.0f);
}

}  // namespace

/*
 * Checks the path of a vertex from mesh to screen: lighting, transform, outcode, projection and
 * near-plane clipping. Each test fills a DeviceState, has PrepareVertexSetup turn it into a
 * VertexSetup, and passes that to the vertex functions, which write a clip-space and a
 * screen-space record per vertex. Expected values are worked out by hand, except for the
 * sixteen-wide path, which is held to the bits of the one-vertex path. State changes have to come
 * before PrepareVertexSetup to take effect.
 */
#include "platform/d3d/vertex_processing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d/clipping.h"
#include "render/math3d.h"

namespace {

constexpr int kWidth = 16, kHeight = 16;

// Ambient is 0x20 = 32 of 255 per channel, and the material's red, green and blue differ, so
// mixed-up channels show. The one enabled light sits 10 units above the origin.
DeviceState LitState() {
  DeviceState state;
  ResetDeviceState(state, false, kWidth, kHeight);
  state.renderStates[D3DRENDERSTATE_AMBIENT] = 0x20202020;
  InitMaterial(state.material, 1.0f, 0.5f, 0.25f, 1.0f);
  InitLight(state.lights[0], D3DLIGHT_POINT, 0.0f, 10.0f, 0.0f);
  state.lightEnabled[0] = true;
  return state;
}

ClipVertex Process(const DeviceState& state, const MeshVertex& vertex) {
  VertexSetup setup;
  // The setup is rebuilt on each call, so a test can edit the state between calls and see the
  // effect at once.
  PrepareVertexSetup(state, &setup);
  ClipVertex clip;
  RasterVertex screen;
  ProcessMeshVertices(setup, &vertex, 1, &clip, &screen);
  return clip;
}

// Colour of a vertex at the origin with normal n under a light straight above it:
// material × (ambient + N·L), clamped, in 0..255.
TEST(VertexLighting, PointLightAmbientAndMaterial) {
  const float ambient = 32.0f / 255.0f;
  struct Case {
    const char* what;
    MeshVertex vertex;
    float scale;  // uniform world scale
    bool normalize;
    float facing;  // the expected N·L
  };
  const float diagonal = std::sqrt(0.5f);
  const Case cases[] = {
      {"facing the light", {0, 0, 0, 0, 1, 0, 0, 0}, 1.0f, false, 1.0f},
      {"at 45 degrees", {0, 0, 0, diagonal, diagonal, 0, 0, 0}, 1.0f, false, diagonal},
      {"turned away", {0, 0, 0, 0, -1, 0, 0, 0}, 1.0f, false, 0.0f},
      // Normals go through the inverse transpose: a world scaled by 2 halves them...
      {"scaled world", {0, 0, 0, 0, 1, 0, 0, 0}, 2.0f, false, 0.5f},
      // ...unless they are normalized again.
      {"scaled and normalized", {0, 0, 0, 0, 1, 0, 0, 0}, 2.0f, true, 1.0f},
      {"long normal normalized", {0, 0, 0, 0, 3, 0, 0, 0}, 1.0f, true, 1.0f},
  };
  for (const Case& c : cases) {
    DeviceState state = LitState();
    SetIdentity(state.world);
    // The vertex lies at the origin, so scaling the world leaves its position and its distance to
    // the light alone; just the normal changes.
    state.world._11 = state.world._22 = state.world._33 = c.scale;
    state.renderStates[D3DRENDERSTATE_NORMALIZENORMALS] = c.normalize;
    const ClipVertex lit = Process(state, c.vertex);
    // Clamping comes after the material is applied: facing the light, the sum is about 1.125, so
    // red stops at 255 while green reaches 0.563 * 255 = 143.5 rather than 127.5. Turned away, the
    // ambient term alone leaves 32, 16 and 8.
    const float light = ambient + c.facing;
    EXPECT_NEAR(lit.varyings[kRed], std::min(1.0f, light * 1.0f) * 255.0f, 0.05f) << c.what;
    EXPECT_NEAR(lit.varyings[kGreen], std::min(1.0f, light * 0.5f) * 255.0f, 0.05f) << c.what;
    EXPECT_NEAR(lit.varyings[kBlue], std::min(1.0f, light * 0.25f) * 255.0f, 0.05f) << c.what;
    EXPECT_NEAR(lit.varyings[kAlpha], 255.0f, 0.05f) << c.what;
  }
}

TEST(VertexLighting, AttenuationRangeAndLightingOff) {
  DeviceState state = LitState();
  state.lights[0].dvAttenuation0 = 0.0f;
  state.lights[0].dvAttenuation1 = 0.2f;  // 1 / (0.2 · 10) = 0.5 at the vertex
  const MeshVertex up{0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_NEAR(Process(state, up).varyings[kRed], (32.0f / 255.0f + 0.5f) * 255.0f, 0.05f);
  // The light is 10 units away, beyond a range of 5, so it adds nothing and the ambient 32
  // remains.
  state.lights[0].dvRange = 5.0f;
  EXPECT_NEAR(Process(state, up).varyings[kRed], 32.0f, 0.05f);

  state.renderStates[D3DRENDERSTATE_LIGHTING] = FALSE;
  const ClipVertex white = Process(state, up);
  for (int k = kRed; k <= kAlpha; ++k) EXPECT_EQ(white.varyings[k], 255.0f);
  EXPECT_EQ(white.varyings[kSpecularRed], 0.0f);
}

TEST(VertexTransform, WorldViewProjectionAndScreenMapping) {
  DeviceState state;
  ResetDeviceState(state, false, kWidth, kHeight);
  state.renderStates[D3DRENDERSTATE_LIGHTING] = FALSE;
  // A 90 degree field of view with aspect 1 makes clip x and y equal to view x and y, and w equal
  // to view z.
  BuildProjection(state.projection, 1.5707964f, 1.0f, 1.0f, 101.0f);
  SetIdentity(state.world);
  state.world._41 = 1.0f;  // moves x by 1
  VertexSetup setup;
  PrepareVertexSetup(state, &setup);
  const MeshVertex vertex{1, -1, 2, 0, 0, 1, 0.25f, 0.75f};
  ClipVertex clip;
  RasterVertex screen;
  ProcessMeshVertices(setup, &vertex, 1, &clip, &screen);
  // World x becomes 2, equal to w, so the vertex lies exactly on the right clip plane, and that
  // still counts as inside.
  EXPECT_EQ(clip.outcode, 0u);
  EXPECT_FLOAT_EQ(clip.w, 2.0f);
  EXPECT_FLOAT_EQ(screen.x, 8.0f + 8.0f * (2.0f / 2.0f));  // x/w = 1: the right edge
  // Screen y grows downwards, so y/w = -0.5 lands below the middle, at 12.
  EXPECT_FLOAT_EQ(screen.y, 8.0f + 8.0f * (1.0f / 2.0f));
  EXPECT_NEAR(screen.z, (2.0f - 1.0f) * 101.0f / 100.0f / 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(screen.rhw, 0.5f);
  EXPECT_EQ(screen.varyings[kU], 0.25f);
  EXPECT_EQ(screen.varyings[kV], 0.75f);
}

// Vertices processed sixteen at a time must carry exactly the bits the one-vertex path gives,
// lit or not, inside, outside, behind the eye or broken.
TEST(VertexTransform, GroupsOfSixteenMatchOneVertexAtATime) {
  struct Case {
    const char* what;
    bool lighting, normalize, directional;
    float range, attenuation1;
  };
  const Case cases[] = {
      {"unlit", false, false, false, 0.0f, 0.0f},
      {"point light", true, false, false, 0.0f, 0.0f},
      {"point light with range and attenuation", true, false, false, 16.0f, 0.3f},
      {"normalized, and a directional light too", true, true, true, 0.0f, 0.1f},
  };
  std::uint32_t seed = 12345;
  auto random = [&](float low, float high) {
    // The fixed seed and unsigned wraparound give the same vertices on each run. Dropping the low
    // 8 bits leaves 24, which a float holds exactly, so the fraction runs from 0 to just under 1.
    seed = seed * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  // Six full groups and five left over, 101 in all, so the remainder that does not fill a group is
  // covered too.
  std::vector<MeshVertex> vertices(16 * 6 + 5);
  for (MeshVertex& v : vertices)
    v = {random(-12, 12), random(-12, 12), random(-6, 30), random(-2, 2), random(-2, 2), random(-2, 2),
         random(-3, 3), random(-3, 3)};
  const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
  // The special values sit at indices below 96, inside full groups, and so take part in the
  // comparison. They share those groups with ordinary vertices, which must not be disturbed by
  // them.
  vertices[3].x = nan;
  vertices[20].z = infinity;
  vertices[33].tu = nan;
  vertices[34].tv = -infinity;
  vertices[40].nx = vertices[40].ny = vertices[40].nz = 0.0f;
  vertices[41] = {0, 10, 0, 0, 1, 0, 0, 0};  // where the point light is

  for (const Case& c : cases) {
    DeviceState state = LitState();
    BuildProjection(state.projection, 1.2f, 0.75f, 1.0f, 100.0f);
    SetIdentity(state.world);
    state.world._11 = 1.5f;
    state.world._42 = -2.0f;
    state.renderStates[D3DRENDERSTATE_LIGHTING] = c.lighting;
    state.renderStates[D3DRENDERSTATE_NORMALIZENORMALS] = c.normalize;
    // A range of 0 in the table means that the range set by InitLight stays in force.
    if (c.range > 0.0f) state.lights[0].dvRange = c.range;
    state.lights[0].dvAttenuation1 = c.attenuation1;
    if (c.directional) {
      InitLight(state.lights[1], D3DLIGHT_DIRECTIONAL, 1.0f, -2.0f, 0.5f);
      state.lightEnabled[1] = true;
    }
    VertexSetup setup;
    PrepareVertexSetup(state, &setup);
    const int count = static_cast<int>(vertices.size());
    std::vector<ClipVertex> clip(count), oneClip(count);
    std::vector<RasterVertex> screen(count), oneScreen(count);
    const int grouped = ProcessMeshVertexGroups(setup, vertices.data(), count, clip.data(), screen.data());
    // A return of 0 means the grouped path did not run on this machine, so there is nothing to
    // compare and the test ends as skipped.
    if (grouped == 0) GTEST_SKIP() << "no AVX-512 here";
    // Just whole groups are processed: 101 - 101 % 16 = 96. The last five vertices remain for the
    // caller.
    EXPECT_EQ(grouped, count - count % 16) << c.what;
    for (int i = 0; i < count; ++i) ProcessMeshVertices(setup, &vertices[i], 1, &oneClip[i], &oneScreen[i]);
    // Field by field as bits: NaN equals NaN, and -0 differs from 0.
    auto expectSameBits = [&](const void* group, const void* one, int fields, const char* record, int vertex) {
      // These buffers limit a record to 16 fields of 32 bits; a larger ClipVertex or RasterVertex
      // needs larger arrays here.
      std::uint32_t a[16], b[16];
      std::memcpy(a, group, fields * sizeof(std::uint32_t));
      std::memcpy(b, one, fields * sizeof(std::uint32_t));
      for (int f = 0; f < fields; ++f)
        EXPECT_EQ(a[f], b[f]) << c.what << ": " << record << " field " << f << " of vertex " << vertex;
    };
    for (int i = 0; i < grouped; ++i) {
      expectSameBits(&clip[i], &oneClip[i], sizeof(ClipVertex) / 4, "clip", i);
      // Screen records have to match just for vertices inside the view volume. For the others the
      // clip record, outcode included, is what must agree.
      if (oneClip[i].outcode == 0) expectSameBits(&screen[i], &oneScreen[i], sizeof(RasterVertex) / 4, "screen", i);
    }
  }
}

TEST(Clipping, NearPlaneCutsAwayWhatIsBehindTheEye) {
  DeviceState state;
  ResetDeviceState(state, false, kWidth, kHeight);
  state.renderStates[D3DRENDERSTATE_LIGHTING] = FALSE;
  BuildProjection(state.projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
  VertexSetup setup;
  PrepareVertexSetup(state, &setup);
  // One corner behind the eye (z = -4), two in front.
  const MeshVertex vertices[3] = {{0, 0, -4, 0, 0, 1, 0, 0}, {-1, 0, 4, 0, 0, 1, 1, 0}, {1, 0, 4, 0, 0, 1, 1, 1}};
  ClipVertex clip[3];
  RasterVertex screen[3];
  ProcessMeshVertices(setup, vertices, 3, clip, screen);
  EXPECT_NE(clip[0].outcode & kOutsideNear, 0u);
  ClipVertex polygon[kMaxClippedVertices];
  const int corners = ClipTriangle(clip[0], clip[1], clip[2], setup.viewport, polygon);
  // Cutting off one corner replaces it with two new ones, one on each edge that crosses the plane,
  // which makes a triangle into a quad.
  ASSERT_EQ(corners, 4);
  for (int i = 0; i < corners; ++i) {
    // Interpolation may leave a cut corner's z a hair below 0, hence the small tolerance; the
    // projected depth must lie within 0 to 1 with none.
    EXPECT_GE(polygon[i].z, -1e-4f);
    EXPECT_GT(polygon[i].w, 0.0f);
    RasterVertex projected;
    ProjectToScreen(polygon[i], setup.viewport, &projected);
    EXPECT_GE(projected.z, 0.0f);
    EXPECT_LE(projected.z, 1.0f);
  }
  // The varyings follow the cut: the new corners lie where the edges cross the near plane
  // (z = 1), five eighths of the way from the corner behind the eye.
  EXPECT_NEAR(polygon[0].varyings[kU], 0.625f, 1e-3f);
  EXPECT_NEAR(polygon[0].w, 1.0f, 1e-3f);

  // Wholly behind, or with a NaN corner: nothing.
  ClipVertex behind[3] = {clip[0], clip[0], clip[0]};
  // Changing x leaves the copied near-plane bit valid, so all three corners still share it and the
  // triangle is rejected whole.
  behind[1].x = 3.0f;
  EXPECT_EQ(ClipTriangle(behind[0], behind[1], behind[2], setup.viewport, polygon), 0);
  ClipVertex broken = clip[1];
  broken.x = std::nanf("");
  // The outcode is stored in the vertex, so it has to be recomputed once x is edited by hand. One
  // NaN corner drops the whole triangle, even though clip[2] is in view.
  broken.outcode = ComputeOutcode(broken, setup.viewport);
  EXPECT_EQ(ClipTriangle(clip[0], broken, clip[2], setup.viewport, polygon), 0);
}

}  // namespace

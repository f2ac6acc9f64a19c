#include "scenes/morph_scene.h"

#include <cmath>

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

float MorphClock = 0.0f;

namespace {

constexpr float kClockStep = 0.003f;
constexpr float kMorphRate = 2.5f;    // one sphere-cube-sphere-spindle-sphere cycle in about 838 frames
constexpr float kScrollRate = 0.5f;   // texture widths per clock unit
constexpr float kTumbleOffset = 3.14159265f * 0.5f;
constexpr float kRoomHalfWidth = 1600.0f;
constexpr float kFloorHeight = -120.0f;
constexpr float kCeilingHeight = 120.0f;

}  // namespace

int MorphScene::LoadMeshes() {
  shapeGroupMesh = std::make_unique<MeshFile>();
  shapeMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Knot_Grp", *shapeGroupMesh);
  LoadMeshResource("Knot", *shapeMesh);
  GetMeshVertices(*shapeMesh, "Box01", &shapeVertices, &shapeVertexCount);
  GetMeshIndices(*shapeMesh, "Box01", &shapeIndices, &shapeIndexCount);
  DWORD cubeCount = 0, sphereCount = 0, spindleCount = 0;
  GetMeshVertices(*shapeGroupMesh, "Box01", &morphCube, &cubeCount);
  GetMeshVertices(*shapeGroupMesh, "Box02", &morphSphere, &sphereCount);
  GetMeshVertices(*shapeGroupMesh, "Box03", &morphSpindle, &spindleCount);
  // The blend writes into the drawn shape and reads the three sources: it covers what all
  // four hold, while the draw keeps the drawn shape's own count, which its indices refer to.
  morphVertexCount = SmallestCount({shapeVertexCount, cubeCount, sphereCount, spindleCount});
  return 0;
}

int MorphScene::LoadSplines() {
  LoadCameraTracks("POS4", "TARGET4", "UPVEC4", posSpline, targetSpline, upSpline);
  return 0;
}

int MorphScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  // Floor and ceiling, each from −x to +x with tv 1 at −z; Update slides their tu.
  for (int plane = 0; plane < 2; ++plane) {
    const float y = plane == 0 ? kFloorHeight : kCeilingHeight;
    MeshVertex* strip = roomVertices + 4 * plane;
    strip[0] = MeshVertex{-kRoomHalfWidth, y, -kRoomHalfWidth, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    strip[1] = MeshVertex{-kRoomHalfWidth, y, kRoomHalfWidth, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    strip[2] = MeshVertex{kRoomHalfWidth, y, -kRoomHalfWidth, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    strip[3] = MeshVertex{kRoomHalfWidth, y, kRoomHalfWidth, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
  }
  SetStartTransforms(2000.0f);
  device->LightEnable(0, FALSE);
  SetAdditiveReadyStates(device, FALSE);
  SetTextureColourOnly(device);
  CreateTextureSurfaces(device);
  return 1;
}

int MorphScene::Update(float time) {
  MorphClock += kClockStep;
  eye = EvaluateTrack(posSpline, MorphClock);
  target = EvaluateTrack(targetSpline, MorphClock);
  up = EvaluateTrack(upSpline, MorphClock);

  Matrix4 rotation;
  SetRotationZ(rotation, 0.0f);
  ComposeWorld(roomWorld, Vec3(1.0f, 1.0f, 1.0f), rotation, Vec3(0.0f, 0.0f, 0.0f));
  SetRotationX(rotation, time - kTumbleOffset);
  ComposeWorld(shapeWorld, Vec3(1.0f, 1.0f, 1.0f), rotation, Vec3(0.0f, 0.0f, 0.0f));

  // From the sphere towards the cube while the sine is positive, towards the spindle while it
  // is negative; a sine of exactly 0 is the sphere itself.
  const float s = static_cast<float>(std::sin(static_cast<double>(MorphClock * kMorphRate)));
  if (s >= 0.0f)
    MorphVertices(shapeVertices, morphCube, morphSphere, morphVertexCount, s);
  else
    MorphVertices(shapeVertices, morphSpindle, morphSphere, morphVertexCount, -s);

  // Before the new view is set: the reflection is seen through last frame's shape and camera.
  ApplySphereMap(shapeVertices, shapeVertexCount);

  const float scroll = MorphClock * kScrollRate;
  for (const int i : {0, 1, 4, 5}) roomVertices[i].tu = -scroll;
  for (const int i : {2, 3, 6, 7}) roomVertices[i].tu = 1.0f - scroll;

  SetViewFromCamera();
  return 0;
}

int MorphScene::Render() {
  if (!BeginFrame()) return 0;

  // Both faces of floor and ceiling show.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &roomWorld);
  device->SetTexture(0, GetTextureSurface("Glass.bmp"));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, roomVertices, 4, 0);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, roomVertices + 4, 4, 0);

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, GetTextureSurface("Devil.bmp"));
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &shapeWorld);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, shapeVertices, shapeVertexCount, shapeIndices,
                               shapeIndexCount, 0);

  device->EndScene();
  return 0;
}

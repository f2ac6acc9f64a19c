#include "scenes/ring_scene.h"

#include "assets/mesh_drawing.h"
#include "assets/resource_staging.h"
#include "scenes/scene_steps.h"

// The empty name finds each file's first unnamed node.
int RingScene::LoadMeshes() {
  ringOneMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Ring1", *ringOneMesh);
  GetMeshVertices(*ringOneMesh, "", &ringOneVertices, &ringOneVertexCount);
  GetMeshIndices(*ringOneMesh, "", &ringOneIndices, &ringOneIndexCount);

  ringGroupMesh = std::make_unique<MeshFile>();
  ringMesh = std::make_unique<MeshFile>();
  LoadMeshResource("Rg_Grp", *ringGroupMesh);
  LoadMeshResource("Rg", *ringMesh);
  GetMeshVertices(*ringMesh, "", &ringVertices, &ringVertexCount);
  GetMeshIndices(*ringMesh, "", &ringIndices, &ringIndexCount);
  GetMeshVertices(*ringGroupMesh, "Torus01", &ringShapeA, &ringShapeVertexCount);
  GetMeshVertices(*ringGroupMesh, "Torus02", &ringShapeB, &ringShapeVertexCount);
  GetMeshVertices(*ringGroupMesh, "Torus03", &ringShapeC, &ringShapeVertexCount);
  return 0;
}

int RingScene::LoadSplines() {
  LoadCameraTracks("POS0", "TARGET0", "UPVEC0", posSpline, targetSpline, upSpline);
  return 0;
}

// Nothing draws this scene in the demo. If it is ever made the active one it takes the device
// and clears each frame to black rather than leave the last scene's picture on the screen.
int RingScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  return 1;
}

int RingScene::Update(float) { return 0; }

int RingScene::Render() {
  if (!device) return 0;
  if (!BeginFrame()) return 0;
  device->EndScene();
  return 0;
}

#pragma once
// A flat devil cut-out turning in its own plane before the full-screen picture it was cut
// from, with a chrome ring swelling past its shapes behind it, both added onto the picture;
// the camera backs away, then rushes in.

#include <memory>

#include "assets/mesh_file.h"
#include "scenes/scene.h"

// Camera phase and morph phase: advances by a fixed step per rendered frame.
extern float DevilRingClock;
extern D3DLIGHT7 DevilRingLight;
extern ScreenVertex DevilRingBackdrop[4];

class DevilRingScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override;
  // Its backdrop quad covers the new viewport.
  int Reattach(IDirect3DDevice7* newDevice) override;
  int Update(float time) override;
  int Render() override;
  int LoadMeshes() override;

 protected:
  Matrix4 devilWorld = IDENTITY_MATRIX;
  Matrix4 ringWorld = IDENTITY_MATRIX;
  float cameraDistance = -10.0f;  // z of the camera
  // Until LoadMeshes has found them (or when a mesh is missing) the arrays stay null and the
  // counts 0, so the scene runs and draws nothing of them.
  std::unique_ptr<MeshFile> devilMesh;
  DWORD devilVertexCount = 0;
  MeshVertex* devilVertices = nullptr;
  DWORD devilIndexCount = 0;
  WORD* devilIndices = nullptr;
  std::unique_ptr<MeshFile> ringGroupMesh;  // the three morph sources; never drawn
  std::unique_ptr<MeshFile> ringMesh;
  DWORD ringVertexCount = 0;   // the drawn ring's own count
  DWORD morphVertexCount = 0;  // what the drawn ring and all three sources hold
  MeshVertex* ringVertices = nullptr;  // the morph result
  MeshVertex* morphRingA = nullptr;
  MeshVertex* morphRingBase = nullptr;
  MeshVertex* morphRingB = nullptr;
  DWORD ringIndexCount = 0;
  WORD* ringIndices = nullptr;
};

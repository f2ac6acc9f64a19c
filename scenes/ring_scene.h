#pragma once
// A ring scene that the schedule never shows. It still loads its meshes and camera tracks at
// start-up, and, should it ever be activated, shows a black frame.

#include <memory>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "scenes/scene.h"

class RingScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override;
  int Update(float time) override;
  int Render() override;
  int LoadMeshes() override;
  int LoadSplines() override;

 protected:
  std::unique_ptr<CameraSpline> posSpline;
  std::unique_ptr<CameraSpline> targetSpline;
  std::unique_ptr<CameraSpline> upSpline;
  std::unique_ptr<MeshFile> ringOneMesh;
  std::unique_ptr<MeshFile> ringGroupMesh;
  std::unique_ptr<MeshFile> ringMesh;
  // Looked up at loading, read by nothing; a lookup that finds nothing leaves them null and 0.
  DWORD ringOneVertexCount = 0;
  MeshVertex* ringOneVertices = nullptr;
  DWORD ringOneIndexCount = 0;
  WORD* ringOneIndices = nullptr;
  DWORD ringVertexCount = 0;
  MeshVertex* ringVertices = nullptr;
  DWORD ringIndexCount = 0;
  WORD* ringIndices = nullptr;
  DWORD ringShapeVertexCount = 0;  // shared by the three shapes
  MeshVertex* ringShapeA = nullptr;
  MeshVertex* ringShapeB = nullptr;
  MeshVertex* ringShapeC = nullptr;
};

#pragma once
// A chrome ship at the origin before a full-screen picture, seen from a camera that circles it
// on a closed path while its up vector rocks to and fro on a period of its own.

#include <memory>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "scenes/scene.h"

extern ScreenVertex ShipBackdrop[4];

class ShipScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override;
  // Its backdrop quad covers the new viewport.
  int Reattach(IDirect3DDevice7* newDevice) override;
  int Update(float time) override;
  int Render() override;
  int LoadMeshes() override;
  int LoadSplines() override;

 protected:
  std::unique_ptr<CameraSpline> posSpline;
  std::unique_ptr<CameraSpline> targetSpline;
  std::unique_ptr<CameraSpline> upSpline;
  // Until LoadMeshes has found it (or when the mesh is missing) the arrays stay null and the
  // counts 0, so the scene runs and draws nothing of the ship.
  std::unique_ptr<MeshFile> shipMesh;
  DWORD shipVertexCount = 0;
  MeshVertex* shipVertices = nullptr;  // texture coordinates rewritten every frame
  DWORD shipIndexCount = 0;
  WORD* shipIndices = nullptr;
};

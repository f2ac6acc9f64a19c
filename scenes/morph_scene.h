#pragma once
// A chrome shape flowing from sphere to cube, back, to a tall spindle and back while it
// tumbles, between a glass floor and ceiling that scroll, seen from a camera circling it.

#include <memory>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "scenes/scene.h"

// Spline time, morph phase and texture scroll: advances by a fixed step per rendered frame.
extern float MorphClock;

class MorphScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override;
  int Update(float time) override;
  int Render() override;
  int LoadMeshes() override;
  int LoadSplines() override;

 protected:
  Matrix4 roomWorld = IDENTITY_MATRIX;
  Matrix4 shapeWorld = IDENTITY_MATRIX;
  std::unique_ptr<CameraSpline> posSpline;
  std::unique_ptr<CameraSpline> targetSpline;
  std::unique_ptr<CameraSpline> upSpline;
  MeshVertex roomVertices[8] = {};  // floor, then ceiling: two four-vertex strips
  // Until LoadMeshes has found them (or when a mesh is missing) the arrays stay null and the
  // counts 0, so the scene runs and draws nothing of them.
  std::unique_ptr<MeshFile> shapeGroupMesh;  // the three morph sources; never drawn
  std::unique_ptr<MeshFile> shapeMesh;
  DWORD shapeVertexCount = 0;              // the drawn shape's own count
  DWORD morphVertexCount = 0;              // what the drawn shape and all three sources hold
  MeshVertex* shapeVertices = nullptr;     // the morph result
  MeshVertex* morphCube = nullptr;
  MeshVertex* morphSphere = nullptr;       // the rest shape
  MeshVertex* morphSpindle = nullptr;
  DWORD shapeIndexCount = 0;
  WORD* shapeIndices = nullptr;
};

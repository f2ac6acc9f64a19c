#pragma once
// A lit stone circle on a square floor with two glass layers sliding over it, a vast glass
// canopy turning overhead and a chrome winged figure turning the other way in the middle; the
// camera walks round and through the circle on a closed path.

#include <memory>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "scenes/scene.h"

// The time at which the three tracks are read and the floor's slide: advances by a fixed step
// per rendered frame.
extern float HengeClock;
extern D3DLIGHT7 HengeLight;

class HengeScene : public Scene {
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
  Matrix4 canopyWorld = IDENTITY_MATRIX;
  Matrix4 groundWorld = IDENTITY_MATRIX;  // the stones and the floor stay where they were built
  Matrix4 figureWorld = IDENTITY_MATRIX;
  std::unique_ptr<MeshFile> hengeMesh;
  D3DLIGHT7 frontLight = {};
  // Stone floor, then the two glass layers one and two units above it; four strip vertices each.
  MeshVertex floorVertices[12] = {};
  // Until LoadMeshes has found them (or when a mesh is missing) the arrays stay null and the
  // counts 0, so the scene runs and draws nothing of them.
  std::unique_ptr<MeshFile> canopyMesh;
  DWORD canopyVertexCount = 0;
  MeshVertex* canopyVertices = nullptr;
  DWORD canopyIndexCount = 0;
  WORD* canopyIndices = nullptr;
  std::unique_ptr<MeshFile> figureMesh;
  DWORD figureVertexCount = 0;
  MeshVertex* figureVertices = nullptr;  // texture coordinates rewritten every frame
  DWORD figureIndexCount = 0;
  WORD* figureIndices = nullptr;
};

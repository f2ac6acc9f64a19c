#pragma once
// The maker's glass logo before a metal structure and a full-screen glass picture, with the
// camera sweeping round them on a closed path.

#include <memory>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "scenes/scene.h"

// The time at which the three tracks are read: advances by a fixed step per rendered frame.
extern float LogoClock;
extern ScreenVertex LogoBackdrop[4];

class LogoScene : public Scene {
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
  std::unique_ptr<MeshFile> behindMesh;
  DWORD behindVertexCount = 0;
  MeshVertex* behindVertices = nullptr;
  DWORD behindIndexCount = 0;
  WORD* behindIndices = nullptr;
  std::unique_ptr<MeshFile> logoMesh;
  DWORD logoVertexCount = 0;
  MeshVertex* logoVertices = nullptr;
  DWORD logoIndexCount = 0;
  WORD* logoIndices = nullptr;
};

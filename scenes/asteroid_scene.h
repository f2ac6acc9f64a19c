#pragma once
// A chrome asteroid spinning before a full-screen picture, seen from a camera that sinks to
// it, waits, then drifts up and away.

#include <memory>

#include "assets/mesh_file.h"
#include "scenes/scene.h"

// Frame clock of the camera move: advances by a fixed step per rendered frame.
extern float AsteroidClock;
extern D3DLIGHT7 AsteroidLight;
extern ScreenVertex AsteroidBackdrop[4];

class AsteroidScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override;
  // Its backdrop quad covers the new viewport.
  int Reattach(IDirect3DDevice7* newDevice) override;
  int Update(float time) override;
  int Render() override;
  int LoadMeshes() override;

 protected:
  Matrix4 asteroidWorld = IDENTITY_MATRIX;
  float cameraHeight = 360.0f;
  std::unique_ptr<MeshFile> astroMesh;
  DWORD asteroidVertexCount = 0;
  MeshVertex* asteroidVertices = nullptr;  // texture coordinates rewritten every frame
  DWORD asteroidIndexCount = 0;
  WORD* asteroidIndices = nullptr;
};

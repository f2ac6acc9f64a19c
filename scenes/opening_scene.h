#pragma once
// The first scene: a chrome ring turning in front of a huge wobbling backdrop, both added
// onto black.

#include <cstdint>
#include <memory>

#include "assets/mesh_file.h"
#include "scenes/scene.h"

// Phase of the backdrop's wobble: advances by a fixed step per rendered frame.
extern float OpeningClock;

class OpeningScene : public Scene {
 public:
  OpeningScene();

  int Activate(IDirect3DDevice7* activeDevice) override;
  int Update(float time) override;
  int Render() override;
  int LoadMeshes() override;

 protected:
  // Until LoadMeshes has found them (or when a mesh is missing) the arrays stay null and
  // the counts 0, so the scene runs and draws nothing of them.
  // The mesh files live as long as the scene, which is as long as the run.
  std::unique_ptr<MeshFile> backdropGroupMesh;  // the three morph sources; never drawn
  std::unique_ptr<MeshFile> backdropMesh;
  // The backdrop carried on past its edges, drawn in its place when a view wider than 4:3 would
  // reach them as it turns; its first vertices are the backdrop's and wobble with them.
  std::unique_ptr<MeshFile> wideBackdropMesh;
  MeshVertex* wideBackdropVertices = nullptr;
  DWORD backdropVertexCount = 0;
  MeshVertex* backdropVertices = nullptr;  // the drawn backdrop: the morph result
  MeshVertex* backdropShapeA = nullptr;
  MeshVertex* backdropShapeB = nullptr;  // the rest shape
  MeshVertex* backdropShapeC = nullptr;
  std::unique_ptr<MeshFile> torusMesh;
  DWORD torusVertexCount = 0;
  MeshVertex* torusVertices = nullptr;  // texture coordinates rewritten every frame
  DWORD torusIndexCount = 0;
  WORD* torusIndices = nullptr;
  Matrix4 torusWorld = IDENTITY_MATRIX;
  Matrix4 backdropWorld = IDENTITY_MATRIX;

 private:
  // Whether this frame draws the backdrop carried on past its edges, and so wobbles it alone.
  bool WideBackdropShown() const;
};

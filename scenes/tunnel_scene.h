#pragma once
// A flight down a long metal tunnel on three camera tracks, with a white light riding just
// ahead of the camera and a red one far down the tunnel where the flight climbs.

#include <memory>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "scenes/scene.h"

// The time at which the three tracks are read: advances by a fixed step per rendered frame.
extern float TunnelClock;
extern D3DLIGHT7 TunnelCameraLight;

class TunnelScene : public Scene {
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
  std::unique_ptr<MeshFile> tunnelMesh;
};

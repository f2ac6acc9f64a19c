#pragma once
// Plots of a camera path (eye, target and up tracks) in three orthographic views, over the
// silhouette of the scene's meshes.

#include <string>
#include <vector>

#include "assets/camera_spline.h"
#include "tools/assets_sheet/canvas.h"
#include "tools/assets_sheet/mesh_views.h"

namespace sheet {

struct CameraPath {
  int number = 0;  // the n of POSn, TARGETn, UPVECn
  CameraSpline eye, target, up;
};

// What looks wrong about a path: an eye that reaches its target, or an up vector that is zero or
// along the line of sight (the view then has no defined roll).
std::vector<std::string> CheckCameraPath(const CameraPath& path);

// Top (x across, z up the page), side (z across, y up) and front (x across, y up) views of the
// eye path over one loop of its track and the target path over one loop of its own, with the keys
// numbered, lines of sight, up-vector ticks and the scenery's silhouette behind.
Canvas PlotCameraPath(const CameraPath& path, const std::vector<MeshPart>& scenery, const std::string& sceneryName,
                      const std::vector<std::string>& problems);

}  // namespace sheet

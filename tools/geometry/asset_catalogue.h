#pragma once
// What the demo embeds from this generator: seventeen X files and eighteen camera tracks, under
// the resource names the program asks for.

#include <string>
#include <vector>

#include "tools/geometry/camera_tracks.h"
#include "tools/geometry/mesh.h"

namespace geometry {

struct MeshAsset {
  std::string storedName;  // "BACK_GRP": written as meshes/BACK_GRP.x
  XFile file;
};

std::vector<MeshAsset> BuildMeshAssets();

// Writes meshes/<NAME>.x and tracks/<NAME>.txt under `directory`. False, with a message on
// standard error, when an asset cannot be made or written.
bool WriteAssets(const std::string& directory);

}  // namespace geometry

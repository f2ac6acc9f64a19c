// velmora-geometrygen OUTDIR: writes the demo's meshes and camera tracks.
#include <cstdio>

#include "tools/geometry/asset_catalogue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora-geometrygen OUTDIR\n");
    return 2;
  }
  return geometry::WriteAssets(argv[1]) ? 0 : 1;
}

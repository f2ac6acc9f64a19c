#pragma once
// The demo's meshes, each built by a function of its own. Every builder is deterministic.

#include "tools/geometry/mesh.h"

namespace geometry {

// Opening scene: the 13 x 13 backdrop patch in the x-z plane (x -120..120, z -90..90) and its
// two in-plane distortions, all with the same vertex order.
enum class PatchShape { Swirled, Rest, Rippled };
Mesh BuildBackdropPatch(PatchShape shape, const char* name, const char* texture);
// The rest patch carried on three cells past every edge (x -180..180, z -135..135, 361
// vertices), for views wider than 4:3: its first 169 vertices are the patch's in the patch's
// order, and its texture is the patch's picture with a quarter of its size more on every side.
Mesh BuildWideBackdrop(const char* name, const char* texture);
// The transform, as stored in the file, that stands the patch upright facing -z.
void StoreUprightTransform(double matrix[16]);

Mesh BuildStarTorus();   // "Torus01" of "Star": 36 x 8 with a seam, 324 vertices
Mesh BuildRingOne();     // the unnamed ring of "Ring1": closed 24 x 12
// The ring and its two distorted forms of "Rg_Grp" / "Rg", closed 40 x 14, same vertex order.
enum class RingShape { Large, Flat, Tall };
Mesh BuildMorphRing(RingShape shape, const char* name);

Mesh BuildTunnel();      // 178 flat panels along +z to the shaft at z = 6100
Mesh BuildCanopy();      // "Nebula1": the curved 13 x 13 sheet
Mesh BuildDevilMosaic(); // "Devil1": shards of the picture in the plane z = 0

// "Knot" and "Knot_Grp": a cube of edge 100, a sphere of radius 50 and a spindle, same order.
enum class MorphShape { Cube, Sphere, Spindle };
Mesh BuildMorphShape(MorphShape shape, const char* name);
Mesh BuildAsteroid();

Mesh BuildHenge();
Mesh BuildFigure();
Mesh BuildShip();
Mesh BuildStructure();   // "Behind"
Mesh BuildLogo();        // "KestLicht"

}  // namespace geometry

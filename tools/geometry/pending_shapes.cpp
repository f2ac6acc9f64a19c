// Temporary stand-ins while the remaining shapes are built.
#include "tools/geometry/shapes.h"

namespace geometry {
Mesh BuildStructure() { Mesh m; m.materials.push_back({}); return m; }
Mesh BuildLogo() { Mesh m; m.materials.push_back({}); return m; }
}  // namespace geometry

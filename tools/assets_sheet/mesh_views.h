#pragma once
// Mesh files drawn through the software device: lit, textured from the generated pictures, framed
// from their bounding box.

#include <string>
#include <vector>

#include "assets/mesh_file.h"
#include "platform/d3d/direct3d.h"
#include "tools/assets_sheet/canvas.h"
#include "tools/assets_sheet/picture_set.h"
#include "tools/offscreen/offscreen_device.h"

namespace sheet {

// A mesh node with the product of its enclosing frames' transforms, as the program draws it
// under an identity world matrix.
struct MeshPart {
  const MeshObject* node;
  Matrix4 world;
};

struct Bounds {
  Vec3 min{1e30f, 1e30f, 1e30f};
  Vec3 max{-1e30f, -1e30f, -1e30f};
  bool Empty() const { return min.x > max.x; }
  void Add(const Vec3& point);
};

std::vector<MeshPart> CollectMeshParts(const MeshFile& file);
Vec3 Transform(const Vec3& point, const Matrix4& world);
Bounds PartBounds(const std::vector<MeshPart>& parts);

// Where the camera looks from: a direction from the eye towards the centre of the bounds.
struct ViewAngle {
  const char* name;
  Vec3 direction;
};

// The triangle edges, orthographic along the box's thinnest axis (so a flat patch is seen face
// on), on a picture of width × height; `seenAlong` names that axis.
Canvas Wireframe(const std::vector<MeshPart>& parts, const Bounds& bounds, int width, int height,
                 const char** seenAlong);

class MeshStudio {
 public:
  explicit MeshStudio(const std::vector<Picture>& pictures) : pictures_(pictures) {}
  ~MeshStudio();
  MeshStudio(const MeshStudio&) = delete;
  MeshStudio& operator=(const MeshStudio&) = delete;

  // The device and its target of width × height (XRGB8888 and a 32-bit depth buffer).
  HRESULT Create(int width, int height);
  // The parts lit by two point lights, opaque meshes first and translucent ones blended after;
  // counter-clockwise faces culled unless bothFaces.
  Canvas Render(const std::vector<MeshPart>& parts, const Bounds& bounds, const ViewAngle& angle,
                bool bothFaces);

 private:
  IDirectDrawSurface7* TextureFor(const std::string& name);
  void DrawBackdrop();
  void DrawParts(const std::vector<MeshPart>& parts, int pass);

  const std::vector<Picture>& pictures_;
  std::vector<std::pair<std::string, IDirectDrawSurface7*>> textures_;
  int width_ = 0, height_ = 0;
  OffscreenDevice offscreen_;
};

}  // namespace sheet

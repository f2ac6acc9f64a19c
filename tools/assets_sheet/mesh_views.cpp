/*
 * Turns a mesh file's node tree into pictures, either as a wireframe drawn on a Canvas or as a lit
 * view drawn through a Direct3D 7 device. CollectMeshParts flattens the tree into nodes with world
 * matrices, PartBounds measures them, and both kinds of picture are framed from that box. The
 * parts point into the MeshFile, so it must outlive them. MeshStudio needs Create before Render;
 * it keeps its textures from one picture to the next, while Render sets up camera, lights and
 * states again each time.
 */
#include "tools/assets_sheet/mesh_views.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ddraw/pixel_format.h"
#include "render/vertex_types.h"
#include "tools/assets_sheet/vector_math.h"

namespace sheet {

namespace {

constexpr float kFieldOfView = std::numbers::pi_v<float> / 4.0f;

// Walks siblings in the loop and goes down to children by recursion, so the depth of calls follows
// the depth of the tree and not the number of siblings.
void CollectInto(const MeshObject* node, const Matrix4& enclosing, std::vector<MeshPart>& parts) {
  for (; node; node = node->nextSibling.get()) {
    // A mesh node takes the enclosing matrix alone: its own transform is not applied and its
    // children are not visited.
    if (node->hasMesh) {
      parts.push_back({node, enclosing});
    } else if (node->firstChild) {
      Matrix4 world;
      // A frame's transform reaches what lies below it, not its siblings, which go on with the
      // unchanged enclosing matrix.
      MultiplyMatrix(world, node->transform, enclosing);
      CollectInto(node->firstChild.get(), world, parts);
    }
  }
}

// Sets the diffuse and specular colours after InitLight so that these values stand; black specular
// means the light adds no highlights.
D3DLIGHT7 PointLight(const Vec3& position, float red, float green, float blue) {
  D3DLIGHT7 light;
  InitLight(light, D3DLIGHT_POINT, position.x, position.y, position.z);
  light.dcvDiffuse = D3DCOLORVALUE{red, green, blue, 0.0f};
  light.dcvSpecular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
  return light;
}

}  // namespace

// Empty bounds start with min at 1e30 and max at -1e30, so the first point becomes both corners.
void Bounds::Add(const Vec3& p) {
  min = Vec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  max = Vec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// Treats the point as a row vector with w = 1, so the translation sits in the fourth row. The
// fourth column is ignored, which suits affine matrices but not projections.
Vec3 Transform(const Vec3& p, const Matrix4& m) {
  return Vec3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
              p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

std::vector<MeshPart> CollectMeshParts(const MeshFile& file) {
  std::vector<MeshPart> parts;
  Matrix4 identity;
  SetIdentity(identity);
  if (file.root) CollectInto(file.root.get(), identity, parts);
  return parts;
}

// Measures each vertex, whether or not a triangle uses it. Points that are not finite are left
// out, since one of them would spoil the framing; with no usable point the result stays Empty.
Bounds PartBounds(const std::vector<MeshPart>& parts) {
  Bounds bounds;
  for (const MeshPart& part : parts)
    for (DWORD i = 0; i < part.node->vertexCount; ++i) {
      const MeshVertex& v = part.node->vertices[i];
      const Vec3 p = Transform(Vec3(v.x, v.y, v.z), part.world);
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) bounds.Add(p);
    }
  return bounds;
}

Canvas Wireframe(const std::vector<MeshPart>& parts, const Bounds& bounds, int width, int height,
                 const char** seenAlong) {
  Canvas picture(width, height, Colour(16, 18, 23));
  // For sizes 4, 1 and 6 in x, y and z, y is thinnest, so x runs across the page and z up it. On a
  // tie z is chosen first, then x.
  const Vec3 size = Subtract(bounds.max, bounds.min);
  // Across and up the page: the two larger axes; x before z across, y before z up.
  int along = 1;
  if (size.z <= size.x && size.z <= size.y) along = 2;
  else if (size.x <= size.y && size.x <= size.z) along = 0;
  static const char* const kAlong[3] = {"x", "y", "z"};
  // The names are static strings, so the caller may keep the pointer; passing null skips this.
  if (seenAlong) *seenAlong = kAlong[along];
  const int across = along == 0 ? 2 : 0, up = along == 1 ? 2 : 1;
  const auto component = [](const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  // The lower limit avoids a division by zero when the box has no extent along an axis.
  const float spanAcross = std::max(component(size, across), 1e-6f), spanUp = std::max(component(size, up), 1e-6f);
  // Leaves 12 pixels free on each side and takes the smaller scale to keep proportions. A box of 2
  // by 3 on 400 by 300 pixels allows 188 and 92, so 92 is used.
  const float scale = std::min((width - 24) / spanAcross, (height - 24) / spanUp);
  const float centreAcross = component(bounds.min, across) + spanAcross * 0.5f;
  const float centreUp = component(bounds.min, up) + spanUp * 0.5f;
  for (const MeshPart& part : parts) {
    const MeshObject& node = *part.node;
    std::vector<float> xs(node.vertexCount), ys(node.vertexCount);
    for (DWORD i = 0; i < node.vertexCount; ++i) {
      const MeshVertex& v = node.vertices[i];
      const Vec3 p = Transform(Vec3(v.x, v.y, v.z), part.world);
      xs[i] = width * 0.5f + (component(p, across) - centreAcross) * scale;
      // Subtracts because rows count downwards while the up axis grows upwards.
      ys[i] = height * 0.5f - (component(p, up) - centreUp) * scale;
    }
    // Indices left over after the last whole triangle are ignored.
    for (DWORD i = 0; i + 2 < node.indexCount; i += 3) {
      const WORD* t = node.indices.get() + i;
      // Indices come from the mesh data, so they are checked before they are used to read xs and
      // ys.
      if (t[0] >= node.vertexCount || t[1] >= node.vertexCount || t[2] >= node.vertexCount) continue;
      // An edge shared by two triangles is drawn twice, so it comes out stronger than an outer
      // edge: two layers at 0.45 cover about 0.70.
      for (int k = 0; k < 3; ++k)
        picture.Line(xs[t[k]], ys[t[k]], xs[t[(k + 1) % 3]], ys[t[(k + 1) % 3]], Colour(150, 200, 255), 0.45f);
    }
  }
  return picture;
}

MeshStudio::~MeshStudio() {
  // Runs before the members are destroyed, so the textures are released while offscreen_ still
  // exists.
  for (auto& texture : textures_) ReleaseAndClear(texture.second);
}

HRESULT MeshStudio::Create(int width, int height) {
  // Render sizes its picture and reads the target back by these values, so they must match the
  // size given to the device.
  width_ = width;
  height_ = height;
  return offscreen_.Create(width, height, PixelFormat::Xrgb8888, PixelFormat::Depth32);
}

// The cache holds the reference and the destructor releases it; callers merely borrow the pointer.
// Names are compared without regard to case.
IDirectDrawSurface7* MeshStudio::TextureFor(const std::string& name) {
  for (const auto& texture : textures_)
    if (strcasecmp(texture.first.c_str(), name.c_str()) == 0) return texture.second;
  const Picture* picture = FindPicture(pictures_, name);
  IDirectDrawSurface7* surface = nullptr;
  if (picture && SUCCEEDED(offscreen_.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, picture->pixels.Width(),
                                                    picture->pixels.Height(), PixelFormat::Xrgb8888, &surface))) {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    if (SUCCEEDED(surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr))) {
      for (int y = 0; y < picture->pixels.Height(); ++y) {
        // The surface's pitch is in bytes and may exceed four times the width, so each row's start
        // is computed from it.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(description.lpSurface) +
                                                     static_cast<std::ptrdiff_t>(y) * description.lPitch);
        // Canvas pixels and Xrgb8888 have the same layout, so rows are copied without conversion.
        std::copy_n(picture->pixels.Row(y), picture->pixels.Width(), row);
      }
      surface->Unlock(nullptr);
    }
  }
  // Names without a picture are stored with null as well, so they are searched for just once.
  textures_.emplace_back(name, surface);
  return surface;
}

// Must run inside the scene and before the meshes, because it paints over the whole target. It
// leaves lighting, culling and depth testing off, and Render sets them again afterwards.
void MeshStudio::DrawBackdrop() {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  const D3DCOLOR top = 0xFF3A4150, bottom = 0xFF14161C;
  // Strip order is bottom left, top left, bottom right, top right; the device blends the two
  // colours between the rows of corners.
  const ScreenVertex backdrop[4] = {
      {0.0f, h, 0.999f, 1.0f, bottom, 0, 0.0f, 0.0f},
      {0.0f, 0.0f, 0.999f, 1.0f, top, 0, 0.0f, 0.0f},
      {w, h, 0.999f, 1.0f, bottom, 0, 0.0f, 0.0f},
      {w, 0.0f, 0.999f, 1.0f, top, 0, 0.0f, 0.0f},
  };
  IDirect3DDevice7* device = offscreen_.Device();
  // With depth off nothing is written to the depth buffer either, so the backdrop cannot hide a
  // mesh.
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  // Unbinds whatever texture the previous picture's last mesh left behind.
  device->SetTexture(0, nullptr);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, SCREEN_VERTEX_FORMAT, backdrop, 4, 0);
}

// Draws the nodes whose translucent value equals pass; Render calls it with 0 for opaque and then
// 1 for blended ones.
void MeshStudio::DrawParts(const std::vector<MeshPart>& parts, int pass) {
  IDirect3DDevice7* device = offscreen_.Device();
  for (const MeshPart& part : parts) {
    const MeshObject& node = *part.node;
    if (node.translucent != pass) continue;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &part.world);
    // Groups follow one another in the index array: with counts of 30 and 12, the second starts at
    // index 30.
    DWORD offset = 0;
    for (DWORD g = 0; g < node.materialCount && g < MESH_MAX_MATERIALS; ++g) {
      const MaterialGroup& group = node.materials[g];
      if (group.indexCount == 0) continue;
      // Unknown or missing names draw untextured, as the program does.
      device->SetTexture(0, group.textureName[0] ? TextureFor(group.textureName) : nullptr);
      device->SetMaterial(&group.material);
      // A group reaching past the index array is not drawn, but its count is still added below, so
      // later groups do not shift onto its indices.
      if (offset + group.indexCount <= node.indexCount)
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, node.vertices.get(), node.vertexCount,
                                     node.indices.get() + offset, group.indexCount, 0);
      offset += group.indexCount;
    }
  }
}

Canvas MeshStudio::Render(const std::vector<MeshPart>& parts, const Bounds& bounds, const ViewAngle& angle,
                          bool bothFaces) {
  Canvas picture(width_, height_);
  IDirect3DDevice7* device = offscreen_.Device();
  // Without a device the caller gets a black picture of the stored size.
  if (!device) return picture;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->BeginScene();
  DrawBackdrop();

  // Empty bounds give nothing to aim the camera at, so the picture shows just the backdrop.
  if (!bounds.Empty()) {
    const Vec3 centre = Scale(Add(bounds.min, bounds.max), 0.5f);
    // Half the box's diagonal; the lower limit keeps the near and far planes apart when the box is
    // a single point.
    const float radius = std::max(0.5f * Length(Subtract(bounds.max, bounds.min)), 1e-3f);
    const Vec3 forward = Normalized(angle.direction);
    // Looking nearly straight up or down, the y axis is almost parallel to the view and the cross
    // product would shrink towards zero, so z serves as the hint.
    const Vec3 upHint = std::fabs(forward.y) > 0.95f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 right = Normalized(Cross(upHint, forward));
    // Both inputs are unit vectors at right angles, so the result already has length 1.
    const Vec3 up = Cross(forward, right);
    // Back off until all eight corners of the box are inside the picture, with a little margin.
    const float tanVertical = std::tan(kFieldOfView / 2.0f) * 0.92f;
    // The field of view is the vertical one, so the horizontal tangent grows with the picture's
    // width.
    const float tanHorizontal = tanVertical * static_cast<float>(width_) / static_cast<float>(height_);
    float distance = 1e-3f;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 p(corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                   corner & 4 ? bounds.max.z : bounds.min.z);
      const Vec3 offset = Subtract(p, centre);
      const float depth = Dot(offset, forward);
      // A corner fits when its sideways offset is at most the tangent times (distance + depth).
      // For a cube of side 2 seen face on in a square picture, a near corner has offset 1 and
      // depth -1: 1 / 0.381 + 1 gives about 3.62. The last term keeps the eye outside the box.
      distance = std::max({distance, std::fabs(Dot(offset, right)) / tanHorizontal - depth,
                           std::fabs(Dot(offset, up)) / tanVertical - depth, radius * 0.05f + depth});
    }
    const Vec3 eye = Subtract(centre, Scale(forward, distance));
    Matrix4 view, projection;
    BuildLookAt(view, eye, centre, upHint);
    // The planes enclose the sphere around the box with a tenth to spare: distance 3.62 and radius
    // 1.73 give about 1.72 and 5.53. The 1 percent limit keeps the near plane positive when the
    // eye is inside that sphere.
    BuildProjection(projection, kFieldOfView, static_cast<float>(height_) / static_cast<float>(width_),
                    std::max(distance - radius * 1.1f, distance * 0.01f), distance + radius * 1.1f);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    // A key light above and to the left of the camera, a cool fill from the right and behind.
    const D3DLIGHT7 key =
        PointLight(Add(eye, Add(Scale(up, radius * 1.6f), Scale(right, -radius * 1.2f))), 0.95f, 0.93f, 0.88f);
    // Both lights are placed in multiples of radius, so small and large meshes are lit from the
    // same relative positions.
    const D3DLIGHT7 fill = PointLight(Add(centre, Add(Scale(right, radius * 3.0f), Scale(forward, radius * 1.5f))),
                                      0.30f, 0.34f, 0.42f);
    device->SetLight(0, &key);
    device->LightEnable(0, TRUE);
    device->SetLight(1, &fill);
    device->LightEnable(1, TRUE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00383838);
    // World matrices that scale would also change the length of the normals, and with it the
    // brightness.
    device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, bothFaces ? D3DCULL_NONE : D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Opaque parts come first so that their depth hides translucent surfaces behind them and their
    // colours are there to blend with.
    DrawParts(parts, 0);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawParts(parts, 1);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  }
  // The scene must be ended before the target is locked and read.
  device->EndScene();

  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  IDirectDrawSurface7* target = offscreen_.Target();
  if (SUCCEEDED(target->Lock(nullptr, &description, DDLOCK_WAIT, nullptr))) {
    // The layout is taken from the locked surface, so the read-back does not assume the format
    // asked for in Create.
    const PixelFormat format = ClassifyPixelFormat(description.ddpfPixelFormat);
    for (int y = 0; y < height_; ++y) {
      UnpackRow(format, static_cast<std::uint8_t*>(description.lpSurface) + static_cast<std::ptrdiff_t>(y) * description.lPitch,
                picture.Row(y), width_);
      // Clears the unused top byte, leaving pixels in the same form that Colour makes.
      for (int x = 0; x < width_; ++x) picture.Row(y)[x] &= 0x00FFFFFF;
    }
    target->Unlock(nullptr);
  }
  return picture;
}

}  // namespace sheet

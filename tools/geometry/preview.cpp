// velmora-geometry-preview OUTDIR [NAME...]: draws every mesh of the catalogue from the front,
// the side, above and at an angle, shaded by its normals, into OUTDIR/<NAME>.ppm.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/geometry/asset_catalogue.h"

using namespace geometry;

namespace {

constexpr int kPanel = 420;

// Colour and depth share one row-major index, y * width + x, with three bytes per pixel in rgb.
// The background is dark grey (24), and depth starts at 1e300 so that the first surface to reach a
// pixel is always nearer.
struct Image {
  int width, height;
  std::vector<unsigned char> rgb;
  std::vector<double> depth;
  Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w * h * 3), 24), depth(static_cast<std::size_t>(w * h), 1e300) {}
};

struct View {
  Vec right, up, forward, eye;
  bool perspective;
};

// Subtracting the part of upHint that lies along the view leaves an up at right angles to it, so
// upHint must not be parallel to the view direction. Cross(u, f) gives a left-handed frame:
// looking along +z with y up, right is (0,1,0) x (0,0,1) = +x.
View MakeView(Vec eye, Vec target, Vec upHint, bool perspective) {
  const Vec f = Normalized(target - eye);
  const Vec u = Normalized(upHint - f * Dot(upHint, f));
  return {Cross(u, f), u, f, eye, perspective};
}

// Software rasteriser for one panel whose top left pixel is (ox, oy). Vertices are projected once,
// then each face is filled as a fan of triangles with a depth test. Nothing is culled by winding,
// so wrongly turned surfaces stay visible. `normals` must hold an entry for each vertex of the
// mesh.
void DrawMesh(Image& image, int ox, int oy, const Mesh& mesh, const std::vector<Vec>& normals, const View& view,
              const Bounds& bounds) {
  const Vec centre = (bounds.min + bounds.max) * 0.5;
  const double radius = std::max(1e-6, Length(bounds.max - bounds.min) * 0.5);
  struct P {
    double x, y, z;
  };
  std::vector<P> projected;
  for (const Vec& p : mesh.positions) {
    const Vec d = p - view.eye;
    double x = Dot(d, view.right), y = Dot(d, view.up), z = Dot(d, view.forward);
    // Without perspective, the bounding radius spans 0.46 * 420 = 193 pixels, inside the half
    // panel of 210. With perspective, a point whose sideways offset is 0.45 of its depth lands at
    // the same 193 pixels.
    double scale = kPanel * 0.46 / radius;
    if (view.perspective) scale = kPanel * 0.46 / (0.45 * std::max(z, 1e-3));
    else { x -= Dot(centre - view.eye, view.right); y -= Dot(centre - view.eye, view.up); }
    // y is subtracted because image rows run downwards.
    projected.push_back({ox + kPanel / 2 + x * scale, oy + kPanel / 2 - y * scale, z});
  }
  const Vec light = Normalized(view.up * 0.6 - view.forward + view.right * 0.3);
  for (const Face& face : mesh.faces) {
    for (std::size_t k = 1; k + 1 < face.corners.size(); ++k) {
      const std::uint32_t ids[3] = {face.corners[0], face.corners[k], face.corners[k + 1]};
      const P a = projected[ids[0]], b = projected[ids[1]], c = projected[ids[2]];
      // A triangle with a corner behind the eye or less than one unit in front of it is dropped
      // whole, as there is no clipping.
      if (view.perspective && (a.z < 1 || b.z < 1 || c.z < 1)) continue;
      // Twice the signed area. Dividing the weights by it makes them positive inside the triangle
      // for either winding; slivers near zero are skipped before that division.
      const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      if (std::fabs(area) < 1e-12) continue;
      // The box is clamped to this panel, not to the image, so a mesh can't spill into its
      // neighbours.
      const int x0 = std::max(ox, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
      const int x1 = std::min(ox + kPanel - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
      const int y0 = std::max(oy, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
      const int y1 = std::min(oy + kPanel - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const double px = x + 0.5, py = y + 0.5;
          // Barycentric weights at the pixel's centre. For a (0,0), b (4,0), c (0,4) and pixel
          // (1,1), the area is 16 and the weights are 0.25, 0.375 and 0.375; a negative one means
          // outside.
          const double w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
          const double w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
          const double w2 = 1 - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          const double z = w0 * a.z + w1 * b.z + w2 * c.z;
          const std::size_t at = static_cast<std::size_t>(y * image.width + x);
          if (z >= image.depth[at]) continue;
          image.depth[at] = z;
          Vec n = Normalized(normals[ids[0]] * w0 + normals[ids[1]] * w1 + normals[ids[2]] * w2);
          // Judged by the normal, not the winding: a normal pointing away from the viewer is
          // flipped for lighting and painted orange instead of blue.
          const bool back = Dot(n, view.forward) > 0;
          if (back) n = n * -1.0;
          const double lit = 0.18 + 0.82 * std::max(0.0, Dot(n, light));
          // Darkens a thin line along triangle edges, fan diagonals included. With legs of 40
          // pixels the root is 40, so weights under 0.015 count, about 0.6 pixel from a leg.
          const double edge = std::min({w0, w1, w2}) * std::sqrt(std::fabs(area)) < 0.6 ? 0.75 : 1.0;
          const double r = back ? 0.85 : 0.55, g = back ? 0.45 : 0.75, bl = back ? 0.35 : 0.95;
          image.rgb[at * 3 + 0] = static_cast<unsigned char>(255 * std::min(1.0, lit * r * edge));
          image.rgb[at * 3 + 1] = static_cast<unsigned char>(255 * std::min(1.0, lit * g * edge));
          image.rgb[at * 3 + 2] = static_cast<unsigned char>(255 * std::min(1.0, lit * bl * edge));
        }
      }
    }
  }
}

// Normals as the program's loader sees them: the file's when it has one per vertex, else its own.
std::vector<Vec> LoadedNormals(const Mesh& mesh) {
  if (mesh.fileNormalCount == 0 || mesh.fileNormalCount == mesh.positions.size()) return mesh.normals;
  // Works on a copy because the catalogue's mesh is const and must keep its own normals.
  Mesh copy = mesh;
  copy.ComputeSmoothNormals();
  return copy.normals;
}

void Preview(const std::string& path, const Mesh& mesh) {
  Image image(kPanel * 2, kPanel * 2);
  const Bounds b = MeshBounds(mesh);
  const Vec c = (b.min + b.max) * 0.5;
  // The small addition keeps the eye off the target when the bounds shrink to a point.
  const double r = Length(b.max - b.min) * 0.5 + 1e-6;
  const std::vector<Vec> normals = LoadedNormals(mesh);
  DrawMesh(image, 0, 0, mesh, normals, MakeView(c - Vec{0, 0, 3 * r}, c, {0, 1, 0}, false), b);
  DrawMesh(image, kPanel, 0, mesh, normals, MakeView(c + Vec{3 * r, 0, 0}, c, {0, 1, 0}, false), b);
  // Looking straight down, y is the view direction itself, so z serves as the up hint.
  DrawMesh(image, 0, kPanel, mesh, normals, MakeView(c + Vec{0, 3 * r, 0}, c, {0, 0, 1}, false), b);
  DrawMesh(image, kPanel, kPanel, mesh, normals, MakeView(c + Vec{-1.3 * r, 1.0 * r, -1.9 * r}, c, {0, 1, 0}, true), b);
  // Binary mode keeps pixel bytes that equal a newline from being translated on Windows.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return;
  std::fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
  std::fwrite(image.rgb.data(), 1, image.rgb.size(), out);
  std::fclose(out);
  std::printf("%s: %zu vertices, %zu faces, %zu triangles, x %.1f..%.1f y %.1f..%.1f z %.1f..%.1f\n", path.c_str(),
              mesh.positions.size(), mesh.faces.size(), mesh.TriangleCount(), b.min.x, b.max.x, b.min.y, b.max.y,
              b.min.z, b.max.z);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmora-geometry-preview OUTDIR [NAME...]\n");
    return 2;
  }
  // With only OUTDIR given this range is empty, which selects every asset.
  const std::vector<std::string> wanted(argv + 2, argv + argc);
  for (const MeshAsset& asset : BuildMeshAssets()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), asset.storedName) == wanted.end()) continue;
    std::vector<const Mesh*> meshes;
    for (const Frame& frame : asset.file.frames)
      for (const Mesh& mesh : frame.meshes) meshes.push_back(&mesh);
    for (const Mesh& mesh : asset.file.meshes) meshes.push_back(&mesh);
    // Numbering starts at 1, frame meshes before top-level ones, and is added only when an asset
    // has several meshes.
    for (std::size_t i = 0; i < meshes.size(); ++i)
      Preview(std::string(argv[1]) + "/" + asset.storedName + (meshes.size() > 1 ? "_" + std::to_string(i + 1) : "") + ".ppm",
              *meshes[i]);
  }
  return 0;
}

/*
 * Builds and edits indexed polygon meshes. Positions, normals and texture coordinates sit in
 * parallel arrays that grow together, and faces refer to them by index, so vertices must be added
 * before the faces that use them. Normals can come from the face windings once geometry is
 * complete, either per shared index or across vertices at equal positions; both ways overwrite
 * what was stored.
 */
#include "tools/geometry/mesh.h"

#include <map>
#include <tuple>

#include "tools/geometry/det_math.h"

namespace geometry {

double Length(Vec v) { return Sqrt(Dot(v, v)); }

Vec Normalized(Vec v, Vec fallback) {
  const double length = Length(v);
  return length > 1e-12 ? v * (1.0 / length) : fallback;
}

std::uint32_t Mesh::AddVertex(Vec p, Vec n, Uv t) {
  positions.push_back(p);
  normals.push_back(n);
  uvs.push_back(t);
  return static_cast<std::uint32_t>(positions.size() - 1);
}

void Mesh::AddFace(std::vector<std::uint32_t> corners, std::uint32_t material) {
  faces.push_back(Face{std::move(corners), material});
}

// Reversal keeps the first corner in place, so 0, 1, 2, 3 becomes 0, 3, 2, 1. The corners'
// positions must already be in the mesh, since the winding is judged from them; a dot product of
// exactly zero keeps the given order.
void Mesh::AddFacing(std::vector<std::uint32_t> corners, Vec outward, std::uint32_t material) {
  Face face{corners, material};
  if (Dot(FaceNormal(face), outward) < 0) {
    for (std::size_t i = 1, j = corners.size() - 1; i < j; ++i, --j) std::swap(corners[i], corners[j]);
  }
  faces.push_back(Face{std::move(corners), material});
}

void Mesh::Append(const Mesh& other, std::uint32_t material) {
  // Taken before the insertions: with 8 vertices present, the other mesh's corner 2 becomes 10.
  const auto base = static_cast<std::uint32_t>(positions.size());
  positions.insert(positions.end(), other.positions.begin(), other.positions.end());
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  for (const Face& face : other.faces) {
    Face copy{face.corners, material};
    for (auto& corner : copy.corners) corner += base;
    faces.push_back(std::move(copy));
  }
}

std::size_t Mesh::TriangleCount() const {
  std::size_t count = 0;
  // The size test also stops the unsigned subtraction from wrapping on faces of fewer than three
  // corners.
  for (const Face& face : faces) count += face.corners.size() >= 3 ? face.corners.size() - 2 : 0;
  return count;
}

// Sums a triangle fan from the first corner. The result is left unnormalised: its length is twice
// the area of a flat face (2 for a unit square), which weights large faces more in the vertex
// sums. Needs at least one corner.
Vec Mesh::FaceNormal(const Face& face) const {
  Vec sum;
  const Vec a = positions[face.corners[0]];
  for (std::size_t i = 1; i + 1 < face.corners.size(); ++i)
    sum = sum + Cross(positions[face.corners[i]] - a, positions[face.corners[i + 1]] - a);
  return sum;
}

void Mesh::ComputeSmoothNormals() {
  std::vector<Vec> sums(positions.size());
  for (const Face& face : faces) {
    const Vec n = FaceNormal(face);
    for (auto corner : face.corners) sums[corner] = sums[corner] + n;
  }
  for (std::size_t i = 0; i < positions.size(); ++i) normals[i] = Normalized(sums[i]);
}

void Mesh::ComputeWeldedNormals(double creaseDegrees) {
  using Key = std::tuple<double, double, double>;
  std::map<Key, std::vector<std::uint32_t>> byPosition;
  for (std::uint32_t i = 0; i < positions.size(); ++i)
    byPosition[{positions[i].x, positions[i].y, positions[i].z}].push_back(i);

  // Faces touching each vertex, with their (area-weighted) normals.
  std::vector<std::vector<Vec>> around(positions.size());
  for (const Face& face : faces) {
    const Vec n = FaceNormal(face);
    for (auto corner : face.corners) around[corner].push_back(n);
  }
  // A negative angle welds everything at a position. At 60 degrees the limit is 0.5, so a cube
  // with separate corners per face keeps hard edges, its neighbouring normals having dot product
  // 0.
  const double cosLimit = creaseDegrees < 0 ? -2.0 : Cos(creaseDegrees * kPi / 180.0);
  for (const auto& [key, group] : byPosition) {
    for (auto vertex : group) {
      // The vertex's own faces decide its direction; faces of the welded neighbours join in
      // when they lie within the crease angle of it.
      Vec own;
      for (const Vec& n : around[vertex]) own = own + n;
      const Vec ownUnit = Normalized(own);
      Vec sum;
      for (auto other : group)
        for (const Vec& n : around[other])
          if (creaseDegrees < 0 || Dot(Normalized(n), ownUnit) >= cosLimit) sum = sum + n;
      normals[vertex] = Normalized(sum, ownUnit);
    }
  }
}

void Mesh::Transform(const double m[16]) {
  for (auto& p : positions)
    p = {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
         p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
  // Normals leave out the translation in m[12] to m[14].
  for (auto& n : normals)
    n = Normalized({n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
                    n.x * m[2] + n.y * m[6] + n.z * m[10]});
}

void Mesh::Translate(Vec offset) {
  for (auto& p : positions) p = p + offset;
}

void Mesh::Scale(Vec f) {
  for (auto& p : positions) p = {p.x * f.x, p.y * f.y, p.z * f.z};
  // Dividing keeps normals perpendicular to stretched surfaces: scaling x by 2 turns (1, 1, 0)
  // towards (0.5, 1, 0). No factor may be zero.
  for (auto& n : normals) n = Normalized({n.x / f.x, n.y / f.y, n.z / f.z});
}

Bounds MeshBounds(const Mesh& mesh) {
  // Starting at the first vertex keeps the origin out of the box unless the mesh reaches it; an
  // empty mesh gives two default vectors.
  Bounds b{mesh.positions.empty() ? Vec{} : mesh.positions[0], mesh.positions.empty() ? Vec{} : mesh.positions[0]};
  for (const Vec& p : mesh.positions) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
  }
  return b;
}

Frame MakeFrame(Mesh mesh) {
  Frame frame;
  // The name must be read before the mesh is moved away.
  frame.name = std::string(kFramePrefix) + mesh.name;
  frame.meshes.push_back(std::move(mesh));
  return frame;
}

}  // namespace geometry

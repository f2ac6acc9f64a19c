#pragma once
// The geometry a generator builds: polygon meshes, their materials, and the frames of an X file.

#include <cstdint>
#include <string>
#include <vector>

namespace geometry {

struct Vec {
  double x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec operator*(double s, Vec a) { return a * s; }
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec v);
Vec Normalized(Vec v, Vec fallback = {0, 0, 1});

struct Uv {
  double u = 0, v = 0;
};

struct Face {
  std::vector<std::uint32_t> corners;
  std::uint32_t material = 0;
};

struct Material {
  double r = 1, g = 1, b = 1, a = 1;
  double power = 0;
  double sr = 0, sg = 0, sb = 0;
  double er = 0, eg = 0, eb = 0;
  std::string texture;  // empty: no TextureFilename
};

// Winding: the device treats clockwise triangles (seen from the front) as front faces in its
// left-handed space, which is the order in which (b - a) x (c - a) points to the viewer.
struct Mesh {
  std::string name;  // empty for an unnamed mesh
  std::vector<Vec> positions;
  std::vector<Vec> normals;  // one per vertex
  std::vector<Uv> uvs;       // one per vertex
  std::vector<Face> faces;
  std::vector<Material> materials;
  // How many normals the file's MeshNormals holds; 0 means one per vertex.
  std::uint32_t fileNormalCount = 0;

  std::uint32_t AddVertex(Vec p, Vec n = {0, 1, 0}, Uv t = {});
  void AddFace(std::vector<std::uint32_t> corners, std::uint32_t material = 0);
  // Adds the polygon with its corners ordered so that it faces `outward`.
  void AddFacing(std::vector<std::uint32_t> corners, Vec outward, std::uint32_t material = 0);
  // Appends another mesh's vertices and faces (materials of `other` map onto `material`).
  void Append(const Mesh& other, std::uint32_t material = 0);

  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const;
  Vec FaceNormal(const Face& face) const;  // area-weighted, device orientation
  void ComputeSmoothNormals();             // area-weighted average of the faces at each vertex
  // As above, but vertices at the same position share their sum (seams stay smooth), and faces
  // meeting at more than `creaseDegrees` keep their edge (-1: no crease).
  void ComputeWeldedNormals(double creaseDegrees = -1);
  void Transform(const double matrix[16]);  // row vectors, as the device multiplies them
  void Translate(Vec offset);
  void Scale(Vec factors);
};

struct Bounds {
  Vec min, max;
};
Bounds MeshBounds(const Mesh& mesh);

enum class Encoding { Text, Binary };

struct Frame {
  std::string name;
  bool hasTransform = false;
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // as stored in the file
  std::vector<Mesh> meshes;
};

struct XFile {
  int minorVersion = 3;  // "xof 03" + "02" or "03"
  Encoding encoding = Encoding::Text;
  int floatBits = 32;
  std::vector<Frame> frames;   // written first, in order
  std::vector<Mesh> meshes;    // top-level meshes, written after the frames
};

// Frames hold the mesh of the same name after this prefix.
constexpr const char* kFramePrefix = "x3ds_";
Frame MakeFrame(Mesh mesh);

}  // namespace geometry

/*
 * Builds the mesh catalogue in memory and checks it against fixed expectations: names, counts,
 * textures, winding, extents and the match between meshes that are blended into each other. The
 * catalogue tests share one build through Assets(), pick a file from it with FileNamed() and
 * flatten that file into mesh pointers with MeshesOf(). The writer tests use tiny meshes made by
 * hand instead, so that the whole expected text, or each expected token, can be spelled out. The
 * catalogue is built by whichever test asks first, so the tests can run in any order or alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/geometry/asset_catalogue.h"
#include "tools/geometry/henge.h"
#include "tools/geometry/shapes.h"
#include "tools/geometry/xfile_writer.h"

namespace {

using namespace geometry;

// Built on the first call and kept until the process ends, so the references and mesh pointers
// that the tests take from it stay valid.
const std::vector<MeshAsset>& Assets() {
  static const std::vector<MeshAsset> assets = BuildMeshAssets();
  return assets;
}

const XFile& FileNamed(const std::string& name) {
  for (const MeshAsset& a : Assets())
    if (a.storedName == name) return a.file;
  // ADD_FAILURE marks the test as failed but does not leave it, so a reference must still be
  // returned. The empty file is static so that it outlives this call.
  static const XFile none;
  ADD_FAILURE() << "no asset " << name;
  return none;
}

// The pointers lead into `file`, which must outlive them. Meshes in frames come first, in frame
// order, then the meshes outside frames; tests that pick a group's member by number rely on that
// order.
std::vector<const Mesh*> MeshesOf(const XFile& file) {
  std::vector<const Mesh*> meshes;
  for (const Frame& f : file.frames)
    for (const Mesh& m : f.meshes) meshes.push_back(&m);
  for (const Mesh& m : file.meshes) meshes.push_back(&m);
  return meshes;
}

// A fileNormalCount of 0 means one normal for each vertex. Otherwise the file's count may lie
// above the vertex count, as KNOT's 2772 for 2528 vertices, or below it, as FLYGRL's 5816 for
// 6368.
std::size_t NormalCount(const Mesh& mesh) { return mesh.fileNormalCount ? mesh.fileNormalCount : mesh.VertexCount(); }

TEST(MeshCatalogue, EveryResourceHasItsHeaderNamesCountsAndTexture) {
  struct Row {
    const char* stored;
    const char* header;
    std::vector<std::string> meshes;  // frame i holds mesh i; no frames when the name is empty
    // Counts for each mesh of the file, not their sum: each of the three meshes in KNOT_GRP has
    // 2528 vertices.
    std::size_t vertices, triangles, normals;
    const char* texture;
  };
  const Row rows[] = {
      {"BACK_GRP", "xof 0303bin 0032", {"Patch01", "Patch02", "Patch03"}, 169, 288, 169, "IMAGE14.BMP"},
      {"BACK", "xof 0302txt 0064", {"Patch02"}, 169, 288, 169, "DEVIL.BMP"},
      {"BACKWIDE", "xof 0302txt 0064", {"Wide02"}, 361, 648, 361, "DEVILW.BMP"},
      {"STAR", "xof 0302txt 0064", {"Torus01"}, 324, 576, 324, "ENVI.BMP"},
      {"RING1", "xof 0303txt 0032", {""}, 288, 576, 288, "image11.bmp"},
      {"RG_GRP", "xof 0303bin 0032", {"Torus01", "Torus02", "Torus03"}, 560, 1120, 560, "DEVIL1.BMP"},
      {"RG", "xof 0302txt 0064", {"Torus02"}, 560, 1120, 560, "DEVIL1.BMP"},
      {"TUNNEL1", "xof 0303bin 0032", {""}, 712, 356, 712, "metal1.bmp"},
      {"KNOT_GRP", "xof 0303bin 0032", {"Box01", "Box02", "Box03"}, 2528, 4800, 2772, "SURFACE.BMP"},
      {"KNOT", "xof 0302txt 0064", {"Box01"}, 2528, 4800, 2772, "SURFACE.BMP"},
      {"HENGE1", "xof 0303bin 0032", {""}, 4911, 4102, 5146, "wall2.bmp"},
      {"NEBULA1", "xof 0303bin 0032", {""}, 169, 288, 169, "image15.bmp"},
      {"FLYGRL", "xof 0303bin 0032", {""}, 6368, 4410, 5816, "glass.bmp"},
      {"ASTRO", "xof 0302txt 0064", {"Asteroid"}, 1648, 3072, 1648, "SANDSHOR.JPG"},
      {"DEVIL1", "xof 0303bin 0032", {""}, 769, 308, 769, "devil1.bmp"},
      {"SHIP", "xof 0302bin 0032", {""}, 17532, 8686, 17532, "tex1.ppm"},
      {"BEHIND", "xof 0303bin 0032", {""}, 1087, 1160, 1087, "metal1.bmp"},
      {"KESTLICHT", "xof 0303bin 0032", {""}, 7018, 3348, 7060, "glass.bmp"},
  };
  // The rows have distinct names and each is looked up below, so an equal size also proves that
  // the catalogue holds no further asset and no name twice.
  ASSERT_EQ(Assets().size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    const XFile& file = FileNamed(row.stored);
    EXPECT_EQ(XFileHeader(file), row.header);
    const bool framed = !row.meshes[0].empty();
    // These size checks are ASSERTs because the loop below indexes the frames and the row's names
    // by mesh number.
    ASSERT_EQ(file.frames.size(), framed ? row.meshes.size() : 0u);
    const std::vector<const Mesh*> meshes = MeshesOf(file);
    ASSERT_EQ(meshes.size(), row.meshes.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      const Mesh& mesh = *meshes[i];
      if (framed) {
        EXPECT_EQ(file.frames[i].name, "x3ds_" + row.meshes[i]);
      }
      EXPECT_EQ(mesh.name, row.meshes[i]);
      EXPECT_EQ(mesh.VertexCount(), row.vertices);
      EXPECT_EQ(mesh.TriangleCount(), row.triangles);
      EXPECT_EQ(mesh.uvs.size(), row.vertices);
      EXPECT_EQ(NormalCount(mesh), row.normals);
      // Makes the normals as well as reading the wanted count, since a mesh may ask for a number
      // that its faces cannot supply; `ok` is false then.
      const FileNormals normals = MakeFileNormals(mesh);
      EXPECT_TRUE(normals.ok);
      EXPECT_EQ(normals.normals.size(), row.normals);
      // Corners are indices into the vertex arrays. ASSERT stops at the first bad one instead of
      // reporting thousands.
      for (const Face& face : mesh.faces)
        for (auto corner : face.corners) ASSERT_LT(corner, row.vertices);
      ASSERT_FALSE(mesh.materials.empty());
      for (const Material& m : mesh.materials) {
        EXPECT_EQ(m.texture, row.texture);
        EXPECT_EQ(m.a, 1.0);  // nothing is drawn in the blended pass of its own accord
      }
      for (const Face& face : mesh.faces) ASSERT_LT(face.material, mesh.materials.size());
    }
  }
}

TEST(MeshCatalogue, TheShipHasFivePolygonKindsAndFiveMaterials) {
  // The vector of pointers is a temporary, but the mesh itself belongs to the catalogue, so the
  // reference stays good after this line.
  const Mesh& ship = *MeshesOf(FileNamed("SHIP"))[0];
  EXPECT_EQ(ship.faces.size(), 4423u);
  EXPECT_EQ(ship.materials.size(), 5u);
  std::map<std::size_t, int> corners;
  std::map<std::uint32_t, int> materials;
  for (const Face& f : ship.faces) ++corners[f.corners.size()], ++materials[f.material];
  // The size has to be read before the loop below: operator[] inserts a zero entry for a corner
  // count that is absent, which would make the map larger.
  EXPECT_EQ(corners.size(), 5u);
  for (std::size_t n : {3u, 4u, 5u, 6u, 8u}) EXPECT_GT(corners[n], 0) << n << " corners";
  EXPECT_EQ(materials.size(), 5u);
}

// How deep two convex polygons overlap, seen along `normal` (at most 0 when they only touch).
double OverlapAlong(const std::vector<Vec>& a, const std::vector<Vec>& b, Vec normal) {
  // Separating axis test: two convex polygons are apart exactly when some direction perpendicular
  // to one of their edges, within the plane, shows a gap between them. The result is the smallest
  // overlap over all those directions, so it starts huge and only shrinks. With a polygon that is
  // not convex the answer could be too large.
  double depth = 1e300;
  for (const std::vector<Vec>* polygon : {&a, &b})
    for (std::size_t i = 0; i < polygon->size(); ++i) {
      const Vec edge = (*polygon)[(i + 1) % polygon->size()] - (*polygon)[i];
      const Vec axis = Normalized(Cross(normal, edge), {});
      // An edge without length, or one that runs along `normal`, gives no direction to measure in.
      if (Length(axis) == 0) continue;
      auto extent = [&](const std::vector<Vec>& p) {
        // Starts inside out, so that the first corner sets both ends of the range.
        std::pair<double, double> r{1e300, -1e300};
        for (const Vec& q : p) r = {std::min(r.first, Dot(q, axis)), std::max(r.second, Dot(q, axis))};
        return r;
      };
      const auto ea = extent(a), eb = extent(b);
      // The nearer end less the farther start: ranges 0 to 3 and 2 to 5 overlap by 3 - 2 = 1,
      // while 0 to 1 and 2 to 3 give 1 - 2 = -1, a gap.
      depth = std::min(depth, std::min(ea.second, eb.second) - std::max(ea.first, eb.first));
    }
  return depth;
}

// Faces that lie within `gap` of each other's plane, turned less than 10 degrees apart, and
// overlap: the depth test cannot tell them apart, and the picture speckles where they cross.
TEST(MeshSurfaces, NoTwoFacesLieOverEachOtherInOnePlane) {
  struct Case {
    const char* stored;
    // Distance in the mesh's own units, which is why it differs from mesh to mesh.
    double gap;
  };
  for (const Case& c : {Case{"SHIP", 0.05}, Case{"TUNNEL1", 1.0}, Case{"DEVIL1", 0.5}}) {
    const Mesh& mesh = *MeshesOf(FileNamed(c.stored))[0];
    SCOPED_TRACE(c.stored);
    struct Polygon {
      std::vector<Vec> corners;
      Vec centre, normal;
      double radius = 0;
    };
    std::vector<Polygon> polygons;
    for (const Face& f : mesh.faces) {
      Polygon p;
      for (auto k : f.corners) p.corners.push_back(mesh.positions[k]), p.centre = p.centre + mesh.positions[k];
      p.centre = p.centre * (1.0 / f.corners.size());
      p.normal = Normalized(mesh.FaceNormal(f));
      // The radius of a sphere around the centre that holds every corner, for throwing out distant
      // pairs cheaply.
      for (const Vec& q : p.corners) p.radius = std::max(p.radius, Length(q - p.centre));
      polygons.push_back(p);
    }
    // How far the corners of `to` stray from the plane of `from`. It is not symmetric: a small
    // polygon can lie close to a large one's plane while the large one's corners are far from the
    // small one's.
    auto farthest = [](const Polygon& from, const Polygon& to) {
      double d = 0;
      for (const Vec& q : to.corners) d = std::max(d, std::fabs(Dot(q - from.centre, from.normal)));
      return d;
    };
    int fights = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i)
      for (std::size_t j = i + 1; j < polygons.size(); ++j) {
        const Polygon &a = polygons[i], &b = polygons[j];
        // The cheap tests go first, since the ship's 4423 faces make nearly ten million pairs.
        // Polygons whose spheres do not meet cannot overlap. The absolute value keeps pairs that
        // face opposite ways, which share a plane just as well.
        if (Length(a.centre - b.centre) > a.radius + b.radius || std::fabs(Dot(a.normal, b.normal)) < 0.98481  /* cos 10 degrees */) continue;
        // The smaller of the two distances decides, so one polygon close to the other's plane is
        // enough: with a gap of 1.0, distances of 0.4 and 3 still count. The 1e-6 lets neighbours
        // pass that only share an edge.
        if (std::min(farthest(a, b), farthest(b, a)) > c.gap || OverlapAlong(a.corners, b.corners, a.normal) <= 1e-6) continue;
        // Every pair is counted, but only the first five are described, to keep a bad mesh from
        // flooding the log.
        if (++fights <= 5) ADD_FAILURE() << "faces " << i << " and " << j << " (materials " << mesh.faces[i].material << ", "
                                         << mesh.faces[j].material << ") overlap near " << b.centre.x << " " << b.centre.y << " " << b.centre.z;
      }
    EXPECT_EQ(fights, 0);
  }
}

// The morphing scenes blend arrays vertex by vertex, so sources must match the drawn mesh in
// vertex count, order and triangles.
void ExpectSameTopology(const Mesh& a, const Mesh& b) {
  // An ASSERT leaves only this helper, so the caller goes on with its next mesh. The sizes must be
  // compared first because the loop indexes both face lists.
  ASSERT_EQ(a.VertexCount(), b.VertexCount());
  ASSERT_EQ(a.faces.size(), b.faces.size());
  for (std::size_t f = 0; f < a.faces.size(); ++f) ASSERT_EQ(a.faces[f].corners, b.faces[f].corners) << "face " << f;
}

TEST(MorphSources, ShareVertexOrderWithTheDrawnMesh) {
  struct Set {
    const char* group;
    const char* drawn;
    // Which member of the group is the drawn mesh at rest: Patch02 and Torus02 are second in their
    // groups, Box01 is first.
    std::size_t drawnInGroup;
  };
  for (const Set& set : {Set{"BACK_GRP", "BACK", 1}, Set{"RG_GRP", "RG", 1}, Set{"KNOT_GRP", "KNOT", 0}}) {
    SCOPED_TRACE(set.group);
    const auto sources = MeshesOf(FileNamed(set.group));
    const Mesh& drawn = *MeshesOf(FileNamed(set.drawn))[0];
    for (const Mesh* source : sources) ExpectSameTopology(*source, drawn);
    const Mesh& rest = *sources[set.drawnInGroup];
    for (std::size_t v = 0; v < drawn.VertexCount(); ++v) {
      // Compared exactly, without a tolerance: the group's member has to be the drawn shape
      // itself, not one near it.
      ASSERT_EQ(drawn.positions[v].x, rest.positions[v].x);
      ASSERT_EQ(drawn.positions[v].y, rest.positions[v].y);
      ASSERT_EQ(drawn.positions[v].z, rest.positions[v].z);
    }
  }
}

TEST(MorphSources, BackdropDistortionsStayInThePlaneWithAFixedBorder) {
  const auto patches = MeshesOf(FileNamed("BACK_GRP"));
  const Mesh& rest = *patches[1];
  // The two distorted patches on either side of the rest shape, each with the farthest distance
  // that one of its vertices moves.
  for (const auto& [index, limit] : {std::pair{0, 24.0}, std::pair{2, 28.0}}) {
    const Mesh& shape = *patches[static_cast<std::size_t>(index)];
    double largest = 0;
    for (std::size_t v = 0; v < rest.VertexCount(); ++v) {
      // The 169 vertices form a 13 by 13 grid stored row by row: vertex 30 is column 4 of row 2.
      // Columns and rows 0 and 12 are the border.
      const int column = static_cast<int>(v % 13), row = static_cast<int>(v / 13);
      EXPECT_EQ(shape.positions[v].y, 0.0);
      const double moved = Length(shape.positions[v] - rest.positions[v]);
      if (column == 0 || row == 0 || column == 12 || row == 12) {
        EXPECT_EQ(moved, 0.0) << v;
      }
      largest = std::max(largest, moved);
    }
    // The limit has to be reached, not merely kept, so a distortion that came out too weak fails
    // as well.
    EXPECT_NEAR(largest, limit, 1e-9);
  }
  // A folded triangle would show as a tear in the picture at full blend.
  for (const Mesh* shape : patches)
    for (const Face& f : shape->faces) ASSERT_GT(shape->FaceNormal(f).y, 0) << shape->name;
  const Bounds b = MeshBounds(rest);
  EXPECT_EQ(b.min.x, -120);
  EXPECT_EQ(b.max.x, 120);
  EXPECT_EQ(b.min.z, -90);
  EXPECT_EQ(b.max.z, 90);
}

TEST(MorphSources, KnotShapesAreCubeSphereAndSpindle) {
  const auto shapes = MeshesOf(FileNamed("KNOT_GRP"));
  const Bounds cube = MeshBounds(*shapes[0]), spindle = MeshBounds(*shapes[2]);
  EXPECT_EQ(cube.max.x - cube.min.x, 100);
  EXPECT_EQ(cube.max.y - cube.min.y, 100);
  // Radius 50 about the origin, so the sphere is as wide as the cube's side of 100.
  for (const Vec& p : shapes[1]->positions) ASSERT_NEAR(Length(p), 50.0, 1e-9);
  EXPECT_NEAR(spindle.min.y, -100, 1e-9);
  EXPECT_NEAR(spindle.max.y, 100, 1e-9);
  EXPECT_NEAR(spindle.max.x - spindle.min.x, 54, 0.5);
}

// The loader stores a frame matrix with _13, _23, _31, _32 and _43 negated.
TEST(BackdropFrame, StandsThePatchUprightFacingTheCamera) {
  const Frame& frame = FileNamed("BACK").frames[0];
  ASSERT_TRUE(frame.hasTransform);
  double m[16];
  std::memcpy(m, frame.matrix, sizeof m);
  // The matrix is stored row by row, so _13 is element 2, _23 is 6, _31 is 8, _32 is 9 and _43 is
  // 14. The change is made on a copy, as the catalogue is shared and constant.
  for (int i : {2, 6, 8, 9, 14}) m[i] = -m[i];
  // Multiplies a row vector by the matrix. With w = 1 a point also takes the translation in
  // elements 12 to 14; with w = 0 a direction is only turned.
  auto apply = [&](Vec v, double w) {
    return Vec{v.x * m[0] + v.y * m[4] + v.z * m[8] + w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + w * m[13],
               v.x * m[2] + v.y * m[6] + v.z * m[10] + w * m[14]};
  };
  const Vec normal = apply({0, 1, 0}, 0), top = apply({0, 0, 90}, 1), right = apply({120, 0, 0}, 1);
  EXPECT_EQ(normal.z, -1.0);
  EXPECT_EQ(top.y, 90.0);
  EXPECT_EQ(right.x, 120.0);
  EXPECT_EQ(top.z, 0.0);
  // The top edge carries the top of the picture.
  const Mesh& patch = frame.meshes[0];
  // Vertex 13 * 12 = 156 begins the last grid row and vertex 0 the first, so the texture's v runs
  // from 1 down to 0 across the rows.
  EXPECT_EQ(patch.uvs[13 * 12].v, 0.0);
  EXPECT_EQ(patch.uvs[0].v, 1.0);
}

// Closed shapes face outwards (the loader's normals follow the winding); the tunnel faces in.
TEST(MeshWinding, SurfacesFaceTheWayTheyAreSeen) {
  struct Case {
    const char* stored;
    std::size_t mesh;
    double outward;  // +1 away from the mesh's centre, -1 towards it
  };
  for (const Case& c : {Case{"STAR", 0, 1}, Case{"RG_GRP", 1, 1}, Case{"RG_GRP", 2, 1}, Case{"KNOT_GRP", 1, 1},
                        Case{"KNOT_GRP", 2, 1}, Case{"ASTRO", 0, 1}}) {
    const Mesh& mesh = *MeshesOf(FileNamed(c.stored))[c.mesh];
    SCOPED_TRACE(std::string(c.stored) + " " + mesh.name);
    int wrong = 0;
    for (const Face& f : mesh.faces) {
      Vec centre;
      for (auto k : f.corners) centre = centre + mesh.positions[k];
      centre = centre * (1.0 / f.corners.size());
      // For a torus the direction away from the tube's axis circle.
      Vec from{0, 0, 0};
      // Seen from the origin, the inner half of a torus would seem to face the wrong way, so each
      // face is measured from the nearest point of the circle inside the tube. For STAR, with
      // radius 60, a face centred at (50, 5, 0) is measured from (60, 0, 0), which makes (-10, 5,
      // 0) its outward direction.
      if (std::string(c.stored) != "KNOT_GRP" && std::string(c.stored) != "ASTRO")
        from = Normalized(Vec{centre.x, 0, centre.z}) * (std::string(c.stored) == "STAR" ? 60.0 : (c.mesh == 1 ? 41.0 : 27.0));
      // A face that is edge-on to that direction, with a product of 0, counts as wrong too.
      if (Dot(mesh.FaceNormal(f), centre - from) * c.outward <= 0) ++wrong;
    }
    // Tolerates one face in fifty, rounded down: 11 of 576, and none in a mesh with fewer than 50
    // faces.
    EXPECT_LE(wrong, static_cast<int>(mesh.faces.size() / 50));
  }
  const Mesh& tunnel = *MeshesOf(FileNamed("TUNNEL1"))[0];
  for (const Face& f : tunnel.faces) {
    const Vec n = Normalized(tunnel.FaceNormal(f));
    // Both vectors have length 1, so a product of 1 means that the winding and the stored normal
    // of the face's first corner agree in direction.
    EXPECT_NEAR(Dot(n, tunnel.normals[f.corners[0]]), 1.0, 1e-12);  // stored normals point into the tunnel
  }
  const Mesh& devil = *MeshesOf(FileNamed("DEVIL1"))[0];
  for (const Face& f : devil.faces) EXPECT_LT(devil.FaceNormal(f).z, 0);
}

TEST(MeshSizes, ShapesHaveTheDescribedExtents) {
  struct Case {
    const char* stored;
    Vec min, max;
    double tolerance;
  };
  const Case cases[] = {
      {"TUNNEL1", {-110, -20, -200}, {110, 2100, 6520}, 0},
      {"NEBULA1", {-100, 0, -100}, {100, 20.6, 100}, 1e-9},
      {"FLYGRL", {-17, 0, -6}, {17, 91, 7}, 1.0},
      {"ASTRO", {-115, -80, -100}, {115, 80, 100}, 5},
      {"HENGE1", {-125, 0, -122}, {125, 53, 122}, 5},
      {"DEVIL1", {-512, -384, 0}, {512, 384, 0}, 60},
      {"SHIP", {-7, -7, -11}, {7, 7, 9}, 0.5},
      {"BEHIND", {-511, -420, -1019}, {517, 384, 5}, 15},
      {"KESTLICHT", {-1298, -118, -600}, {985, 183, 0}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const Bounds b = MeshBounds(*MeshesOf(FileNamed(c.stored))[0]);
    // The box is an outer limit only: the mesh has to fit inside it once it is widened by the
    // tolerance. ASTRO may reach x = -120, but a mesh much smaller than its box would pass here as
    // well.
    EXPECT_GE(b.min.x, c.min.x - c.tolerance);
    EXPECT_GE(b.min.y, c.min.y - c.tolerance);
    EXPECT_GE(b.min.z, c.min.z - c.tolerance);
    EXPECT_LE(b.max.x, c.max.x + c.tolerance);
    EXPECT_LE(b.max.y, c.max.y + c.tolerance);
    EXPECT_LE(b.max.z, c.max.z + c.tolerance);
  }
}

TEST(MeshCatalogue, IsTheSameOnEveryBuild) {
  const std::vector<MeshAsset> again = BuildMeshAssets();
  ASSERT_EQ(again.size(), Assets().size());
  // Compares the written bytes, so a difference in anything that reaches the file shows, including
  // names and materials.
  for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(WriteXFile(again[i].file), WriteXFile(Assets()[i].file)) << again[i].storedName;
}

// --- the writer, on a one-triangle fixture ---------------------------------------------------

Mesh OneTriangle(const char* name) {
  // Corners 0, 1, 2 wind so that the face normal is (0, 0, -1), the same as the stored normals.
  // The material's colours keep their defaults, which the expected outputs below spell out.
  Mesh mesh;
  mesh.name = name;
  mesh.AddVertex({0, 0, 0}, {0, 0, -1}, {0, 1});
  mesh.AddVertex({0, 1, 0}, {0, 0, -1}, {0, 0});
  mesh.AddVertex({1, 0, 0}, {0, 0, -1}, {1, 1});
  mesh.AddFace({0, 1, 2});
  Material m;
  m.power = 20;
  m.texture = "a.bmp";
  mesh.materials.push_back(m);
  return mesh;
}

TEST(XFileWriter, TextEncodingSeparatesMembersAndArraysAsPublished) {
  XFile file{3, Encoding::Text, 32, {}, {}};
  Frame frame = MakeFrame(OneTriangle("Tri"));
  // The matrix stays as MakeFrame left it; the expected text has the identity there.
  frame.hasTransform = true;
  file.frames.push_back(frame);
  // A semicolon closes each member and a comma parts the elements of an array, so a vertex within
  // the list ends in ";," and the last one in ";;". The comparison is of the whole string, so
  // indentation and line breaks count too.
  const std::string expected =
      "xof 0303txt 0032\n"
      "Frame x3ds_Tri {\n"
      " FrameTransformMatrix {\n"
      "  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,"
      "0.000000,0.000000,0.000000,0.000000,1.000000;;\n"
      " }\n"
      " Mesh Tri {\n"
      "  3;\n  0.000000;0.000000;0.000000;,\n  0.000000;1.000000;0.000000;,\n  1.000000;0.000000;0.000000;;\n"
      "  1;\n  3;0,1,2;;\n"
      "  MeshNormals {\n   3;\n   0.000000;0.000000;-1.000000;,\n   0.000000;0.000000;-1.000000;,\n"
      "   0.000000;0.000000;-1.000000;;\n   1;\n   3;0,1,2;;\n  }\n"
      "  MeshTextureCoords {\n   3;\n   0.000000;1.000000;,\n   0.000000;0.000000;,\n   1.000000;1.000000;;\n  }\n"
      "  MeshMaterialList {\n   1;\n   1;\n   0;\n"
      "   Material {\n    1.000000;1.000000;1.000000;1.000000;;\n    20.000000;\n    0.000000;0.000000;0.000000;;\n"
      "    0.000000;0.000000;0.000000;;\n    TextureFilename {\n     \"a.bmp\";\n    }\n   }\n  }\n"
      " }\n"
      "}\n";
  EXPECT_EQ(WriteXFile(file), expected);
}

// Reads the binary fixture back token by token.
struct TokenReader {
  // Held by reference, so the string must outlive the reader. Each read moves `at` past what it
  // took, so the calls must follow the order of the stream.
  const std::string& bytes;
  std::size_t at;
  int floatBits;
  std::uint16_t Word() {
    std::uint16_t v;
    // Copied out rather than read through a pointer, because a token can start at an odd offset
    // after a name.
    std::memcpy(&v, bytes.data() + at, 2);
    at += 2;
    return v;
  }
  std::uint32_t Dword() {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  }
  std::string Name() {
    EXPECT_EQ(Word(), TOKEN_NAME);
    const std::uint32_t n = Dword();
    // Steps past the characters first and then cuts them out behind the new position. "Mesh" takes
    // 10 bytes in all: 2 for the token, 4 for the length and 4 for the letters.
    at += n;
    return bytes.substr(at - n, n);
  }
  std::vector<std::uint32_t> Integers() {
    EXPECT_EQ(Word(), TOKEN_INTEGER_LIST);
    // The list's length comes first in the stream and sizes the vector; the loop then reads that
    // many values.
    std::vector<std::uint32_t> v(Dword());
    for (auto& x : v) x = Dword();
    return v;
  }
  std::vector<double> Floats() {
    EXPECT_EQ(Word(), TOKEN_FLOAT_LIST);
    std::vector<double> v(Dword());
    for (double& x : v) {
      // Both widths are returned as double, so one expected list serves both runs. The fixture's
      // values, such as 20 and -1, are exact in either width.
      if (floatBits == 64) {
        std::memcpy(&x, bytes.data() + at, 8);
        at += 8;
      } else {
        float f;
        std::memcpy(&f, bytes.data() + at, 4);
        at += 4;
        x = f;
      }
    }
    return v;
  }
};

TEST(XFileWriter, BinaryEncodingIsTheDocumentedTokenStream) {
  for (int floatBits : {32, 64}) {
    SCOPED_TRACE(floatBits);
    XFile file{2, Encoding::Binary, floatBits, {}, {OneTriangle("")}};
    const std::string bytes = WriteXFile(file);
    EXPECT_EQ(bytes.substr(0, 16), floatBits == 32 ? "xof 0302bin 0032" : "xof 0302bin 0064");
    // Starts behind the 16-byte header, which is plain text even in a binary file.
    TokenReader r{bytes, 16, floatBits};
    EXPECT_EQ(r.Name(), "Mesh");  // unnamed: the brace follows the identifier at once
    EXPECT_EQ(r.Word(), TOKEN_OBRACE);
    EXPECT_EQ(r.Integers(), std::vector<std::uint32_t>{3});
    EXPECT_EQ(r.Floats(), (std::vector<double>{0, 0, 0, 0, 1, 0, 1, 0, 0}));
    // Integers that follow each other share one list: 1 face, then its 3 corners, then the indices
    // 0, 1 and 2. The vertex count above stands alone because floats come after it.
    EXPECT_EQ(r.Integers(), (std::vector<std::uint32_t>{1, 3, 0, 1, 2}));
    EXPECT_EQ(r.Name(), "MeshNormals");
    EXPECT_EQ(r.Word(), TOKEN_OBRACE);
    EXPECT_EQ(r.Integers(), std::vector<std::uint32_t>{3});
    EXPECT_EQ(r.Floats(), (std::vector<double>{0, 0, -1, 0, 0, -1, 0, 0, -1}));
    EXPECT_EQ(r.Integers(), (std::vector<std::uint32_t>{1, 3, 0, 1, 2}));
    EXPECT_EQ(r.Word(), TOKEN_CBRACE);
    EXPECT_EQ(r.Name(), "MeshTextureCoords");
    EXPECT_EQ(r.Word(), TOKEN_OBRACE);
    EXPECT_EQ(r.Integers(), std::vector<std::uint32_t>{3});
    EXPECT_EQ(r.Floats(), (std::vector<double>{0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(r.Word(), TOKEN_CBRACE);
    EXPECT_EQ(r.Name(), "MeshMaterialList");
    EXPECT_EQ(r.Word(), TOKEN_OBRACE);
    EXPECT_EQ(r.Integers(), (std::vector<std::uint32_t>{1, 1, 0}));
    EXPECT_EQ(r.Name(), "Material");
    EXPECT_EQ(r.Word(), TOKEN_OBRACE);
    // All of the material's numbers run together in one list: four for the face colour, then the
    // power of 20, then three each for the specular and emissive colours.
    EXPECT_EQ(r.Floats(), (std::vector<double>{1, 1, 1, 1, 20, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.Name(), "TextureFilename");
    EXPECT_EQ(r.Word(), TOKEN_OBRACE);
    EXPECT_EQ(r.Word(), TOKEN_STRING);
    EXPECT_EQ(r.Dword(), 5u);
    r.at += 5;
    EXPECT_EQ(bytes.substr(r.at - 5, 5), "a.bmp");
    EXPECT_EQ(r.Word(), TOKEN_SEMICOLON);
    // Closes TextureFilename, Material, MeshMaterialList and Mesh, in that order; after them the
    // stream must be used up.
    for (int closing = 0; closing < 4; ++closing) EXPECT_EQ(r.Word(), TOKEN_CBRACE);
    EXPECT_EQ(r.at, bytes.size());
  }
}

TEST(XFileWriter, NormalCountsOtherThanTheVertexCountKeepEveryCornerPointingAtANormal) {
  Mesh quad;
  for (const Vec& p : {Vec{0, 0, 0}, Vec{0, 1, 0}, Vec{1, 1, 0}, Vec{1, 0, 0}}) quad.AddVertex(p, {0, 0, -1});
  quad.AddFace({0, 1, 2});
  quad.AddFace({0, 2, 3});

  quad.fileNormalCount = 5;  // one face gets a normal of its own
  FileNormals more = MakeFileNormals(quad);
  ASSERT_TRUE(more.ok);
  EXPECT_EQ(more.normals.size(), 5u);
  // The extra normal is number 4, behind the four that belong to the vertices, and all corners of
  // the first face move to it. The second face keeps its vertex numbers.
  EXPECT_EQ(more.faceCorners[0], (std::vector<std::uint32_t>{4, 4, 4}));
  EXPECT_EQ(more.faceCorners[1], (std::vector<std::uint32_t>{0, 2, 3}));

  quad.fileNormalCount = 2;  // equal normals are shared
  FileNormals fewer = MakeFileNormals(quad);
  ASSERT_TRUE(fewer.ok);
  EXPECT_EQ(fewer.normals.size(), 2u);
  // With fewer normals than vertices, a corner's vertex number no longer serves as its normal
  // number, so every corner has to be pointed at one of the two that are left.
  for (const auto& face : fewer.faceCorners)
    for (auto n : face) EXPECT_LT(n, 2u);

  quad.fileNormalCount = 9;  // more than the faces can take
  EXPECT_FALSE(MakeFileNormals(quad).ok);
}

}  // namespace

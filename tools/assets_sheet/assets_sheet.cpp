// velmora-assets OUTDIR [GENERATED]: pictures of every generated asset, for looking them over.
//   OUTDIR/pictures/<NAME>.png   each bitmap as it is          OUTDIR/pictures.png  all of them
//   OUTDIR/meshes/<NAME>.png     each X file: front and three-quarter view and a wireframe, one
//                                 row per mesh for files holding several (the morph sets)
//   OUTDIR/meshes.png            every X file's three-quarter view at half size
//   OUTDIR/tracks/camera<N>.png  each camera path in three orthographic views
// GENERATED defaults to the build's folder of generated assets. Prints what it finds odd (missing
// textures, degenerate triangles, unusable tracks); exits with 1 when an asset cannot be read.

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "assets/camera_spline.h"
#include "assets/mesh_file.h"
#include "tools/assets_sheet/mesh_views.h"
#include "tools/assets_sheet/picture_set.h"
#include "tools/assets_sheet/track_plots.h"
#include "tools/assets_sheet/vector_math.h"

namespace fs = std::filesystem;
using namespace sheet;

namespace {

// Pixels. The label height leaves room for the two lines of text above a view, drawn 4 and 23
// below the top of the row.
constexpr int kViewWidth = 512, kViewHeight = 384, kLabelHeight = 46, kGap = 8;
constexpr std::uint32_t kBackground = Colour(24, 26, 31);
constexpr std::uint32_t kInk = Colour(225, 228, 235);
constexpr std::uint32_t kDim = Colour(150, 156, 168);
constexpr std::uint32_t kWarning = Colour(255, 110, 100);

// The front view looks along +z, as the scenes' cameras mostly do; the three-quarter view from
// the left, above and in front.
const ViewAngle kAngles[2] = {
    {"front", Vec3(0.0f, 0.0f, 1.0f)},
    {"three-quarter", Vec3(0.62f, -0.42f, 0.66f)},
};

// Which scenery each camera path moves through, for the background of its plot.
const std::map<int, std::vector<std::string>> kPathScenery = {
    {0, {"RING1"}}, {3, {"TUNNEL1"}}, {4, {"KNOT"}}, {5, {"HENGE1"}}, {8, {"SHIP"}}, {9, {"BEHIND", "KESTLICHT"}},
};

// The files their scenes draw with culling off; the others lose their counter-clockwise faces, as
// in the demo, so that a face wound the wrong way shows as a hole.
const std::vector<std::string> kDrawnWithBothFaces = {"BACK", "BACK_GRP", "NEBULA1", "FLYGRL", "SHIP", "BEHIND",
                                                      "KESTLICHT"};

// The comparison minds upper and lower case, so a name in the list must be written just as the
// file is.
bool DrawnWithBothFaces(const std::string& name) {
  return std::find(kDrawnWithBothFaces.begin(), kDrawnWithBothFaces.end(), name) != kDrawnWithBothFaces.end();
}

// One X file and the meshes found in it. It stays in the list even when the loader refuses the
// file, so parts may be empty.
struct LoadedMesh {
  std::string name;  // file name without .x
  MeshFile file;
  std::vector<MeshPart> parts;
};

std::vector<fs::path> FilesWithExtension(const fs::path& folder, const char* extension) {
  std::vector<fs::path> paths;
  // With an error code the iterator does not throw: a missing folder gives an empty list.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file() && strcasecmp(entry.path().extension().string().c_str(), extension) == 0)
      paths.push_back(entry.path());
  // A folder is read in no set order; sorting keeps the sheets and the printed lines the same from
  // run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string Describe(const MeshObject& node, const std::vector<Picture>& pictures) {
  std::string text = std::to_string(node.vertexCount) + " vertices, " + std::to_string(node.indexCount / 3) +
                     " triangles, " + std::to_string(node.materialCount) + " material" +
                     (node.materialCount == 1 ? "" : "s");
  std::vector<std::string> names;
  // Stops at the limit of the material array as well as at the count, while the text above gives
  // the full count.
  for (DWORD g = 0; g < node.materialCount && g < MESH_MAX_MATERIALS; ++g) {
    std::string name = node.materials[g].textureName;
    if (name.empty()) continue;
    // The mark is added before the search for duplicates, so a missing texture shared by several
    // materials is also listed once.
    if (!FindPicture(pictures, name)) name += " (none)";
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? ", texture " : ", ") + names[i];
  if (node.translucent) text += ", translucent";
  return text;
}

// Prints the oddities of one mesh node that a picture may not show.
int ReportMeshProblems(const std::string& file, const MeshObject& node) {
  int degenerate = 0, outside = 0;
  std::vector<bool> used(node.vertexCount, false);
  // Comparing i + 2 leaves out one or two stray indices at the end: seven indices give the
  // triangles at 0 and 3. It also holds for a count of zero, where subtracting would wrap.
  for (DWORD i = 0; i + 2 < node.indexCount; i += 3) {
    const WORD* t = node.indices.get() + i;
    // Must come before the vertices are read below. Such a triangle marks none of its corners as
    // used, so they may be reported as unused too.
    if (t[0] >= node.vertexCount || t[1] >= node.vertexCount || t[2] >= node.vertexCount) {
      ++outside;
      continue;
    }
    for (int k = 0; k < 3; ++k) used[t[k]] = true;
    const MeshVertex &a = node.vertices[t[0]], &b = node.vertices[t[1]], &c = node.vertices[t[2]];
    // The cross product of two edges is as long as twice the area of the triangle, so zero means
    // the corners lie on one line or coincide.
    const Vec3 normal = Cross(Vec3(b.x - a.x, b.y - a.y, b.z - a.z), Vec3(c.x - a.x, c.y - a.y, c.z - a.z));
    // Written as a negation so that a length that is not a number also counts as degenerate.
    if (!(Length(normal) > 1e-9f)) ++degenerate;
  }
  const auto unused = std::count(used.begin(), used.end(), false);
  // Counts the kinds of problem found, from 0 to 3, and not the triangles or vertices concerned.
  int problems = 0;
  const auto report = [&](long count, const char* what) {
    if (count == 0) return;
    std::printf("  %s %s: %ld %s\n", file.c_str(), node.name[0] ? node.name : "(unnamed)", count, what);
    ++problems;
  };
  report(outside, "triangles naming vertices outside the mesh");
  report(degenerate, "triangles of zero area");
  report(static_cast<long>(unused), "vertices no triangle uses");
  return problems;
}

Canvas MeshSheet(MeshStudio& studio, const LoadedMesh& mesh, const std::vector<Picture>& pictures) {
  // Several meshes in one file are morph targets in one place: each gets its row, all framed alike.
  std::vector<std::vector<MeshPart>> rows;
  if (mesh.parts.size() > 1)
    for (const MeshPart& part : mesh.parts) rows.push_back({part});
  else
    rows.push_back(mesh.parts);
  // Taken over all parts and not row by row, so that the shapes of a morph set can be compared at
  // one scale. A file without parts still gets one row, with no labels over its views.
  const Bounds bounds = PartBounds(mesh.parts);
  const int width = 3 * kViewWidth + 4 * kGap;
  const int rowHeight = kViewHeight + kLabelHeight;
  // The top 40 pixels hold the title. One row adds 384 + 46 + 8, so a file with a single mesh
  // gives a sheet 478 high.
  Canvas sheet(width, 40 + static_cast<int>(rows.size()) * (rowHeight + kGap), kBackground);
  const Vec3 size = Subtract(bounds.max, bounds.min);
  char extent[160];
  std::snprintf(extent, sizeof extent, "box %.4g .. %.4g  x  %.4g .. %.4g  x  %.4g .. %.4g  (%.4g x %.4g x %.4g)",
                bounds.min.x, bounds.max.x, bounds.min.y, bounds.max.y, bounds.min.z, bounds.max.z, size.x, size.y,
                size.z);
  sheet.Text(kGap, 8, mesh.name + ".x", kInk, 17, true);
  // An empty box has no meaningful limits, so the numbers just formatted are replaced by a plain
  // remark.
  sheet.Text(kGap + 150, 11, bounds.Empty() ? "no meshes" : extent, kDim, 13);
  sheet.Text(width - 250, 11, DrawnWithBothFaces(mesh.name) ? "both faces drawn" : "back faces culled", kDim, 13);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int top = 40 + static_cast<int>(r) * (rowHeight + kGap);
    for (int v = 0; v < 2; ++v) {
      const int left = kGap + v * (kViewWidth + kGap);
      sheet.Paste(studio.Render(rows[r], bounds, kAngles[v], DrawnWithBothFaces(mesh.name)), left, top + kLabelHeight);
      // A row holds one part or none, since files with several were split above. The labels
      // therefore do not overwrite one another.
      for (const MeshPart& part : rows[r]) {
        const std::string name = part.node->name[0] ? std::string("\"") + part.node->name + "\"" : "(unnamed)";
        sheet.Text(left, top + 4, "mesh " + name + " - " + kAngles[v].name, kInk, 13, true);
        sheet.Text(left, top + 23, Describe(*part.node, pictures), kDim, 12);
      }
    }
    const int left = kGap + 2 * (kViewWidth + kGap);
    // Wireframe chooses the direction of view and sets this to its name, so it has to run before
    // the caption is drawn.
    const char* along = "";
    sheet.Paste(Wireframe(rows[r], bounds, kViewWidth, kViewHeight, &along), left, top + kLabelHeight);
    sheet.Text(left, top + 4, std::string("wireframe, seen along ") + along, kInk, 13, true);
    sheet.Text(left, top + 23, "orthographic, framed like the views beside it", kDim, 12);
  }
  return sheet;
}

Canvas MeshContactSheet(MeshStudio& studio, const std::vector<LoadedMesh>& meshes) {
  constexpr int kColumns = 4, kCellWidth = kViewWidth / 2, kCellHeight = kViewHeight / 2 + 24;
  // Rounds up so that a row begun gets its full height: five meshes in four columns give (5 + 3) /
  // 4 = 2 rows.
  const int rows = (static_cast<int>(meshes.size()) + kColumns - 1) / kColumns;
  Canvas sheet(kColumns * (kCellWidth + kGap) + kGap, 40 + rows * (kCellHeight + kGap), kBackground);
  sheet.Text(kGap, 10, "Velmora meshes (three-quarter view, every mesh of a file together)", kInk, 16, true);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const int left = kGap + static_cast<int>(i % kColumns) * (kCellWidth + kGap);
    const int top = 40 + static_cast<int>(i / kColumns) * (kCellHeight + kGap);
    // A morph set shows its first mesh: the others lie in the same place.
    const std::vector<MeshPart> parts(meshes[i].parts.begin(), meshes[i].parts.begin() + std::min<std::size_t>(1, meshes[i].parts.size()));
    // Framed by the bounds of the one mesh shown, unlike the sheet of the file itself. The view is
    // rendered at full size and then halved to fit the cell.
    sheet.Paste(studio.Render(parts, PartBounds(parts), kAngles[1], DrawnWithBothFaces(meshes[i].name)).Halved(), left,
                top + 22);
    sheet.Text(left, top + 3, meshes[i].name, kInk, 13, true);
  }
  return sheet;
}

// Reports the failure and lets the caller go on, so one path that cannot be written does not cost
// the other pictures.
bool Write(const Canvas& canvas, const fs::path& path) {
  if (canvas.WritePng(path.string())) return true;
  std::fprintf(stderr, "velmora-assets: cannot write %s\n", path.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTDIR [GENERATED]\n", argv[0]);
    // Wrong use gives 2, apart from the 1 that stands for assets or output that failed.
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path generated = argc == 3 ? fs::path(argv[2]) : fs::path(VELMORA_GENERATED_DIR);
  std::error_code error;
  // Folders that exist already are no error. One that cannot be made shows up later, when the
  // pictures in it fail to be written.
  for (const char* folder : {"pictures", "meshes", "tracks"}) fs::create_directories(out / folder, error);
  // Goes from 0 to 1 and is not set back, so a later success does not hide an earlier failure.
  int result = 0;

  std::vector<std::string> refused;
  const std::vector<Picture> pictures = ReadPictures((generated / "bitmaps").string(), refused);
  for (const std::string& name : refused) {
    std::printf("picture %s: the bitmap loader refuses it\n", name.c_str());
    result = 1;
  }
  for (const Picture& picture : pictures) {
    // Swaps the ending of the bitmap's name for .png, so the picture keeps its stem.
    fs::path name = picture.name;
    if (!Write(picture.pixels, out / "pictures" / name.replace_extension(".png"))) result = 1;
  }
  if (!Write(PictureSheet(pictures), out / "pictures.png")) result = 1;
  std::printf("%zu pictures\n", pictures.size());

  MeshStudio studio(pictures);
  if (FAILED(studio.Create(kViewWidth, kViewHeight))) {
    std::fprintf(stderr, "velmora-assets: the software device cannot be created\n");
    // Ends the run at once, before meshes and camera paths; the pictures have been written by now.
    return 1;
  }
  std::vector<LoadedMesh> meshes;
  for (const fs::path& path : FilesWithExtension(generated / "meshes", ".x")) {
    // Added first and filled in place. The reference holds for this turn of the loop, since the
    // next addition may move the elements.
    LoadedMesh& mesh = meshes.emplace_back();
    mesh.name = path.stem().string();
    const HRESULT status = LoadMeshFile(mesh.file, path.string().c_str());
    if (FAILED(status)) {
      std::printf("mesh %s: the loader refuses it (0x%08X)\n", mesh.name.c_str(), static_cast<unsigned>(status));
      // The file is not skipped: its sheet is still drawn from whatever parts were collected, and
      // it keeps its cell on the contact sheet.
      result = 1;
    }
    mesh.parts = CollectMeshParts(mesh.file);
    // Oddities are printed but leave the exit code alone.
    for (const MeshPart& part : mesh.parts) ReportMeshProblems(mesh.name, *part.node);
    if (!Write(MeshSheet(studio, mesh, pictures), out / "meshes" / (mesh.name + ".png"))) result = 1;
  }
  if (!Write(MeshContactSheet(studio, meshes), out / "meshes.png")) result = 1;
  std::printf("%zu mesh files\n", meshes.size());

  // Ignores case and gives null for a mesh that was not read. The pointers stay good because the
  // list does not grow after this point.
  const auto findMesh = [&](const std::string& name) -> const LoadedMesh* {
    for (const LoadedMesh& mesh : meshes)
      if (strcasecmp(mesh.name.c_str(), name.c_str()) == 0) return &mesh;
    return nullptr;
  };
  int paths = 0;
  for (const auto& [number, sceneryNames] : kPathScenery) {
    CameraPath path;
    path.number = number;
    const std::string suffix = std::to_string(number) + ".txt";
    // For path 3 the files are POS3.txt, TARGET3.txt and UPVEC3.txt. The results of the calls are
    // not looked at; the key counts below decide whether the tracks can be used.
    ReadSplineFile(path.eye, (generated / "tracks" / ("POS" + suffix)).string().c_str());
    ReadSplineFile(path.target, (generated / "tracks" / ("TARGET" + suffix)).string().c_str());
    ReadSplineFile(path.up, (generated / "tracks" / ("UPVEC" + suffix)).string().c_str());
    std::vector<MeshPart> scenery;
    std::string sceneryLabel;
    // Scenery that was not read is left out of both the background and its label, and the path is
    // plotted without it.
    for (const std::string& name : sceneryNames)
      if (const LoadedMesh* mesh = findMesh(name)) {
        // A morph set's meshes lie on one another: its first stands for all.
        scenery.insert(scenery.end(), mesh->parts.begin(), mesh->parts.begin() + std::min<std::size_t>(1, mesh->parts.size()));
        sceneryLabel += (sceneryLabel.empty() ? "" : " and ") + name;
      }
    const std::vector<std::string> problems = CheckCameraPath(path);
    for (const std::string& problem : problems) std::printf("camera path %d: %s\n", number, problem.c_str());
    // Too few keys in one of the three tracks makes the run fail. Other problems are printed and
    // passed on to the plot.
    if (path.eye.count < SPLINE_MIN_KEYS || path.target.count < SPLINE_MIN_KEYS || path.up.count < SPLINE_MIN_KEYS)
      result = 1;
    // Drawn even for a path with too few keys, so the problems can be seen on the picture as well.
    if (!Write(PlotCameraPath(path, scenery, sceneryLabel, problems),
               out / "tracks" / ("camera" + std::to_string(number) + ".png")))
      result = 1;
    ++paths;
  }
  std::printf("%d camera paths\nwritten to %s\n", paths, out.string().c_str());
  return result;
}

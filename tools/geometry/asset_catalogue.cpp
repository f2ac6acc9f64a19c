/*
 * Pairs each generated mesh with a stored name, an encoding and a float width, and writes the
 * meshes and the camera tracks to disk. BuildMeshAssets starts each file empty through Text or
 * Binary, then WithFrames or Unnamed moves the meshes in, either wrapped in frames or at the top
 * level. WriteAssets builds the whole list, tries the normals of each mesh and carries on after a
 * failure, gathering the outcome in one flag.
 */
#include "tools/geometry/asset_catalogue.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/geometry/shapes.h"
#include "tools/geometry/xfile_writer.h"

namespace geometry {

namespace {

// Both helpers leave the frame and mesh lists empty for the caller to fill; Text(2, 64) is minor
// version 2 as text with 64-bit floats.
XFile Text(int minorVersion, int floatBits) { return XFile{minorVersion, Encoding::Text, floatBits, {}, {}}; }
XFile Binary(int minorVersion, int floatBits) { return XFile{minorVersion, Encoding::Binary, floatBits, {}, {}}; }

// Frames as a 3D package exports them: each with an (identity) transform and one mesh.
Frame FrameOf(Mesh mesh) {
  Frame frame = MakeFrame(std::move(mesh));
  frame.hasTransform = true;
  return frame;
}

// Makes one frame per mesh in the order given, so frames[0] holds the first mesh.
MeshAsset WithFrames(const char* name, XFile file, std::vector<Mesh> meshes) {
  for (Mesh& mesh : meshes) file.frames.push_back(FrameOf(std::move(mesh)));
  return {name, std::move(file)};
}

// The mesh goes in without a frame, and so without a transform around it.
MeshAsset Unnamed(const char* name, XFile file, Mesh mesh) {
  file.meshes.push_back(std::move(mesh));
  return {name, std::move(file)};
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a write that fails only at this point, as on a full
  // disk, is caught by the test below.
  out.close();
  if (!out) {
    std::fprintf(stderr, "velmora-geometrygen: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

std::vector<MeshAsset> BuildMeshAssets() {
  std::vector<MeshAsset> assets;
  assets.push_back(WithFrames("BACK_GRP", Binary(3, 32),
                              {BuildBackdropPatch(PatchShape::Swirled, "Patch01", "IMAGE14.BMP"),
                               BuildBackdropPatch(PatchShape::Rest, "Patch02", "IMAGE14.BMP"),
                               BuildBackdropPatch(PatchShape::Rippled, "Patch03", "IMAGE14.BMP")}));
  MeshAsset back = WithFrames("BACK", Text(2, 64), {BuildBackdropPatch(PatchShape::Rest, "Patch02", "DEVIL.BMP")});
  // Works on the only frame, and has to come before the asset is moved into the list.
  StoreUprightTransform(back.file.frames[0].matrix);
  assets.push_back(std::move(back));
  MeshAsset wide = WithFrames("BACKWIDE", Text(2, 64), {BuildWideBackdrop("Wide02", "DEVILW.BMP")});
  StoreUprightTransform(wide.file.frames[0].matrix);
  assets.push_back(std::move(wide));
  assets.push_back(WithFrames("STAR", Text(2, 64), {BuildStarTorus()}));
  assets.push_back(Unnamed("RING1", Text(3, 32), BuildRingOne()));
  assets.push_back(WithFrames("RG_GRP", Binary(3, 32),
                              {BuildMorphRing(RingShape::Large, "Torus01"), BuildMorphRing(RingShape::Flat, "Torus02"),
                               BuildMorphRing(RingShape::Tall, "Torus03")}));
  // The same Flat ring as the second frame of RG_GRP, here alone in its file; KNOT repeats the
  // Cube of KNOT_GRP likewise.
  assets.push_back(WithFrames("RG", Text(2, 64), {BuildMorphRing(RingShape::Flat, "Torus02")}));
  assets.push_back(Unnamed("TUNNEL1", Binary(3, 32), BuildTunnel()));
  assets.push_back(WithFrames("KNOT_GRP", Binary(3, 32),
                              {BuildMorphShape(MorphShape::Cube, "Box01"), BuildMorphShape(MorphShape::Sphere, "Box02"),
                               BuildMorphShape(MorphShape::Spindle, "Box03")}));
  assets.push_back(WithFrames("KNOT", Text(2, 64), {BuildMorphShape(MorphShape::Cube, "Box01")}));
  assets.push_back(Unnamed("HENGE1", Binary(3, 32), BuildHenge()));
  assets.push_back(Unnamed("NEBULA1", Binary(3, 32), BuildCanopy()));
  assets.push_back(Unnamed("FLYGRL", Binary(3, 32), BuildFigure()));
  assets.push_back(WithFrames("ASTRO", Text(2, 64), {BuildAsteroid()}));
  assets.push_back(Unnamed("DEVIL1", Binary(3, 32), BuildDevilMosaic()));
  assets.push_back(Unnamed("SHIP", Binary(2, 32), BuildShip()));
  assets.push_back(Unnamed("BEHIND", Binary(3, 32), BuildStructure()));
  assets.push_back(Unnamed("KESTLICHT", Binary(3, 32), BuildLogo()));
  return assets;
}

bool WriteAssets(const std::string& directory) {
  const std::filesystem::path root(directory);
  std::error_code error;
  // With an error code passed, a folder that cannot be made does not throw here; WriteFile then
  // reports each file it cannot open in it.
  std::filesystem::create_directories(root / "meshes", error);
  std::filesystem::create_directories(root / "tracks", error);
  bool ok = true;
  for (const MeshAsset& asset : BuildMeshAssets()) {
    // Only the ok flag of the normals is used here. A failure is reported and remembered, but the
    // file is still written.
    auto check = [&](const Mesh& mesh) {
      if (!MakeFileNormals(mesh).ok) {
        std::fprintf(stderr, "velmora-geometrygen: %s: mesh \"%s\" cannot hold %u normals\n", asset.storedName.c_str(),
                     mesh.name.c_str(), mesh.fileNormalCount);
        ok = false;
      }
    };
    for (const Frame& frame : asset.file.frames)
      for (const Mesh& mesh : frame.meshes) check(mesh);
    for (const Mesh& mesh : asset.file.meshes) check(mesh);
    // WriteFile stands left of && so that it runs even when ok is already false; the other way
    // round, the first failure would skip every later file.
    ok = WriteFile(root / "meshes" / (asset.storedName + ".x"), WriteXFile(asset.file)) && ok;
  }
  for (const Track& track : BuildCameraTracks())
    ok = WriteFile(root / "tracks" / (track.name + ".txt"), WriteTrack(track)) && ok;
  return ok;
}

}  // namespace geometry
